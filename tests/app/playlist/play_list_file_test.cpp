#include "app/playlist/play_list_file.h"

#include "tests/support/odd_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

namespace {

using velor_test::Temp_Folder;

QString qs(const std::string& s) { return QString::fromStdString(s); }

void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<play_list_entry> read_ok(const std::string& path) {
  std::vector<play_list_entry> entries;
  EXPECT_TRUE(read_play_list_file(qs(path), entries)) << path;
  return entries;
}

TEST(PlayListFileTest, LivesInTheUserDataFolder) {
  Temp_Folder dir;
  velor_test::Scoped_Env data("XDG_DATA_HOME", dir.path());
  EXPECT_EQ(play_list_file_path(), qs(dir / "vudeduvizi/playlist"));
}

TEST(PlayListFileTest, RoundTripCreatesTheFoldersAndKeepsOrderNamesAndMarks) {
  Temp_Folder dir;
  const std::string path = dir / "a/b/vudeduvizi/playlist";  // no folder exists yet
  const std::vector<play_list_entry> rows = {
      {"/m/one.mp4", false}, {"/m/二 \"quoted\".mkv", true}, {"/m/back\\slash.avi", false}};
  ASSERT_TRUE(write_play_list_file(qs(path), rows));
  const auto back = read_ok(path);
  ASSERT_EQ(back.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(back[i].name, rows[i].name);
    EXPECT_EQ(back[i].error, rows[i].error);
  }
  // Qt's indented JSON, with the keys as the file defines them.
  QFile file(qs(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("\"list\": ["));
  EXPECT_TRUE(text.contains("\"Error\": true"));
  EXPECT_TRUE(text.contains("\"name\": \"/m/one.mp4\""));

  ASSERT_TRUE(write_play_list_file(qs(path), {}));
  EXPECT_TRUE(read_ok(path).empty());
  EXPECT_TRUE(QDir(qs(dir / "a/b/vudeduvizi")).entryList(QDir::Files).contains("playlist"));
  EXPECT_EQ(QDir(qs(dir / "a/b/vudeduvizi")).entryList(QDir::Files).size(), 1);  // no temporary left
}

TEST(PlayListFileTest, MembersReadByKeyWithDefaultsForMissingOrWrongTypes) {
  Temp_Folder dir;
  const struct {
    const char* name;
    const char* json;
    std::vector<std::pair<QString, bool>> rows;
  } cases[] = {
      {"empty object", "{}", {}},
      {"list not an array", R"({"list": {"name": "x"}})", {}},
      {"keys in any order, Error missing",
       R"({"list": [{"Error": true, "name": "/a"}, {"name": "/b"}]})",
       {{"/a", true}, {"/b", false}}},
      {"wrong types read as empty and false",
       R"({"list": [{"name": 5, "Error": "yes"}, "text", 7, null, {"name": "/c", "Error": 1}]})",
       {{"", false}, {"", false}, {"", false}, {"", false}, {"/c", false}}},
      {"other members ignored", R"({"other": 1, "list": [{"name": "/d", "Error": false, "x": []}]})",
       {{"/d", false}}},
  };
  for (const auto& c : cases) {
    const std::string path = dir / "playlist";
    put(path, c.json);
    const auto entries = read_ok(path);
    ASSERT_EQ(entries.size(), c.rows.size()) << c.name;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].name, c.rows[i].first) << c.name;
      EXPECT_EQ(entries[i].error, c.rows[i].second) << c.name;
    }
  }
}

