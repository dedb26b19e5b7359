/*
 * Reads, saves and opens files while refusing whatever is not a regular file, such as a folder, a
 * FIFO or a device. A save writes a temporary file beside the target, syncs it and renames it over
 * the target, so a failure before the rename leaves the old content in place. Replacing a damaged
 * file first renames it to a dated copy, then saves the new one and prunes old copies. Reading and
 * opening check the type by path and again on the open descriptor, since the file can change in
 * between.
 */
#include "platform/files/regular_file.h"

#include "platform/debug/debug_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

// What stands at a path instead of a regular file, for the log.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISLNK(mode)) return "a link to nothing";
  return "not a regular file";
}

// A link whose target is missing or a loop, told apart from nothing at all.
bool is_dangling_link(const char* path) {
  struct stat st {};
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool write_all(int fd, std::string_view bytes, int& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno; reporting EIO ends the loop instead of trying
      // forever.
      error = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Keeps the temporary names of threads in one process apart; the process id in the name does the
// same between processes.
std::atomic<unsigned> temporary_serial{0};

// A name beside the target for the new text, unique within the machine.
std::string temporary_beside(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++temporary_serial);
}

// Syncs the folder because a rename changes the folder's entries, not the file's data. Errors are
// passed over: by now the new file is already in place.
void sync_folder_of(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

int refuse_write(const std::string& path, const char* what) {
  PLATFORM_DEBUGF("not saved: %s is %s, not a regular file; it is left as it is", path.c_str(), what);
  return EPERM;
}

int fail_write(const std::string& path, int error) {
  PLATFORM_DEBUGF("not saved: %s: %s; the file is left as it was", path.c_str(), std::strerror(error));
  return error;
}

// Where a save of `path` goes: the path, or the final target of a link to a
// regular file (written through, in the target's folder). 0, with `exists`
// telling whether a regular file is there (`st` its status), or the error:
// anything else at the path is refused.
int write_target(const std::string& path, std::string& target, struct stat& st, bool& exists) {
  target = path;
  exists = false;
  // lstat looks at the link itself, so a link can be told from a file. ENOENT is no error here: it
  // means a new file, with `exists` left false.
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : fail_write(path, errno);
  if (S_ISLNK(st.st_mode)) {
    if (stat(path.c_str(), &st) != 0) return refuse_write(path, "a link to nothing");
    if (!S_ISREG(st.st_mode)) return refuse_write(path, kind_of(st.st_mode));
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (!real) return fail_write(path, errno);
    // Renaming over the link's own path would replace the link with a file, so the save goes to
    // the file it points to.
    target = real.get();
  } else if (!S_ISREG(st.st_mode)) {
    return refuse_write(path, kind_of(st.st_mode));
  }
  exists = true;
  return 0;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A kept copy's age: the time in its name, then the number after it.
std::pair<std::string, int> damaged_copy_order(const std::string& copy, const std::string& target) {
  // sizeof counts the literal's terminator, hence the minus one. What remains after the name and
  // the ".damaged-" mark is the time stamp and an optional number.
  const std::string rest = copy.substr(copy.rfind('/') + 1 + name_of(target).size() + sizeof ".damaged-" - 1);
  const size_t dash = rest.find('-', 9);  // past the date's own '-'
  // For "YYYYMMDD-HHMMSS-2" the search from index 9 finds the dash at 15 and gives the stamp and
  // 2. Without a second dash the number is 1, as the first copy of a second carries none.
  return {rest.substr(0, dash), dash == std::string::npos ? 1 : std::atoi(rest.c_str() + dash + 1)};
}

// The copies of damaged files kept beside `target` (regular files named
// "<name>.damaged-<YYYYMMDD-HHMMSS>[-<n>]"), oldest first.
std::vector<std::string> damaged_copies(const std::string& target) {
  const std::string folder = folder_of(target);
  const std::string prefix = name_of(target) + ".damaged-";
  std::vector<std::string> copies;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return copies;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    struct stat st {};
    if (name.compare(0, prefix.size(), prefix) == 0 && lstat((folder + "/" + name).c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
      copies.push_back(folder + "/" + name);
  }
  closedir(dir);
  // The number is compared as an integer, so "-10" sorts after "-9", which plain text order would
  // reverse.
  std::sort(copies.begin(), copies.end(), [&target](const std::string& a, const std::string& b) {
    return damaged_copy_order(a, target) < damaged_copy_order(b, target);
  });
  return copies;
}

// Keeps `target` beside itself as its newest copy: "<target>.damaged-<local
// time>", with "-2", "-3"... after the copies of the same second. The new
// name, or empty with errno.
std::string move_aside(const std::string& target) {
  const time_t now = time(nullptr);
  tm local {};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  int n = 1;
  // Starts past the highest number used in this second rather than at the first gap, so the newest
  // copy still sorts last after older ones were removed.
  for (const std::string& copy : damaged_copies(target)) {
    const auto order = damaged_copy_order(copy, target);
    if (order.first == stamp) n = std::max(n, order.second + 1);
  }
  const std::string base = target + ".damaged-" + stamp;
  for (;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    // Never over another copy.
    if (renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
    // link fails with EEXIST when the name is taken, so this path does not overwrite a copy
    // either; the old name goes only once the new one exists.
    if (errno == EINVAL && link(target.c_str(), name.c_str()) == 0) {  // no RENAME_NOREPLACE on this file system
      unlink(target.c_str());
      return name;
    }
    // Only a taken name is worth another number. Any other error, or too many tries, ends the
    // search with errno still telling the reason.
    if (errno != EEXIST || n > 1000) return std::string();
  }
}

// Removes all but the newest copies of damaged files kept beside `target`.
void prune_damaged_copies(const std::string& target) {
  const std::vector<std::string> copies = damaged_copies(target);
  // The list is oldest first, so removal starts at the front: with 5 copies and a limit of 3,
  // indexes 0 and 1 go.
  for (size_t i = 0; i + kDamagedCopiesKept < copies.size(); ++i) unlink(copies[i].c_str());
}

}  // namespace

file_contents read_regular_file(const std::string& path, size_t max_bytes) {
  file_contents out;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    // Saved at once, because the lstat in is_dangling_link can overwrite errno.
    const int error = errno;
    if ((error == ENOENT && is_dangling_link(path.c_str())) || error == ELOOP) {
      out.status = file_read_status::not_regular;
      PLATFORM_DEBUGF("not read: %s is a link to nothing", path.c_str());
    } else if (error == ENOENT || error == ENOTDIR) {
      out.status = file_read_status::missing;
    } else {
      out.error = error;
      PLATFORM_DEBUGF("not read: %s: %s", path.c_str(), std::strerror(error));
    }
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.status = file_read_status::not_regular;
    PLATFORM_DEBUGF("not read: %s is %s, not a regular file", path.c_str(), kind_of(st.st_mode));
    return out;
  }
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    out.status = file_read_status::too_large;
    PLATFORM_DEBUGF("not read: %s holds %lld bytes, over its bound of %zu", path.c_str(),
                    static_cast<long long>(st.st_size), max_bytes);
    return out;
  }
  // Without blocking, in case a FIFO took the file's place since the check.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    out.error = errno;
    PLATFORM_DEBUGF("not read: %s: %s", path.c_str(), std::strerror(out.error));
    return out;
  }
  // Checks the descriptor, not the path: what was opened may differ from what stat saw.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    out.status = file_read_status::not_regular;
    PLATFORM_DEBUGF("not read: %s is no longer a regular file", path.c_str());
    return out;
  }
  // One byte past the bound shows a file that grew beyond it meanwhile.
  std::string bytes(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), max_bytes) + 1, '\0');
  size_t got = 0;
  for (;;) {
    // A full buffer means the file grew since fstat. With 100 bytes expected and a bound of 1000,
    // the buffer holds 101; if that fills, it grows to min(1001, 4298) = 1001, and filling that
    // too proves the file is over its bound.
    if (got == bytes.size()) {
      if (got > max_bytes) break;
      bytes.resize(std::min(max_bytes + 1, got * 2 + 4096));
    }
    const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.error = errno;
      close(fd);
      PLATFORM_DEBUGF("not read: %s: %s", path.c_str(), std::strerror(out.error));
      return out;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got > max_bytes) {
    out.status = file_read_status::too_large;
    PLATFORM_DEBUGF("not read: %s grew over its bound of %zu bytes", path.c_str(), max_bytes);
    return out;
  }
  bytes.resize(got);
  out.bytes = std::move(bytes);
  out.status = file_read_status::ok;
  return out;
}

