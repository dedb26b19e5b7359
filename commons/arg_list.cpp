/*
 * Cuts a text into tokens and exposes them as an argc and argv pair. Both parsers collect strings
 * with split_string and hand them to assign, which takes ownership and builds the pointer array. A
 * later parse replaces the storage, so pointers taken from argv earlier must not be kept.
 */
#include "commons/arg_list.h"

namespace qel {
namespace common {

namespace {
const std::string argument_delimiters = " \t\r\n";
}

unsigned split_string(const std::string& text, std::vector<std::string>& out,
                      const std::string& delimiters) {
  unsigned count = 0;
  std::string::size_type start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    std::string::size_type end = text.find_first_of(delimiters, start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    ++count;
    if (end == std::string::npos) break;
    start = text.find_first_not_of(delimiters, end);
  }
  return count;
}

int Arg_List_Base::assign(std::vector<std::string> elements) {
  storage_ = std::move(elements);
  pointers_.clear();
  // Pointers are taken only once the strings sit in storage_; an empty element still points at its
  // terminator.
  for (std::string& element : storage_) pointers_.push_back(&element[0]);
  pointers_.push_back(nullptr);
  argc = static_cast<int>(storage_.size());
  argv = argc > 0 ? pointers_.data() : nullptr;
  return argc;
}

int Quoted_Arg_List::parse(const char* text) {
  std::vector<std::string> elements;
  if (!text) return assign(std::move(elements));
  const std::string all(text);
  std::string::size_type position = 0;
  while (position < all.size()) {
    const std::string::size_type opening = all.find_first_of("\"'", position);
    if (opening == std::string::npos) {
      split_string(all.substr(position), elements, argument_delimiters);
      break;
    }
    // Only the same quote character closes, so "it's" in double quotes stays whole. Without a
    // partner, the entire rest is split plainly, later quotes included.
    const std::string::size_type closing = all.find(all[opening], opening + 1);
    if (closing == std::string::npos) {
      split_string(all.substr(position), elements, argument_delimiters);
      break;
    }
    // A quote also ends the word before it: ab"c d"e gives ab, c d and e.
    split_string(all.substr(position, opening - position), elements, argument_delimiters);
    elements.push_back(all.substr(opening + 1, closing - opening - 1));
    position = closing + 1;
  }
  return assign(std::move(elements));
}

int Arg_List::parse(const char* text) {
  std::vector<std::string> elements;
  if (text) split_string(text, elements, argument_delimiters);
  return assign(std::move(elements));
}

}  // namespace common
}  // namespace qel
