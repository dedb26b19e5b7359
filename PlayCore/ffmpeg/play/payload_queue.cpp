#include "PlayCore/ffmpeg/play/payload_queue.h"

#include <chrono>
#include <new>

namespace zorvi {

payload_queue::~payload_queue() { flush(); }

int payload_queue::push_locked(payload_ptr p, int stamp, bool front) {
  if (p->kind == kind_flush) serial_.fetch_add(1);
  if (stamp) p->serial = serial_.load();
  const int bytes = p->size();
  if (front) {
    items_.push_front(std::move(p));
  } else {
    items_.push_back(std::move(p));
    ++pushed_;
  }
  ++count_;
  bytes_ += bytes;
  cond_.notify_one();
  return 0;
}

int payload_queue::push(std::unique_ptr<payload> p, int stamp) {
  if (!p) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (abort_request_) return -1;  // `p` is freed on return
  return push_locked(payload_ptr(std::move(p)), stamp, false);
}

int payload_queue::push(payload_ptr p, int stamp) {
  if (!p) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (abort_request_) return -1;
  return push_locked(std::move(p), stamp, false);
}

int payload_queue::push_front(std::unique_ptr<payload> p, int stamp) {
  if (!p) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (abort_request_) return -1;
  return push_locked(payload_ptr(std::move(p)), stamp, true);
}

int payload_queue::push_front(payload_ptr p, int stamp) {
  if (!p) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (abort_request_) return -1;
  return push_locked(std::move(p), stamp, true);
}

int payload_queue::start() {
  std::unique_ptr<payload> marker(new (std::nothrow) payload(kind_flush));
  if (!marker) return -12;
  std::lock_guard<std::mutex> lock(mutex_);
  abort_request_ = 0;
  push_locked(payload_ptr(std::move(marker)), 0, false);
  return 0;
}

int payload_queue::pop(payload_ptr& out, int timeout_ms, int keep) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (abort_request_) return -1;
    if (!items_.empty()) break;
    if (timeout_ms == 0) return 0;
    if (timeout_ms > 0) {
      cond_.wait_for(lock, std::chrono::milliseconds(timeout_ms));
      timeout_ms = 0;  // one wait only
    } else {
      cond_.wait(lock);
    }
  }
  out = items_.front();
  if (!keep) {
    items_.pop_front();
    --count_;
    bytes_ -= out->size();
  }
  return 1;
}

int payload_queue::drop_front() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (items_.empty()) return 0;
  bytes_ -= items_.front()->size();
  --count_;
  items_.pop_front();
  return 1;
}

void payload_queue::flush() {
  std::deque<payload_ptr> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(items_);
    count_ = 0;
    bytes_ = 0;
  }
  // `gone` frees the payloads outside the lock.
}

void payload_queue::abort(int flag) {
  std::lock_guard<std::mutex> lock(mutex_);
  abort_request_ = flag;
  cond_.notify_all();
}

int payload_queue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

int payload_queue::byte_size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

int payload_queue::pushed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pushed_;
}

static int push_new(payload_queue& q, payload* raw) {
  if (!raw) return -12;
  return q.push(std::unique_ptr<payload>(raw), 0);
}

int payload_queue::push_flush() { return push_marker(kind_flush); }

int payload_queue::push_marker(int kind) { return push_new(*this, new (std::nothrow) payload(kind)); }

int payload_queue::push_stream_marker(int kind, int stream_index) {
  try {
    return push(payload::stream_marker(kind, stream_index), 0);
  } catch (const std::bad_alloc&) {
    return -12;
  }
}

int payload_queue::push_null_packet(int stream_index) {
  std::unique_ptr<av_packet> p;
  try {
    p = std::make_unique<av_packet>();
  } catch (const std::bad_alloc&) {
    return -12;
  }
  p->pkt->stream_index = stream_index;
  // Stamped like data: a decoder drops packets of an older serial.
  return push(std::unique_ptr<payload>(std::move(p)), 1);
}

}  // namespace zorvi