int write_regular_file(const std::string& path, std::string_view bytes, mode_t new_file_mode) {
  if (path.empty()) return ENOENT;
  std::string target;
  bool exists = false;
  struct stat st {};
  if (const int error = write_target(path, target, st, exists)) return error;

  const std::string temporary = temporary_beside(target);
  // O_EXCL refuses a name that already exists. When an old file is being replaced, the temporary
  // stays private to its owner until fchmod copies the old permissions.
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      exists ? 0600 : new_file_mode);
  if (fd < 0) return fail_write(path, errno);
  int error = 0;
  // The comma expression stores errno and yields false, so the first failing step skips the later
  // ones and keeps its own error.
  bool ok = !exists || fchmod(fd, st.st_mode & 07777) == 0 || (error = errno, false);
  ok = ok && write_all(fd, bytes, error);
  ok = ok && (fsync(fd) == 0 || (error = errno, false));
  // The descriptor is closed whatever happened before, but a close error counts only if no earlier
  // step failed.
  if (close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  // The rename swaps the content in one step, so a reader opening the path finds the old file or
  // the complete new one.
  ok = ok && (rename(temporary.c_str(), target.c_str()) == 0 || (error = errno, false));
  if (!ok) {
    unlink(temporary.c_str());
    return fail_write(path, error);
  }
  sync_folder_of(target);  // the rename must reach the disk too
  return 0;
}

