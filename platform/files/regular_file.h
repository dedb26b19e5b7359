#pragma once
// The one rule for files the program keeps and writes: only regular files are
// read or written. A link to a regular file is followed (written through, and
// it stays a link); anything else at the path (a device, FIFO, socket, folder,
// a link to nothing) is never opened, read or replaced, and the call fails.
// Whole-file reads are bounded and never block. Paths are file-system bytes.
#include <sys/types.h>

#include <cerrno>

#include <string>
#include <string_view>

namespace platform {

enum class file_read_status {
  ok,           // `bytes` holds the whole file
  missing,      // nothing at the path
  not_regular,  // a device, FIFO, socket, folder or a link to nothing: not opened
  too_large,    // larger than the caller's bound: not read
  failed,       // could not be opened or read (`error` holds errno)
};

struct file_contents {
  file_read_status status = file_read_status::failed;
  int error = 0;
  std::string bytes;

  bool ok() const { return status == file_read_status::ok; }
  // Something stands at the path but could not be read whole: callers treat
  // it as damaged and leave it on disk until there is something new to save.
  bool unreadable() const { return status != file_read_status::ok && status != file_read_status::missing; }
  // A regular file that will not read, and not for a passing reason (out of
  // descriptors or memory): over the bound, or its mode shuts its owner out.
  // A save may put a new file in its place once the old one is kept
  // (replace_damaged_file); any other unreadable file is left alone.
  bool damaged() const {
    return status == file_read_status::too_large ||
           (status == file_read_status::failed && (error == EACCES || error == EPERM));
  }
};

// The whole file, when it is a regular file of at most `max_bytes`.
// Refusals and failures are logged with the path.
file_contents read_regular_file(const std::string& path, size_t max_bytes);

// Makes the file hold exactly `bytes`: a temporary file in the target's own
// folder is written, synced and renamed over the target, so that a failed or
// cut-short write leaves the old file whole. An existing file keeps its mode;
// a new one is created with `new_file_mode` (less the umask). Returns 0, or an
// errno (EPERM for a target that is not a regular file); failures are logged.
int write_regular_file(const std::string& path, std::string_view bytes, mode_t new_file_mode);

// How many copies of damaged files replace_damaged_file keeps beside each file.
constexpr int kDamagedCopiesKept = 3;

// A save in place of a file that could not be read (not parsed, over its
// bound, unreadable by its owner): the old file is first kept beside it as
// "<name>.damaged-<YYYYMMDD-HHMMSS>" (0600; only the newest kDamagedCopiesKept
// such copies stay), and the log says so; the new file then gets
// `new_file_mode`, not the old one's. A link to a regular file stays a link:
// its target is kept beside itself and written anew. Nothing there: a plain
// write. Anything else at the path is refused as write_regular_file refuses
// it. Returns 0 or an errno; on failure the old file is back in its place.
int replace_damaged_file(const std::string& path, std::string_view bytes, mode_t new_file_mode);

// open(2) for a file read or written as it goes (logs, dumps): `flags` is
// O_RDONLY, O_WRONLY or O_RDWR with any of O_CREAT, O_APPEND, O_TRUNC. Only a regular file (or a
// link to one) is opened, truncated only once that is checked; with O_CREAT a
// missing one is made with `new_file_mode` (less the umask). A descriptor, or
// -1 with errno (EISDIR, EPERM for anything else that is not a regular file).
// Async-signal-safe and silent: the crash path uses it.
int open_regular_file(const char* path, int flags, mode_t new_file_mode);

// Makes a folder and its missing parents with `mode` (less the umask); folders
// that exist keep theirs. 0, or the errno of the part that could not be made
// (ENOTDIR when something else stands in the way).
int make_folders(const std::string& folder, mode_t mode = 0700);

}  // namespace platform
