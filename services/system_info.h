#pragma once
// Facts about the operating system for the reports and the settings store:
// its version as a short text ("win_" and the kernel's major.minor, read once
// per process), its bits, and the administrator state of the process.
#include <cstdint>
#include <mutex>
#include <string>

class SystemInfo {
 public:
  static SystemInfo& Instance();

  // "win_" and the version, e.g. "win_6.1" on kernel 6.1; "win_unknown" when
  // the kernel's release has no usable version. The first answer is kept for
  // the life of the process. initCom is accepted for the callers' sake.
  std::string GetOsVersion(bool initCom);
  // "64" or "32": the bits of the operating system.
  std::string GetOsBits();
  // A 32-bit program on a 64-bit system.
  bool IsWow64();
  bool IsVistaOrLater();
  // Whether the user is an administrator (root, or a member of "sudo",
  // "wheel" or "admin"), elevated or not.
  bool IsAdmin();
  // Whether the process runs with administrator rights now.
  bool IsRunningAsAdmin();
  // 1 default (no administrator), 2 full (root), 3 limited (an administrator
  // without rights now).
  uint32_t GetElevationType();
  // "default", "full", "limited" or "unknown".
  std::string GetElevationTypeName();
  // Asks the system to shut down: 0, or -1 without the right to.
  int32_t Shutdown();

  // The version rule: of a text with at least two dots, the part before the
  // last one ("6.1.7601" gives "6.1"); empty otherwise.
  static std::string VersionBeforeLastDot(const std::string& text);
  // The version text of a kernel release: its leading digits and dots
  // ("6.1.0-18-amd64" gives "6.1.0").
  static std::string KernelVersionText(const std::string& release);
  // Bits of a machine name as uname gives it ("x86_64" 64, "i686" 32).
  static std::string BitsOfMachine(const std::string& machine);

 private:
  std::string osVersion;
  std::mutex lock;
};
