/*
 * Creates, measures, empties, copies, moves and searches folders. Copying and moving both run on
 * one recursive walker, which creates the matching destination folder before it visits the entries
 * and leaves the work on each file to an action. Directory loops use the error_code forms, so an
 * unreadable folder ends its loop early and does not throw. The finder collects and sorts its
 * matches when opened and then hands them out one at a time.
 */
#include "commons/folders.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "commons/files.h"
#include "commons/paths.h"
#include "commons/text_convert.h"

namespace fs = std::filesystem;

namespace qel {
namespace utils {

int create_directories(const std::string& path) {
  if (path.empty()) return -1;
  if (is_directory(path)) return 0;
  // Trailing separators are dropped before the parent is taken: "/a/b//" becomes "/a/b". The size
  // test keeps a lone "/" intact.
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
  std::string parent = dir_part(trimmed);
  while (parent.size() > 1 && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
  // The comparison with trimmed ends the recursion when dir_part gives the path back unchanged.
  if (!parent.empty() && parent != trimmed && !is_directory(parent) && create_directories(parent) != 0)
    return -1;
  mkdir(trimmed.c_str(), 0777);  // may race with another creator: test the result, not the call
  return is_directory(trimmed) ? 0 : -1;
}

int create_directories_w(const std::wstring& path) {
  if (path.empty()) return -1;
  std::string utf8 = wstring_to_utf8(path);
  return utf8.empty() ? -1 : create_directories(utf8);
}

int change_dir(const std::string& path, bool create) {
  if (path.empty()) return -1;
  if (create && create_directories(path) != 0) return -1;
  // The working folder belongs to the process, so relative paths in all threads are affected.
  return chdir(path.c_str());
}

namespace {

// Entries directly in `dir` whose names do not begin with '.'.
template <class Visit>
void for_each_visible_entry(const std::string& dir, Visit visit) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') visit(*it);
  }
}

bool is_real_folder(const fs::directory_entry& entry) {
  std::error_code ec;
  // is_directory follows links, hence the second test: a link to a folder is handled like a file
  // and never walked into.
  return entry.is_directory(ec) && !entry.is_symlink(ec);
}

}  // namespace

uint64_t folder_size(const std::string& dir) {
  if (!is_directory(dir)) return 0;
  uint64_t total = 0;
  for_each_visible_entry(dir, [&](const fs::directory_entry& entry) {
    std::error_code ec;
    if (entry.is_regular_file(ec)) {
      uintmax_t size = entry.file_size(ec);
      // A file whose size cannot be read, perhaps because it has just vanished, is left out of the
      // sum.
      if (!ec) total += size;
    }
  });
  return total;
}

void clear_folder(const std::string& dir) {
  for_each_visible_entry(dir, [](const fs::directory_entry& entry) {
    std::error_code ec;
    if (!is_real_folder(entry)) fs::remove(entry.path(), ec);
  });
}

int for_each_file(const std::string& src, const std::string& dst, const File_Action& action) {
  std::error_code ec;
  // equivalent catches one folder under two spellings, such as "a" and "./a". When dst does not
  // exist yet it returns false and the folder is created.
  if (src == dst || fs::equivalent(src, dst, ec) || create_directories(dst) != 0) return -1;
  // The constructor overwrites whatever equivalent left in ec. Names beginning with '.' are
  // included here, unlike in for_each_visible_entry.
  for (fs::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::string from = path_join(src, name);
    std::string to = path_join(dst, name);
    if (is_real_folder(*it)) {
      for_each_file(from, to, action);
    } else {
      action(from, to);
    }
  }
  return 0;
}

int copy_tree(const std::string& src, const std::string& dst) { return for_each_file(src, dst, copy_file); }

bool copy_folder(const std::string& src, const std::string& dst) { return copy_tree(src, dst) == 0; }

bool move_folder(const std::string& src, const std::string& dst) {
  bool all_moved = true;
  int result = for_each_file(src, dst, [&](const std::string& from, const std::string& to) {
    // for_each_file does not pass on what the action returns, so a failed move is recorded in
    // all_moved.
    if (!move_file(from, to)) all_moved = false;
    return 0;
  });
  if (result != 0) return false;
  if (all_moved) remove_folder(src);
  return all_moved;
}

bool remove_folder(const std::string& dir) {
  std::error_code ec;
  if (dir.empty()) return false;
  fs::remove_all(dir, ec);  // removes links, never what they point to
  // Removing a folder that does not exist is no error for remove_all, so the result is then true.
  return !ec && !file_exists(dir);
}

bool File_Finder::open(const std::string& pattern) {
  names.clear();
  current = 0;
  std::string dir, mask;
  if (!split_path(pattern, dir, mask)) {
    dir = "./";
    mask = pattern;
  }
  if (mask == "*.*") mask = "*";  // "every file", names without a dot included
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code type_ec;
    // This test follows links, so links to folders are skipped too.
    if (it->is_directory(type_ec)) continue;
    // With flags 0 a '*' also matches a leading dot. The names are joined without a separator, so
    // dir must end in one, as "./" does.
    if (fnmatch(mask.c_str(), name.c_str(), 0) == 0) names.push_back(dir + name);
  }
  // Directory order is unspecified; sorting makes the sequence repeatable.
  std::sort(names.begin(), names.end());
  return !names.empty();
}

bool File_Finder::next(std::string& name) {
  if (current >= names.size()) return false;
  name = names[current++];
  return true;
}

}  // namespace utils
}  // namespace qel
