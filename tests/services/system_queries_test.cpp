/*
 * Tests queries about the system and about neighbouring products: values stored in the registry,
 * the program's folder, the adapter address and killing processes by name. Tests that need the
 * registry point VELOR_REGISTRY_DIR at a temporary folder and fill it through put_value, which
 * stores raw bytes under any type, so that odd data can be written too. The others run against the
 * real machine and a real child process.
 */
#include "services/sibling_products.h"
#include "services/system_queries.h"

#include "commons/text_convert.h"
#include "platform/registry/registry.h"
#include "platform/system/adapters.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void put_value(platform::reg_key root, const std::string& subkey, const std::string& name, uint32_t type,
               const std::vector<uint8_t>& data) {
  platform::reg_key key = 0;
  // A failed ASSERT leaves only this helper; the calling test goes on and is marked as failed.
  ASSERT_EQ(platform::reg_create_key(root, subkey, platform::reg_key_all_access, &key), 0);
  ASSERT_EQ(platform::reg_set_value(key, name, type, data.data(), uint32_t(data.size())), 0);
  platform::reg_close_key(key);
}

std::vector<uint8_t> utf16(const std::u16string& text) {
  std::vector<uint8_t> out;
  // Low byte first: U+5BA2 becomes A2 5B. No terminator is added, so callers decide whether the
  // data holds one.
  for (char16_t unit : text) out.insert(out.end(), {uint8_t(unit & 0xFF), uint8_t(unit >> 8)});
  return out;
}

TEST(SiblingProductsTest, ReadsTheTextOfAnyTypeUpToItsNull) {
  velor_test::Temp_Folder dir;
  velor_test::Scoped_Env registry("VELOR_REGISTRY_DIR", dir.path());
  EXPECT_EQ(read_client_install_path(), L"");
  EXPECT_EQ(read_accelerator_version(), L"");

  put_value(platform::reg_current_user, "Software\\Velor\\VelorClient", "Path", platform::reg_sz,
            utf16(u"/opt/客户端/"));  // no terminator stored
  // The explicit length of 12 keeps the null inside the text: 7 characters of version, the null
  // and 4 of "tail". The value is read as text although its type is binary, and ends at the null.
  put_value(platform::reg_current_user, "Software\\Velor\\eZoAcc", "version", platform::reg_binary,
            utf16(std::u16string(u"1.2.3.4\0tail", 12)));
  EXPECT_EQ(read_client_install_path(), L"/opt/客户端/");
  EXPECT_EQ(read_accelerator_version(), L"1.2.3.4");

  // Overwrites the path with zero bytes of data, which must read as empty and not as the earlier
  // value.
  put_value(platform::reg_current_user, "Software\\Velor\\VelorClient", "Path", platform::reg_sz, {});
  EXPECT_EQ(read_client_install_path(), L"");
}

TEST(SystemQueriesTest, UacNeedsTheStoredSwitch) {
  velor_test::Temp_Folder dir;
  velor_test::Scoped_Env registry("VELOR_REGISTRY_DIR", dir.path());
  EXPECT_FALSE(is_uac_enabled());
  if (!is_vista_or_later()) GTEST_SKIP() << "kernel major version below 6";
  put_value(platform::reg_local_machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
            "EnableLUA", platform::reg_dword, {1, 0, 0, 0});
  EXPECT_TRUE(is_uac_enabled());
}

TEST(SystemQueriesTest, ExeFolderAndAdapterAddress) {
  const std::wstring folder = exe_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), L'/');
  // Finding this test program there proves the folder, so the check depends on the executable
  // being named services_tests.
  EXPECT_EQ(access((qel::utils::wstring_to_utf8(folder) + "services_tests").c_str(), X_OK), 0);

  // Twelve hex digits and the terminator.
  wchar_t mac[13] = L"";
  bool has_adapter = false;
  for (const auto& adapter : platform::adapter_list())
    has_adapter |= adapter.type != platform::adapter_type_loopback && adapter.address.size() >= 6;
  // The query must succeed exactly when some adapter other than loopback has an address of six
  // bytes or more, so the test also holds on a machine without one.
  ASSERT_EQ(get_first_adapter_mac(mac), has_adapter);
  if (has_adapter) {
    EXPECT_EQ(std::wcslen(mac), 12u);
    EXPECT_EQ(std::wcsspn(mac, L"0123456789ABCDEF"), 12u);
  }
}

TEST(SystemQueriesTest, KillsProcessesByNameWithoutRegardToCase) {
  velor_test::Temp_Folder dir;
  // A copy under its own name keeps the kill below away from other sleep processes.
  const std::string program = dir / "velorkilltest";
  ASSERT_EQ(std::system(("cp /bin/sleep '" + program + "'").c_str()), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(program.c_str(), "velorkilltest", "30", static_cast<char*>(nullptr));
    // If exec fails, the child must leave at once without running the test program's cleanup.
    _exit(127);
  }
  // The child's image is the copy once exec has run.
  ASSERT_TRUE(velor_test::eventually([&] {
    // readlink writes no terminator; the zeroed buffer and the size less one provide it.
    char image[4096] = "";
    return readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), image, sizeof image - 1) > 0 &&
           std::string(image) == program;
  }));
  EXPECT_EQ(kill_processes_by_name(L""), 0);
  // The ".exe" suffix and the case are ignored, and the result is the number of processes killed.
  EXPECT_EQ(kill_processes_by_name(L"VelorKillTest.exe"), 1);
  int status = 0;
  // Reaps the child, whose status then shows that a signal ended it and not the 30 seconds.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace
