// The settings store and its file "Config": defaults, the load rules, the
// values the registry overrides, the saved file's shape, and hostile files
// that load the defaults and are replaced only by the next save of a change.
#include "app/settings/setting_cfg.h"
#include "app/media/file_names.h"
#include "services/reg_edit.h"
#include "tests/support/bound_by_modes.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Gives each test its own data folder and registry, so that stores made in a test body never touch
// the user's. dir_ must stay the first member: the others take their paths from it while they are
// built in order of declaration, and it is destroyed after them.
class SettingCfg : public ::testing::Test {
 protected:
  // The data folder does not exist yet: saving makes it with its parents.
  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Env data_{"XDG_DATA_HOME", dir_ / "home/data"};
  velor_test::Scoped_Env registry_{"VELOR_REGISTRY_DIR", dir_ / "registry"};
  // The path the store works out for itself from XDG_DATA_HOME; the two must agree, or the tests
  // would write one file and the store read another.
  const std::string file_ = dir_ / "home/data/vudeduvizi/Config";

  // Makes the folder first, since the fixture leaves it out. The stream is a temporary and closes
  // at the end of its statement, so the bytes are in the file before a store reads it.
  void write_file(const std::string& bytes) {
    std::system(("mkdir -p '" + dir_ / "home/data/vudeduvizi" + "'").c_str());
    std::ofstream(file_, std::ios::binary) << bytes;
  }
  std::string read_file() {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The contents of the copies kept beside "Config".
  std::vector<std::string> kept_copies() const {
    // Sorted by name and returned as whole contents, so a test can compare the number of copies
    // and their bytes in one step. A copy that cannot be opened counts as an empty text.
    std::vector<std::string> copies;
    const QDir folder(QString::fromStdString(dir_ / "home/data/vudeduvizi"));
    for (const QString& name : folder.entryList({"Config.damaged-*"}, QDir::Files, QDir::Name)) {
      std::ifstream in(folder.filePath(name).toStdString(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      copies.push_back(s.str());
    }
    return copies;
  }
  // A failed ASSERT_TRUE in here leaves only this helper; the calling test is marked as failed but
  // runs on.
  static void set_registry_text(platform::reg_key root, const std::wstring& key, const std::wstring& name,
                                const std::wstring& value) {
    RegEdit k(root, key, true);
    ASSERT_TRUE(k.SetString(name, value));
  }
  // The two entries that make a loading store report AutoRun and FileAssociate as true: a
  // non-empty Run value, and a class for .rmvb that names this player.
  static void set_autostart_and_association() {
    set_registry_text(platform::reg_current_user, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                      L"VelorTesmo播放器", L"\"/usr/bin/VelorPlayer\" -min");
    set_registry_text(platform::reg_classes_root, L".rmvb", L"", L"VudedUvizi.rmvb");
  }
};

// The hot keys are compared in their stored text form. HotKeyBossValue stays 0 although HotKeyBoss
// has a default, because the value is filled in by RegisterHotKeys and not by loading.
void expect_defaults(const CVLSettingCfg& c) {
  EXPECT_FALSE(c.AutoRun || c.HideOnClose || c.PauseOnClose || c.ClearListOnClose || c.FileAssociate || c.Mutex);
  EXPECT_TRUE(c.LastOpenDir.isEmpty());
  const std::vector<std::string> keys = {c.HotKeyPause,     c.HotKeyForward,   c.HotKeyBackward, c.HotKeyVolumeAdd,
                                         c.HotKeyVolumeDec, c.HotKeyNextVideo, c.HotKeyPreVideo, c.HotKeyBoss};
  EXPECT_EQ(keys, (std::vector<std::string>{"32", "39", "37", "38", "40", "18+39", "18+37", "18+65"}));
  EXPECT_EQ(c.HotKeyBossValue, 0);
  EXPECT_EQ(c.VideoPlayMode, 0);
  EXPECT_EQ(c.VolumeValue, 50);
  EXPECT_EQ(c.CurDayTime, 0);
}

// Both registry entries are set beforehand, yet expect_defaults wants the two flags false: the
// registry overrides them only once a file has been read. Version, Partner and PeerId are filled
// in even so.
TEST_F(SettingCfg, WithoutAFileTheDefaultsHoldAndTheRegistryIsNotAsked) {
  set_autostart_and_association();
  CVLSettingCfg cfg;
  expect_defaults(cfg);
  EXPECT_FALSE(cfg.Load());
  EXPECT_EQ(cfg.Version, "0.9.0.1070");
  EXPECT_EQ(cfg.Partner, "VelorPlayer");
  EXPECT_EQ(cfg.PeerId.size(), 40);
  EXPECT_EQ(cfg.PeerId, cfg.PeerId.toUpper());
  EXPECT_TRUE(cfg.PeerId.contains(QRegularExpression("^[0-9A-F]{40}$")));
}

// The inner scope matters: no Save is called, so the file comes from the store's destructor.
TEST_F(SettingCfg, SavesAllNineteenKeysInOrderAndReadsThemBack) {
  {
    CVLSettingCfg cfg;
    cfg.HideOnClose = cfg.PauseOnClose = cfg.ClearListOnClose = cfg.Mutex = true;
    cfg.LastOpenDir = "/媒体/片 子";
    cfg.HotKeyPause = "17+32";
    cfg.HotKeyBoss = "16+18+90";
    // The boss key's number as RegisterHotKeys makes it: 0x1100 plus the key, here 90 (0x5A).
    cfg.HotKeyBossValue = 0x115A;
    cfg.VideoPlayMode = 3;
    cfg.VolumeValue = 0;
    cfg.CurDayTime = 20000;
  }  // saved at its end, the folder made with its parents
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(read_file()));
  ASSERT_TRUE(doc.isObject());
  EXPECT_EQ(doc.object().keys(), QStringList{"Config"});
  // The order can be checked because the settings are elements of an array; QJsonObject sorts its
  // keys and would hide the order in the file.
  const QJsonArray config = doc.object().value("Config").toArray();
  const QStringList order = {"AutoRun",         "HideOnClose",     "PauseOnClose",    "ClearListOnClose",
                             "FileAssociate",   "LastOpenDir",     "HotKeyPause",     "HotKeyForward",
                             "HotKeyBackward",  "HotKeyVolumeAdd", "HotKeyVolumeDec", "HotKeyNextVideo",
                             "HotKeyPreVideo",  "HotKeyBoss",      "HotKeyBossValue", "VideoPlayMode",
                             "VolumeValue",     "Mutex",           "CurDayTime"};
  ASSERT_EQ(config.size(), order.size());
  for (int i = 0; i < order.size(); ++i) {
    // One key per element, because loading takes only one key from each.
    EXPECT_EQ(config[i].toObject().keys(), QStringList{order[i]}) << i;
  }
  // The JSON types matter as much as the names: loading turns a value of the wrong type into
  // false, 0 or an empty text, as LoadRules shows.
  EXPECT_TRUE(config[0].toObject().value("AutoRun").isBool());
  EXPECT_TRUE(config[5].toObject().value("LastOpenDir").isString());
  EXPECT_TRUE(config[6].toObject().value("HotKeyPause").isString());
  EXPECT_TRUE(config[14].toObject().value("HotKeyBossValue").isDouble());

  // Most values read back differ from the defaults, such as volume 0 against 50, so a store that
  // ignored the file would fail. HotKeyForward was left alone and must be written all the same.
  CVLSettingCfg again;
  EXPECT_TRUE(again.HideOnClose && again.PauseOnClose && again.ClearListOnClose && again.Mutex);
  EXPECT_EQ(again.LastOpenDir, "/媒体/片 子");
  EXPECT_EQ(again.HotKeyPause, "17+32");
  EXPECT_EQ(again.HotKeyForward, "39");
  EXPECT_EQ(again.HotKeyBoss, "16+18+90");
  EXPECT_EQ(again.HotKeyBossValue, 0x115A);
  EXPECT_EQ(again.VideoPlayMode, 3);
  EXPECT_EQ(again.VolumeValue, 0);
  EXPECT_EQ(again.CurDayTime, 20000);
}

// The constructor loads the file, so no Load call is needed. A value that does not fit its setting
// is neither skipped nor clamped but becomes the empty value of its type: HotKeyPause ends as ""
// and not its default "32", VolumeValue as 0 and not 50, and CurDayTime 12.5 as 0 and not 12.
TEST_F(SettingCfg, LoadRules) {
  write_file(R"({"Config": [
      {"LastOpenDir": "/x", "HideOnClose": true},
      {"HotKeyBoss": "18+66"}, {"HotKeyBoss": "17+67"},
      {"Mutex": 1}, {"HotKeyPause": 32}, {"VideoPlayMode": "2"}, {"CurDayTime": 12.5},
      {"VolumeValue": 1e300}, {"HotKeyBossValue": -99999999999},
      {"Unknown": 1}, 17, "text", [ {"PauseOnClose": true} ],
      {"AutoRun": true}, {"FileAssociate": true}
    ]})");
  CVLSettingCfg cfg;
  EXPECT_TRUE(cfg.HideOnClose) << "the element's first key in the file's order counts";
  EXPECT_EQ(cfg.LastOpenDir, "") << "its other keys do not";
  EXPECT_EQ(cfg.VolumeValue, 0) << "beyond int";
  EXPECT_EQ(cfg.HotKeyBossValue, 0) << "beyond int";
  EXPECT_EQ(cfg.HotKeyBoss, "17+67") << "the later of two";
  EXPECT_FALSE(cfg.Mutex) << "a number is no boolean";
  EXPECT_EQ(cfg.HotKeyPause, "") << "a number is no text";
  EXPECT_EQ(cfg.VideoPlayMode, 0) << "a text is no number";
  EXPECT_EQ(cfg.CurDayTime, 0) << "not a whole number";
  EXPECT_FALSE(cfg.PauseOnClose) << "only objects of the array count";
  // The file says true for both flags, but this test's registry is empty, and the registry has the
  // last word.
  EXPECT_FALSE(cfg.AutoRun) << "the registry has no autostart entry";
  EXPECT_FALSE(cfg.FileAssociate) << "the registry has no association";
}

// The reverse of the end of LoadRules: here the file says false and the registry says true.
TEST_F(SettingCfg, TheRegistryOverridesAutostartAndAssociationAndNamesThePartner) {
  write_file(R"({"Config": [{"AutoRun": false}, {"FileAssociate": false}]})");
  set_autostart_and_association();
  set_registry_text(platform::reg_local_machine,
                    L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelorPlayer", L"Partner",
                    L"p-77");
  {
    CVLSettingCfg cfg;
    EXPECT_TRUE(cfg.AutoRun);
    EXPECT_TRUE(cfg.FileAssociate);
    EXPECT_EQ(cfg.Partner, "p-77");
  }
  // The entries are overwritten and not deleted, which covers values that are present but of no
  // use. The first store has ended by now; a new one has to read the registry again.
  set_registry_text(platform::reg_classes_root, L".rmvb", L"", L"OtherPlayer.rmvb");
  set_registry_text(platform::reg_current_user, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                    L"VelorTesmo播放器", L"");
  set_registry_text(platform::reg_local_machine,
                    L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelorPlayer", L"Partner",
                    L"");
  CVLSettingCfg cfg;
  EXPECT_FALSE(cfg.AutoRun) << "an empty autostart entry";
  EXPECT_FALSE(cfg.FileAssociate) << "the class names another program";
  EXPECT_EQ(cfg.Partner, "VelorPlayer");
}

