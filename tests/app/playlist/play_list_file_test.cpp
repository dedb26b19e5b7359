#include "app/playlist/play_list_file.h"

#include "app/media/file_names.h"
#include "tests/app/support/full_play_list.h"
#include "tests/app/support/player_home.h"
#include "tests/app/support/qt_app.h"
#include "tests/support/bound_by_modes.h"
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

// The contents of the copies kept beside "playlist" in the folder.
std::vector<std::string> kept_copies(const Temp_Folder& dir) {
  std::vector<std::string> copies;
  for (const QString& name : QDir(qs(dir.path())).entryList({"playlist.damaged-*"}, QDir::Files, QDir::Name))
    copies.push_back(velor_test::player_home::read(dir / name.toStdString()));
  return copies;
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

// Names whose bytes are not UTF-8 (GBK) come back byte for byte: written as
// the escapes of their lone surrogates, and also when another program wrote
// their bytes raw, without costing the other rows their place.
TEST(PlayListFileTest, NamesThatAreNotUtf8KeepTheirBytes) {
  velor_test::qt_core_app();
  Temp_Folder dir;
  const std::string path = dir / "playlist";
  const QString gbk = velor::PathFromBytes("/m/\xB2\xE2\xCA\xD4.mp4");
  ASSERT_TRUE(write_play_list_file(qs(path), {{gbk, true}, {"/m/播放.mp4", false}}));
  const std::string text = velor_test::player_home::read(path);
  EXPECT_NE(text.find(R"("name": "/m/\udcb2\udce2\udcca\udcd4.mp4")"), std::string::npos) << text;
  EXPECT_NE(text.find("\"name\": \"/m/播放.mp4\""), std::string::npos) << "other names as before";
  auto back = read_ok(path);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(velor::PathToBytes(back[0].name), "/m/\xB2\xE2\xCA\xD4.mp4");
  EXPECT_TRUE(back[0].error);

  put(path, "{\"list\": [{\"name\": \"/m/a.mp4\"}, {\"name\": \"/m/\xB2\xE2 raw.mp4\", \"Error\": true},"
            " {\"name\": \"/m/c\xE6\x92.mp4\"}, {\"name\": \"/m/\xE6\x92\xAD.mp4\"}]}");
  back = read_ok(path);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back[0].name, "/m/a.mp4");
  EXPECT_EQ(velor::PathToBytes(back[1].name), "/m/\xB2\xE2 raw.mp4");
  EXPECT_TRUE(back[1].error);
  EXPECT_EQ(velor::PathToBytes(back[2].name), "/m/c\xE6\x92.mp4") << "a sequence cut short";
  EXPECT_EQ(back[3].name, "/m/播.mp4");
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

TEST(PlayListFileTest, AListThatDoesNotReadIsKeptUntilTheListChanges) {
  Temp_Folder dir;
  const std::string path = dir / "playlist";
  const std::string damaged = R"({"list": [{"name": "/m/a.mp4"}, {"name": "/m/c.mp4", "Err)";
  put(path, damaged);
  std::vector<play_list_entry> rows;
  EXPECT_FALSE(read_play_list_file(qs(path), rows));
  // The exit saves the list unchanged: the file is left for a person to mend.
  EXPECT_TRUE(write_play_list_file(qs(path), rows));
  EXPECT_EQ(QFile(qs(path)).size(), qint64(damaged.size()));
  // A change is saved in its place, the damaged file kept beside it.
  EXPECT_TRUE(write_play_list_file(qs(path), {{"/m/b.mp4", false}}));
  ASSERT_EQ(read_ok(path).size(), 1u);
  EXPECT_EQ(kept_copies(dir), std::vector<std::string>{damaged});
}

