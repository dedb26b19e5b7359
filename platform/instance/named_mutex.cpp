#include "platform/instance/named_mutex.h"

#include "platform/instance/runtime_folder.h"
#include "platform/process/forked_children.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

named_mutex::named_mutex(const std::string& name) {
  const std::string folder = runtime_folder();
  if (folder.empty()) return;
  // Close-on-exec: a program we start must not keep our lock alive.
  const std::string path = folder + "/" + name + ".lock";
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  path_ = path;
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

lock_holder named_mutex::holder() const {
  lock_holder found;
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return found;
  // "1: FLOCK  ADVISORY  WRITE 4242 00:2e:1234 0 EOF": the device's numbers
  // in hexadecimal, the inode's in decimal; waiters' lines carry a "->".
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (found.pid == 0 && std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string id, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> id >> kind) || kind == "->" || !(fields >> mode >> access >> pid >> where)) continue;
    if (kind == "FLOCK" && where == file && pid > 0) found.pid = static_cast<pid_t>(pid);
  }
  if (found.pid == 0) return found;
  const std::string proc = "/proc/" + std::to_string(found.pid);
  std::ifstream status(proc + "/status");
  while (std::getline(status, line)) {
    unsigned long real = 0, effective = 0;
    if (std::sscanf(line.c_str(), "Uid: %lu %lu", &real, &effective) == 2) found.uid = static_cast<uid_t>(effective);
  }
  char exe[PATH_MAX];
  const ssize_t n = readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
  if (n > 0) {
    found.program.assign(exe, static_cast<size_t>(n));
  } else {
    std::ifstream(proc + "/comm") >> found.program;
  }
  return found;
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
