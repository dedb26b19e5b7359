// Hot-key strings: splitting, key codes, the two-way key-name table and the
// display text in both directions.
#include "app/settings/key_name_table.h"
#include "app/settings/setting_cfg.h"

#include <gtest/gtest.h>

namespace {

// Each code that has a name must be found again by that name, so two codes sharing a name would
// fail here: the lookup by name can give back only one of them.
TEST(KeyNameTable, NinetyFourKeysEachWithOneNameBothWays) {
  int named = 0;
  for (int code = 0; code < 256; ++code) {
    const QString name = KeyNameTable::NameOf(code);
    if (name.isEmpty()) continue;
    ++named;
    EXPECT_EQ(KeyNameTable::CodeOf(name), code) << name.toStdString();
  }
  // The loop counts named codes from 0 to 255, so a table entry outside that range, or a second
  // entry for one code, leaves the count short of kSize.
  EXPECT_EQ(named, KeyNameTable::kSize);
  const struct {
    int code;
    const char* name;
  } rows[] = {{8, "Backspace"},  {20, "CapsLock"},         {33, "PgUp"},  {37, "←"},
              {40, "↓"},         {48, "0"},                {57, "9"},     {65, "A"},
              {90, "Z"},         {96, "0(Numeric keypad)"}, {105, "9(Numeric keypad)"},
              {107, "+(Numeric keypad)"}, {108, "Enter(Numeric keypad)"}, {112, "F1"},
              {123, "F12"},      {186, ";"},               {192, "`"},    {220, "\\"},
              {222, "'"}};
  for (const auto& r : rows) EXPECT_EQ(KeyNameTable::NameOf(r.code), QString::fromUtf8(r.name)) << r.code;
  // 124 follows F12 at 123 and has no name. NameOf gives the empty text for such codes, so CodeOf
  // must not turn the empty text back into a key.
  EXPECT_EQ(KeyNameTable::NameOf(124), "");
  EXPECT_EQ(KeyNameTable::CodeOf("a"), KeyNameTable::kNotFound);
  EXPECT_EQ(KeyNameTable::CodeOf(""), KeyNameTable::kNotFound);
}

// HotKeyCode adds a bit for each modifier to the plain key, in whatever order they stand: 16 gives
// 0x2000 and 17 gives 0x1000, so "16+17+116" is 0x3000 + 116.
TEST(HotKeyString, SplitsAndKeyCodes) {
  const struct {
    const char* text;
    std::vector<std::string> pieces;
    int code;
  } rows[] = {
      {"32", {"32"}, 0x20},
      {"18+65", {"18", "65"}, 0x4000 + 65},
      {"65+18", {"65", "18"}, 0x4000 + 65},
      {"16+17+116", {"16", "17", "116"}, 0x3000 + 116},
      {"17", {"17"}, 0x1000},
      {"", {""}, 0},
      {"17++", {"17", "", ""}, 0x1000},
      {"x+65", {"x", "65"}, 65},
      // Numbers no key has, from a hand-edited file: no key, and no other keys' code.
      {"9-+-6", {"9-", "-6"}, 0},
      {"17+256", {"17", "256"}, 0x1000},
      {"2147483647+2147483647", {"2147483647", "2147483647"}, 0},
  };
  for (const auto& r : rows) {
    // The leftover entry shows that the split replaces what the vector held instead of adding to
    // it.
    std::vector<std::string> pieces{"left over"};
    // The count includes empty pieces: "" gives one, "17++" gives three.
    EXPECT_EQ(CVLSettingCfg::SplitHotKey(r.text, "+", pieces), static_cast<int>(r.pieces.size())) << r.text;
    EXPECT_EQ(pieces, r.pieces) << r.text;
    EXPECT_EQ(CVLSettingCfg::HotKeyCode(r.text), r.code) << r.text;
  }
}

// An unknown first piece empties the whole result, while a later one is only left out: 7 has no
// name, so "7+65" shows nothing but "65+7+18" shows "A+Alt".
TEST(HotKeyString, DisplayTextBothWays) {
  const struct {
    const char* stored;
    const char* shown;
  } to_text[] = {{"18+65", "Alt+A"}, {"18+39", "Alt+→"}, {"16+17+116", "Shift+Ctrl+F5"}, {"32", "Space"},
                 {"65+7+18", "A+Alt"}, {"7+65", ""},        {"", ""},                      {"x+65", ""}};
  for (const auto& r : to_text) EXPECT_EQ(HotKeyDisplayText(r.stored), QString::fromUtf8(r.shown)) << r.stored;

  const struct {
    const char* shown;
    const char* stored;
  } from_text[] = {{"Shift+Ctrl+F5", "16+17+116"},
                   {"Alt+A", "18+65"},
                   {"Alt+→", "18+39"},
                   {"Ctrl++(Numeric keypad)", "17"},  // the keypad plus cannot follow a modifier
                   {"+(Numeric keypad)", ""},
                   {"Alt+", "18"},
                   {"", ""},
                   {"Foo+A", ""},
                   {"A+Foo+Alt", "65+18"}};
  for (const auto& r : from_text) EXPECT_EQ(HotKeyFromText(QString::fromUtf8(r.shown)), r.stored) << r.shown;
}

}  // namespace
