#pragma once
// Folder creation, walking and bulk copy/move/remove. Results report failure;
// nothing here throws. Walks never descend into symbolic links to folders.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel {
namespace utils {

// -1 for an empty path or a failed creation; 0 when the folder exists
// afterwards. Missing parents are created first.
int create_directories(const std::string& path);
int create_directories_w(const std::wstring& path);
// -1 for an empty path or a failed creation, else the result of chdir.
int change_dir(const std::string& path, bool create);
// Sum of the sizes of the files directly in `dir` whose names do not begin
// with '.'; 0 when `dir` is not a folder.
uint64_t folder_size(const std::string& dir);
// Removes the files directly in `dir` whose names do not begin with '.'.
void clear_folder(const std::string& dir);

bool copy_folder(const std::string& src, const std::string& dst);
bool move_folder(const std::string& src, const std::string& dst);
bool remove_folder(const std::string& dir);

using File_Action = std::function<int(const std::string& src, const std::string& dst)>;
// Hands every file below `src` with its matching path below `dst` to the
// action. -1 when src equals dst or dst cannot be created, else 0.
int for_each_file(const std::string& src, const std::string& dst, const File_Action& action);
int copy_tree(const std::string& src, const std::string& dst);

// Lists the files (not folders) matching a pattern such as "/dir/*.mkv".
class File_Finder {
 public:
  // False when nothing matched.
  bool open(const std::string& pattern);
  // The current full name; false after the last.
  bool next(std::string& name);

 private:
  std::vector<std::string> names;
  size_t current = 0;
};

}  // namespace utils
}  // namespace qel
