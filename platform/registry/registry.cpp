/*
 * Serves a tree of named keys and typed values, kept for each root as JSON that registry_file
 * reads and updates. A handle stands only for a root, a path and access bits, so an operation
 * first resolves the handle, then walks the tree again from its root. Reads use a tree from
 * read_tree, which adds the processor's name; changes run as callbacks inside
 * registry_file::update and tell through `modified` whether they altered the tree. Names match
 * without regard to ASCII case but keep the spelling they were stored with.
 */
#include "platform/registry/registry.h"

#include "platform/registry/registry_file.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// What an open key stands for: a root, the path below it and the access asked.
struct open_key {
  reg_key root;
  // Already split, in the callers' spelling; case is ignored when the path is walked, not here.
  std::vector<std::string> path;
  uint32_t access;
};

// Guards both the table and the counter below.
std::mutex handles_mutex;
std::map<reg_key, open_key> handles;
// Starts at 1 because 0 is what a failed open or create leaves in the caller's `*out`.
reg_key next_handle = 1;

bool is_root(reg_key key) {
  return key == reg_classes_root || key == reg_current_user || key == reg_local_machine;
}

// Hands out a copy, so the caller keeps a consistent root, path and access even if another thread
// closes the handle meanwhile. A root has no entry in the table: it gets an empty path and
// reg_key_all_access.
bool find_key(reg_key key, open_key& out) {
  if (is_root(key)) {
    out = open_key{key, {}, reg_key_all_access};
    return true;
  }
  std::lock_guard<std::mutex> lock(handles_mutex);
  auto it = handles.find(key);
  if (it == handles.end()) return false;
  out = it->second;
  return true;
}

reg_key add_handle(open_key key) {
  std::lock_guard<std::mutex> lock(handles_mutex);
  const reg_key handle = next_handle++;
  handles.emplace(handle, std::move(key));
  return handle;
}

