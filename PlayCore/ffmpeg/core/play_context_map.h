#pragma once
// The engine's registry of play contexts by a 64-bit id, ascending, under a
// recursive lock (a context's timer step may call back into it on the same
// thread). Ids count up from 1 and are never reused by clear().
// Context needs a public `uint64_t id`.
#include "PlayCore/ffmpeg/core/engine_errors.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace zorvi {

template <class Context>
class play_context_map {
 public:
  using pointer = std::shared_ptr<Context>;
  using factory = std::function<pointer()>;

  explicit play_context_map(factory make = [] { return std::make_shared<Context>(); })
      : make_(std::move(make)) {}

  // A new context with the next id; -1 (out left empty) when none can be made.
  int create(pointer& out) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    pointer made;
    try {
      made = make_();
    } catch (const std::bad_alloc&) {
    }
    if (!made) return err_failed;
    made->id = ++next_id_;
    contexts_.emplace(made->id, made);
    out = std::move(made);
    return 0;
  }

  // The context with the lowest id, or empty.
  pointer current() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return contexts_.empty() ? nullptr : contexts_.begin()->second;
  }

  void clear() {
    std::map<uint64_t, pointer> released;
    {
      std::lock_guard<std::recursive_mutex> guard(lock_);
      released.swap(contexts_);
    }
    // Contexts whose last holder was the map end here, outside the lock.
  }

  // 0 with the context of `id`; else -1, or a new context when `create`.
  int find(pointer& out, uint64_t id, bool create_missing) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = contexts_.find(id);
    if (it != contexts_.end()) {
      out = it->second;
      return 0;
    }
    return create_missing ? create(out) : err_refused;
  }

  // -1 for an empty pointer. The newest context gives its id back.
  int remove(const pointer& ctx) {
    if (!ctx) return err_refused;
    pointer released;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (ctx->id == next_id_) --next_id_;
    auto it = contexts_.find(ctx->id);
    if (it != contexts_.end()) {
      released = std::move(it->second);
      contexts_.erase(it);
    }
    return 0;
  }

  // Calls fn on every context in ascending id order, under the lock.
  template <class Fn>
  void for_each(Fn fn) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto& entry : contexts_) fn(*entry.second);
  }

  uint64_t last_id() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return next_id_;
  }
  size_t size() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return contexts_.size();
  }

 private:
  factory make_;
  mutable std::recursive_mutex lock_;
  std::map<uint64_t, pointer> contexts_;
  uint64_t next_id_ = 0;
};

}  // namespace zorvi