int replace_damaged_file(const std::string& path, std::string_view bytes, mode_t new_file_mode) {
  if (path.empty()) return ENOENT;
  std::string target;
  bool exists = false;
  struct stat st {};
  if (const int error = write_target(path, target, st, exists)) return error;
  if (!exists) return write_regular_file(path, bytes, new_file_mode);
  const std::string aside = move_aside(target);
  if (aside.empty()) return fail_write(path, errno);
  chmod(aside.c_str(), 0600);  // readable again, by its owner alone
  // The target's name is free now, so the new file gets new_file_mode and not the damaged file's
  // permissions. If the save fails, the original gets its mode and its name back.
  if (const int error = write_regular_file(target, bytes, new_file_mode)) {
    chmod(aside.c_str(), st.st_mode & 07777);
    rename(aside.c_str(), target.c_str());
    return error;
  }
  PLATFORM_DEBUGF("%s could not be read; it is kept as %s, and a new file takes its place", path.c_str(),
                  aside.c_str());
  // Pruning waits until the new file is in place, so a failed replacement costs no older copy.
  prune_damaged_copies(target);
  return 0;
}

int open_regular_file(const char* path, int flags, mode_t new_file_mode) {
  // Only the access mode and O_APPEND go straight to open; O_CREAT and O_TRUNC are handled below,
  // after the type of the file is known.
  const int access = flags & (O_ACCMODE | O_APPEND);
  // Twice at most: the file may come or go between the look and the open.
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st {};
    if (stat(path, &st) == 0) {
      if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EPERM;
        return -1;
      }
      // O_NONBLOCK keeps the open from hanging on a FIFO that took the file's place.
      const int fd = open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        if (errno == ENOENT) continue;
        return -1;
      }
      // F_SETFL with only O_APPEND clears O_NONBLOCK again for the caller. Truncation comes last,
      // so nothing is emptied before it is known to be a regular file.
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0 ||
          ((flags & O_TRUNC) && ftruncate(fd, 0) != 0)) {
        // If st shows a regular file, one of the calls failed and errno says why; otherwise the
        // type itself is the reason. It is put back after close, which may change errno.
        const int error = S_ISREG(st.st_mode) ? errno : EPERM;
        close(fd);
        errno = error;
        return -1;
      }
      return fd;
    }
    if (errno != ENOENT || !(flags & O_CREAT)) return -1;
    if (is_dangling_link(path)) {
      errno = EPERM;
      return -1;
    }
    // With O_EXCL, a file that appeared since the stat gives EEXIST, and the next attempt opens it
    // as an existing one.
    const int fd = open(path, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_file_mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EAGAIN;
  return -1;
}

int make_folders(const std::string& folder, mode_t mode) {
  if (folder.empty()) return ENOENT;
  // Searching from index 1 skips a leading slash: "/a/b" makes "/a" first, then the whole path
  // once no slash is left.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  // mkdir also reports EEXIST for a file of that name, so the final path is checked to be a
  // folder.
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace platform
