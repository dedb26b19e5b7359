/*
 * Puts wrappers in front of the C library's allocator that test an atomic flag and then forward to
 * the __libc_ functions. Arming cannot be undone, so it belongs in a process that is meant to end.
 * Under the address sanitizer only stubs remain.
 */
#include "tests/services/support/malloc_guard.h"

#include <atomic>
#include <cstddef>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
void velor_test::arm_allocation_guard() {}
bool velor_test::allocation_guard_available() { return false; }
#else

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> armed{false};

void check() {
  if (!armed.load(std::memory_order_relaxed)) return;
  // Only write and _exit are used from here on, as neither needs the allocator that is being
  // guarded.
  static const char message[] = "allocator used in the crash path\n";
  if (::write(2, message, sizeof message - 1) < 0) {
  }
  _exit(velor_test::allocation_exit_code);
}

}  // namespace

void velor_test::arm_allocation_guard() { armed.store(true); }
bool velor_test::allocation_guard_available() { return true; }

// The executable's definitions take the place of the C library's.
extern "C" {
void* malloc(size_t size) {
  check();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  check();
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  check();
  return __libc_realloc(block, size);
}
void free(void* block) {
  // Freeing null does nothing and is let through even when armed.
  if (block) check();
  __libc_free(block);
}
}
#endif
