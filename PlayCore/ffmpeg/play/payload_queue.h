#pragma once
// The locked queue of payloads between two threads of a play context.
// Every flush marker pushed advances the queue's serial; payloads pushed with
// `stamp` carry the serial of their time, so a consumer can throw away what
// was queued before the last flush (seek).
#include "PlayCore/ffmpeg/play/payload.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zorvi {

using payload_ptr = std::shared_ptr<payload>;

class payload_queue {
 public:
  payload_queue() = default;
  ~payload_queue();
  payload_queue(const payload_queue&) = delete;
  payload_queue& operator=(const payload_queue&) = delete;

  // Clears the abort state and queues a flush marker (unstamped); -12 when
  // the marker cannot be made.
  int start();

  // 0 when queued; -1 for a null payload or an aborted queue. A refused raw
  // payload is freed here (it was handed over).
  int push(std::unique_ptr<payload> p, int stamp);
  int push(payload_ptr p, int stamp);
  template <class T>
  int push(std::unique_ptr<T> p, int stamp) {
    return push(std::unique_ptr<payload>(std::move(p)), stamp);
  }
  // The same at the front, without counting it as pushed.
  int push_front(std::unique_ptr<payload> p, int stamp);
  int push_front(payload_ptr p, int stamp);

  // Waits for data: 1 with a payload in `out` (left queued when `keep`), 0
  // when none came within the time-out (0 = no wait, negative = no limit), -1
  // when aborted.
  int pop(payload_ptr& out, int timeout_ms, int keep = 0);
  // Waits for room (a producer's back-pressure): 1 once fewer than
  // `max_count` payloads are queued (or this queue is aborted: a push then
  // fails at once), 0 at the time-out (negative = no limit), -1 when
  // `feeder`, the queue the producer reads from, is aborted.
  int wait_for_room(int max_count, int timeout_ms, const payload_queue* feeder = nullptr);
  // Wakes every waiter to look again (a feeder was aborted).
  void wake();
  // Calls `on_low` (outside the lock, on the consumer's thread) after each
  // removal that leaves at most `mark` payloads: the producer that stopped
  // at its mark is told to go on. Set before the queue is shared.
  void set_low_water(int mark, std::function<void()> on_low);
  // Removes the front payload without waiting: 1, or 0 when empty.
  int drop_front();
  // Removes everything; the serial stays.
  void flush();
  // Removes everything and queues a flush marker in one step, so that no
  // consumer sees the queue empty under its old serial (a seek is not the
  // end of the media). 0, -1 when aborted, -12 out of memory.
  int flush_with_marker();
  void abort(int flag = 1);
  bool aborted() const { return abort_request_.load(); }

  int size() const;
  int byte_size() const;
  int pushed() const;
  int serial() const { return serial_.load(); }
  // Clocks watch the serial of the queue whose payloads set them.
  const std::atomic<int>* serial_ptr() const { return &serial_; }

  // Markers (unstamped): 0, -1 when aborted, -12 out of memory.
  int push_flush();
  int push_marker(int kind);
  int push_stream_marker(int kind, int stream_index);
  // The empty packet that tells a decoder to drain at the end of the stream
  // (stamped with the current serial).
  int push_null_packet(int stream_index);

 private:
  int push_locked(payload_ptr p, int stamp, bool front);

  // Removes the front payload (the lock held); true when the producer's
  // low-water call is due.
  bool take_front_locked();
  void call_low_water(bool due);

  mutable std::mutex mutex_;
  std::condition_variable cond_;  // data: push, abort, wake
  std::condition_variable room_;  // room: pop, drop, flush, abort, wake
  int low_mark_ = -1;
  std::function<void()> on_low_;
  std::deque<payload_ptr> items_;
  int pushed_ = 0;
  int count_ = 0;
  int bytes_ = 0;
  std::atomic<int> abort_request_{0};
  std::atomic<int> serial_{0};
};

}  // namespace zorvi
