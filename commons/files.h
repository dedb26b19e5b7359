#pragma once
// Whole-file reads and writes, file queries and moves. Paths are UTF-8;
// results report failure (false, 0, -1 or empty) and nothing here throws.
#include <cstdint>
#include <cstdio>
#include <string>

namespace qel {
namespace common {
class Memory_Buffer;
}

namespace utils {

// Largest file read_file accepts.
constexpr uint64_t kMaxReadFileSize = 10485760;

// Reads the whole file at the buffer's write position, followed by a 0 byte;
// without `append` the buffer is emptied first. The size, or -1 for a file
// that cannot be read, is not a regular file or is larger than 10 MiB (buffer
// left as it was).
int read_file(const std::string& path, common::Memory_Buffer& out, bool append);
// `len`, or -1 when the file cannot be opened or written or is not a regular
// file (platform/files/regular_file.h); a new file is private to the user.
int write_file(const char* data, int len, const std::string& path, bool append);
// 32 uppercase hexadecimal digits; empty when the file cannot be read.
std::string file_md5_hex(const std::string& path);

// One open C stream on a regular file, closed by the destructor; not
// inherited by children.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
  bool open(const std::string& path, bool read, bool at_end);
  void close();
  std::FILE* get() const { return stream; }

 private:
  std::FILE* stream = nullptr;
};

bool file_exists(const std::string& path);
bool remove_file(const std::string& path);
uint64_t file_size(const std::string& path);
bool is_directory(const std::string& path);
bool is_file(const std::string& path);
// Seconds since 1970.
bool last_write_time(const std::string& path, int64_t& out);
bool set_last_write_time(const std::string& path, int64_t time);
// Renames, copying and removing across file systems.
bool rename_file(const std::string& from, const std::string& to);
// Like rename_file, replacing an existing destination.
bool move_file(const std::string& from, const std::string& to);
// Creates the destination's folder and copies over it; 0, or the negated
// system error.
int copy_file(const std::string& src, const std::string& dst);
bool is_read_write(const std::string& path);

struct File_Version {
  uint16_t major = 0, minor = 0, build = 0, revision = 0;
};
// Executables here carry no version record: always false.
bool get_file_version(const std::string& path, File_Version& out);

}  // namespace utils
}  // namespace qel
