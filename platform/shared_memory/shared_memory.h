#pragma once
// Named shared memory between processes (OpenFileMappingA, CreateFileMappingA
// over the paging file, MapViewOfFile): a POSIX shared-memory object of mode
// 0600, mapped whole. An existing object shorter than the wanted size is grown
// when the view is writable and refused otherwise, so that no access ever
// reaches past its end (SIGBUS).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class shared_memory {
 public:
  enum class result {
    opened,          // an existing object
    created,         // made by this call: its bytes are zero
    missing,         // no such object, and creating was not asked for
    create_failed,   // error() tells why
    map_failed,      // error() tells why
  };

  shared_memory() = default;
  ~shared_memory();
  shared_memory(const shared_memory&) = delete;
  shared_memory& operator=(const shared_memory&) = delete;

  // Opens the object `name` ("/name") and maps `size` bytes of it, read-only
  // unless `writable`; creates it when missing and `create` is set. Any view
  // held before is closed first.
  result open(const std::string& name, size_t size, bool writable, bool create);
  // Unmaps and closes; nothing when not open.
  void close();

  bool is_open() const { return view_ != nullptr; }
  bool is_writable() const { return view_ != nullptr && writable_; }
  uint8_t* data() const { return static_cast<uint8_t*>(view_); }
  size_t size() const { return size_; }
  // The descriptor of the object (the mapping handle), -1 when not open.
  int handle() const { return fd_; }
  // errno of the last failed step.
  int error() const { return error_; }

  // Removes the name (the object lives on while mapped). Tests clean up with it.
  static bool unlink(const std::string& name);

 private:
  int fd_ = -1;
  void* view_ = nullptr;
  size_t size_ = 0;
  bool writable_ = false;
  int error_ = 0;
};

}  // namespace platform
