#include "commons/thread_role.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using qel::utils::Role_Claim;
using qel::utils::Thread_Role;

void touch_from_another_thread(Thread_Role& role) {
  std::thread([&] { ASSERT_OWNER_THREAD(role); }).join();
}

TEST(ThreadRoleTest, AClaimEndsWithItsScopeAndAnUnclaimedRoleServesAnyThread) {
  Thread_Role role("test thread");
  touch_from_another_thread(role);  // nobody claimed it: code driven by a test
  std::thread([&] {
    Role_Claim claim(role);
    ASSERT_OWNER_THREAD(role);
  }).join();
  Role_Claim again(role);  // the first claim ended with its thread's scope
  ASSERT_OWNER_THREAD(role);
}

// Checked in the sanitizer builds; elsewhere the checks are no code at all.
TEST(ThreadRoleTest, ATouchFromAnotherThreadOrASecondOwnerEndsTheProgramWhereChecked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    void (*fault)(Thread_Role&);
  } rows[] = {
      {"touch", [](Thread_Role& role) { touch_from_another_thread(role); }},
      {"second owner", [](Thread_Role& role) { std::thread([&] { role.lock(); }).join(); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Thread_Role role("test thread");
    Role_Claim claim(role);
#ifdef VELOR_CHECK_OWNER_THREADS
    EXPECT_DEATH(r.fault(role), "owner-thread check: the test thread's fields");
#else
    r.fault(role);
#endif
  }
}

}  // namespace
