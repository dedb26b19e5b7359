// Autostart: the Run value of the registry store and the session's autostart
// entry that follows it, in private XDG folders.
#include "services/autostart.h"

#include "platform/folders/folders.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <json/json.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
  }
  return names;
}

class Autostart : public ::testing::Test {
 protected:
  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Env registry_{"VELOR_REGISTRY_DIR", dir_ / "registry"};
  velor_test::Scoped_Env config_{"XDG_CONFIG_HOME", dir_ / "config"};
  const std::string exe_ = platform::module_file_name();
};

TEST_F(Autostart, OnWritesTheRunValueAndTheEntryOffRemovesBoth) {
  // A user's own entry is no business of ours.
  std::system(("mkdir -p '" + dir_ / "config/autostart" + "'").c_str());
  std::ofstream(dir_ / "config/autostart/mine.desktop") << "[Desktop Entry]\nExec=mine\n";

  EXPECT_EQ(set_autostart(true), 0);
  EXPECT_EQ(set_autostart(true), 0);
  const std::wstring wide_exe(exe_.begin(), exe_.end());
  EXPECT_EQ(autostart_command(), L"\"" + wide_exe + L"\" -min");
  EXPECT_EQ(read(dir_ / "config/autostart/VelorTesmo.desktop"),
            "[Desktop Entry]\nType=Application\nName=VelorTesmo播放器\nExec=\"" + exe_ +
                "\" -min\nX-Velor-Run-Value=VelorTesmo播放器\n");

  EXPECT_EQ(set_autostart(false), 0);
  EXPECT_EQ(autostart_command(), L"");
  EXPECT_EQ(files_in(dir_ / "config/autostart"), std::vector<std::string>{"mine.desktop"});
  EXPECT_EQ(set_autostart(false), 0);  // nothing to delete is no error
}

TEST_F(Autostart, AnAutostartFolderThatCannotBeMadeIsReported) {
  std::ofstream(dir_ / "config") << "a file where the folder should be";
  EXPECT_EQ(set_autostart(true), ENOTDIR);
}

// "-uninstall" turns autostart off over a store damaged by hand: a value of
// the wrong type in the Run key is skipped, not fatal.
TEST_F(Autostart, OffWorksOverRunValuesOfTheWrongType) {
  ASSERT_EQ(set_autostart(true), 0);
  const std::string store = dir_ / "registry/HKEY_CURRENT_USER.json";
  Json::Value tree;
  std::istringstream text(read(store));
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &tree, nullptr));
  Json::Value* run = &tree;
  for (const char* key : {"SOFTWARE", "Microsoft", "Windows", "CurrentVersion", "Run"}) run = &(*run)["keys"][key];
  (*run)["values"]["a text"] = "not a value";
  (*run)["values"]["an array"] = Json::Value(Json::arrayValue);
  std::ofstream(store) << tree;

  EXPECT_EQ(set_autostart(false), 0);
  EXPECT_EQ(autostart_command(), L"");
  EXPECT_TRUE(files_in(dir_ / "config/autostart").empty());
}

}  // namespace
