/*
 * Maps a named POSIX shared memory object and holds its descriptor and view until close, the next
 * open or destruction. open finds or creates the object, grows it if needed, maps it, and sets the
 * view members only once all of that has worked. Closing leaves the name in place; unlink removes
 * it, while existing views stay valid.
 */
#include "platform/shared_memory/shared_memory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

shared_memory::~shared_memory() { close(); }

shared_memory::result shared_memory::open(const std::string& name, size_t size, bool writable, bool create) {
  close();
  const int access = writable ? O_RDWR : O_RDONLY;
  bool fresh = false;
  int fd = shm_open(name.c_str(), access | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ENOENT) {
    if (!create) return result::missing;
    // Exclusive, so that exactly one process finds the object fresh.
    fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    fresh = fd >= 0;
    // Another process created it in between: open that one and report it as opened.
    if (fd < 0 && errno == EEXIST) fd = shm_open(name.c_str(), access | O_CLOEXEC, 0600);
  }
  if (fd < 0) {
    error_ = errno;
    return result::create_failed;
  }
  struct stat st {};
  int failure = 0;
  if (fstat(fd, &st) != 0) {
    failure = errno;
  } else if (static_cast<uint64_t>(st.st_size) < size) {
    // A view past the object's end faults on first touch: grow it or refuse.
    if (!writable)
      failure = EINVAL;
    else if (ftruncate(fd, static_cast<off_t>(size)) != 0)
      failure = errno;
  }
  void* view = MAP_FAILED;
  if (failure == 0) {
    // A size of 0 makes mmap fail with EINVAL, reported as map_failed.
    view = mmap(nullptr, size, PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) failure = errno;
  }
  if (failure != 0) {
    ::close(fd);
    error_ = failure;
    return result::map_failed;
  }
  fd_ = fd;
  view_ = view;
  size_ = size;
  writable_ = writable;
  error_ = 0;
  return fresh ? result::created : result::opened;
}

// Resetting the members makes a repeated call do nothing; error_ is kept.
void shared_memory::close() {
  if (view_) munmap(view_, size_);
  if (fd_ >= 0) ::close(fd_);
  view_ = nullptr;
  fd_ = -1;
  size_ = 0;
}

bool shared_memory::unlink(const std::string& name) { return shm_unlink(name.c_str()) == 0; }

}  // namespace platform