// Each row runs through three stores: one that changes nothing and must leave the bytes alone, one
// that changes the volume and so replaces the file, and one that reads the result.
TEST_F(SettingCfg, AHostileFileLoadsTheDefaultsAndIsReplacedOnlyByAChange) {
  const std::string good = R"({"Config": [{"VolumeValue": 80}, {"HotKeyBoss": "17+66"}]})";
  const struct {
    const char* what;
    std::string bytes;
    bool loads;
  } rows[] = {
      {"empty", "", false},
      {"truncated", good.substr(0, good.size() / 2), false},
      {"binary", std::string("\0\xff\xfe{\x01\x80\"Config\"", 14), false},
      {"trailing garbage", good + "xyz", false},
      {"an array", "[" + good + "]", false},
      {"nested too deep", std::string(100000, '[') + std::string(100000, ']'), false},
      {"too large", R"({"Config": [{"VolumeValue": 80}], "pad": ")" + std::string(2 << 20, 'x') + "\"}", false},
      {"Config not an array", R"({"Config": {"VolumeValue": 80}})", true},
      {"a number out of range", R"({"Config": [{"VolumeValue": 1e400}, {"CurDayTime": 99999999999999999999}]})",
       false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    write_file(r.bytes);
    {
      CVLSettingCfg cfg;
      // The constructor has loaded the file once already; this second load is there for its
      // result, and must leave the defaults standing too.
      EXPECT_EQ(cfg.Load(), r.loads);
      expect_defaults(cfg);
      EXPECT_EQ(read_file(), r.bytes) << "loading leaves the file alone";
    }
    if (!r.loads) {
      EXPECT_EQ(read_file(), r.bytes) << "the store's end with nothing changed keeps a file it could not read";
      CVLSettingCfg changed;
      // 60 differs from the default 50, so the destructor has a change to save. It must put the
      // unreadable file aside before writing the new one.
      changed.VolumeValue = 60;
    }
    // A file that parses but holds no usable "Config" counts as loaded, so that row expects no
    // copy and, below, the default volume of 50.
    EXPECT_EQ(kept_copies(), r.loads ? std::vector<std::string>{} : std::vector<std::string>{r.bytes})
        << "the file it could not read is kept beside the new one";
    // Clears the copies so that the next row starts from none. The pattern stands outside the
    // quotes, or the shell would not expand it.
    std::system(("rm -f '" + file_ + "'.damaged-*").c_str());
    // The store's end wrote a good file in its place.
    CVLSettingCfg saved;
    EXPECT_TRUE(saved.Load());
    EXPECT_EQ(saved.VolumeValue, r.loads ? 50 : 60);
  }
}

