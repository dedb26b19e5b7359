/*
 * Pins down the JSON library and the zorvi helpers around it: parsing, printing, member access,
 * tree edits, minifying and allocation. Most tests parse a text into an owning pointer and compare
 * its compact print with an expected text, so parser and printer are checked together. The
 * allocation test swaps the library's global hooks and puts the defaults back at its end, because
 * the other tests rely on plain malloc and free.
 */
#include "PlayCore/ffmpeg/online/cjson.h"
#include "PlayCore/ffmpeg/online/cjson_access.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace {

using tree = std::unique_ptr<cJSON, void (*)(cJSON*)>;

// The returned pointer owns the whole tree and is empty when parsing fails.
tree parse(const std::string& text) { return tree(cJSON_Parse(text.c_str()), cJSON_Delete); }

// A failed print yields a marker text that none of the expected texts contains, so it shows up as
// a mismatch.
std::string compact(const cJSON* item) {
  std::string out;
  return zorvi::cjson_print_to_string(item, out, false) == 0 ? out : "<print failed>";
}

// Text in, the compact print of what was parsed out ("" for a failed parse).
TEST(CJson, ParsesAndPrintsTheTable) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"{\"vid\": 3000000000, \"a\": [1, -2, true, false, null], \"s\": \"x\"}",
       "{\"vid\":3000000000,\"a\":[1,-2,true,false,null],\"s\":\"x\"}"},
      {" \t\r\n[]", "[]"},
      {"{}", "{}"},
      {"[1, 2] trailing garbage", "[1,2]"},
      {"nullx", "null"},
      {"0", "0"},
      {"-0", "0"},
      {"01", "1"},
      {"0.5", "0.500000"},
      {"12.", "12"},
      {"1.5e3", "1500"},
      {"1E-7", "1.000000e-07"},
      {"12345678901", "12345678901"},
      {"1e70", "1.000000e+70"},
      {"1e400", "null"},
      {"\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\""},
      {"\"\\u00e9\\u4E2D\"", "\"\xC3\xA9\xE4\xB8\xAD\""},
      {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
      {"\"a\\udc00b\"", "\"ab\""},         // lone low surrogate dropped
      {"\"a\\u0000b\"", "\"ab\""},         // zero code dropped
      {"\"a\\ud83dxb\"", "\"axb\""},       // high half without a second escape dropped
      {"\"a\\ud83d\\u0041b\"", "\"ab\""},  // broken pair: both dropped
      {"\"\\u12\"", "\"\""},               // short escape at the end: stops at the terminator
      {"\"ab\\", "\"ab\""},                // trailing backslash
      {"\"unterminated", "\"unterminated\""},
      {"\"\x01\"", "\"\\u0001\""},
      {"\"\xC3\xA9\"", "\"\xC3\xA9\""},
      {"", ""},
      {"   ", ""},
      {"nul", ""},
      {"tru", ""},
      {"+1", ""},
      {"[1, 2", ""},
      {"[1 2]", ""},
      {"{\"a\" 1}", ""},
      {"{\"a\": 1,}", ""},
      {"{a: 1}", ""},
      {"{\"a\": }", ""},
      {"[\"a\", {\"b\": [}]", ""},
  };
  // An empty expected text stands for a refused parse. Text after the first complete value is
  // ignored, so "nullx" gives null, while an unclosed array or a trailing comma in an object fails
  // the whole parse.
  for (const auto& c : cases) {
    tree root = parse(c.text);
    EXPECT_EQ(root ? compact(root.get()) : "", c.printed) << c.text;
  }
}

// The integer is derived from the parsed double: fractions are cut toward zero, so -12.9 gives
// -12, and values out of range stick at the nearest limit. 9007199254740993 is 2^53 + 1, which a
// double cannot hold, so it becomes 2^53.
TEST(CJson, KeepsSixtyFourBitIntegersAndSaturatesBeyond) {
  const struct {
    const char* text;
    int64_t valueint;
  } cases[] = {
      {"3000000000", 3000000000LL},
      {"-4294967296", -4294967296LL},
      {"12.9", 12},
      {"-12.9", -12},
      {"9007199254740993", 9007199254740992LL},  // nearest double
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"1e30", std::numeric_limits<int64_t>::max()},
      {"-1e30", std::numeric_limits<int64_t>::min()},
      {"1e400", std::numeric_limits<int64_t>::max()},
      {"1e99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"1e-99999999999999999999", 0},
  };
  for (const auto& c : cases) {
    tree root = parse(c.text);
    ASSERT_TRUE(root) << c.text;
    EXPECT_EQ(root->type, cJSON_Number) << c.text;
    EXPECT_EQ(root->valueint, c.valueint) << c.text;
  }
  // Not-a-number has no integer value and no JSON form, so it becomes 0 and prints as null.
  tree made(cJSON_CreateNumber(std::nan("")), cJSON_Delete);
  EXPECT_EQ(made->valueint, 0);
  EXPECT_EQ(compact(made.get()), "null");
}

