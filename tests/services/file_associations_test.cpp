// File associations: the registry keys of the 35 types, the list rule of
// "FileRelation=", removal that leaves other programs' types alone, and the
// desktop's side (entries, mimeapps.list, our MIME types) following the
// registry in private XDG folders.
#include "services/file_associations.h"

#include "platform/folders/folders.h"
#include "services/reg_edit.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using platform::reg_classes_root;
using platform::reg_current_user;
using platform::reg_local_machine;

// Ends in a backslash so that an extension such as ".MKV" can be appended directly.
const std::wstring kFileExts = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// A file that cannot be opened reads as an empty string, so a missing entry shows up as a failed
// search.
std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Member order matters: dir_ comes first because the later initialisers build their paths from it.
// Registry, configuration and data all point into it, which keeps the tests away from the user's
// own settings.
class FileAssociations : public ::testing::Test {
 protected:
  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Env registry_{"VELOR_REGISTRY_DIR", dir_ / "registry"};
  velor_test::Scoped_Env config_{"XDG_CONFIG_HOME", dir_ / "config"};
  velor_test::Scoped_Env data_{"XDG_DATA_HOME", dir_ / "data"};
  const std::wstring exe_ = qel_exe();
  const std::string mimeapps_ = dir_ / "config/mimeapps.list";
  // Held as a member only so that the folder exists before each test body runs, since writing
  // mimeapps.list through a stream creates no folders. The slash binds tighter than the plus, so
  // the path is joined before the quotes go round it.
  const int made_ = std::system(("mkdir -p '" + dir_ / "config" + "'").c_str());

  static std::wstring qel_exe() {
    const std::string path = platform::module_file_name();
    return std::wstring(path.begin(), path.end());
  }
  // An empty name reads the key's default value, where the class and its description are kept.
  static std::wstring text(platform::reg_key root, const std::wstring& key, const std::wstring& name = L"") {
    return ReadRegEdit(root, key).GetString(name);
  }
  // Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, and the
  // calling test goes on.
  static void set_text(platform::reg_key root, const std::wstring& key, const std::wstring& value) {
    RegEdit k(root, key, true);
    ASSERT_TRUE(k.SetString(L"", value));
  }
  std::string entry(const std::string& prog_id) { return read(dir_ / ("data/applications/" + prog_id + ".desktop")); }
  // The extensions whose class names our ProgID, in table order.
  static std::vector<std::wstring> associated() {
    std::vector<std::wstring> out;
    // Compares for equality, so a value that merely contains the ProgID is not counted here.
    for (const file_association_row& row : file_association_table())
      if (text(reg_classes_root, row.extension) == row.prog_id) out.push_back(row.extension);
    return out;
  }
};

// The order counts, because associated() returns rows in table order and the list test compares
// against it.
TEST(FileAssociationTable, HasThe35RowsInOrder) {
  const auto& table = file_association_table();
  ASSERT_EQ(table.size(), 35u);
  EXPECT_EQ(table[0].extension, L".VLX");
  EXPECT_EQ(table[0].description, L"Velor媒体文件(.vlx)");
  EXPECT_EQ(table[11].extension, L".MKV");
  EXPECT_EQ(table[11].prog_id, L"VudedUvizi.mkv");
  EXPECT_EQ(table[11].description, L"媒体文件(.mkv)");
  EXPECT_EQ(table[34].prog_id, L"VudedUvizi.rm");
}

// Case is ignored, so ".avi" finds ".AVI". An empty item ends the list: ".avi,,.mkv" stops after
// the first extension, and ",.avi" names nothing at all.
TEST_F(FileAssociations, TheListAssociatesTheRowsItNames) {
  struct {
    const wchar_t* list;
    std::vector<std::wstring> rows;
  } cases[] = {
      {L".avi,.MKV", {L".AVI", L".MKV"}},
      {L"avi", {}},  // items carry the dot
      {L".avi,,.mkv", {L".AVI"}},
      {L",.avi", {}},
      {L".rm", {L".RM"}},  // whole extensions only: not .RMVB
  };
  for (const auto& c : cases) {
    // The cases share one registry folder, so without this the types of earlier cases would add to
    // the later ones.
    remove_file_associations(true);
    associate_file_types(c.list);
    EXPECT_EQ(associated(), c.rows) << std::string(c.list, c.list + wcslen(c.list));
  }
}

