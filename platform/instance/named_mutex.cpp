#include "platform/instance/named_mutex.h"

#include "platform/instance/runtime_folder.h"
#include "platform/process/forked_children.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

named_mutex::named_mutex(const std::string& name) {
  const std::string folder = runtime_folder();
  if (folder.empty()) return;
  // Close-on-exec: a program we start must not keep our lock alive.
  fd_ = open((folder + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  // Nor a child forked without an exec (it would share the lock).
  close_in_forked_children(fd_);
  taken_elsewhere_ = !try_take();
}

named_mutex::~named_mutex() {
  if (fd_ < 0) return;
  keep_in_forked_children(fd_);
  close(fd_);
}

bool named_mutex::try_take() {
  if (fd_ < 0) return false;
  int r;
  do {
    r = flock(fd_, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) {
    taken_elsewhere_ = false;
    return true;
  }
  // Any failure other than "held elsewhere" counts as ours (see the constructor).
  if (errno != EWOULDBLOCK) {
    keep_in_forked_children(fd_);
    close(fd_);
    fd_ = -1;
    taken_elsewhere_ = false;
    return true;
  }
  return false;
}

bool named_mutex_exists(const std::string& name) {
  const std::string folder = runtime_folder();
  if (folder.empty()) return false;
  // Never made here: a probe leaves no file behind.
  const int fd = open((folder + "/" + name + ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  int r;
  do {
    r = flock(fd, LOCK_SH | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  const bool held = r != 0 && errno == EWOULDBLOCK;
  close(fd);  // drops the shared lock when it was ours
  return held;
}

}  // namespace platform
