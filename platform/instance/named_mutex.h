#pragma once
// CreateMutexW with a name, as a program uses it to find out whether another
// copy of itself runs: an exclusive lock (flock) on "<name>.lock" in the
// runtime folder. The kernel drops the lock when the process ends, however it
// ends, so a crashed instance never blocks the next start: no program it
// starts and no copy of it that fork() makes keeps the lock.
#include <string>

namespace platform {

class named_mutex {
 public:
  // Tries to take the lock. Failing to make or open the file counts as
  // getting it (already_exists() false): a start must not be refused for that.
  explicit named_mutex(const std::string& name);
  // Releases the lock (CloseHandle).
  ~named_mutex();
  named_mutex(const named_mutex&) = delete;
  named_mutex& operator=(const named_mutex&) = delete;

  // ERROR_ALREADY_EXISTS: another process holds the lock.
  bool already_exists() const { return taken_elsewhere_; }
  // Tries once more to take a lock held elsewhere; true once it is ours.
  bool try_take();

 private:
  int fd_ = -1;
  bool taken_elsewhere_ = false;
};

// OpenMutexW of a name another program created (a probe, closed at once):
// whether some process holds the lock of that name now.
bool named_mutex_exists(const std::string& name);

}  // namespace platform
