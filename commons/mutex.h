#pragma once
// std::mutex and std::recursive_mutex as locks that clang's thread-safety
// analysis knows (commons/thread_annotations.h), the guard that holds one for
// a block, and the one a condition variable waits with.
#include "commons/thread_annotations.h"

#include <mutex>

namespace qel {
namespace utils {

template <class Standard>
class CAPABILITY("mutex") Basic_Mutex {
 public:
  Basic_Mutex() = default;
  Basic_Mutex(const Basic_Mutex&) = delete;
  Basic_Mutex& operator=(const Basic_Mutex&) = delete;
  void lock() ACQUIRE() { m_.lock(); }
  void unlock() RELEASE() { m_.unlock(); }

 private:
  friend class Unique_Lock;
  Standard m_;
};

using Mutex = Basic_Mutex<std::mutex>;
// Recursive for its owning thread. The analysis does not know that: a function
// takes it once itself, and what it calls may take it again.
using Recursive_Mutex = Basic_Mutex<std::recursive_mutex>;

// Holds a lock (a Mutex, a Recursive_Mutex, a Thread_Role) from its
// construction to its end.
template <class Lock>
class SCOPED_CAPABILITY Scoped_Lock {
 public:
  explicit Scoped_Lock(Lock& lock) ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
  ~Scoped_Lock() RELEASE() { lock_.unlock(); }
  Scoped_Lock(const Scoped_Lock&) = delete;
  Scoped_Lock& operator=(const Scoped_Lock&) = delete;

 private:
  Lock& lock_;
};

// Holds a Mutex from its construction to its end; a std::condition_variable
// waits with native(), which lets the mutex go during the wait and has it
// again when the wait returns.
class SCOPED_CAPABILITY Unique_Lock {
 public:
  explicit Unique_Lock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.m_) {}
  ~Unique_Lock() RELEASE() {}
  Unique_Lock(const Unique_Lock&) = delete;
  Unique_Lock& operator=(const Unique_Lock&) = delete;
  std::unique_lock<std::mutex>& native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace utils
}  // namespace qel
