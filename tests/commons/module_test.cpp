/*
 * Checks how modules report themselves to a manager installed through a static call on the module
 * class, and what text the manager then writes. A module built while a manager is installed is
 * listed as long as it lives, and is counted by name and by type once it is destroyed. The tests
 * therefore depend on order: install the manager, build modules, destroy some, dump the table,
 * uninstall.
 */
#include "commons/module.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "commons/module_manager.h"

namespace {

using qel::common::Module;
using qel::common::Module_Manager;

// Installs a fresh manager for one test and removes it afterwards.
class ModuleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Module::set_manager(&manager); }
  // This runs while the fixture, and so its manager member, still exists, so the static pointer is
  // cleared before its target is destroyed.
  void TearDown() override { Module::set_manager(nullptr); }

  std::string table() {
    std::ostringstream os;
    // A null name asks for the whole table instead of the status of one module.
    manager.dump(os, nullptr, 0);
    return os.str();
  }

  Module_Manager manager;
};

class Named_Module : public Module {
 public:
  explicit Named_Module(const char* text, const std::string& status = "") : status_(status) {
    set_name(text);
  }
  // A dump by name writes this text as it is, so the line break has to be part of it.
  std::string get_status(int) override { return status_; }

 private:
  std::string status_;
};

TEST(ModuleTest, NewModuleIsFinishedUnnamedTypeZero) {
  Module m;
  EXPECT_EQ(m.get_state(), Module::FINISHED);
  EXPECT_EQ(m.get_type(), 0);
  EXPECT_STREQ(m.get_name(), "");
  EXPECT_EQ(m.set_state(3), 3);
  EXPECT_EQ(m.set_type(7), 7);
  EXPECT_EQ(m.get_state(), 3);
  EXPECT_EQ(m.get_type(), 7);
}

TEST(ModuleTest, StateNamesArePaddedForTheTable) {
  // Shorter names carry more tabs: none after 12 characters, one after 8 to 11, two after 7.
  const char* expected[] = {"INITIALIZING", "INITIALIZED\t", "STARTING\t", "STARTED\t\t", "RUNNING\t\t",
                            "STOPPING\t",   "STOPPED\t\t",    "FINISHING\t", "FINISHED\t"};
  for (int s = 0; s <= 8; ++s) EXPECT_STREQ(Module::state_name(s), expected[s]) << s;
  EXPECT_STREQ(Module::state_name(9), "Unknown");
  EXPECT_STREQ(Module::state_name(-1), "Unknown");
}

TEST_F(ModuleManagerTest, TableListsLiveModulesAndCountsGoneOnes) {
  Named_Module live("play");
  { Named_Module a("log"), b("log"); }
  {
    Named_Module typed("stat");
    // The tally uses the type held at destruction, so this module counts under 5 while the two
    // named "log" count under 0.
    typed.set_type(5);
  }
  std::ostringstream address;
  // The cast makes the stream print the address as a pointer, in the form the table uses.
  address << static_cast<const void*>(&live);
  // The size column shows the base class's size, although the listed object is a larger derived
  // one. The two tallies carry the same heading and differ in the column title, Name or Type.
  std::string expected = std::string("current active modules:\n") +
                         "\tIndex\tName\t\tState\t\tType\tAddress\t\tSize\n\n" + "\t1\tplay\t\tFINISHED\t\t\t0\t" +
                         address.str() + "\t" + std::to_string(sizeof(Module)) + "\n" +
                         "\n\nstatus of unregister modules:\n\tIndex \tName\t\tCount\n\n" +
                         "\t1\tlog\t\t2\n\t2\tstat\t\t1\n" +
                         "\n\nstatus of unregister modules:\n\tIndex \tType\t\tCount\n\n" +
                         "\t1\t0\t\t2\n\t2\t5\t\t1\n";
  EXPECT_EQ(table(), expected);
}

TEST_F(ModuleManagerTest, DumpByNameWritesThatModuleOnlyAndNothingForUnknown) {
  Named_Module a("config", "config status\n"), b("stat", "stat status\n");
  std::ostringstream os;
  manager.dump(os, "stat", 0);
  EXPECT_EQ(os.str(), "stat status\n");
  std::ostringstream none;
  manager.dump(none, "missing", 0);
  EXPECT_EQ(none.str(), "");
}

TEST(ModuleManagerNoSetTest, ModulesBeforeSetManagerAreNeverListedOrCounted) {
  Module_Manager manager;
  // Built on the heap so that its lifetime can straddle the call that installs the manager.
  auto* early = new Named_Module("early");
  Module::set_manager(&manager);
  delete early;
  std::ostringstream os;
  manager.dump(os, nullptr, 0);
  Module::set_manager(nullptr);
  // With nothing counted, both tally sections are left out along with their headings.
  EXPECT_EQ(os.str(), "current active modules:\n\tIndex\tName\t\tState\t\tType\tAddress\t\tSize\n\n");

  std::ostringstream unusable;
  // The same manager wrote its headings above; once it is uninstalled, a dump gives just this
  // notice.
  manager.dump(unusable, nullptr, 0);
  EXPECT_EQ(unusable.str(), "module manager is not useable.\n\n");
}

}  // namespace