TEST_F(FileAssociations, AssociatingWritesTheKeysAndTheDesktopFollows) {
  // Gives one of our types an opener already and adds a type that is not ours, to see that the
  // first is kept as second choice and the other stays untouched.
  std::ofstream(mimeapps_) << "[Default Applications]\nvideo/x-matroska=vlc.desktop;\ntext/plain=gedit.desktop\n";
  // An empty list means every row, unlike a list whose first item is empty.
  associate_file_types(L"");

  // Both the program and the file argument are quoted, so paths with spaces stay whole.
  const std::wstring command = L"\"" + exe_ + L"\" \"%1\"";
  EXPECT_EQ(text(reg_classes_root, L"VudedUvizi.mkv\\Shell\\Open\\Command"), command);
  EXPECT_EQ(text(reg_classes_root, L"VudedUvizi.mkv\\Shell\\Open"), L"使用 VelorTesmo 播放(&P)");
  EXPECT_EQ(text(reg_classes_root, L"VudedUvizi.mkv"), L"媒体文件(.mkv)");
  EXPECT_EQ(text(reg_classes_root, L"VudedUvizi.mkv\\DefaultIcon"), exe_ + L",0");
  // The same class keys are expected under the local machine, which the uninstaller's removal
  // later leaves in place.
  EXPECT_EQ(text(reg_local_machine, L"SOFTWARE\\Classes\\VudedUvizi.mkv\\Shell\\Open\\Command"), command);
  EXPECT_EQ(text(reg_local_machine, L"SOFTWARE\\Classes\\.MKV"), L"VudedUvizi.mkv");
  // The ProgID is stored in three places for each extension: as a value of UserChoice, as the
  // default value of a subkey, and as a value of the extension's own key.
  EXPECT_EQ(text(reg_current_user, kFileExts + L".MKV\\UserChoice", L"Progid"), L"VudedUvizi.mkv");
  EXPECT_EQ(text(reg_current_user, kFileExts + L".MKV\\UserChoice\\Progid"), L"VudedUvizi.mkv");
  EXPECT_EQ(text(reg_current_user, kFileExts + L".MKV", L"Progid"), L"VudedUvizi.mkv");
  EXPECT_EQ(associated().size(), 35u);

  const std::string mkv = entry("VudedUvizi.mkv");
  const std::string exe(exe_.begin(), exe_.end());
  // The registry's quoted "%1" becomes the desktop's %f, without quotes. The menu name likewise
  // loses its "(&P)" shortcut mark.
  EXPECT_NE(mkv.find("\nExec=\"" + exe + "\" %f\n"), std::string::npos) << mkv;
  EXPECT_NE(mkv.find("\nMimeType=video/x-matroska;\n"), std::string::npos) << mkv;
  EXPECT_NE(mkv.find("\nName=使用 VelorTesmo 播放\n"), std::string::npos) << mkv;
  const std::string list = read(mimeapps_);
  // Searching from position 0 makes this a prefix check: the user's lines stay first and in order,
  // with our entry ahead of vlc.desktop. New types follow after them.
  EXPECT_EQ(list.rfind("[Default Applications]\nvideo/x-matroska=VudedUvizi.mkv.desktop;vlc.desktop;\n"
                       "text/plain=gedit.desktop\n", 0), 0u) << list;
  EXPECT_NE(list.find("\nvideo/x-msvideo=VudedUvizi.avi.desktop;\n"), std::string::npos) << list;
  EXPECT_NE(read(mimeapps_).find("video/x-velor-vlx=VudedUvizi.vlx.desktop;\n"), std::string::npos);
  const std::string package = read(dir_ / "data/mime/packages/velor-player.xml");
  EXPECT_NE(package.find("<glob pattern=\"*.vlx\"/>"), std::string::npos) << package;
  // Only types of our own are declared in the package; Matroska has a standard MIME type and must
  // not be defined again.
  EXPECT_EQ(package.find("matroska"), std::string::npos) << package;
}

TEST_F(FileAssociations, RemovalTakesBackOnlyWhatNamesUs) {
  std::ofstream(mimeapps_) << "[Default Applications]\ntext/plain=gedit.desktop\n";
  associate_file_types(L"");
  // Another program took .avi since.
  set_text(reg_classes_root, L".AVI", L"OtherPlayer.avi");

  remove_file_associations(false);
  EXPECT_EQ(text(reg_classes_root, L".AVI"), L"OtherPlayer.avi");
  // A type whose class now names another program is skipped as a whole, so even our ProgID in its
  // UserChoice stays. That is why .avi is still in mimeapps.list below.
  EXPECT_EQ(text(reg_current_user, kFileExts + L".AVI\\UserChoice", L"Progid"), L"VudedUvizi.avi");
  EXPECT_EQ(text(reg_classes_root, L".MKV"), L"");
  EXPECT_FALSE(ReadRegEdit(reg_current_user, kFileExts + L".MKV\\UserChoice").IsOpen());
  // The settings panel's removal keeps every ProgID; the desktop keeps the
  // entries but no longer opens those types with them.
  EXPECT_EQ(text(reg_classes_root, L"VudedUvizi.mkv"), L"媒体文件(.mkv)");
  EXPECT_NE(entry("VudedUvizi.mkv").find("\nMimeType=\n"), std::string::npos);
  EXPECT_EQ(read(mimeapps_), "[Default Applications]\ntext/plain=gedit.desktop\nvideo/x-msvideo=VudedUvizi.avi.desktop;\n");

  // The uninstaller's removal deletes the classes-root ProgIDs and with them
  // the entries; the local machine's are never deleted.
  remove_file_associations(true);
  // Passing true deletes the ProgID as well, where false kept it.
  EXPECT_FALSE(ReadRegEdit(reg_classes_root, L"VudedUvizi.mkv").IsOpen());
  EXPECT_TRUE(ReadRegEdit(reg_local_machine, L"SOFTWARE\\Classes\\VudedUvizi.mkv").IsOpen());
  EXPECT_FALSE(exists(dir_ / "data/applications/VudedUvizi.mkv.desktop"));
  EXPECT_FALSE(exists(dir_ / "data/mime/packages/velor-player.xml"));
  // The .avi line goes too this time, and the file is back to what the user had.
  EXPECT_EQ(read(mimeapps_), "[Default Applications]\ntext/plain=gedit.desktop\n");
}

