/*
 * Builds and splits command lines by one backslash rule: backslashes are special only in front of
 * a quote, so quoted arguments survive the round trip.
 */
#include "services/command_line_text.h"

#include "commons/text_convert.h"

std::u16string quote_command_line_argument(const std::string& bytes) {
  const std::u16string text = qel::utils::utf8_to_utf16_escaped(bytes.data(), bytes.size());
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (char16_t c : text) {
    if (c == u'\\') {
      ++backslashes;
    } else if (c == u'"') {
      // Each pending backslash is doubled and one more escapes the quote: \" becomes \\\".
      out.append(2 * backslashes + 1, u'\\');
      backslashes = 0;
    } else {
      out.append(backslashes, u'\\');
      backslashes = 0;
    }
    if (c != u'\\') out += c;
  }
  out.append(2 * backslashes, u'\\');
  out += u'"';
  return out;
}

std::vector<std::u16string> split_command_line(const std::u16string& line) {
  std::vector<std::u16string> arguments;
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  size_t i = 0;
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size()) return arguments;
    // Stays empty for "", which still counts as an argument.
    std::u16string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(line[i]))) {
      if (line[i] == u'\\') {
        size_t n = 0;
        while (i < line.size() && line[i] == u'\\') ++n, ++i;
        // Pairs shrink to one backslash each; an odd one left over makes the quote literal: \\\"
        // gives \".
        if (i < line.size() && line[i] == u'"') {
          argument.append(n / 2, u'\\');
          if (n % 2 == 0) continue;  // the quote opens or closes
          argument += u'"';
          ++i;
        } else {
          argument.append(n, u'\\');
        }
      } else if (line[i] == u'"') {
        quoted = !quoted;
        ++i;
      } else {
        argument += line[i++];
      }
    }
    arguments.push_back(std::move(argument));
  }
}