// Builds balanced brackets, so that depth is the only possible reason for a refusal: depth 2 gives
// "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(CJson, RefusesNestingBeyondTheLimitAndPointsAtTheFailure) {
  EXPECT_TRUE(parse(nested(cjson_max_depth)));
  std::string deep = nested(cjson_max_depth + 1);
  EXPECT_FALSE(parse(deep));
  std::string objects;
  // The loop includes the limit itself, so it opens one object more than allowed; the same number
  // of closing braces follows below.
  for (int i = 0; i <= cjson_max_depth; ++i) objects += "{\"k\":";
  EXPECT_FALSE(parse(objects + "1" + std::string(cjson_max_depth + 1, '}')));
  // Far deeper than the stack would allow without the limit.
  EXPECT_FALSE(parse(std::string(1000000, '[')));

  const char* text = "{\"a\": [1, 2 x]}";
  // Called directly because parse() takes a std::string and would parse a copy, whereas the error
  // pointer has to be compared with an address in this very text.
  EXPECT_EQ(cJSON_Parse(text), nullptr);
  EXPECT_EQ(cJSON_GetErrorPtr(), std::strchr(text, 'x'));
}

TEST(CJson, PrintsFormattedWithTabs) {
  tree root = parse("{\"a\": 1, \"b\": [1, \"x\"], \"c\": {\"d\": null}, \"e\": {}}");
  char* text = cJSON_Print(root.get());
  // Object members each take a line indented by their depth, with a tab after the colon. Arrays
  // stay on one line, and an empty object still gets a line break.
  EXPECT_STREQ(text, "{\n\t\"a\":\t1,\n\t\"b\":\t[1, \"x\"],\n\t\"c\":\t{\n\t\t\"d\":\tnull\n\t},\n\t\"e\":\t{\n\t}\n}");
  // The printed text belongs to the caller; std::free fits because the default allocator is in use
  // here.
  std::free(text);
  std::ostringstream out;
  EXPECT_EQ(zorvi::cjson_print_to_stream(root.get(), out, false), 0);
  EXPECT_EQ(out.str(), "{\"a\":1,\"b\":[1,\"x\"],\"c\":{\"d\":null},\"e\":{}}");
  // A null item is refused, and the output string must keep its old content.
  std::string unchanged = "kept";
  EXPECT_EQ(zorvi::cjson_print_to_string(nullptr, unchanged, true), -22);
  EXPECT_EQ(zorvi::cjson_print_to_stream(nullptr, out, true), -22);
  EXPECT_EQ(unchanged, "kept");
}

// The accessors convert between types where they can. The default is for members that are missing
// or of an unsuitable type, not for text that fails to convert.
TEST(CJson, AccessorsReadMembersWithDefaults) {
  tree root = parse(
      "{\"vid\": 3000000000, \"abc\": \"abc\", \"frac\": 12.9, \"num_text\": \"-42\", \"plus\": \"+7\","
      " \"big_text\": \"99999999999999999999\", \"dbl_text\": \"2.5e3\", \"t\": true, \"f\": false,"
      " \"t_text\": \"true\", \"cap_text\": \"True\", \"n\": null, \"arr\": [1], \"s\": \"x\"}");
  const cJSON* o = root.get();
  EXPECT_EQ(zorvi::cjson_get_int64(o, "vid", -1), 3000000000LL);
  // Member names match without regard to case.
  EXPECT_EQ(zorvi::cjson_get_int64(o, "VID", -1), 3000000000LL);
  // Text that is no number reads as 0, not as the default -1.
  EXPECT_EQ(zorvi::cjson_get_int64(o, "abc", -1), 0);
  EXPECT_EQ(zorvi::cjson_get_int64(o, "frac", -1), 12);
  EXPECT_EQ(zorvi::cjson_get_int64(o, "num_text", -1), -42);
  EXPECT_EQ(zorvi::cjson_get_int64(o, "plus", -1), 7);
  // A number text too big for 64 bits also gives 0; unlike a numeric member it does not saturate.
  EXPECT_EQ(zorvi::cjson_get_int64(o, "big_text", -1), 0);
  // The integer reader refuses a fraction or exponent in text, while the double reader below turns
  // the same member into 2500.
  EXPECT_EQ(zorvi::cjson_get_int64(o, "dbl_text", -1), 0);
  // A boolean is not converted to an integer, so the default comes back.
  EXPECT_EQ(zorvi::cjson_get_int64(o, "t", -1), -1);
  EXPECT_EQ(zorvi::cjson_get_int64(o, "missing", -1), -1);
  EXPECT_EQ(zorvi::cjson_get_int64(nullptr, "vid", -1), -1);
  EXPECT_EQ(zorvi::cjson_get_int64(o, nullptr, -1), -1);

  EXPECT_DOUBLE_EQ(zorvi::cjson_get_double(o, "frac", -1), 12.9);
  EXPECT_DOUBLE_EQ(zorvi::cjson_get_double(o, "dbl_text", -1), 2500.0);
  EXPECT_DOUBLE_EQ(zorvi::cjson_get_double(o, "abc", -1), 0.0);
  EXPECT_DOUBLE_EQ(zorvi::cjson_get_double(o, "n", -1), -1.0);

  EXPECT_TRUE(zorvi::cjson_get_bool(o, "t", false));
  EXPECT_FALSE(zorvi::cjson_get_bool(o, "f", true));
  EXPECT_TRUE(zorvi::cjson_get_bool(o, "t_text", false));
  // "True" is not recognised, as the text match is case-sensitive. Asking with both defaults
  // proves that the default is what returns.
  EXPECT_TRUE(zorvi::cjson_get_bool(o, "cap_text", true));
  EXPECT_FALSE(zorvi::cjson_get_bool(o, "cap_text", false));
  EXPECT_FALSE(zorvi::cjson_get_bool(o, "vid", false));

  EXPECT_EQ(zorvi::cjson_get_string(o, "s", "d"), "x");
  EXPECT_EQ(zorvi::cjson_get_string(o, "t", "d"), "1");
  // True reads as "1", but false gives the default rather than "0".
  EXPECT_EQ(zorvi::cjson_get_string(o, "f", "d"), "d");
  EXPECT_EQ(zorvi::cjson_get_string(o, "vid", "d"), "3000000000");
  EXPECT_EQ(zorvi::cjson_get_string(o, "n", "d"), "d");
  EXPECT_EQ(zorvi::cjson_get_string(o, "arr", "d"), "d");
}

