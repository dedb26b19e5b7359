#pragma once
// The session's private runtime folder, where locks and the sockets of the
// running windows live: $XDG_RUNTIME_DIR, else a folder of the user's own in
// the temporary folder ("velor-runtime-<uid>", made 0700). A folder that is
// not ours (another owner, a symbolic link, open to others) is not used.
#include <string>

namespace platform {

// Empty when there is no safe folder.
std::string runtime_folder();

// `path` as a folder of our own, made with mode 0700 when missing: true when
// it is a real folder (not a link) owned by this user and closed to others.
bool ensure_private_folder(const std::string& path);

}  // namespace platform
