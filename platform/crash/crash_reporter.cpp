/*
 * Keeps two optional callbacks in atomics and forwards install and uninstall calls to them.
 */
#include "platform/crash/crash_reporter.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<int (*)(const char*)> install_fn{nullptr};
std::atomic<int (*)()> uninstall_fn{nullptr};

}  // namespace

void set_crash_reporter(const crash_reporter& reporter) {
  install_fn = reporter.install;
  uninstall_fn = reporter.uninstall;
}

int install_crash_reporter(const char* product_id) {
  // Loaded once, so the pointer tested is the one called even if another thread replaces it.
  auto fn = install_fn.load();
  return fn ? fn(product_id) : 0;
}

int uninstall_crash_reporter() {
  auto fn = uninstall_fn.load();
  return fn ? fn() : 0;
}

}  // namespace platform
