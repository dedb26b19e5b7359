#pragma once
// A plain lock, recursive for its owning thread, and the scoped guard that
// holds it for a block (and can let it go early); both known to clang's
// thread-safety analysis.
#include "commons/thread_annotations.h"

#include <mutex>

namespace qel {
namespace utils {

class CAPABILITY("mutex") Locker {
 public:
  Locker() = default;
  Locker(const Locker&) = delete;
  Locker& operator=(const Locker&) = delete;
  virtual ~Locker() = default;

 private:
  friend class Lock_Guard;
  std::recursive_mutex section;
};

class SCOPED_CAPABILITY Lock_Guard {
 public:
  explicit Lock_Guard(Locker* locker) ACQUIRE(locker);
  Lock_Guard(const Lock_Guard&) = delete;
  Lock_Guard& operator=(const Lock_Guard&) = delete;
  virtual ~Lock_Guard() RELEASE();

  // Releases the lock now; a second call does nothing.
  void unlock() RELEASE();

 private:
  Locker* locker;
  bool released;
};

}  // namespace utils
}  // namespace qel