TEST(PlayListFileTest, DamagedOrMissingFilesReadNothingAndFail) {
  Temp_Folder dir;
  std::string garbage(50 << 20, '\0');
  std::mt19937_64 random(1);
  for (size_t i = 0; i < garbage.size(); i += 8) {
    const uint64_t word = random();
    std::memcpy(&garbage[i], &word, 8);
  }
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", R"({"list": [{"name": "/a", "Err)"},
      {"not JSON", "playlist"},
      {"an array", R"([{"name": "/a"}])"},
      {"a string", R"("list")"},
      {"50 MB of garbage", garbage},
  };
  for (const auto& c : cases) {
    put(dir / "playlist", c.bytes);
    std::vector<play_list_entry> entries{{"kept", true}};
    EXPECT_FALSE(read_play_list_file(qs(dir / "playlist"), entries)) << c.name;
    ASSERT_EQ(entries.size(), 1u) << c.name;  // untouched
  }
  std::vector<play_list_entry> entries;
  EXPECT_FALSE(read_play_list_file(qs(dir / "missing"), entries));
  EXPECT_FALSE(read_play_list_file(qs(dir.path()), entries));  // a folder
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(read_play_list_file(qs(dir / "fifo"), entries)) << "never opened, so it cannot block";

  // Over 32 MiB is refused before it is read.
  {
    std::ofstream big(dir / "playlist", std::ios::binary);
    big << R"({"list": [)";
    big.seekp((32 << 20) + 1);
    big << "]}";
  }
  EXPECT_FALSE(read_play_list_file(qs(dir / "playlist"), entries));
}

TEST(PlayListFileTest, AFailedWriteKeepsThePreviousFile) {
  Temp_Folder dir;
  const std::string path = dir / "vudeduvizi/playlist";
  ASSERT_TRUE(write_play_list_file(qs(path), {{"/old.mp4", false}}));
  // The folder cannot be made where a file stands.
  put(dir / "blocked", "");
  EXPECT_FALSE(write_play_list_file(qs(dir / "blocked/playlist"), {{"/x", false}}));
  // A file that cannot be replaced: the path is a folder.
  ASSERT_TRUE(QDir().mkpath(qs(dir / "vudeduvizi/taken")));
  EXPECT_FALSE(write_play_list_file(qs(dir / "vudeduvizi/taken"), {{"/x", false}}));
  const auto entries = read_ok(path);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "/old.mp4");
}

TEST(PlayListFileTest, ARowWhoseNameIsNotUtf8IsSkippedAndTheFileKeptUntilTheListChanges) {
  Temp_Folder dir;
  const std::string path = dir / "playlist";
  const std::string damaged = "{\"list\": [{\"name\": \"/m/a.mp4\"}, {\"name\": \"/m/\xb2\xe2.mp4\", \"Error\": true},"
                              " {\"name\": \"/m/c.mp4\", \"Error\": true}]}";
  put(path, damaged);
  const auto rows = read_ok(path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "/m/a.mp4");
  EXPECT_EQ(rows[1].name, "/m/c.mp4");
  EXPECT_TRUE(rows[1].error);

  // The exit saves the list unchanged: the file keeps the row that did not read.
  EXPECT_TRUE(write_play_list_file(qs(path), rows));
  EXPECT_EQ(QFile(qs(path)).size(), qint64(damaged.size()));
  // A change is saved in its place.
  EXPECT_TRUE(write_play_list_file(qs(path), {rows[0]}));
  ASSERT_EQ(read_ok(path).size(), 1u);
}

TEST(PlayListFileTest, AListThatIsNoRegularFileIsLeftAsItIs) {
  Temp_Folder dir;
  const std::string path = dir / "playlist";
  const struct {
    const char* what;
    std::function<bool()> make;
    bool replaced;  // by a changed list
  } rows[] = {
      {"FIFO", [&] { return mkfifo(path.c_str(), 0600) == 0; }, false},
      {"link to a device node",
       [&] { return velor_test::make_zero_device(dir / "node") && symlink("node", path.c_str()) == 0; },
       false},
      {"100 MB file", [&] { return std::ofstream(path).good() && truncate(path.c_str(), 100 << 20) == 0; }, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::system(("rm -rf '" + path + "' '" + dir / "node" + "'").c_str());
    if (!r.make()) {
      std::printf("[ SKIPPED  ] %s: cannot be made here\n", r.what);
      continue;
    }
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::vector<play_list_entry> entries;
    EXPECT_FALSE(read_play_list_file(qs(path), entries));
    EXPECT_TRUE(write_play_list_file(qs(path), entries)) << "nothing new to save";
    EXPECT_EQ(write_play_list_file(qs(path), {{"/m/a.mp4", false}}), r.replaced);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino && after.st_size == before.st_size, !r.replaced);
  }
}

TEST(PlayListFileTest, ASaveCutShortKeepsTheOldListWhole) {
  Temp_Folder dir;
  const std::string path = dir / "vudeduvizi/playlist";
  ASSERT_TRUE(write_play_list_file(qs(path), {{"/m/old.mp4", false}}));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "private to the user";
  ASSERT_EQ(stat((dir / "vudeduvizi").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // Files may grow to 1 KiB only: a list of 4 KiB stops in the middle.
  const std::vector<play_list_entry> longer(40, {QString("/m/") + QString(90, 'x'), false});
  EXPECT_FALSE(velor_test::with_file_size_limit(1024, [&] { return write_play_list_file(qs(path), longer); }));
  const auto kept = read_ok(path);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, "/m/old.mp4");
  EXPECT_TRUE(write_play_list_file(qs(path), longer)) << "and once there is room it is saved";
  EXPECT_EQ(read_ok(path).size(), longer.size());
}

}  // namespace
