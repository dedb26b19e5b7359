#pragma once
// Classic short- and long-option parsers over an argument vector: a global
// cursor, no permutation (parsing stops at the first operand). They live in
// the project namespace so they never meet the C library's parser.

#include <mutex>

namespace qel {
namespace common {

// The cursor below is one per process: a parse from start to end holds this
// lock, so that two threads never parse through it at the same time.
std::mutex& option_cursor_lock();


// Index of the next element to look at; set it back to 1 before parsing a
// new vector.
extern int optind;
// Argument of the option just returned, null when it has none.
extern char* optarg;
// The option character just examined.
extern int optopt;
// When non-zero, the next call starts a fresh element (and clears it).
extern int optreset;

enum { no_argument = 0, required_argument = 1, optional_argument = 2 };

// One row of a long-option table; the table ends with a row whose name is null.
struct option {
  const char* name;  // without the dashes
  int has_arg;       // no_argument, required_argument or optional_argument
  int* flag;         // when set, receives val and the parser returns 0
  int val;
};

// Next short option; '?' for an unknown option or a missing argument (':'
// for the latter when optstring begins with ':'), -1 at the end.
int getopt(int argc, char* const argv[], const char* optstring);

// As getopt for "-x" elements; "--name", "--name=value" and "--name value"
// are looked up in long_options (exact name first, else the first record the
// name abbreviates). Returns the record's val (or 0 through its flag), '?'
// for an unknown option, ':' for a missing argument, -1 at the end.
int getopt_long(int argc, char* const argv[], const char* optstring,
                const option* long_options, int* longindex);

}  // namespace common
}  // namespace qel
