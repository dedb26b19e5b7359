/*
 * Checks the text rules of SystemInfo with fixed tables, then compares its answers about the
 * running machine with uname and geteuid. The second test builds its expectations from the same
 * static helpers that the first one pins down, so a failure in the first explains one in the
 * second.
 */
#include "services/system_info.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

TEST(SystemInfo, VersionRules) {
  const std::pair<const char*, const char*> before_last_dot[] = {
      {"6.1.7601", "6.1"}, {"10.0.19045", "10.0"}, {"1.2.3.4", "1.2.3"}, {"6.1", ""}, {"6", ""}, {"", ""}};
  for (const auto& [text, expected] : before_last_dot) EXPECT_EQ(SystemInfo::VersionBeforeLastDot(text), expected) << text;

  const std::pair<const char*, const char*> kernel[] = {
      {"6.1.0-18-amd64", "6.1.0"}, {"5.15.0", "5.15.0"}, {"6.5.0-1.fc39.x86_64", "6.5.0"}, {"rolling", ""}};
  for (const auto& [release, expected] : kernel) EXPECT_EQ(SystemInfo::KernelVersionText(release), expected) << release;

  const std::pair<const char*, const char*> bits[] = {
      {"x86_64", "64"}, {"aarch64", "64"}, {"ppc64le", "64"}, {"s390x", "64"}, {"i686", "32"}, {"armv7l", "32"}};
  for (const auto& [machine, expected] : bits) EXPECT_EQ(SystemInfo::BitsOfMachine(machine), expected) << machine;
}

TEST(SystemInfo, DescribesThisMachine) {
  struct utsname name {};
  ASSERT_EQ(uname(&name), 0);
  // For example "6.1.0-18-amd64" becomes "6.1.0", then "6.1", and the expected text is "win_6.1".
  const std::string version =
      SystemInfo::VersionBeforeLastDot(SystemInfo::KernelVersionText(name.release));
  const std::string expected = "win_" + (version.empty() ? std::string("unknown") : version);
  SystemInfo& info = SystemInfo::Instance();
  EXPECT_EQ(info.GetOsVersion(true), expected);
  EXPECT_EQ(info.GetOsVersion(false), expected);  // kept
  EXPECT_EQ(info.GetOsBits(), SystemInfo::BitsOfMachine(name.machine));
  // True only for a 32-bit process on a 64-bit kernel.
  EXPECT_EQ(info.IsWow64(), sizeof(void*) == 4 && info.GetOsBits() == "64");
  EXPECT_TRUE(info.IsVistaOrLater());

  const bool root = geteuid() == 0;
  EXPECT_EQ(info.IsRunningAsAdmin(), root);
  if (root) {
    EXPECT_TRUE(info.IsAdmin());
    EXPECT_EQ(info.GetElevationType(), 2u);
    EXPECT_EQ(info.GetElevationTypeName(), "full");
  } else {
    EXPECT_EQ(info.GetElevationType(), info.IsAdmin() ? 3u : 1u);
    EXPECT_EQ(info.GetElevationTypeName(), info.IsAdmin() ? "limited" : "default");
    // Tried only without root, where it must be refused; as root the call could really take the
    // machine down.
    EXPECT_EQ(info.Shutdown(), -1);
  }
}

}  // namespace
