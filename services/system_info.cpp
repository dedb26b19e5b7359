/*
 * Answers questions about the system from uname and from the user and group ids of the process.
 * Only the version text is cached, under the lock; the other answers are worked out anew at each
 * call. The elevation type combines the effective user id with IsAdmin.
 */
#include "services/system_info.h"

#include <grp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

#include "platform/process/process.h"

SystemInfo& SystemInfo::Instance() {
  static SystemInfo instance;
  return instance;
}

std::string SystemInfo::VersionBeforeLastDot(const std::string& text) {
  const size_t first = text.find('.');
  const size_t last = text.rfind('.');
  // One dot is not enough: "6.1" gives empty text.
  if (first == std::string::npos || first == last) return std::string();
  return text.substr(0, last);
}

std::string SystemInfo::KernelVersionText(const std::string& release) {
  return release.substr(0, release.find_first_not_of("0123456789."));
}

std::string SystemInfo::BitsOfMachine(const std::string& machine) {
  // "s390x" is named apart because it is a 64-bit machine without "64" in its name.
  return machine.find("64") != std::string::npos || machine == "s390x" ? "64" : "32";
}

// Release "6.1.0-18-amd64" becomes "6.1.0", then "win_6.1"; "6.1-rc3" becomes "6.1", then
// "win_unknown". That too is kept, so a failure is not tried again.
std::string SystemInfo::GetOsVersion(bool) {
  std::lock_guard<std::mutex> guard(lock);
  if (!osVersion.empty()) return osVersion;
  struct utsname name {};
  std::string version;
  if (uname(&name) == 0) version = VersionBeforeLastDot(KernelVersionText(name.release));
  osVersion = "win_" + (version.empty() ? std::string("unknown") : version);
  return osVersion;
}

std::string SystemInfo::GetOsBits() {
  struct utsname name {};
  return uname(&name) == 0 ? BitsOfMachine(name.machine) : (sizeof(void*) == 8 ? "64" : "32");
}

bool SystemInfo::IsWow64() { return sizeof(void*) == 4 && GetOsBits() == "64"; }

bool SystemInfo::IsVistaOrLater() { return true; }

namespace {

bool in_admin_group() {
  // Size 0 asks only for the count; the second call must return the same number, or the answer is
  // no.
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  if (getgroups(count, groups.data()) != count) return false;
  for (const char* name : {"sudo", "wheel", "admin"}) {
    const struct group* g = getgrnam(name);
    if (!g) continue;
    for (gid_t id : groups)
      if (id == g->gr_gid) return true;
  }
  return false;
}

}  // namespace

bool SystemInfo::IsAdmin() { return getuid() == 0 || geteuid() == 0 || in_admin_group(); }

bool SystemInfo::IsRunningAsAdmin() { return geteuid() == 0; }

uint32_t SystemInfo::GetElevationType() {
  // Tested first because root also passes IsAdmin and would otherwise count as limited.
  if (geteuid() == 0) return 2;
  return IsAdmin() ? 3 : 1;
}

std::string SystemInfo::GetElevationTypeName() {
  switch (GetElevationType()) {
    case 1: return "default";
    case 2: return "full";
    case 3: return "limited";
    default: return "unknown";
  }
}

int32_t SystemInfo::Shutdown() {
  if (geteuid() != 0) return -1;  // the privilege is not ours
  platform::process_options options;
  options.search_path = true;
  options.timeout_ms = 30000;
  // 0 means the command succeeded, not that the system is already down.
  return platform::run_process({"systemctl", "poweroff"}, options) == 0 ? 0 : -1;
}
