/*
 * Searches a folder for files whose extension is in a ';' separated pattern list, and tests or
 * creates single folders. scan_folder turns the path into bytes and starts a folder_scan, which
 * lists and sorts one folder at a time, descends into subfolders if asked, and appends matches to
 * the caller's vector. Paths stay bytes during the walk and become wide only for matching and for
 * the result. The stop flag is polled before each entry, and what was found up to then is kept.
 */
#include "services/folder_scan.h"

#include "commons/text_convert.h"

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

// The compiler joins the pieces directly, so each must end in ';' to keep its last pattern apart
// from the next piece's first.
const wchar_t media_file_patterns[] =
    L"*.flv;*.mp4;*.vlx;*.3gp;*.avi;*.mp3;*.rmvb;*.rm;*.mkv;*.wmv;*.vob;*.mov;*.ts;*.acc;*.bik;"
    L"*.webm;*.swf;*.m2t;*.qt;*.mpeg;*.mpg;*.asf;*.f4v;*.aac;*.rm;*.mka;*.ogg;*.ac3;";

namespace {

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

}  // namespace

bool extension_in_filter(const std::wstring& extension, const std::wstring& filter) {
  // An empty text would be found at the end of the list and count as a match.
  if (extension.empty()) return false;
  // A camera's "CAMERA_0001.MP4" is as much a video as "clip.mp4".
  const std::wstring wanted = lower(extension), list = lower(filter);
  // Example: ".rm" is first found in "*.rmvb;", where 'v' follows, so the search moves on to
  // "*.rm;" and succeeds there. ".mp" fails, since no place has ';' right after it.
  for (size_t at = list.find(wanted); at != std::wstring::npos; at = list.find(wanted, at + 1)) {
    const size_t end = at + wanted.size();
    if (end == list.size() || list[end] == L';') return true;
  }
  return false;
}

namespace {

struct entry {
  std::string name;
  unsigned char type;  // DT_*
};

// Name order as a user sees it in a file manager: letters without regard to
// case, then bytes, so the order is the same on every file system.
bool name_before(const entry& a, const entry& b) {
  const int c = strcasecmp(a.name.c_str(), b.name.c_str());
  // The byte comparison settles ties such as "A.mp4" and "a.mp4", which strcasecmp calls equal.
  return c != 0 ? c < 0 : a.name < b.name;
}

// The entries of one folder, dot names left out; false when it cannot be read.
bool list_folder(const std::string& folder, std::vector<entry>& entries) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* e = readdir(dir)) {
    // Also drops "." and "..", without which the recursion would not end.
    if (e->d_name[0] == '.') continue;
    entries.push_back({e->d_name, e->d_type});
  }
  // The folder is closed before the caller descends, so a deep tree does not hold one open
  // descriptor per level.
  closedir(dir);
  std::sort(entries.begin(), entries.end(), name_before);
  return true;
}

std::string child_path(const std::string& folder, const std::string& name) {
  // Keeps "/" plus "a" as "/a" instead of "//a".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

enum class kind { file, folder, link_to_folder };

kind kind_of(const std::string& path, unsigned char type) {
  struct stat st;
  switch (type) {
    case DT_DIR:
      return kind::folder;
    case DT_LNK:
      // stat follows the link; a broken one fails here and counts as a file.
      return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kind::link_to_folder : kind::file;
    case DT_UNKNOWN:  // file systems that do not fill d_type
      // lstat does not follow links, so a link is still seen as one and goes through the DT_LNK
      // case.
      if (lstat(path.c_str(), &st) != 0) return kind::file;
      if (S_ISDIR(st.st_mode)) return kind::folder;
      return S_ISLNK(st.st_mode) ? kind_of(path, DT_LNK) : kind::file;
    default:
      return kind::file;
  }
}

class folder_scan {
 public:
  folder_scan(const std::wstring& filter, bool recurse, std::vector<std::wstring>& out,
              const std::atomic<bool>* stop)
      : filter_(filter), recurse_(recurse), out_(out), stop_(stop) {}

  bool scan(const std::string& folder) {
    std::vector<entry> entries;
    if (!list_folder(folder, entries)) return false;
    for (const entry& e : entries) {
      if (stopped()) break;
      const std::string path = child_path(folder, e.name);
      // Without recursion the type is not looked at: a folder named "clip.mp4" is matched by its
      // name like a file.
      if (recurse_) {
        const kind k = kind_of(path, e.type);
        if (k == kind::link_to_folder) continue;  // a link back up would never end
        if (k == kind::folder) {
          // The result is dropped on purpose: an unreadable subfolder does not fail the whole
          // search.
          scan(path);
          continue;
        }
      }
      match(path, e.name);
    }
    return true;
  }

 private:
  // Relaxed order is enough, as the flag announces no other data.
  bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

  void match(const std::string& path, const std::string& name) {
    // The last dot counts: "clip.part.MP4" gives ".MP4". Names without a dot are left out.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return;
    std::wstring extension;
    if (qel::utils::utf8_to_wstring(name.substr(dot), &extension) != 0) return;
    if (!extension_in_filter(extension, filter_)) return;
    std::wstring wide;
    if (qel::utils::utf8_to_wstring(path, &wide) == 0) out_.push_back(std::move(wide));
  }

  // Held by reference, like out_, so the caller's objects must outlive the scan.
  const std::wstring& filter_;
  const bool recurse_;
  std::vector<std::wstring>& out_;
  const std::atomic<bool>* stop_;
};

}  // namespace

bool scan_folder(const std::wstring& folder, const std::wstring& filter, bool recurse,
                 std::vector<std::wstring>& out, const std::atomic<bool>* stop) {
  const std::string root = qel::utils::wstring_to_utf8(folder);
  if (root.empty()) return false;
  return folder_scan(filter, recurse, out, stop).scan(root);
}

bool is_directory(const std::wstring& path) {
  struct stat st;
  const std::string p = qel::utils::wstring_to_utf8(path);
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ensure_directory(const wchar_t* path, uint32_t /*attributes*/) {
  if (!path) return true;
  if (is_directory(path)) return true;
  const std::string p = qel::utils::wstring_to_utf8(path);
  if (p.empty()) return false;
  // The result is not needed: the test below also accepts a folder that someone else made in the
  // meantime. The umask narrows the mode.
  mkdir(p.c_str(), 0777);
  return is_directory(path);
}

bool folder_of_path_exists(const std::wstring& path) {
  // '\' is a legal name character here, so a cut at the last '/' also counts.
  for (const wchar_t* separators : {L"/\\", L"/"}) {
    // Example: for "/a/b\c.mp4" the first round tests "/a/b\" and the second "/a/"; either one
    // existing is enough. The separator stays in the tested part, so "/x" tests "/".
    const size_t cut = path.find_last_of(separators);
    if (cut == std::wstring::npos) continue;
    const std::string folder = qel::utils::wstring_to_utf8(path.substr(0, cut + 1));
    struct stat st;
    if (!folder.empty() && stat(folder.c_str(), &st) == 0) return true;
  }
  return false;
}