// What stands at "Config" when it is no regular file is neither read nor
// replaced; a link to a regular file is written through and stays a link.
TEST_F(SettingCfg, AConfigThatIsNoRegularFileIsLeftAsItIs) {
  const std::string folder = dir_ / "home/data/vudeduvizi";
  const struct {
    const char* what;
    std::function<bool(const std::string& target)> make;  // false: cannot be made here
    bool saves;
  } rows[] = {
      {"FIFO", [](const std::string& t) { return mkfifo(t.c_str(), 0600) == 0; }, false},
      {"device node", velor_test::make_zero_device, false},
      {"folder", [](const std::string& t) { return mkdir(t.c_str(), 0700) == 0; }, false},
      {"100 MB file", [](const std::string& t) { return std::ofstream(t).good() && truncate(t.c_str(), 100 << 20) == 0; },
       true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Removes the link and any copies of the row before, so that symlink below finds the name
    // free.
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    const std::string target = dir_ / "target";
    std::system(("rm -rf '" + target + "'").c_str());
    if (!r.make(target)) {
      // GTEST_SKIP would leave the whole test; this passes over one row, such as a device node
      // that needs rights the test lacks.
      std::printf("[ SKIPPED  ] %s: cannot be made here\n", r.what);
      continue;
    }
    // The store sees only the link, while the checks look at the target itself.
    ASSERT_EQ(symlink(target.c_str(), file_.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(lstat(target.c_str(), &before), 0);
    // A new inode shows that the target was replaced, the mode that its kind or rights changed,
    // and size and time that it was written to.
    const auto unchanged = [&] {
      struct stat now {};
      return lstat(target.c_str(), &now) == 0 && now.st_ino == before.st_ino && now.st_mode == before.st_mode &&
             now.st_size == before.st_size && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    };
    {
      // Opening a FIFO for reading normally waits for a writer, and none comes here, so a store
      // that simply opened "Config" would hang at this point.
      CVLSettingCfg cfg;
      expect_defaults(cfg);
      // What the program records by itself is no change of the user's.
      cfg.HotKeyBossValue = 0x1141;
      // With only these two fields set, Save reports success without writing. The volume set
      // afterwards is a user's change and makes the next Save try in earnest.
      cfg.CurDayTime = 20000;
      EXPECT_TRUE(cfg.Save()) << "nothing new to save";
      EXPECT_TRUE(unchanged());
      cfg.VolumeValue = 70;
      EXPECT_EQ(cfg.Save(), r.saves);
      EXPECT_EQ(cfg.VolumeValue, 70) << "kept for the next save";
      EXPECT_EQ(unchanged(), !r.saves);
    }
    // readlink fails with -1 if "Config" is no longer a link, so comparing the length also covers
    // a save that put a plain file in its place. It adds no ending zero, hence the cleared buffer
    // with one byte to spare.
    char link[4096] = {};
    EXPECT_EQ(readlink(file_.c_str(), link, sizeof link - 1), ssize_t(target.size())) << "Config stays a link";
    EXPECT_EQ(CVLSettingCfg().VolumeValue, r.saves ? 70 : 50);
  }
}

// One byte that is not UTF-8 (a folder name from a GBK archive) costs no
// setting: it is read as the play list reads such bytes, kept through a save
// (as its escape) and read back the same.
TEST_F(SettingCfg, AByteThatIsNotUtf8CostsNoSetting) {
  // The space after \xE2 is needed: a hex escape takes in all hex digits that follow, and the c of
  // "clips" is one.
  write_file("{\"Config\": [{\"HideOnClose\": true}, {\"LastOpenDir\": \"/m/\xB2\xE2 clips\"},"
             " {\"VolumeValue\": 80}, {\"HotKeyBoss\": \"17+66\"}]}");
  {
    CVLSettingCfg cfg;
    EXPECT_TRUE(cfg.HideOnClose);
    EXPECT_EQ(cfg.VolumeValue, 80);
    EXPECT_EQ(cfg.HotKeyBoss, "17+66");
    EXPECT_EQ(velor::PathToBytes(cfg.LastOpenDir), "/m/\xB2\xE2 clips");
    // Without a change the destructor would write nothing, and the round trip of the odd bytes
    // would go untested.
    cfg.VolumeValue = 81;
  }
  EXPECT_NE(read_file().find(R"("LastOpenDir": "/m/\udcb2\udce2 clips")"), std::string::npos) << read_file();
  CVLSettingCfg again;
  EXPECT_EQ(again.VolumeValue, 81);
  EXPECT_EQ(velor::PathToBytes(again.LastOpenDir), "/m/\xB2\xE2 clips");
  EXPECT_TRUE(kept_copies().empty()) << "nothing was damaged";
}

// A file its owner cannot read (mode 0200) loads the defaults; a change is
// saved in a new file of the normal mode, the old one kept beside it.
TEST_F(SettingCfg, AFileItsOwnerCannotReadIsKeptBesideTheChangedOne) {
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);  // the test runs as nobody when it is root
  const std::string old_file = R"({"Config": [{"VolumeValue": 80}]})";
  // The body reports through its text, where an empty one means success, and stops at the first
  // thing that went wrong.
  EXPECT_EQ(velor_test::run_bound_by_modes([&]() -> std::string {
              // Written inside the body, so that the file belongs to the same user who then cannot
              // read it.
              write_file(old_file);
              // Mode 0200 still lets the owner write, so a store that wrote straight into the file
              // would succeed and lose the settings it could not read.
              chmod(file_.c_str(), 0200);
              {
                CVLSettingCfg cfg;
                if (cfg.VolumeValue != 50) return "read a file it cannot read";
                cfg.VolumeValue = 60;
              }
              struct stat st {};
              if (stat(file_.c_str(), &st) != 0 || (st.st_mode & 07777) != 0600) return "the new file is not 0600";
              if (CVLSettingCfg().VolumeValue != 60) return "the change was not saved";
              // The copy is read under the same limits, so one still at mode 0200 would fail here
              // as well.
              if (kept_copies() != std::vector<std::string>{old_file}) return "the old file was not kept";
              return "";
            }),
            "");
}

TEST_F(SettingCfg, ANewFileIsPrivateAndAnOldOneKeepsItsMode) {
  {
    CVLSettingCfg cfg;
    cfg.VolumeValue = 60;
  }
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((dir_ / "home/data/vudeduvizi").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // 0640 differs from the 0600 of a new file, so a save that replaces the file without carrying
  // its mode over is caught.
  chmod(file_.c_str(), 0640);
  {
    CVLSettingCfg cfg;
    cfg.VolumeValue = 61;
    EXPECT_TRUE(cfg.Save());
  }
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(CVLSettingCfg().VolumeValue, 61);
}

// The directory text alone is 4096 bytes, four times the limit, so the write cannot finish. The
// store outlives the checks; its destructor may save again without the limit, but only after them.
TEST_F(SettingCfg, ASaveCutShortKeepsTheOldFileWhole) {
  const std::string old_file = R"({"Config": [{"VolumeValue": 80}]})";
  write_file(old_file);
  CVLSettingCfg cfg;
  cfg.LastOpenDir = QString(4096, 'x');
  // Files may grow to 1 KiB only: the write stops in the middle.
  EXPECT_FALSE(velor_test::with_file_size_limit(1024, [&] { return cfg.Save(); }));
  // A save that emptied "Config" before writing would leave a cut-off piece here, so the new bytes
  // must not go into the old file directly.
  EXPECT_EQ(read_file(), old_file);
  // Hidden files are listed too, so that a temporary file with a leading dot would be noticed.
  EXPECT_EQ(QDir(QString::fromStdString(dir_ / "home/data/vudeduvizi")).entryList(QDir::Files | QDir::Hidden),
            QStringList{"Config"})
      << "nothing left over";
}

TEST_F(SettingCfg, ASaveThatCannotWriteFailsAndKeepsTheStore) {
  std::system(("mkdir -p '" + dir_ / "home/data" + "'").c_str());
  // A plain file in the folder's place stops the save even for root, whom permission bits would
  // not hold back.
  std::ofstream(dir_ / "home/data/vudeduvizi") << "a file where the folder belongs";
  CVLSettingCfg cfg;
  cfg.VolumeValue = 70;
  EXPECT_FALSE(cfg.Save());
  EXPECT_EQ(cfg.VolumeValue, 70);
}

// The list holds "*.rm" twice, so its size of 28 counts entries and not different patterns;
// dropping the repeat changes the size.
TEST_F(SettingCfg, SupportedFilePatterns) {
  CVLSettingCfg cfg;
  ASSERT_EQ(cfg.SupportedFiles.size(), 28);
  EXPECT_EQ(cfg.SupportedFiles.front(), "*.flv");
  EXPECT_EQ(cfg.SupportedFiles.back(), "*.ac3");
  EXPECT_EQ(cfg.SupportedFiles.count("*.rm"), 2);
  const struct {
    const char* extension;
    bool supported;
  } rows[] = {{".mkv", true}, {".MKV", true}, {".rm", true}, {".ac3", true}, {"", false},
              {"mkv", false}, {".txt", false}, {".mk", false}, {"*.mkv", false}};
  // The extension is given with its dot and compared whole but without regard to case: ".MKV"
  // matches, while ".mk", "mkv" and the pattern "*.mkv" itself do not.
  for (const auto& r : rows) EXPECT_EQ(cfg.IsSupportedExtension(r.extension), r.supported) << r.extension;
}

}  // namespace
