#pragma once
// Splitting a text into tokens and into argument vectors for the option parser.
#include <string>
#include <vector>

namespace qel {
namespace common {

// Appends the tokens of text (runs of characters outside delimiters) to out
// and returns how many it appended; runs of delimiters give no empty tokens.
unsigned split_string(const std::string& text, std::vector<std::string>& out,
                      const std::string& delimiters);

// An argument vector built from a text: argc elements in argv, argv[argc]
// null. Each element is its own NUL-terminated copy, owned by the object.
class Arg_List_Base {
 public:
  Arg_List_Base(const Arg_List_Base&) = delete;
  Arg_List_Base& operator=(const Arg_List_Base&) = delete;
  virtual ~Arg_List_Base() = default;

  int argc = 0;
  char** argv = nullptr;

 protected:
  Arg_List_Base() = default;
  // Replaces the vector by these elements and returns their number.
  int assign(std::vector<std::string> elements);

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

// Splits on blanks, tabs and line ends; a part in double or single quotes
// stays one element (without its quotes, also when empty). A quote without
// its closing partner is split like plain text, the quote kept.
class Quoted_Arg_List : public Arg_List_Base {
 public:
  Quoted_Arg_List() = default;
  explicit Quoted_Arg_List(const char* text) { parse(text); }
  // Returns argc; 0 for a null or blank text.
  int parse(const char* text);
};

// Splits on blanks, tabs and line ends; quotes have no meaning.
class Arg_List : public Arg_List_Base {
 public:
  Arg_List() = default;
  explicit Arg_List(const char* text) { parse(text); }
  int parse(const char* text);
};

// An argument vector of given elements, each kept exactly as it is.
class Arg_Vector : public Arg_List_Base {
 public:
  explicit Arg_Vector(std::vector<std::string> elements) { assign(std::move(elements)); }
};

}  // namespace common
}  // namespace qel
