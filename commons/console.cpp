/*
 * Passes console requests on to the platform layer. Only the handler installation acts on the
 * outcome: a failure is reported on standard error and returned as false.
 */
#include "commons/console.h"

#include "platform/console/console.h"

#include <cstdio>

namespace qel {
namespace utils {

bool open_console() { return platform::alloc_console(); }

void close_console() { platform::free_console(); }

void set_console_title() { platform::set_console_title(" Velor Console Window "); }

bool install_console_handler() {
  if (platform::install_console_handler()) return true;
  std::fprintf(stderr, "\n -- ERROR: Could not install Control Handler\n");
  std::fflush(stderr);
  return false;
}

}  // namespace utils
}  // namespace qel
