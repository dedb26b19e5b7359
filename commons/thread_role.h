#pragma once
// The thread that owns a group of fields. Fields that one thread alone
// touches are GUARDED_BY the group's role: clang's thread-safety analysis then
// wants every function that touches them to hold the role, which the owning
// thread's body claims for its run (Role_Claim) and a function the thread
// calls into asserts (ASSERT_OWNER_THREAD) or requires (REQUIRES).
// In the sanitizer builds (VELOR_CHECK_OWNER_THREADS) a touch from another
// thread while the role is claimed ends the program with the place; a role
// nobody claims (code that a test drives on its own thread) passes. Elsewhere
// the checks compile to nothing.
#include "commons/mutex.h"
#include "commons/thread_annotations.h"

#ifdef VELOR_CHECK_OWNER_THREADS
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#endif

#define ASSERT_OWNER_THREAD(role) (role).assert_owner(__FILE__, __LINE__)

namespace qel {
namespace utils {

class CAPABILITY("role") Thread_Role {
 public:
  explicit Thread_Role(const char* name) : name_(name) {}
  Thread_Role(const Thread_Role&) = delete;
  Thread_Role& operator=(const Thread_Role&) = delete;

  // Claims the role: the calling thread owns the fields until unlock(); a
  // second owner at the same time is a fault.
  void lock() ACQUIRE() {
#ifdef VELOR_CHECK_OWNER_THREADS
    std::thread::id none;
    if (!owner_.compare_exchange_strong(none, std::this_thread::get_id())) fail("claimed by a second thread");
#endif
  }
  void unlock() RELEASE() {
#ifdef VELOR_CHECK_OWNER_THREADS
    owner_.store(std::thread::id());
#endif
  }
  // The calling thread owns the fields, or nobody claimed them.
  void assert_owner(const char* file, int line) const ASSERT_CAPABILITY(this) {
#ifdef VELOR_CHECK_OWNER_THREADS
    const std::thread::id owner = owner_.load();
    if (owner != std::thread::id() && owner != std::this_thread::get_id())
      fail("touched from another thread", file, line);
#else
    (void)file;
    (void)line;
#endif
  }

 private:
#ifdef VELOR_CHECK_OWNER_THREADS
  [[noreturn]] void fail(const char* what, const char* file = nullptr, int line = 0) const {
    std::fprintf(stderr, "owner-thread check: the %s's fields %s", name_, what);
    if (file) std::fprintf(stderr, " at %s:%d", file, line);
    std::fprintf(stderr, "\n");
    std::abort();
  }
  std::atomic<std::thread::id> owner_{};
#endif
  const char* name_;
};

// The calling thread owns the role from the claim's construction to its end.
using Role_Claim = Scoped_Lock<Thread_Role>;

}  // namespace utils
}  // namespace qel