// The parts of a '\'-separated path; empty parts (doubled or trailing '\') are dropped.
std::vector<std::string> split_path(const std::string& subkey) {
  std::vector<std::string> parts;
  const std::string& text = subkey;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Only A to Z are folded; other bytes must be equal, so UTF-8 names differing in the case of an
// accented letter are different names.
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The member of an object whose name matches without regard to case.
const char* member_name(const Json::Value& object, const std::string& name,
                        std::string& stored) {
  // `stored` receives the spelling used in the tree, which callers need because JsonCpp looks
  // members up exactly. The result points into `stored`; callers here only test it for null.
  if (!object.isObject()) return nullptr;
  for (const std::string& candidate : object.getMemberNames()) {
    if (same_name(candidate, name)) {
      stored = candidate;
      return stored.c_str();
    }
  }
  return nullptr;
}

// Key nodes are objects with optional "keys" and "values" objects.
Json::Value* child_key(Json::Value& node, const std::string& name) {
  // These tests come before node["keys"] because the non-const operator[] would insert a null
  // member into a tree that is only being searched.
  if (!node.isObject() || !node.isMember("keys") || !node["keys"].isObject()) return nullptr;
  std::string stored;
  if (!member_name(node["keys"], name, stored)) return nullptr;
  Json::Value& child = node["keys"][stored];
  return child.isObject() ? &child : nullptr;
}

Json::Value* find_node(Json::Value& tree, const std::vector<std::string>& path) {
  // An empty path yields the tree itself. The result points into `tree`, so it must not be used
  // after the tree is gone or that node is removed.
  Json::Value* node = &tree;
  for (const std::string& part : path) {
    node = child_key(*node, part);
    if (!node) return nullptr;
  }
  return node;
}

Json::Value* find_value(Json::Value& node, const std::string& name, std::string& stored) {
  if (!node.isMember("values") || !node["values"].isObject()) return nullptr;
  if (!member_name(node["values"], name, stored)) return nullptr;
  Json::Value& value = node["values"][stored];
  return value.isObject() ? &value : nullptr;
}

// JsonCpp returns member names sorted, so the same content is enumerated in the same order each
// time. A missing or damaged member counts as empty.
std::vector<std::string> child_names(const Json::Value& node, const char* member) {
  std::vector<std::string> names;
  if (node.isObject() && node.isMember(member) && node[member].isObject())
    names = node[member].getMemberNames();
  return names;
}

std::string to_hex(const uint8_t* data, uint32_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2u);
  // The high half comes first: 0x4f becomes "4f", which value_bytes turns back into 4 * 16 + 15 =
  // 79.
  for (uint32_t i = 0; i < size; ++i) {
    text.push_back(digits[data[i] >> 4]);
    text.push_back(digits[data[i] & 0xF]);
  }
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A stored value's bytes; a damaged entry reads as no bytes.
std::vector<uint8_t> value_bytes(const Json::Value& value) {
  std::vector<uint8_t> bytes;
  const std::string text = value.isObject() && value["data"].isString() ? value["data"].asString() : "";
  if (text.size() % 2 != 0) return bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
    // One bad digit also discards the bytes decoded so far, so a caller never gets part of a
    // value.
    if (high < 0 || low < 0) return {};
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

// A damaged entry (not an object, no number) has no type.
uint32_t value_type(const Json::Value& value) {
  if (!value.isObject()) return reg_none;
  const Json::Value& type = value["type"];
  // isUInt looks at the number's range as well as its kind: -1 reads as reg_none, just as a string
  // does.
  return type.isUInt() ? type.asUInt() : reg_none;
}

std::vector<std::string> joined(const open_key& key, const std::string& subkey) {
  std::vector<std::string> path = key.path;
  // Below a key with the path "A", the subkey "B\C" gives "A", "B", "C".
  for (std::string& part : split_path(subkey)) path.push_back(std::move(part));
  return path;
}

// Where both locks are held, this one comes first: reg_open_key and reg_create_key call add_handle
// under it, while find_key has released handles_mutex before this is taken. The opposite order
// could deadlock.
std::mutex store_mutex;  // one operation on the files at a time within the process

// The processor's name, a read-only value of the local-machine root taken
// from the first "model name" of /proc/cpuinfo.
const std::vector<std::string> processor_key = {"HARDWARE", "DESCRIPTION", "System",
                                                "CentralProcessor", "0"};
const char processor_value[] = "ProcessorNameString";

std::string processor_name() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // A line shorter than ten characters simply compares unequal. The separate "model" line does
    // not match either.
    if (line.compare(0, 10, "model name") != 0) continue;
    const std::string::size_type colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string::size_type start = line.find_first_not_of(" \t", colon + 1);
    // For "model name : X 1" this is "X 1". A blank value ends the search with an empty name.
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return std::string();
}

bool is_processor_key(reg_key root, const std::vector<std::string>& path) {
  // Equal lengths keep processor_key[i] in range and exclude the keys above and below this one.
  if (root != reg_local_machine || path.size() != processor_key.size()) return false;
  for (size_t i = 0; i < path.size(); ++i)
    if (!same_name(path[i], processor_key[i])) return false;
  return true;
}

// The root's tree as stored, with the read-only values the system supplies.
Json::Value read_tree(reg_key root) {
  Json::Value tree = registry_file::read(root);
  if (root != reg_local_machine) return tree;
  const std::string name = processor_name();
  // Without a name nothing is added, and readers see just what is stored.
  if (name.empty()) return tree;
  Json::Value* node = &tree;
  for (const std::string& part : processor_key) {
    // A level stored in another case is reused, so no second key of the same name appears beside
    // it. A missing level, or one that is not an object, becomes an empty key in this tree in
    // memory.
    Json::Value* child = child_key(*node, part);
    if (!child) {
      if (!(*node)["keys"].isObject()) (*node)["keys"] = Json::Value(Json::objectValue);
      child = &((*node)["keys"][part] = Json::Value(Json::objectValue));
    }
    node = child;
  }
  std::vector<uint8_t> bytes;  // UTF-16LE with its terminator; the names are ASCII
  // The name "A" becomes 41 00 and, with the terminator, the data "41000000". A byte outside ASCII
  // becomes one '?', so a two-byte UTF-8 character gives two.
  for (char c : name) bytes.insert(bytes.end(), {static_cast<uint8_t>(c & 0x80 ? '?' : c), 0});
  bytes.insert(bytes.end(), {0, 0});
  Json::Value entry(Json::objectValue);
  entry["type"] = reg_sz;
  entry["data"] = to_hex(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!(*node)["values"].isObject()) (*node)["values"] = Json::Value(Json::objectValue);
  (*node)["values"][processor_value] = entry;
  return tree;
}

}  // namespace

long reg_open_key(reg_key parent, const std::string& subkey, uint32_t access, reg_key* out) {
  if (!out) return reg_invalid_parameter;
  *out = 0;
  open_key key;
  if (!find_key(parent, key)) return reg_invalid_handle;
  key.path = joined(key, subkey);
  // The access is recorded here; the operations that need a right test it when the handle is used.
  key.access = access;
  std::lock_guard<std::mutex> lock(store_mutex);
  Json::Value tree = read_tree(key.root);
  // The key must exist now, but the handle does not hold it: if it is deleted later, operations
  // through the handle walk the path again and return reg_file_not_found.
  if (!find_node(tree, key.path)) return reg_file_not_found;
  *out = add_handle(std::move(key));
  return reg_success;
}

