#pragma once
// The session's private runtime folder, where the instance lock and the
// sockets of the running windows live. It is decided once per process, at
// the first call, so that the lock and the sockets are always in one place:
//  - $XDG_RUNTIME_DIR when it names a real folder (not a link) owned by the
//    effective user, with no permission for the group or others; a folder
//    inherited from another user (root started with a user's environment, as
//    "su" without "-" or "sudo -E" leave it) is not one;
//  - else a folder of the user's own in the temporary folder,
//    "velor-runtime-<uid>", made 0700; when that name is taken by something
//    else (another user's folder, a link, a folder open to others), the first
//    of "velor-runtime-<uid>.1" to ".15" that is, or can be made, such a
//    folder. Every start of the user's takes the same one.
#include <string>
#include <sys/types.h>

namespace platform {

// Empty when there is no safe folder.
std::string runtime_folder();

// The decision, for the variable's value (null when unset), the temporary
// folder and the user.
std::string choose_runtime_folder(const char* xdg_runtime_dir, const std::string& temp, uid_t user);

// Decides again at the next call (for tests that change the environment).
void forget_runtime_folder();

// `path` as a folder of `user`'s own, made with mode 0700 when missing: true
// when it is a real folder (not a link) owned by the user and closed to others.
bool ensure_private_folder(const std::string& path, uid_t user);
bool ensure_private_folder(const std::string& path);

}  // namespace platform