TEST(CJson, SharedAndStringWrappers) {
  cJSON* out = nullptr;
  EXPECT_EQ(zorvi::cjson_parse("", out), -22);
  EXPECT_EQ(zorvi::cjson_parse("{", out), -22);
  // Neither failed parse may leave a pointer behind.
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(zorvi::cjson_parse("[7]", out), 0);
  EXPECT_EQ(cJSON_GetArrayItem(out, 0)->valueint, 7);
  // This wrapper hands over a raw tree, so the caller deletes it; the shared variants below free
  // theirs on their own.
  cJSON_Delete(out);

  EXPECT_FALSE(zorvi::cjson_parse_shared(""));
  EXPECT_FALSE(zorvi::cjson_parse_shared("]"));
  std::shared_ptr<cJSON> object = zorvi::cjson_new_object_shared();
  zorvi::cjson_add_string(object.get(), "k", "v");
  // A null text is stored as a JSON null instead of dropping the member.
  zorvi::cjson_add_string(object.get(), "n", nullptr);
  EXPECT_EQ(zorvi::cjson_add_string(nullptr, "k", "v"), nullptr);
  EXPECT_EQ(compact(object.get()), "{\"k\":\"v\",\"n\":null}");
  // Printing, parsing and printing again must give the same text. The temporary tree lives until
  // the end of the full expression, long enough for the print.
  EXPECT_EQ(compact(zorvi::cjson_parse_shared(compact(object.get())).get()), compact(object.get()));
}

