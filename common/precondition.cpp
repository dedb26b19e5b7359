/*
 * Reports a broken condition on standard error and returns false, so that the caller can leave its
 * operation.
 */
#include "common/precondition.h"

#include <cstdio>
#include <cstring>

namespace varnel {

bool precondition(bool holds, const char* condition, const char* file, int line) {
  if (holds) return true;
  // Shortens the path to the file name; a path without a slash is printed whole.
  const char* slash = std::strrchr(file, '/');
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, slash ? slash + 1 : file, line);
  return false;
}

}  // namespace varnel