// The class counts as ours if it contains the ProgID anywhere, and "xVudedUvizi.mkvx" does.
// Associating therefore sees nothing to do, while removal clears the value.
TEST_F(FileAssociations, AValueThatHoldsTheProgIdNamesIt) {
  set_text(reg_classes_root, L".MKV", L"xVudedUvizi.mkvx");
  associate_file_types(L".mkv");
  EXPECT_EQ(text(reg_classes_root, L".MKV"), L"xVudedUvizi.mkvx");  // not rewritten
  remove_file_associations(false);
  EXPECT_EQ(text(reg_classes_root, L".MKV"), L"");  // but taken back
}

// The user's mimeapps.list holds their other choices: one that cannot be read
// is never written anew, a linked one stays a link, and its mode stays.
TEST_F(FileAssociations, TheUsersMimeappsListIsEditedInPlaceOrLeftAlone) {
  const std::string mine = "[Default Applications]\ntext/plain=gedit.desktop\n";
  const std::string target = dir_ / "dotfiles/mimeapps.list";
  // Each row builds one kind of list file and says whether it may be edited. The oversized one
  // carries 2 << 20, that is 2097152, filler characters after the user's lines.
  const struct {
    const char* what;
    std::function<void()> make;
    bool edited;
  } rows[] = {
      {"a file of the user's only", [&] { std::ofstream(mimeapps_) << mine; }, true},
      {"a link into a dotfile folder", [&] {
         std::system(("mkdir -p '" + dir_ / "dotfiles" + "'").c_str());
         std::ofstream(target) << mine;
         chmod(target.c_str(), 0640);
         symlink(target.c_str(), mimeapps_.c_str());
       }, true},
      {"larger than such a list gets", [&] { std::ofstream(mimeapps_) << mine << std::string(2 << 20, '#'); }, false},
      {"a FIFO", [&] { mkfifo(mimeapps_.c_str(), 0600); }, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Removes the link and its target folder separately, since deleting a link leaves the target
    // behind.
    std::system(("rm -rf '" + mimeapps_ + "' '" + dir_ / "dotfiles" + "'").c_str());
    r.make();
    struct stat before {};
    ASSERT_EQ(stat(mimeapps_.c_str(), &before), 0);
    // chmod follows links, so the linked case also starts with mode 0600 on its target, which the
    // later mode check expects.
    if (S_ISREG(before.st_mode)) chmod(mimeapps_.c_str(), 0600);
    // A FIFO is not read, because opening one without a writer would block the test for ever.
    const std::string text_before = S_ISREG(before.st_mode) ? read(mimeapps_) : "";
    associate_file_types(L".avi");
    struct stat after {};
    ASSERT_EQ(stat(mimeapps_.c_str(), &after), 0);
    EXPECT_EQ((after.st_mode & S_IFMT), (before.st_mode & S_IFMT));
    if (r.edited) {
      // The new line goes after the user's own, which stay as they were.
      EXPECT_EQ(read(mimeapps_), mine + "video/x-msvideo=VudedUvizi.avi.desktop;\n");
      EXPECT_EQ(after.st_mode & 07777, 0600u) << "its mode kept";
    } else {
      // The same inode shows that the file was not swapped for a new one, which a comparison of
      // contents alone would miss.
      EXPECT_EQ(after.st_ino, before.st_ino);
      if (S_ISREG(before.st_mode)) {
        EXPECT_EQ(read(mimeapps_), text_before);
      }
    }
    struct stat link {};
    // lstat looks at the link itself, where stat saw its target. Whether a link is expected is
    // read from the row's label, so only the linked case may have "link" in its text.
    EXPECT_EQ(lstat(mimeapps_.c_str(), &link) == 0 && S_ISLNK(link.st_mode), std::string(r.what).find("link") != std::string::npos);
    // Clears the registry so that the next case associates .avi from a fresh start.
    remove_file_associations(true);
  }
}

}  // namespace