TEST(CJson, ChangesTheTree) {
  tree root(cJSON_CreateObject(), cJSON_Delete);
  // The test owns this string throughout: the tree only gets a reference to it, so it needs its
  // own delete at the end.
  cJSON* shared = cJSON_CreateString("shared");
  const int ints[] = {1, 2, 3};
  const char* texts[] = {"a", "b"};
  cJSON_AddItemToObject(root.get(), "ints", cJSON_CreateIntArray(ints, 3));
  cJSON_AddItemToObject(root.get(), "texts", cJSON_CreateStringArray(texts, 2));
  // Any non-zero number makes true.
  cJSON_AddItemToObject(root.get(), "flag", cJSON_CreateBool(7));
  cJSON_AddItemReferenceToObject(root.get(), "ref", shared);
  EXPECT_EQ(compact(root.get()), "{\"ints\":[1,2,3],\"texts\":[\"a\",\"b\"],\"flag\":true,\"ref\":\"shared\"}");
  EXPECT_EQ(cJSON_GetArraySize(root.get()), 4);

  cJSON* ints_array = cJSON_GetObjectItem(root.get(), "INTS");
  // Indices shift after a delete: [1,2,3] becomes [2,3], so index 1 below is the 3, and the array
  // ends as [2,9].
  cJSON_DeleteItemFromArray(ints_array, 0);
  cJSON_ReplaceItemInArray(ints_array, 1, cJSON_CreateNumber(9));
  // An index past the end must leave the array as it is.
  cJSON_ReplaceItemInArray(ints_array, 5, nullptr);
  // The lookup ignores case, but the new item takes the name given here, so the key prints as
  // "Flag" afterwards.
  cJSON_ReplaceItemInObject(root.get(), "Flag", cJSON_CreateFalse());
  // Detaching passes ownership to the caller, who deletes the array below.
  cJSON* texts_array = cJSON_DetachItemFromObject(root.get(), "texts");
  EXPECT_EQ(compact(texts_array), "[\"a\",\"b\"]");
  // The array holds two items, so 2 is the first index past its end.
  EXPECT_EQ(cJSON_DetachItemFromArray(texts_array, 2), nullptr);
  EXPECT_EQ(cJSON_DetachItemFromArray(texts_array, -1), nullptr);
  cJSON_Delete(texts_array);
  EXPECT_EQ(compact(root.get()), "{\"ints\":[2,9],\"Flag\":false,\"ref\":\"shared\"}");

  // A deep copy turns the reference into a string of its own, so the copy survives the removal of
  // "ref" from the original.
  tree copy(cJSON_Duplicate(root.get(), 1), cJSON_Delete);
  cJSON_DeleteItemFromObject(root.get(), "ref");  // the reference goes, the string stays
  EXPECT_STREQ(shared->valuestring, "shared");
  EXPECT_EQ(compact(copy.get()), "{\"ints\":[2,9],\"Flag\":false,\"ref\":\"shared\"}");
  EXPECT_FALSE(cJSON_GetObjectItem(copy.get(), "ref")->type & cJSON_IsReference);
  // Without recursion only the object itself is copied, not its members.
  tree shallow(cJSON_Duplicate(root.get(), 0), cJSON_Delete);
  EXPECT_EQ(compact(shallow.get()), "{}");
  cJSON_Delete(shared);
}

// Blanks and both comment styles are removed outside strings only. An unclosed block comment
// swallows the rest, and an unclosed string is kept as it stands.
TEST(CJson, MinifiesInPlace) {
  const struct {
    const char* text;
    const char* minified;
  } cases[] = {
      {"{ \"a b\" : [1,\t2] }\r\n", "{\"a b\":[1,2]}"},
      {"[1, // to the end of the line\n 2 /* block */ ]", "[1,2]"},
      {"\"a \\\" b\" ", "\"a \\\" b\""},
      {"[1] /* never closed", "[1]"},
      {"\"never closed \\", "\"never closed \\"},
      {"// only a comment", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    // The text shrinks inside its own buffer, so a writable copy is needed. The std::string keeps
    // its old size, hence the comparison up to the terminator.
    cJSON_Minify(text.data());
    EXPECT_STREQ(text.c_str(), c.minified) << c.text;
  }
}

// Every item and text goes through the hooks, and a failing allocation makes
// parse and print return null without leaking.
int live_blocks = 0;
// Number of allocations still granted: -1 means no limit, 0 makes each further one fail.
int allocations_left = -1;
// A refused request is not counted in live_blocks, so the counter stays in step with
// counting_free.
void* counting_malloc(size_t size) {
  if (allocations_left == 0) return nullptr;
  if (allocations_left > 0) --allocations_left;
  ++live_blocks;
  return std::malloc(size);
}
// Freeing null is allowed and must not lower the count.
void counting_free(void* p) {
  if (p) --live_blocks;
  std::free(p);
}

TEST(CJson, AllocatesThroughTheHooksAndSurvivesTheirFailure) {
  cJSON_Hooks hooks = {counting_malloc, counting_free};
  cJSON_InitHooks(&hooks);
  const std::string text = "{\"a\": [1, \"two\", {\"b\": null}], \"c\": \"d\"}";
  int needed = 0;
  {
    tree root = parse(text);
    // Taken while the tree is alive, this is the number of blocks it keeps. Parsing needs at least
    // that many allocations, so any smaller budget in the loop below has to fail.
    needed = live_blocks;
    char* printed = cJSON_PrintUnformatted(root.get());
    // The print was allocated through the hook and must go back through its partner, or the count
    // would not return to zero.
    counting_free(printed);
  }
  EXPECT_GT(needed, 5);
  EXPECT_EQ(live_blocks, 0);
  // Moves the failure through each allocation in turn, so every partly built tree has to be
  // released completely.
  for (int budget = 0; budget < needed; ++budget) {
    allocations_left = budget;
    EXPECT_FALSE(parse(text)) << budget;
    EXPECT_EQ(live_blocks, 0) << budget;
  }
  // Limit and hooks are global; left in place, they would affect whatever runs later.
  allocations_left = -1;
  cJSON_InitHooks(nullptr);
}

}  // namespace
