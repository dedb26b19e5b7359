/*
 * Checks how a command line is cut into arguments, with and without regard for quotes, and how
 * plain text is split on a set of separators. The lists expose argc and argv in the style of main,
 * and the elements helper copies them into strings for comparison. A list can be parsed again,
 * which replaces its earlier contents.
 */
#include "commons/arg_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc = qel::common;

namespace {

using Strings = std::vector<std::string>;

Strings elements(const qc::Arg_List_Base& list) {
  Strings out;
  for (int i = 0; i < list.argc; ++i) out.push_back(list.argv[i]);
  // A filled list ends with a null pointer as in main, but an empty one may have a null argv,
  // which must not be indexed.
  if (list.argc > 0) {
    EXPECT_EQ(list.argv[list.argc], nullptr);
  }
  return out;
}

TEST(SplitString, AppendsTokensWithoutEmptyOnes) {
  Strings out{"kept"};
  // The result counts the tokens added by this call, not the size of the vector, which already
  // holds one. Each character of the last argument is a separator by itself.
  EXPECT_EQ(qc::split_string("  a  b ", out, " "), 2u);
  EXPECT_EQ(out, (Strings{"kept", "a", "b"}));
  EXPECT_EQ(qc::split_string(" \t ", out, " \t"), 0u);
  EXPECT_EQ(qc::split_string("", out, " "), 0u);
  EXPECT_EQ(qc::split_string("a,b;;c", out, ",;"), 3u);
  EXPECT_EQ(out.back(), "c");
}

TEST(QuotedArgList, TableOfTexts) {
  struct Case {
    const char* text;
    Strings expected;
  };
  // A quoted part becomes an argument of its own, even when empty or directly after other text,
  // and the other kind of quote inside it is kept. In the last quote case the apostrophe opens
  // first and finds no partner, so the double quotes after it are plain text too.
  const Case cases[] = {
      {"VelorZorvi.exe --wid 5 --volume 50 --mute 0 \"/home/u/My Videos/a.mkv\"",
       {"VelorZorvi.exe", "--wid", "5", "--volume", "50", "--mute", "0", "/home/u/My Videos/a.mkv"}},
      {"a 'b c' \"d 'e' f\"", {"a", "b c", "d 'e' f"}},
      {"a \"\" b", {"a", "", "b"}},
      {"x\t\r\ny", {"x", "y"}},
      {"--file=\"a b\"", {"--file=", "a b"}},
      // A quote without its partner: the rest is plain text, the quote kept.
      {"--volume 3 \"/tmp/a b.mkv", {"--volume", "3", "\"/tmp/a", "b.mkv"}},
      {"a \"b c\" 'd e", {"a", "b c", "'d", "e"}},
      {"it's \"x y\"", {"it's", "\"x", "y\""}},
      {"   ", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    qc::Quoted_Arg_List list(c.text);
    EXPECT_EQ(elements(list), c.expected);
  }
}

TEST(QuotedArgList, NullTextAndReparse) {
  qc::Quoted_Arg_List list(nullptr);
  EXPECT_EQ(list.argc, 0);
  EXPECT_EQ(list.argv, nullptr);
  EXPECT_EQ(list.parse("a \"b c\""), 2);
  EXPECT_EQ(elements(list), (Strings{"a", "b c"}));
  // Text without arguments brings the list back to the state of a null text.
  EXPECT_EQ(list.parse("  "), 0);
  EXPECT_EQ(list.argv, nullptr);
}

TEST(ArgList, IgnoresQuotes) {
  qc::Arg_List list("a \"b c\"\td");
  EXPECT_EQ(elements(list), (Strings{"a", "\"b", "c\"", "d"}));
  EXPECT_EQ(list.parse(nullptr), 0);
}

TEST(QuotedArgList, LongOptionListStaysWhole) {
  std::string path(5000, 'p');
  std::string text = "prog --volume 3 \"/tmp/" + path + " end.mkv\"";
  qc::Quoted_Arg_List list(text.c_str());
  ASSERT_EQ(list.argc, 4);
  EXPECT_EQ(std::string(list.argv[3]), "/tmp/" + path + " end.mkv");
}

}  // namespace
