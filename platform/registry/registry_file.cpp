#include "platform/registry/registry_file.h"

#include "platform/files/regular_file.h"
#include "platform/json/parse_json.h"
#include "platform/registry/registry.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

std::string registry_folder() {
  if (const char* dir = std::getenv("VELOR_REGISTRY_DIR"); dir && *dir) return dir;
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::string(home) + "/.config";
  } else {
    config = "/tmp";
  }
  return config + "/velor/registry";
}

namespace registry_file {

namespace {

const char* root_file_name(uint64_t root) {
  switch (root) {
    case reg_classes_root: return "HKEY_CLASSES_ROOT.json";
    case reg_current_user: return "HKEY_CURRENT_USER.json";
    case reg_local_machine: return "HKEY_LOCAL_MACHINE.json";
    default: return nullptr;
  }
}

// A store is a few kilobytes; far more is not ours.
constexpr size_t max_store_bytes = 16 << 20;

long error_from_errno(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? reg_disk_full : reg_access_denied;
}

// An open descriptor holding an flock on the root's lock file.
class file_lock {
 public:
  file_lock(const std::string& data_path, int operation, bool create) {
    const std::string lock_path = data_path + ".lock";
    fd_ = open_regular_file(lock_path.c_str(), O_RDWR | (create ? O_CREAT : 0), 0600);
    if (fd_ < 0) return;
    while (flock(fd_, operation) != 0) {
      if (errno != EINTR) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~file_lock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What parse_file found.
enum class store_state {
  read,     // the tree is the file's, or the file is missing
  damaged,  // the file is there but does not read (not JSON, too deep, too large, shut to its owner):
            // a write keeps it beside the new one
  refused,  // it could not be read for a passing reason: it must not be replaced now
};

// The stored tree: an empty object when the file is missing or damaged (not
// JSON, not an object, nested too deep, too large, unreadable to its owner,
// not a regular file).
store_state parse_file(const std::string& path, Json::Value& tree) {
  tree = Json::Value(Json::objectValue);
  const file_contents file = read_regular_file(path, max_store_bytes);
  if (file.damaged()) return store_state::damaged;
  if (file.status == file_read_status::failed) return store_state::refused;
  if (!file.ok()) return store_state::read;  // missing, or no regular file, which no write replaces
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  Json::Value parsed;
  if (!parse_json(file.bytes, parsed, builder) || !parsed.isObject()) return store_state::damaged;
  tree = std::move(parsed);
  return store_state::read;
}

long write_tree(const std::string& path, const Json::Value& tree, store_state was) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = " ";
  builder["emitUTF8"] = true;
  const std::string text = Json::writeString(builder, tree) + "\n";
  const int error = was == store_state::damaged ? replace_damaged_file(path, text, 0600)
                                                : write_regular_file(path, text, 0600);
  return error ? error_from_errno(error) : reg_success;
}

// A root changed inside a batch: the tree as first read, and as changed since.
struct batched_root {
  Json::Value base, tree;
};

thread_local int batch_depth = 0;
thread_local std::map<uint64_t, batched_root> batched;

// Applies the differences from base to mine onto current, member by member,
// so that what another process changed elsewhere in the tree stays.
void merge_changes(Json::Value& current, const Json::Value& base, const Json::Value& mine) {
  if (!current.isObject() || !base.isObject() || !mine.isObject()) {
    current = mine;
    return;
  }
  for (const std::string& name : base.getMemberNames())
    if (!mine.isMember(name)) current.removeMember(name);
  for (const std::string& name : mine.getMemberNames()) {
    const bool in_base = base.isMember(name);
    if (in_base && base[name] == mine[name]) continue;
    if (in_base && current.isMember(name))
      merge_changes(current[name], base[name], mine[name]);
    else
      current[name] = mine[name];
  }
}

}  // namespace

std::string path_of_root(uint64_t root) {
  const char* name = root_file_name(root);
  return name ? registry_folder() + "/" + name : std::string();
}

Json::Value read(uint64_t root) {
  const std::string path = path_of_root(root);
  if (path.empty()) return Json::Value(Json::objectValue);
  // A batch reads each root once.
  if (batch_depth > 0) {
    auto it = batched.find(root);
    if (it == batched.end()) {
      file_lock lock(path, LOCK_SH, false);
      Json::Value tree;
      parse_file(path, tree);
      it = batched.emplace(root, batched_root{tree, tree}).first;
    }
    return it->second.tree;
  }
  file_lock lock(path, LOCK_SH, false);  // without a lock file nothing was ever written
  Json::Value tree;
  parse_file(path, tree);
  return tree;
}

long update(uint64_t root, const std::function<long(Json::Value&, bool&)>& change) {
  const std::string path = path_of_root(root);
  if (path.empty()) return reg_invalid_handle;
  if (batch_depth > 0) {
    read(root);
    const auto it = batched.find(root);
    // Changed on a copy: a change that fails half-way leaves nothing behind,
    // as when the file is not written.
    Json::Value tree = it->second.tree;
    bool modified = false;
    const long result = change(tree, modified);
    if (modified) it->second.tree = std::move(tree);
    return result;
  }
  if (const int error = make_folders(registry_folder(), 0700)) return error_from_errno(error);
  file_lock lock(path, LOCK_EX, true);
  if (!lock.held()) return error_from_errno(errno);
  Json::Value tree;
  const store_state state = parse_file(path, tree);
  if (state == store_state::refused) return reg_access_denied;
  bool modified = false;
  const long result = change(tree, modified);
  if (!modified) return result;
  const long written = write_tree(path, tree, state);
  return written != reg_success ? written : result;
}

void begin_batch() { ++batch_depth; }

long end_batch() {
  if (--batch_depth > 0) return reg_success;
  const std::map<uint64_t, batched_root> roots = std::exchange(batched, {});
  long failure = reg_success;
  for (const auto& entry : roots) {
    const batched_root& changed = entry.second;
    if (changed.tree == changed.base) continue;
    const long written = update(entry.first, [&](Json::Value& tree, bool& modified) {
      merge_changes(tree, changed.base, changed.tree);
      modified = true;
      return reg_success;
    });
    if (failure == reg_success) failure = written;
  }
  return failure;
}

}  // namespace registry_file

reg_batch::reg_batch() { registry_file::begin_batch(); }

reg_batch::~reg_batch() { finish(); }

long reg_batch::finish() {
  if (finished_) return reg_success;
  finished_ = true;
  return registry_file::end_batch();
}

}  // namespace platform
