/*
 * Passes payloads between threads under one mutex, with one condition for data and another for
 * room. Pushes end in push_locked, which moves the serial and counts items and bytes; pop and
 * drop_front remove through take_front_locked. The low-water callback runs after the mutex is
 * released, so it can take other locks. Abort makes pushes and pops fail but leaves the items
 * queued; start lifts it and queues a flush marker, which begins a new serial.
 */
#include "PlayCore/ffmpeg/play/payload_queue.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"

#include <chrono>
#include <new>

namespace zorvi {

payload_queue::~payload_queue() { flush(); }

int payload_queue::push_locked(payload_ptr p, int stamp, bool front) {
  // The serial moves before the stamp is taken: with serial 3, a flush marker makes it 4, and data
  // stamped from then on carries 4 while older items still carry 3.
  if (p->kind == kind_flush) serial_.fetch_add(1);
  if (stamp) p->serial = serial_.load();
  // Measured before the move below leaves `p` empty.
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
  if (!p) return err_refused;
  std::lock_guard<std::mutex> lock(mutex_);
  if (abort_request_) return err_refused;  // `p` is freed on return
  return push_locked(payload_ptr(std::move(p)), stamp, false);
}

int payload_queue::push(payload_ptr p, int stamp) {
  if (!p) return err_refused;
  std::lock_guard<std::mutex> lock(mutex_);
  if (abort_request_) return err_refused;
  return push_locked(std::move(p), stamp, false);
}

int payload_queue::push_front(std::unique_ptr<payload> p, int stamp) {
  if (!p) return err_refused;
  std::lock_guard<std::mutex> lock(mutex_);
  if (abort_request_) return err_refused;
  return push_locked(payload_ptr(std::move(p)), stamp, true);
}

int payload_queue::push_front(payload_ptr p, int stamp) {
  if (!p) return err_refused;
  std::lock_guard<std::mutex> lock(mutex_);
  if (abort_request_) return err_refused;
  return push_locked(std::move(p), stamp, true);
}

int payload_queue::start() {
  std::unique_ptr<payload> marker(new (std::nothrow) payload(kind_flush));
  if (!marker) return err_no_memory;
  std::lock_guard<std::mutex> lock(mutex_);
  abort_request_ = 0;
  // Abort is lifted and the marker queued under one lock, so no push can slip in between them.
  // Items left from before stay ahead of the marker.
  push_locked(payload_ptr(std::move(marker)), 0, false);
  return 0;
}

int payload_queue::pop(payload_ptr& out, int timeout_ms, int keep) {
  bool low = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return abort_request_ || !items_.empty(); };
    if (timeout_ms < 0)
      cond_.wait(lock, ready);
    else if (timeout_ms > 0)
      cond_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
    // Abort is tested before the items, so a consumer stops at once even when data is still
    // queued.
    if (abort_request_) return err_refused;
    if (items_.empty()) return 0;
    // A shared pointer is copied, so with `keep` the queue and the caller hold the same payload.
    out = items_.front();
    if (!keep) low = take_front_locked();
  }
  call_low_water(low);
  return 1;
}

int payload_queue::wait_for_room(int max_count, int timeout_ms, const payload_queue* feeder) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The feeder's flag is atomic: its abort reaches here through wake().
  auto ready = [&] { return (feeder && feeder->aborted()) || abort_request_ || count_ < max_count; };
  if (timeout_ms < 0)
    room_.wait(lock, ready);
  else
    room_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
  // The feeder's abort outranks free room: the producer gets the error even if it could push.
  if (feeder && feeder->aborted()) return err_refused;
  return abort_request_ || count_ < max_count ? 1 : 0;
}

void payload_queue::wake() {
  // Under the lock, so that a waiter between its test and its wait is not missed.
  std::lock_guard<std::mutex> lock(mutex_);
  cond_.notify_all();
  room_.notify_all();
}

void payload_queue::set_low_water(int mark, std::function<void()> on_low) {
  std::lock_guard<std::mutex> lock(mutex_);
  low_mark_ = mark;
  on_low_ = std::move(on_low);
}

bool payload_queue::take_front_locked() {
  // The size is asked again here, so a payload must not change size while queued or the byte count
  // drifts.
  bytes_ -= items_.front()->size();
  --count_;
  items_.pop_front();
  room_.notify_one();
  // With a mark of 5, the removal that takes the count from 6 to 5 reports true, and so do the
  // later ones down to 0.
  return on_low_ && count_ <= low_mark_;
}

void payload_queue::call_low_water(bool due) {
  if (due) on_low_();
}

int payload_queue::drop_front() {
  bool low = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return 0;
    low = take_front_locked();
  }
  call_low_water(low);
  return 1;
}

// Makes no low-water call, unlike a removal by pop; producers waiting for room are woken instead.
void payload_queue::flush() {
  std::deque<payload_ptr> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(items_);
    count_ = 0;
    bytes_ = 0;
    room_.notify_all();
  }
  // `gone` frees the payloads outside the lock.
}

int payload_queue::flush_with_marker() {
  std::unique_ptr<payload> marker(new (std::nothrow) payload(kind_flush));
  if (!marker) return err_no_memory;
  // Declared before the lock so that it is destroyed after the unlock, which keeps the freeing of
  // many payloads out of the locked section.
  std::deque<payload_ptr> gone;
  std::lock_guard<std::mutex> lock(mutex_);
  if (abort_request_) return err_refused;
  gone.swap(items_);
  count_ = 0;
  bytes_ = 0;
  push_locked(payload_ptr(std::move(marker)), 0, false);
  room_.notify_all();
  return 0;
}

// A flag of 0 lifts the abort without queueing a marker, so the serial then stays as it was.
void payload_queue::abort(int flag) {
  std::lock_guard<std::mutex> lock(mutex_);
  abort_request_ = flag;
  cond_.notify_all();
  room_.notify_all();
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
  // Null here means that the non-throwing `new` of the caller failed, hence the memory error
  // rather than a refusal.
  if (!raw) return err_no_memory;
  return q.push(std::unique_ptr<payload>(raw), 0);
}

int payload_queue::push_flush() { return push_marker(kind_flush); }

int payload_queue::push_marker(int kind) { return push_new(*this, new (std::nothrow) payload(kind)); }

int payload_queue::push_stream_marker(int kind, int stream_index) {
  try {
    return push(payload::stream_marker(kind, stream_index), 0);
  } catch (const std::bad_alloc&) {
    return err_no_memory;
  }
}

int payload_queue::push_null_packet(int stream_index) {
  std::unique_ptr<av_packet> p;
  try {
    p = std::make_unique<av_packet>();
  } catch (const std::bad_alloc&) {
    return err_no_memory;
  }
  // The packet has no data and size 0, so it adds nothing to the byte count, though it counts as
  // one item.
  p->pkt->stream_index = stream_index;
  // Stamped like data: a decoder drops packets of an older serial.
  return push(std::unique_ptr<payload>(std::move(p)), 1);
}

}  // namespace zorvi
