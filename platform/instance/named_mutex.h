#pragma once
// CreateMutexW with a name, as a program uses it to find out whether another
// copy of itself runs: an exclusive lock (flock) on "<name>.lock" in the
// runtime folder. The kernel drops the lock when the process ends, however it
// ends, so a crashed instance never blocks the next start: no program it
// starts and no copy of it that fork() makes keeps the lock.
#include <string>
#include <sys/types.h>

namespace platform {

// The process holding a lock, as the kernel's list of locks tells it.
struct lock_holder {
  pid_t pid = 0;        // 0: none found
  uid_t uid = 0;        // the process's effective user
  std::string program;  // its executable, or its name when that cannot be read
};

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
  // The lock's file; empty when it could not be made.
  const std::string& path() const { return path_; }
  // Who holds the lock while already_exists(): a pid of 0 when it cannot be told.
  lock_holder holder() const;

 private:
  int fd_ = -1;
  std::string path_;
  bool taken_elsewhere_ = false;
};

// OpenMutexW of a name another program created (a probe, closed at once):
// whether some process holds the lock of that name now.
bool named_mutex_exists(const std::string& name);

}  // namespace platform
