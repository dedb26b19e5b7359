/*
 * Turns folders, zip archives and plain files into sorted names, maps and strings that tests can
 * compare directly. Failures are not reported as errors: what cannot be opened yields an empty
 * result, and read_zip leaves out single entries it cannot read completely.
 */
#include "tests/services/support/crash_files.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <zip.h>

namespace velor_test {

std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> read_zip(const std::string& path) {
  std::map<std::string, std::string> entries;
  int error = 0;
  // ZIP_CHECKCONS makes the open fail on an inconsistent archive, which then reads as empty.
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive, i, 0, &st) != 0) continue;
    zip_file_t* file = zip_fopen_index(archive, i, 0);
    if (!file) continue;
    std::string content(st.size, '\0');
    // An error gives -1 and a short read gives less than st.size; both fail the comparison below.
    zip_int64_t n = zip_fread(file, content.data(), st.size);
    // A CRC mismatch shows as a failing close.
    if (zip_fclose(file) == 0 && n == static_cast<zip_int64_t>(st.size)) entries[st.name] = content;
  }
  zip_close(archive);
  return entries;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace velor_test