long reg_create_key(reg_key parent, const std::string& subkey, uint32_t access, reg_key* out,
                    bool* created) {
  if (!out) return reg_invalid_parameter;
  *out = 0;
  if (created) *created = false;
  open_key key;
  if (!find_key(parent, key)) return reg_invalid_handle;
  // The right is asked of the parent handle even when the subkey already exists. An empty subkey
  // creates nothing below the parent and needs no right.
  if (!split_path(subkey).empty() && !(key.access & reg_create_sub_key_right))
    return reg_access_denied;
  key.path = joined(key, subkey);
  key.access = access;
  bool made = false;
  std::lock_guard<std::mutex> lock(store_mutex);
  const long result = registry_file::update(key.root, [&](Json::Value& tree, bool& modified) {
    Json::Value* node = &tree;
    // Creates each missing level on the way: for "A\B" with "A" present, only "B" is added. When
    // all exist, `modified` is not set.
    for (const std::string& part : key.path) {
      Json::Value* child = child_key(*node, part);
      if (!child) {
        if (!(*node)["keys"].isObject()) (*node)["keys"] = Json::Value(Json::objectValue);
        child = &((*node)["keys"][part] = Json::Value(Json::objectValue));
        made = modified = true;
      }
      node = child;
    }
    return reg_success;
  });
  if (result != reg_success) return result;
  // True when at least one level was new, not only the last. `made` is read after the update
  // succeeded, so a failed one leaves `*created` false.
  if (created) *created = made;
  *out = add_handle(std::move(key));
  return reg_success;
}

long reg_close_key(reg_key key) {
  // Roots are not in the table, so closing one succeeds without effect. Closing another handle
  // twice gives reg_invalid_handle the second time.
  if (is_root(key)) return reg_success;
  std::lock_guard<std::mutex> lock(handles_mutex);
  return handles.erase(key) ? reg_success : reg_invalid_handle;
}

long reg_query_value(reg_key key, const std::string& name, uint32_t* type, uint8_t* data,
                     uint32_t* size) {
  if (data && !size) return reg_invalid_parameter;
  open_key open;
  if (!find_key(key, open)) return reg_invalid_handle;
  if (!(open.access & reg_query_value_right)) return reg_access_denied;
  std::lock_guard<std::mutex> lock(store_mutex);
  Json::Value tree = read_tree(open.root);
  Json::Value* node = find_node(tree, open.path);
  if (!node) return reg_file_not_found;
  std::string stored;
  Json::Value* value = find_value(*node, name, stored);
  if (!value) return reg_file_not_found;
  const std::vector<uint8_t> bytes = value_bytes(*value);
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  // Set before the size checks, so the caller learns the type from a size query and from
  // reg_more_data too.
  if (type) *type = value_type(*value);
  // Without a buffer this is a size query: the caller asks for the length, allocates, then calls
  // again.
  if (!data) {
    if (size) *size = length;
    return reg_success;
  }
  // A 4-byte value with `*size` 2 sets `*size` to 4 and copies nothing.
  if (*size < length) {
    *size = length;
    return reg_more_data;
  }
  // An empty vector's data() may be null, which memcpy must not be given even for no bytes.
  if (length) std::memcpy(data, bytes.data(), length);
  *size = length;
  return reg_success;
}

namespace {

// Runs change on the node of an open key under the root's write lock.
long change_key(reg_key key, uint32_t right, const std::string& value_name,
               const std::function<long(Json::Value& node)>& change) {
  open_key open;
  if (!find_key(key, open)) return reg_invalid_handle;
  if (!(open.access & right)) return reg_access_denied;
  // The value read_tree supplies cannot be set or deleted; other values of the same key can.
  if (is_processor_key(open.root, open.path) && same_name(value_name, processor_value))
    return reg_access_denied;
  std::lock_guard<std::mutex> lock(store_mutex);
  return registry_file::update(open.root, [&](Json::Value& tree, bool& modified) {
    Json::Value* node = find_node(tree, open.path);
    if (!node) return reg_file_not_found;
    // `change` runs with store_mutex held, and that mutex is not recursive: it must work on the
    // node alone and not call a registry function that locks it. Only its success marks the tree
    // as modified.
    const long result = change(*node);
    modified = result == reg_success;
    return result;
  });
}

}  // namespace

