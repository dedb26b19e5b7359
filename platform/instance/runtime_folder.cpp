/*
 * Finds a directory closed to other users and keeps the answer for the process. The first call
 * decides while holding a mutex, so callers racing with it wait and copy the same result. A folder
 * just made passes the same check as one found.
 */
#include "platform/instance/runtime_folder.h"

#include "platform/folders/folders.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kOtherNames = 15;

std::mutex decided_mutex;
// No value means undecided; an empty string is a decided failure, kept until a reset.
std::optional<std::string> decided;

bool is_private_folder(const std::string& path, uid_t user) {
  struct stat st {};
  // lstat does not follow a link, so a link fails S_ISDIR; mode 0750 fails because 0750 & 077 is
  // 050.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & 077) == 0;
}

}  // namespace

bool ensure_private_folder(const std::string& path, uid_t user) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0700) == 0) {
    // A umask of 0277 would leave 0500, without the owner's write permission.
    chmod(path.c_str(), 0700);  // whatever the umask
  } else if (errno != EEXIST) {
    return false;
  }
  return is_private_folder(path, user);
}

bool ensure_private_folder(const std::string& path) { return ensure_private_folder(path, geteuid()); }

std::string choose_runtime_folder(const char* xdg_runtime_dir, const std::string& temp, uid_t user) {
  if (xdg_runtime_dir && *xdg_runtime_dir == '/' && is_private_folder(xdg_runtime_dir, user)) return xdg_runtime_dir;
  const std::string own = temp + "/velor-runtime-" + std::to_string(static_cast<unsigned>(user));
  for (int n = 0; n <= kOtherNames; ++n) {
    const std::string path = n == 0 ? own : own + "." + std::to_string(n);
    if (ensure_private_folder(path, user)) return path;
  }
  return std::string();
}

std::string runtime_folder() {
  std::lock_guard<std::mutex> lock(decided_mutex);
  if (!decided)
    decided = choose_runtime_folder(std::getenv("XDG_RUNTIME_DIR"), special_folder(special_folder_kind::temp), geteuid());
  return *decided;
}

void forget_runtime_folder() {
  std::lock_guard<std::mutex> lock(decided_mutex);
  decided.reset();
}

}  // namespace platform
