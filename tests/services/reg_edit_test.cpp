/*
 * Checks the registry wrappers RegEdit and ReadRegEdit against a registry kept in a temporary
 * folder. The fixture names that folder in VELOR_REGISTRY_DIR before each test and removes the
 * variable afterwards, so the order of the tests does not matter. Values are written through
 * RegEdit, or through put, which goes straight to the platform layer and can store any type and
 * length. Strings are stored as UTF-16, so the sizes below count bytes, two per unit.
 */
#include "services/reg_edit.h"
#include "tests/platform/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const platform::reg_key user = platform::reg_current_user;

class RegEditTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs with an empty registry
    // path.
    ASSERT_FALSE(temp_.path().empty());
    setenv("VELOR_REGISTRY_DIR", temp_.path().c_str(), 1);
  }
  void TearDown() override { unsetenv("VELOR_REGISTRY_DIR"); }

  // Stores raw bytes of any type below HKCU\subkey.
  static void put(const std::string& subkey, const std::string& name, uint32_t type,
                  const std::vector<uint8_t>& data) {
    platform::reg_key key = 0;
    // Missing parent keys are created on the way, so one call can plant a deeply nested key.
    ASSERT_EQ(platform::reg_create_key(user, subkey, platform::reg_key_all_access, &key), 0);
    ASSERT_EQ(platform::reg_set_value(key, name, type, data.data(), uint32_t(data.size())), 0);
    platform::reg_close_key(key);
  }

  // Puts a zero after each character, which is UTF-16 in little-endian order and right for ASCII
  // only: "x" with a terminator becomes 78 00 00 00.
  static std::vector<uint8_t> utf16_bytes(const std::string& ascii, bool terminated) {
    std::vector<uint8_t> out;
    for (char c : ascii) out.insert(out.end(), {uint8_t(c), 0});
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
  }

  wav_test::temp_folder temp_;
};

TEST_F(RegEditTest, StringsAndNumbersRoundTrip) {
  {
    // The third argument creates the key if it is missing; without it, as in the second RegEdit
    // below, the key is only opened. The block ends the writer's life before the reading starts.
    RegEdit writer(user, L"Software\\Velor\\eZoAcc", true);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.SetString(L"version", L"1.0.2.3"));
    // An empty name stands for the default value of the key.
    EXPECT_TRUE(writer.SetString(L"", L"\u64ad\u653e\U0001F600"));
    EXPECT_TRUE(writer.SetDword(L"install", 0xDEADBEEF));
  }
  RegEdit key(user, L"Software\\Velor\\eZoAcc");
  std::wstring text;
  EXPECT_TRUE(key.QueryString(L"version", text));
  EXPECT_EQ(text, L"1.0.2.3");
  EXPECT_EQ(key.GetString(L""), L"\u64ad\u653e\U0001F600");
  uint32_t number = 0;
  EXPECT_TRUE(key.QueryDword(L"install", number));
  EXPECT_EQ(number, 0xDEADBEEFu);
  // Value names match without regard to case: it was stored as "install".
  EXPECT_EQ(key.GetDword(L"INSTALL"), 0xDEADBEEFu);

  // Two bytes per UTF-16 unit, no terminator counted.
  platform::reg_key raw = 0;
  ASSERT_EQ(platform::reg_open_key(user, "Software\\Velor\\eZoAcc", platform::reg_key_read, &raw), 0);
  uint32_t size = 0, type = 0;
  // With no buffer given, the call returns only the type and the size in bytes.
  ASSERT_EQ(platform::reg_query_value(raw, "version", &type, nullptr, &size), 0);
  EXPECT_EQ(type, platform::reg_sz);
  EXPECT_EQ(size, 14u);
  ASSERT_EQ(platform::reg_query_value(raw, "", &type, nullptr, &size), 0);
  EXPECT_EQ(size, 8u);  // the emoji is a surrogate pair
  platform::reg_close_key(raw);
}

TEST_F(RegEditTest, WrongTypesAndSizesFail) {
  put("K", "expand", platform::reg_expand_sz, utf16_bytes("x", true));
  put("K", "multi", platform::reg_multi_sz, utf16_bytes("a", true));
  // This and the next value stand on either side of the length limit for strings: 998 bytes can be
  // read, 1000 cannot.
  put("K", "long", platform::reg_sz, utf16_bytes(std::string(500, 'a'), false));     // 1000 bytes
  put("K", "fits", platform::reg_sz, utf16_bytes(std::string(499, 'b'), false));     // 998 bytes
  put("K", "binary4", platform::reg_binary, {1, 2, 0, 0});
  put("K", "binary8", platform::reg_binary, {1, 2, 3, 4, 5, 6, 7, 8});
  put("K", "number", platform::reg_dword, {5, 0, 0, 0});
  // The units are 'a', 0 and 'b'; reading stops at the first zero and gives "a".
  put("K", "embedded", platform::reg_sz, {'a', 0, 0, 0, 'b', 0});

  RegEdit key(user, L"K");
  struct Case {
    const wchar_t* name;
    bool query_string;
    std::wstring get_string;
  };
  const Case strings[] = {
      {L"expand", false, L""},      {L"multi", false, L""},
      {L"long", false, L""},        {L"fits", true, std::wstring(499, L'b')},
      {L"number", false, L""},      {L"missing", false, L""},
      {L"embedded", true, L"a"},
  };
  for (const Case& c : strings) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    std::wstring out = L"unchanged";
    EXPECT_EQ(key.QueryString(c.name, out), c.query_string);
    EXPECT_EQ(key.GetString(c.name), c.get_string);
  }

  // A value that no row stores, so the check after the failed query shows that the output was left
  // alone.
  uint32_t number = 77;
  EXPECT_FALSE(key.QueryDword(L"binary4", number));
  EXPECT_EQ(number, 77u);
  // The bytes 1, 2, 0, 0 are read lowest first: 1 + 2 * 256 = 0x0201. QueryDword refuses the same
  // value because it does check the type.
  EXPECT_EQ(key.GetDword(L"binary4"), 0x0201u);  // the type is not checked
  EXPECT_EQ(key.GetDword(L"binary8"), 0u);       // too long for four bytes
  EXPECT_EQ(key.GetDword(L"missing"), 0u);
  EXPECT_FALSE(key.QueryDword(L"long", number));
}

