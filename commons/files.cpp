/*
 * Reads, writes, hashes, queries and moves files with platform helpers, POSIX calls and
 * std::filesystem. Content is reached through the platform's regular-file helpers, while the
 * filesystem calls take an error_code, so that a failure becomes a plain result instead of an
 * exception. Renaming and moving share one helper, which falls back to copying when the paths lie
 * on different devices.
 */
#include "commons/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "commons/folders.h"
#include "commons/hex_coding.h"
#include "commons/md5.h"
#include "commons/memory_buffer.h"
#include "commons/paths.h"
#include "platform/crash/safe_text.h"
#include "platform/files/regular_file.h"

namespace fs = std::filesystem;

namespace qel {
namespace utils {

int read_file(const std::string& path, common::Memory_Buffer& out, bool append) {
  const platform::file_contents file = platform::read_regular_file(path, kMaxReadFileSize);
  if (!file.ok()) return -1;
  const unsigned size = unsigned(file.bytes.size());
  if (!append) out.clear();
  if (!out.ensure_free_space(size + 1)) return -1;
  std::memcpy(out.write_ptr(), file.bytes.data(), size);
  out.commit(size);
  // Written after the commit, so the zero is not part of the content and a later append overwrites
  // it; the + 1 above reserves its room.
  out.write_ptr()[0] = 0;
  return int(size);
}

int write_file(const char* data, int len, const std::string& path, bool append) {
  // Null data is accepted with a length of 0, which still creates a missing file and, without
  // append, empties an existing one.
  if (len < 0 || (!data && len > 0)) return -1;
  const int fd = platform::open_regular_file(path.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
  if (fd < 0) return -1;
  bool ok = platform::write_fully(fd, data, size_t(len));
  // The descriptor is closed even after a failed write, and a failing close counts as well, since
  // some file systems report write errors only then.
  ok = ::close(fd) == 0 && ok;
  return ok ? len : -1;
}

std::string file_md5_hex(const std::string& path) {
  File file;
  if (!file.open(path, true, false)) return std::string();
  md5_ctx ctx;
  md5_init(&ctx);
  unsigned char piece[8192];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, file.get())) > 0) md5_update(&ctx, piece, unsigned(n));
  unsigned char digest[16];
  md5_final(digest, &ctx);
  // fread returns 0 both at the end and on an error; without this test a partly read file would
  // yield a digest.
  if (std::ferror(file.get())) return std::string();
  return hex_encode(digest, 16);
}

File::~File() { close(); }

bool File::open(const std::string& path, bool read, bool at_end) {
  close();
  // The | operators bind tighter than ?:, so the second branch is all three write flags: opening
  // for writing discards the old content.
  const int fd = platform::open_regular_file(path.c_str(), read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  stream = ::fdopen(fd, read ? "rb" : "wb");
  // fdopen takes over the descriptor only when it succeeds, so on failure it has to be closed
  // here.
  if (!stream) {
    ::close(fd);
    return false;
  }
  if (at_end) std::fseek(stream, 0, SEEK_END);
  return true;
}

void File::close() {
  if (stream) std::fclose(stream);
  // Resetting the pointer lets close run again, as the destructor does after an explicit close.
  stream = nullptr;
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

bool remove_file(const std::string& path) {
  std::error_code ec;
  // Also false when there was nothing to remove; a folder is removed only if it is empty.
  return !path.empty() && fs::remove(path, ec);
}

uint64_t file_size(const std::string& path) {
  std::error_code ec;
  uintmax_t size = path.empty() ? 0 : fs::file_size(path, ec);
  // On an error fs::file_size returns the largest uintmax_t, which must not reach the caller as a
  // size.
  return ec ? 0 : size;
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool is_file(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool last_write_time(const std::string& path, int64_t& out) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return false;
  out = int64_t(info.st_mtime);
  return true;
}

bool set_last_write_time(const std::string& path, int64_t time) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; tv_sec is ignored for this entry.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(time);
  times[1].tv_nsec = 0;
  return !path.empty() && utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

namespace {
// rename(2), or a copy and removal when the two paths are on different devices.
bool rename_or_copy(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  // errno has to be read before another call can change it. Errors other than EXDEV end here, with
  // no copy tried.
  if (errno != EXDEV) return false;
  std::error_code ec;
  if (fs::is_directory(from, ec)) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) return false;
    fs::remove_all(from, ec);
    return true;
  }
  // The source is removed only after the copy has succeeded, so a failed copy leaves it in place.
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return false;
  fs::remove(from, ec);
  return true;
}
}  // namespace

bool rename_file(const std::string& from, const std::string& to) { return rename_or_copy(from, to); }

bool move_file(const std::string& from, const std::string& to) { return rename_or_copy(from, to); }

int copy_file(const std::string& src, const std::string& dst) {
  std::string folder = dir_part(dst);
  if (!folder.empty()) create_directories(folder);
  std::error_code ec;
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  if (!ec) return 0;
  // A missing source, for example, gives ENOENT, which is 2, and so a result of -2.
  int code = ec.value();
  return code > 0 ? -code : -1;
}

// access checks with the real user ID, not the effective one.
bool is_read_write(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK | W_OK) == 0; }

bool get_file_version(const std::string&, File_Version&) { return false; }

}  // namespace utils
}  // namespace qel