// A list its owner cannot read (mode 0200): the first change is saved in a
// file of the normal mode, the old list kept beside it, and the next start
// reads the change.
TEST(PlayListFileTest, AListItsOwnerCannotReadIsKeptBesideTheChangedOne) {
  Temp_Folder dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // the test runs as nobody when it is root
  const std::string path = dir / "playlist";
  const std::string three = R"({"list": [{"name": "/m/a.mp4"}, {"name": "/m/b.mp4"}, {"name": "/m/c.mp4"}]})";
  EXPECT_EQ(velor_test::run_bound_by_modes([&]() -> std::string {
              put(path, three);
              chmod(path.c_str(), 0200);
              std::vector<play_list_entry> rows;
              if (read_play_list_file(qs(path), rows)) return "read a file it cannot read";
              if (!write_play_list_file(qs(path), {{"/m/new.mp4", false}})) return "the change was not saved";
              struct stat st {};
              if (stat(path.c_str(), &st) != 0 || (st.st_mode & 07777) != 0600) return "the new list is not 0600";
              if (!read_play_list_file(qs(path), rows) || rows.size() != 1) return "the change does not read back";
              if (kept_copies(dir) != std::vector<std::string>{three}) return "the old list was not kept";
              return "";
            }),
            "");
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
    EXPECT_EQ(kept_copies(dir).size(), r.replaced ? 1u : 0u) << "a regular file replaced is kept beside";
    std::system(("rm -f '" + path + "'.damaged-*").c_str());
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

// What the player's own text of a row takes, for names of every kind of
// character: the panel's bound rests on it.
TEST(PlayListFileTest, ARowTakesTheBytesItsTextHas) {
  velor_test::qt_core_app();
  QString every_ascii;
  for (char16_t c = 0; c < 0x80; ++c) every_ascii += QChar(c);
  const QString names[] = {
      "",
      "/m/a.mp4",
      every_ascii,
      "/媒体/é\u2028\ufffe",
      velor::PathFromBytes("/m/\xB2\xE2.mp4"),  // lone surrogates
      QString::fromUtf16(u"/m/\U0001F600 \xD83D \xDE00"),  // a pair, and each half alone
  };
  for (const QString& name : names) {
    const size_t text = size_t(play_list_to_json({{name, false}}).size());
    EXPECT_EQ(text, play_list_base_bytes() + play_list_row_bytes(name) - 1) << name.toStdString();
    EXPECT_EQ(size_t(play_list_to_json({{name, true}}).size()), text - 1) << "a mark takes one byte less";
  }
  const std::vector<play_list_entry> two = {{names[1], false}, {names[3], false}};
  EXPECT_EQ(size_t(play_list_to_json(two).size()),
            play_list_base_bytes() + play_list_row_bytes(names[1]) + play_list_row_bytes(names[3]) - 1);
}

// One bound for the writer and the reader: a list whose text ends at the
// bound is saved and read back whole; one row more is not saved, and the
// list saved before stays. A file of another program's making that is within
// the bound, but whose rows the player's own text would carry past it, is
// refused as over the bound too (and kept for a person to mend).
TEST(PlayListFileTest, AListAtTheBoundReadsBackAndOnePastItIsNotWritten) {
  velor_test::qt_core_app();
  Temp_Folder dir;
  const std::string path = dir / "playlist";
  std::vector<play_list_entry> rows;
  size_t bytes = play_list_base_bytes();
  for (const QString& name : velor_test::names_filling_the_play_list()) {
    rows.push_back({name, false});
    bytes += play_list_row_bytes(name);
  }
  ASSERT_EQ(bytes, kMaxPlayListBytes);

  ASSERT_TRUE(write_play_list_file(qs(path), rows));
  EXPECT_EQ(size_t(QFile(qs(path)).size()), kMaxPlayListBytes - 1) << "the last row has no comma";
  std::vector<play_list_entry> back;
  ASSERT_TRUE(read_play_list_file(qs(path), back));
  ASSERT_EQ(back.size(), rows.size());
  EXPECT_EQ(back.back().name, rows.back().name);

  auto more = rows;
  more.back().name += "xx";  // its text a byte past the bound
  EXPECT_FALSE(write_play_list_file(qs(path), more));
  back.clear();
  ASSERT_TRUE(read_play_list_file(qs(path), back)) << "the list saved before stays";
  EXPECT_EQ(back.size(), rows.size());

  // Without indents the text of the same rows is well within the bound.
  QByteArray compact = QJsonDocument::fromJson(play_list_to_json(more)).toJson(QJsonDocument::Compact);
  ASSERT_LT(size_t(compact.size()), kMaxPlayListBytes);
  put(path, compact.toStdString());
  EXPECT_FALSE(read_play_list_file(qs(path), back = {}));
  EXPECT_TRUE(write_play_list_file(qs(path), {}) ) << "an empty list does not replace it";
  EXPECT_EQ(size_t(QFile(qs(path)).size()), size_t(compact.size()));
}

}  // namespace
