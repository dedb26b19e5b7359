#include "commons/text_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace qel::utils;

// "Zoë 播放 🎵": one, two, three and four UTF-8 bytes per character.
const std::string kUtf8 = "Zo\xC3\xAB \xE6\x92\xAD\xE6\x94\xBE \xF0\x9F\x8E\xB5";
const std::wstring kWide = L"Zo\u00EB \u64AD\u653E \U0001F3B5";

TEST(TextConvertTest, Utf8AndWideRoundTrip) {
  EXPECT_EQ(utf8_to_wstring(kUtf8), kWide);
  EXPECT_EQ(wstring_to_utf8(kWide), kUtf8);
  EXPECT_EQ(ansi_to_wide(kUtf8), kWide);
  EXPECT_EQ(wide_to_ansi(kWide), kUtf8);
  std::u16string u16 = utf8_to_utf16(kUtf8);
  EXPECT_EQ(u16.size(), kWide.size() + 1);  // the note takes a surrogate pair
  EXPECT_EQ(utf16_to_utf8(u16), kUtf8);
  EXPECT_EQ(wstring_to_utf16(kWide), u16);
  EXPECT_EQ(utf16_to_wstring(u16), kWide);
}

TEST(TextConvertTest, EmptyAndInvalidInputGiveTheFailureValue) {
  EXPECT_EQ(utf8_to_wstring(""), L"");
  EXPECT_EQ(wstring_to_utf8(L""), "");
  const char* invalid[] = {"\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xE6\x92", "\xF4\x90\x80\x80", "a\x80"};
  for (const char* text : invalid) EXPECT_TRUE(utf8_to_utf16(text).empty()) << text;
  std::wstring out = L"kept";
  EXPECT_EQ(utf8_to_wstring(std::string(), &out), -1);
  EXPECT_EQ(out, L"kept");
  EXPECT_EQ(utf8_to_wstring(kUtf8, &out), 0);
  EXPECT_EQ(out, kWide);
  std::string narrow;
  // Lone surrogates other than escaped bytes, and values past U+10FFFF.
  for (wchar_t bad : {wchar_t(0xD800), wchar_t(0xDC7F), wchar_t(0xDD00), wchar_t(0x110000)})
    EXPECT_EQ(wstring_to_utf8(std::wstring(1, bad), &narrow), -1) << std::hex << bad;
  EXPECT_EQ(wstring_to_utf8(kWide, &narrow), 0);
  EXPECT_EQ(narrow, kUtf8);
  EXPECT_TRUE(utf16_to_utf8(std::u16string(1, char16_t(0xDC00))).empty());
  EXPECT_TRUE(utf16_to_wstring(u"a\xD800").empty());
}

// File names on Linux are bytes: "caf\xe9.mp4" (Latin-1) must reach the file
// system unchanged after the trip through the wide form.
TEST(TextConvertTest, BytesThatAreNotUtf8SurviveTheWideRoundTrip) {
  const char* names[] = {"caf\xE9.mp4", "\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xE6\x92",
                         "\xF4\x90\x80\x80", "a\x80", "\xE6\x92\xAD\xE6", "\x80\xE6\x92\xAD"};
  for (const char* name : names) {
    const std::wstring wide = utf8_to_wstring(name);
    ASSERT_FALSE(wide.empty()) << name;
    EXPECT_EQ(wstring_to_utf8(wide), name);
    EXPECT_EQ(wide_to_ansi(ansi_to_wide(name)), name);
  }
  // The valid part stays readable text; each stray byte is one lone surrogate.
  EXPECT_EQ(utf8_to_wstring("caf\xE9.mp4"), std::wstring(L"caf") + wchar_t(0xDCE9) + L".mp4");
  EXPECT_EQ(utf8_to_wstring("\xE6\x92\xAD\xE6"), std::wstring(L"\u64AD") + wchar_t(0xDCE6));

  // The same in UTF-16, where a valid character may take two units.
  for (const std::string& name : {std::string(names[0]), std::string("\xB2\xE2\xCA\xD4 ") + kUtf8, kUtf8,
                                 std::string("nul\0inside", 11)}) {
    const std::u16string u16 = utf8_to_utf16_escaped(name.data(), name.size());
    EXPECT_EQ(utf16_escaped_to_utf8(u16.data(), u16.size()), name);
  }
  const std::u16string gbk = utf8_to_utf16_escaped("\xB2\xE2.mp4", 6);
  EXPECT_EQ(gbk, std::u16string({0xDCB2, 0xDCE2}) + u".mp4");
  // Lone surrogates that escape no byte have no bytes of their own.
  const std::u16string odd = {u'a', 0xD800, 0xDC41, 0xDE00, u'b'};
  EXPECT_EQ(utf16_escaped_to_utf8(odd.data(), odd.size()), "a\xF0\x90\x81\x81\xEF\xBF\xBD" "b");
  const std::u16string lone = {0xDC7F, 0xD800};
  EXPECT_EQ(utf16_escaped_to_utf8(lone.data(), lone.size()), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextConvertTest, CallerBuffersAreTerminatedAndNeverOverrun) {
  wchar_t wide[16];
  EXPECT_EQ(utf8_to_wide_buffer(kUtf8.c_str(), -1, wide, 16), int(kWide.size()));
  EXPECT_EQ(std::wstring(wide), kWide);
  EXPECT_EQ(utf8_to_wide_buffer(kUtf8.c_str(), -1, wide, int(kWide.size())), 0);  // no room for the 0
  EXPECT_EQ(wide[0], 0);

  char narrow[32];
  EXPECT_EQ(wide_to_utf8_buffer(kWide.c_str(), -1, narrow, 32), int(kUtf8.size()));
  EXPECT_EQ(std::string(narrow), kUtf8);
  EXPECT_EQ(wide_to_utf8_buffer(kWide.c_str(), -1, narrow, 4), -1);
}

TEST(TextConvertTest, UnitCodecCountsStopsAndRoundTrips) {
  const wchar_t* text = L"a\u00E9\u4E2D\U0001F3B5";
  EXPECT_EQ(wide_to_utf8_units(text, 4, nullptr, 0), 1u + 2 + 3 + 4);
  EXPECT_EQ(wide_to_utf8_units(text, -1, nullptr, 0), 11u);  // with the terminator
  char out[16];
  EXPECT_EQ(wide_to_utf8_units(text, 4, out, 5), 3u);  // the third character does not fit whole
  EXPECT_EQ(wide_to_utf8_units(text, 4, out, sizeof out), 10u);
  EXPECT_EQ(wide_to_utf8_units(nullptr, 4, out, 16), 0u);
  EXPECT_EQ(wide_to_utf8_units(text, 4, nullptr, 16), 0u);
  EXPECT_EQ(wide_to_utf8_units(text, 4, out, -1), 0u);

  wchar_t back[16];
  EXPECT_EQ(utf8_to_wide_units(back, out, 10), 4);
  EXPECT_EQ(std::wstring(back), std::wstring(text));
}

TEST(TextConvertTest, UnitDecoderStopsAtACutSequence) {
  // The buffer holds more bytes than the length given: none past it is read.
  const char bytes[] = "ab\xE4\xB8\xAD";
  wchar_t out[8];
  EXPECT_EQ(utf8_to_wide_units(out, bytes, 4), 2);
  EXPECT_EQ(std::wstring(out), L"ab");
  EXPECT_EQ(utf8_to_wide_units(out, bytes, 3), 2);
  EXPECT_EQ(utf8_to_wide_units(out, bytes, 5), 3);
  EXPECT_EQ(out[2], L'\u4E2D');
}

}  // namespace