long reg_set_value(reg_key key, const std::string& name, uint32_t type, const uint8_t* data,
                   uint32_t size) {
  // Null data with size 0 is allowed and stores an empty value.
  if (!data && size) return reg_invalid_parameter;
  const std::string value_name = name;
  return change_key(key, reg_set_value_right, value_name, [&](Json::Value& node) {
    std::string stored;
    // Keeps the existing spelling: setting "PATH" where "Path" is stored replaces "Path" and adds
    // no second entry.
    if (!find_value(node, value_name, stored)) stored = value_name;
    if (!node["values"].isObject()) node["values"] = Json::Value(Json::objectValue);
    Json::Value entry(Json::objectValue);
    entry["type"] = type;
    entry["data"] = to_hex(data, size);
    node["values"][stored] = entry;
    return reg_success;
  });
}

long reg_delete_value(reg_key key, const std::string& name) {
  const std::string value_name = name;
  return change_key(key, reg_set_value_right, value_name, [&](Json::Value& node) {
    std::string stored;
    if (!find_value(node, value_name, stored)) return reg_file_not_found;
    // removeMember compares exactly, so it needs the stored spelling, not the caller's.
    node["values"].removeMember(stored);
    return reg_success;
  });
}

long reg_delete_key(reg_key parent, const std::string& subkey) {
  open_key open;
  if (!find_key(parent, open)) return reg_invalid_handle;
  const std::vector<std::string> path = joined(open, subkey);
  if (path.empty()) return reg_access_denied;  // a root cannot be deleted
  std::lock_guard<std::mutex> lock(store_mutex);
  return registry_file::update(open.root, [&](Json::Value& tree, bool& modified) {
    // The walk stops one level short, because a key is removed from its parent's "keys". For "A\B"
    // the holder is "A"; for a key directly below the root it is the tree itself.
    Json::Value* holder = find_node(tree, std::vector<std::string>(path.begin(), path.end() - 1));
    if (!holder) return reg_file_not_found;
    std::string stored;
    if (!child_key(*holder, path.back()) || !member_name((*holder)["keys"], path.back(), stored))
      return reg_file_not_found;
    // A key with subkeys is refused, so a branch must be deleted from its leaves upward. Values do
    // not prevent deletion and go with the key.
    if (!child_names((*holder)["keys"][stored], "keys").empty()) return reg_access_denied;
    (*holder)["keys"].removeMember(stored);
    modified = true;
    return reg_success;
  });
}

namespace {

// Shared by keys and values; `member` chooses which. Each call reads the tree afresh, so an index
// holds only while nothing changes: after item 0 is deleted, the former item 1 is found at 0.
long enumerate(reg_key key, uint32_t index, const char* member, uint32_t right,
               std::string* name, uint32_t* type) {
  open_key open;
  if (!find_key(key, open)) return reg_invalid_handle;
  if (!(open.access & right)) return reg_access_denied;
  std::lock_guard<std::mutex> lock(store_mutex);
  Json::Value tree = read_tree(open.root);
  Json::Value* node = find_node(tree, open.path);
  if (!node) return reg_file_not_found;
  const std::vector<std::string> names = child_names(*node, member);
  // Callers count up from 0 until this result; an empty key gives it at once.
  if (index >= names.size()) return reg_no_more_items;
  if (name) *name = names[index];
  if (type) *type = value_type((*node)[member][names[index]]);
  return reg_success;
}

}  // namespace

long reg_enum_key(reg_key key, uint32_t index, std::string* name) {
  return enumerate(key, index, "keys", reg_enumerate_sub_keys_right, name, nullptr);
}

long reg_enum_value(reg_key key, uint32_t index, std::string* name, uint32_t* type) {
  return enumerate(key, index, "values", reg_query_value_right, name, type);
}

// Counts through child_names, as enumerate does, so a count of 3 means the indexes 0 to 2 until
// the key changes.
long reg_query_info_key(reg_key key, uint32_t* subkeys, uint32_t* values) {
  open_key open;
  if (!find_key(key, open)) return reg_invalid_handle;
  std::lock_guard<std::mutex> lock(store_mutex);
  Json::Value tree = read_tree(open.root);
  Json::Value* node = find_node(tree, open.path);
  if (!node) return reg_file_not_found;
  if (subkeys) *subkeys = static_cast<uint32_t>(child_names(*node, "keys").size());
  if (values) *values = static_cast<uint32_t>(child_names(*node, "values").size());
  return reg_success;
}

}  // namespace platform