TEST_F(RegEditTest, UnopenedAndReadOnlyKeysFail) {
  // Opening does not create the key. Each call on the unopened object then has to report failure
  // through its own result: false, 0 or a nonzero code.
  RegEdit missing(user, L"No\\Such\\Key");
  EXPECT_FALSE(missing.IsOpen());
  std::wstring text;
  uint32_t number = 0;
  EXPECT_FALSE(missing.QueryString(L"a", text));
  EXPECT_FALSE(missing.QueryDword(L"a", number));
  EXPECT_FALSE(missing.SetString(L"a", L"b"));
  EXPECT_FALSE(missing.SetDword(L"a", 1));
  EXPECT_EQ(missing.GetDword(L"a"), 0u);
  EXPECT_NE(missing.DeleteValue(L"a"), 0);
  EXPECT_NE(missing.DeleteKey(L"a"), 0);
  RegEdit opened_not_created(user, L"No\\Such\\Key", false);
  EXPECT_FALSE(opened_not_created.IsOpen());

  put("R", "v", platform::reg_sz, utf16_bytes("x", false));
  // ReadRegEdit can read the value but neither change nor delete it; the second read proves that
  // the refused calls left it as it was.
  ReadRegEdit reader(user, L"R");
  EXPECT_EQ(reader.GetString(L"v"), L"x");
  EXPECT_FALSE(reader.SetString(L"v", L"y"));
  EXPECT_EQ(reader.DeleteValue(L"v"), platform::reg_access_denied);
  EXPECT_EQ(reader.GetString(L"v"), L"x");

  RegEdit writer(user, L"R");
  EXPECT_EQ(writer.DeleteValue(L"v"), 0);
  // The value is already gone, so a second delete reports that instead of succeeding quietly.
  EXPECT_EQ(writer.DeleteValue(L"v"), platform::reg_file_not_found);
}

TEST_F(RegEditTest, DeleteTreeRemovesNestedKeys) {
  EXPECT_FALSE(RegEdit::DeleteTree(user, L"Software\\Classes\\Missing"));
  put("Software\\Classes\\P\\shell\\open\\command", "", platform::reg_sz, utf16_bytes("x", true));
  put("Software\\Classes\\P\\DefaultIcon", "", platform::reg_sz, utf16_bytes("i", true));
  put("Software\\Classes\\Keep", "", platform::reg_sz, utf16_bytes("k", true));
  {
    RegEdit parent(user, L"Software\\Classes");
    // DeleteKey refuses a key that still has subkeys, here shell and DefaultIcon; DeleteTree is
    // the call that removes them too.
    EXPECT_EQ(parent.DeleteKey(L"P"), platform::reg_access_denied);
  }
  EXPECT_TRUE(RegEdit::DeleteTree(user, L"Software\\Classes\\P"));
  EXPECT_FALSE(RegEdit(user, L"Software\\Classes\\P").IsOpen());
  EXPECT_TRUE(RegEdit(user, L"Software\\Classes\\Keep").IsOpen());
  // An empty name would mean the root itself, so it is refused, as is a name of 260 characters.
  // The last check shows that neither call removed anything above the deleted tree.
  EXPECT_FALSE(RegEdit::DeleteTree(user, L""));
  EXPECT_FALSE(RegEdit::DeleteTree(user, std::wstring(260, L'k')));
  EXPECT_TRUE(RegEdit(user, L"Software").IsOpen());
}

TEST_F(RegEditTest, UninstallListingNeedsBothTexts) {
  const std::string base = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  put(base + "A", "DisplayName", platform::reg_sz, utf16_bytes("Alpha", true));
  put(base + "A", "DisplayVersion", platform::reg_sz, utf16_bytes("1.0", true));
  put(base + "B", "DisplayName", platform::reg_sz, utf16_bytes("Beta only", true));
  put(base + "C", "DisplayName", platform::reg_sz, utf16_bytes("Gamma", true));
  // The version exists but is a number, so C is left out just like B, which has none.
  put(base + "C", "DisplayVersion", platform::reg_dword, {1, 0, 0, 0});
  RegEdit key(user, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  // The return value counts the subkeys looked at, A, B and C, while the list receives only those
  // with both texts.
  EXPECT_EQ(key.ListUninstallEntries(entries), 3u);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, L"Alpha");
  EXPECT_EQ(entries[0].second, L"1.0");

  RegEdit empty(user, L"Software");
  std::vector<std::pair<std::wstring, std::wstring>> none;
  RegEdit leaf(user, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\A");
  // A holds values but no subkeys, so there is nothing to count or list.
  EXPECT_EQ(leaf.ListUninstallEntries(none), 0u);
  EXPECT_TRUE(none.empty());
}

}  // namespace
