/*
 * Small queries on the program's folder, network adapter, system version and registry policy, plus
 * ending processes by name. The version checks share one reading of the kernel's major number, and
 * the process search normalizes the wanted and the found names in the same way before comparing
 * them.
 */
#include "services/system_queries.h"

#include "commons/text_convert.h"
#include "platform/folders/folders.h"
#include "platform/registry/registry.h"
#include "platform/system/adapters.h"
#include "services/text_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

std::wstring exe_folder() {
  const std::string path = platform::module_file_name();
  // Keeps the last slash: "/opt/p/play" gives "/opt/p/". Without a slash, npos + 1 wraps to 0 and
  // the result is empty.
  return qel::utils::utf8_to_wstring(path.substr(0, path.rfind('/') + 1));
}

// The buffer needs room for 13 characters, 12 hex digits and the terminator; it stays untouched
// when false is returned.
bool get_first_adapter_mac(wchar_t* out) {
  for (const platform::adapter_info& adapter : platform::adapter_list()) {
    if (adapter.type == platform::adapter_type_loopback || adapter.address.size() < 6) continue;
    const std::vector<uint8_t>& a = adapter.address;
    std::swprintf(out, 13, L"%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    return true;
  }
  return false;
}

namespace {

int system_major_version() {
  utsname name;
  if (uname(&name) != 0) return 0;
  // atoi stops at the first dot, so "6.1.0" gives 6.
  return std::atoi(name.release);
}

}  // namespace

bool is_vista_or_later() { return system_major_version() > 5; }

bool is_uac_enabled() {
  if (system_major_version() < 6) return false;
  platform::reg_key key = 0;
  if (platform::reg_open_key(platform::reg_local_machine,
                             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\",
                             platform::reg_key_read, &key) != platform::reg_success)
    return false;
  uint32_t value = 0;
  uint32_t size = sizeof value;
  const long result =
      platform::reg_query_value(key, "EnableLUA", nullptr, reinterpret_cast<uint8_t*>(&value), &size);
  platform::reg_close_key(key);
  // A missing value or one other than 1 counts as disabled.
  return result == platform::reg_success && value == 1;
}

namespace {

// Applied to both sides, so "tool" and "tool.exe" match; a name that already has a dot gets no
// suffix.
std::wstring with_exe(std::wstring name) {
  if (name.find(L'.') == std::wstring::npos) name += L".exe";
  return to_lower_double_byte_aware(name);
}

// The executable name of a process: its image's file name, else its command
// name (other users' images cannot be read).
std::string process_name(const std::string& pid) {
  std::string image(4096, '\0');
  const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), &image[0], image.size());
  if (n > 0) {
    image.resize(size_t(n));
    // Linux adds this mark to the link once the image file is removed; without the cut, a program
    // replaced while running would not match.
    const std::string deleted = " (deleted)";
    if (image.size() > deleted.size() &&
        image.compare(image.size() - deleted.size(), deleted.size(), deleted) == 0)
      image.resize(image.size() - deleted.size());
    return image.substr(image.rfind('/') + 1);
  }
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

// Matches are gathered before any is killed, and the first kill that fails ends the round. The
// result is 0 only for an empty name; 1 does not say that a process was found.
int kill_processes_by_name(const std::wstring& name) {
  if (name.empty()) return 0;
  const std::wstring wanted = with_exe(name);
  std::vector<pid_t> found;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* e = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
      // Entries of /proc that are not processes, such as "meminfo", convert to 0.
      if (pid <= 0) continue;
      if (with_exe(qel::utils::utf8_to_wstring(process_name(e->d_name))) == wanted) found.push_back(pid);
    }
    closedir(proc);
  }
  for (pid_t pid : found)
    if (kill(pid, SIGKILL) != 0) break;
  return 1;
}
