#include "commons/getopt.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

namespace qel {
namespace common {

std::mutex& option_cursor_lock() {
  static std::mutex lock;
  return lock;
}

int optind = 1;
char* optarg = nullptr;
int optopt = 0;
int optreset = 0;

namespace {

// Where a parser stands inside the element at optind. It is resumed only
// while that element is still the same text at the same place: a caller that
// stops in the middle of "-hf" and starts a new vector never makes us read the
// old one, nor continue inside the new one.
struct element_cursor {
  const char* element = nullptr;
  std::string text;
  size_t offset = 0;  // of the next option character

  bool resumable(int argc, char* const argv[]) const {
    return element && optind >= 0 && optind < argc && argv[optind] == element &&
           offset < text.size() && text == argv[optind];
  }
  void clear() { element = nullptr; text.clear(); offset = 0; }
  void start(const char* e, size_t first) { element = e; text = e; offset = first; }
};

element_cursor short_cursor;
element_cursor long_stage_cursor;

const int end_of_options = -1;
const int long_option_found = -2;

std::string program_name(const char* argv0) {
  if (!argv0) return std::string();
  const char* slash = std::strrchr(argv0, '/');
  return slash ? slash + 1 : argv0;
}

// The short-option scan shared by both parsers. With long_stage, an element
// beginning with "--" yields long_option_found and a missing argument ':'.
int scan_short(int argc, char* const argv[], const char* optstring, element_cursor& cursor,
               bool long_stage, const std::string& name_for_messages) {
  if (optreset || !cursor.resumable(argc, argv)) {
    optreset = 0;
    if (optind < 0 || optind >= argc || !argv[optind] || argv[optind][0] != '-') {
      cursor.clear();
      return end_of_options;
    }
    const char* element = argv[optind];
    if (element[1] == '-') {
      if (long_stage) {
        cursor.clear();
        return long_option_found;
      }
      if (element[2] == '\0') {  // exactly "--"
        ++optind;
        cursor.clear();
        return end_of_options;
      }
    }
    // A lone dash is examined as the character '-'.
    cursor.start(element, element[1] != '\0' ? 1 : 0);
  }

  const bool quiet = optstring[0] == ':';
  char* const element = argv[optind];
  optopt = static_cast<unsigned char>(element[cursor.offset++]);
  const bool element_done = element[cursor.offset] == '\0';
  const char* wanted = optopt == ':' ? nullptr : std::strchr(optstring, optopt);
  if (!wanted) {
    if (optopt == '-') return end_of_options;
    if (element_done) ++optind;
    if (!quiet) {
      std::fprintf(stderr, "%s: illegal option -- %c\n", name_for_messages.c_str(), optopt);
      std::fflush(stderr);
    }
    return '?';
  }
  if (wanted[1] != ':') {
    optarg = nullptr;
    if (element_done) ++optind;
    return optopt;
  }
  if (!element_done) {
    optarg = element + cursor.offset;
  } else if (argc <= ++optind) {
    cursor.clear();
    if (quiet && !long_stage) return ':';
    if (!quiet) {
      std::fprintf(stderr, "%s: option requires an argument -- %c\n", name_for_messages.c_str(),
                   optopt);
      std::fflush(stderr);
    }
    return long_stage ? ':' : '?';
  } else {
    optarg = argv[optind];
  }
  cursor.clear();
  ++optind;
  return optopt;
}

int find_long_option(const option* long_options, const char* name, size_t name_length) {
  int match = -1;
  for (int i = 0; long_options[i].name; ++i) {
    if (std::strncmp(name, long_options[i].name, name_length) != 0) continue;
    if (std::strlen(long_options[i].name) == name_length) return i;
    if (match == -1) match = i;
  }
  return match;
}

}  // namespace

int getopt(int argc, char* const argv[], const char* optstring) {
  assert(argv && optstring);
  static const std::string name = program_name(argc > 0 ? argv[0] : nullptr);
  return scan_short(argc, argv, optstring, short_cursor, false, name);
}

int getopt_long(int argc, char* const argv[], const char* optstring,
                const option* long_options, int* longindex) {
  assert(argv && optstring && long_options);
  const std::string name = program_name(argc > 0 ? argv[0] : nullptr);
  int result = scan_short(argc, argv, optstring, long_stage_cursor, true, name);
  if (result != long_option_found) return result;

  char* text = argv[optind++] + 2;
  if (*text == '\0') return end_of_options;

  const char* equals = std::strchr(text, '=');
  const size_t name_length = equals ? static_cast<size_t>(equals - text) : std::strlen(text);
  const bool quiet = optstring[0] == ':';

  const int match = find_long_option(long_options, text, name_length);
  if (match == -1) {
    if (!quiet) {
      std::fprintf(stderr, "%s: illegal option -- %s\n", name.c_str(), text);
      std::fflush(stderr);
    }
    return '?';
  }

  const option& record = long_options[match];
  if (record.has_arg == required_argument || record.has_arg == optional_argument) {
    if (equals) {
      optarg = const_cast<char*>(equals + 1);
    } else {
      // The next element is the value; past the end there is none, but the
      // index still moves on (callers compare with '<').
      optarg = optind >= 0 && optind < argc ? argv[optind] : nullptr;
      ++optind;
    }
    if (record.has_arg == required_argument && !optarg) {
      if (!quiet) {
        std::fprintf(stderr, "%s: option requires an argument -- %s\n", name.c_str(), text);
        std::fflush(stderr);
      }
      return ':';
    }
  } else {
    optarg = nullptr;  // an attached value is ignored; never leave the previous one
  }

  if (longindex) *longindex = match;
  if (record.flag) {
    *record.flag = record.val;
    return 0;
  }
  return record.val;
}

}  // namespace common
}  // namespace qel
