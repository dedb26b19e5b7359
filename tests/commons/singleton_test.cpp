/*
 * Checks the lifetime rules of a per-type singleton: built on first use, replaced with or without
 * ownership, and destroyed or kept at program exit. A counter of live objects makes deletions
 * visible within the process. Destruction at exit is observed from a child process through what it
 * prints.
 */
#include "commons/singleton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

using qel::common::Singleton;

struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};

struct Built_Once {
  int value = 42;
};

TEST(SingletonTest, InstanceBuildsOneStaticObject) {
  Built_Once* first = Singleton<Built_Once>::instance();
  EXPECT_EQ(first->value, 42);
  EXPECT_EQ(Singleton<Built_Once>::instance(), first);
}

TEST(SingletonTest, OwnedInstanceIsDeletedOnlyWhenReplaced) {
  auto* owned = new Counted;
  Singleton<Counted>::set_instance(owned, true);
  EXPECT_EQ(Singleton<Counted>::instance(), owned);

  Counted borrowed;
  Singleton<Counted>::set_instance(&borrowed, false);  // deletes `owned`
  // There were two objects before the replacement, and one is left after it.
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(Singleton<Counted>::instance(), &borrowed);

  auto* next = new Counted;
  Singleton<Counted>::set_instance(next, true);  // `borrowed` is not ours to delete
  EXPECT_EQ(Counted::alive, 2);
  // Deletes `next`, and also drops the pointer to it, leaving `borrowed` as the one object
  // counted.
  Singleton<Counted>::set_instance(nullptr, false);
  EXPECT_EQ(Counted::alive, 1);
}

}  // namespace

namespace {

struct Noisy {
  // Writes to stderr because that is the stream a death test matches against.
  ~Noisy() { std::fputs("destroyed", stderr); }
};
struct Immortal : Noisy {};

}  // namespace

// The trait has to be specialized before the first use of the singleton for this type, and outside
// the unnamed namespace, which does not enclose the template.
template <>
struct qel::common::Singleton_Never_Destroyed<Immortal> {
  static constexpr bool value = true;
};

namespace {

TEST(SingletonDeathTest, NeverDestroyedInstanceOutlivesStaticDestruction) {
  // The statement runs in a child process, so std::exit runs the static destructors there and the
  // test run goes on.
  EXPECT_EXIT(
      {
        Singleton<Noisy>::instance();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "destroyed");
  // The pattern matches empty output: the inherited destructor would have printed its text had it
  // run.
  EXPECT_EXIT(
      {
        Singleton<Immortal>::instance();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
