// The rule for the files the program keeps and writes, per kind of target:
// only regular files (directly or through a link, which stays a link) are
// read, replaced or opened; everything else is left exactly as it was.
#include "platform/debug/debug_output.h"
#include "platform/files/regular_file.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/support/odd_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using platform::file_read_status;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct lstat_of {
  explicit lstat_of(const std::string& path) { found = lstat(path.c_str(), &st) == 0; }
  bool found;
  struct stat st {};
};

std::string link_text(const std::string& path) {
  char buffer[4096];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// Collects what the helper logs.
class log_lines {
 public:
  log_lines() {
    previous_ = platform::set_debug_handler(
        [this](const platform::debug_origin&, const std::string& text) { lines_.push_back(text); });
  }
  ~log_lines() { platform::set_debug_handler(previous_); }
  std::string all() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    return text;
  }

 private:
  platform::debug_handler previous_;
  std::vector<std::string> lines_;
};

constexpr size_t bound = 64;
const std::string old_text = "old";

TEST(RegularFile, OnlyRegularFilesAreReadReplacedOrOpened) {
  struct row {
    const char* kind;
    // Makes what stands at `path` in the row's own folder; false to skip the row.
    std::function<bool(const std::string& folder, const std::string& path)> make;
    file_read_status read;
    const char* logged;  // what the refusals say; null when the row is written
    mode_t mode;         // the written file's: kept, or the caller's for a new one
  };
  const row rows[] = {
      {"regular file", [](auto&, auto& path) { return put(path, old_text, 0640), true; }, file_read_status::ok,
       nullptr, 0640},
      {"link to a regular file",
       [](auto& folder, auto& path) {
         mkdir((folder + "/real").c_str(), 0700);
         put(folder + "/real/target", old_text, 0604);
         return symlink("real/target", path.c_str()) == 0;
       },
       file_read_status::ok, nullptr, 0604},
      {"link to a device node",
       [](auto& folder, auto& path) {
         return velor_test::make_zero_device(folder + "/node") && symlink("node", path.c_str()) == 0;
       },
       file_read_status::not_regular, "a character device", 0},
      {"FIFO", [](auto&, auto& path) { return mkfifo(path.c_str(), 0600) == 0; }, file_read_status::not_regular,
       "a FIFO", 0},
      {"socket",
       [](auto&, auto& path) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         const bool bound_ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(fd);
         return bound_ok;
       },
       file_read_status::not_regular, "a socket", 0},
      {"folder", [](auto&, auto& path) { return mkdir(path.c_str(), 0700) == 0; }, file_read_status::not_regular,
       "a folder", 0},
      {"dangling link", [](auto&, auto& path) { return symlink("no folder/file", path.c_str()) == 0; },
       file_read_status::not_regular, "a link to nothing", 0},
      {"file over the bound", [](auto&, auto& path) { return put(path, std::string(bound + 1, 'x'), 0640), true; },
       file_read_status::too_large, nullptr, 0640},
      {"nothing", [](auto&, auto&) { return true; }, file_read_status::missing, nullptr, 0600},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.kind);
    wav_test::temp_folder dir;
    const std::string path = dir.file("target");
    if (!r.make(dir.path(), path)) {
      std::printf("[ SKIPPED  ] %s: cannot be made here (%s)\n", r.kind, std::strerror(errno));
      continue;
    }
    const lstat_of before(path);
    const std::string link_before = link_text(path);
    log_lines log;

    const platform::file_contents read = platform::read_regular_file(path, bound);
    EXPECT_EQ(read.status, r.read);
    EXPECT_EQ(read.bytes, r.read == file_read_status::ok ? old_text : std::string());
    EXPECT_EQ(read.unreadable(), r.read != file_read_status::ok && r.read != file_read_status::missing);

    const int written = platform::write_regular_file(path, "new", 0600);
    const int opened = platform::open_regular_file(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int open_error = errno;
    if (opened >= 0) close(opened);

    const lstat_of after(path);
    if (r.logged) {
      EXPECT_EQ(written, EPERM);
      EXPECT_LT(opened, 0);
      EXPECT_EQ(open_error, std::string(r.kind) == "folder" ? EISDIR : EPERM);
      // Left exactly as it was.
      ASSERT_TRUE(after.found);
      EXPECT_EQ(after.st.st_ino, before.st.st_ino);
      EXPECT_EQ(after.st.st_mode, before.st.st_mode);
      EXPECT_EQ(link_text(path), link_before);
      const lstat_of node(dir.file("node"));
      if (node.found) {
        EXPECT_TRUE(S_ISCHR(node.st.st_mode)) << "the node stays a node";
      }
      EXPECT_NE(log.all().find("not saved: " + path + " is " + r.logged), std::string::npos) << log.all();
      EXPECT_NE(log.all().find("not read: " + path + " is " + r.logged), std::string::npos) << log.all();
      continue;
    }
    EXPECT_EQ(written, 0) << log.all();
    EXPECT_GE(opened, 0) << std::strerror(open_error);
    // Written through a link, which stays one; an existing file keeps its
    // mode, a new one is the caller's.
    const std::string file = link_before.empty() ? path : dir.file("real/target");
    EXPECT_EQ(contents(file), "") << "the open truncated the regular file";
    EXPECT_EQ(link_text(path), link_before);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, r.mode);
    if (!link_before.empty()) {
      EXPECT_EQ(names_in(dir.file("real")), std::vector<std::string>{"target"}) << "nothing left beside the target";
    }
  }
}

TEST(RegularFile, AWriteThenReadsBackAndLeavesNothingBeside) {
  wav_test::temp_folder dir;
  const std::string path = dir.file("store");
  put(path, old_text, 0640);
  ASSERT_EQ(platform::write_regular_file(path, "one", 0600), 0);
  ASSERT_EQ(platform::write_regular_file(path, "two, longer", 0600), 0);
  const platform::file_contents read = platform::read_regular_file(path, bound);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.bytes, "two, longer");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"store"});
}

TEST(RegularFile, ACutShortWriteLeavesTheOldFileWhole) {
  wav_test::temp_folder dir;
  const std::string old_path = dir.file("old"), new_path = dir.file("new");
  put(old_path, old_text, 0640);
  const std::string big(64 << 10, 'x');
  // Files may grow to 16 KiB only: the write stops in the middle, as on a full disk.
  const auto [replaced, created] = velor_test::with_file_size_limit(16 << 10, [&] {
    return std::pair{platform::write_regular_file(old_path, big, 0600), platform::write_regular_file(new_path, big, 0600)};
  });
  EXPECT_EQ(replaced, EFBIG);
  EXPECT_EQ(created, EFBIG);
  EXPECT_EQ(contents(old_path), old_text);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"old"}) << "no new file, no temporary";
  // Once there is room the same write goes through.
  EXPECT_EQ(platform::write_regular_file(old_path, big, 0600), 0);
  EXPECT_EQ(contents(old_path), big);
}

TEST(RegularFile, NewFoldersAreTheCallersOldOnesKeepTheirMode) {
  wav_test::temp_folder dir;
  ASSERT_EQ(mkdir(dir.file("open").c_str(), 0755), 0);
  chmod(dir.file("open").c_str(), 0755);
  EXPECT_EQ(platform::make_folders(dir.file("open/a/b"), 0700), 0);
  struct stat st {};
  for (const char* folder : {"open/a", "open/a/b"}) {
    ASSERT_EQ(stat(dir.file(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
  ASSERT_EQ(stat(dir.file("open").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  put(dir.file("file"), "", 0600);
  EXPECT_EQ(platform::make_folders(dir.file("file/a"), 0700), ENOTDIR);
}

// A file that could not be read is kept beside the new one, private and
// readable again, the newest three copies of it at most; the new file gets
// the mode of a new file. A link stays a link; what is not a regular file is
// refused; a failed write puts the old file back as it was.
TEST(RegularFile, ADamagedFileIsKeptBesideTheOneThatReplacesIt) {
  wav_test::temp_folder dir;
  const std::string path = dir.file("store");
  const auto copies = [&] {
    std::vector<std::string> found;
    for (const std::string& name : names_in(dir.path()))
      if (name.rfind("store.damaged-", 0) == 0) found.push_back(contents(dir.file(name)));
    return found;
  };
  put(path, "damaged 1", 0200);
  {
    log_lines log;
    ASSERT_EQ(platform::replace_damaged_file(path, "new 1", 0600), 0);
    EXPECT_NE(log.all().find("it is kept as " + path + ".damaged-"), std::string::npos) << log.all();
  }
  EXPECT_EQ(contents(path), "new 1");
  EXPECT_EQ(lstat_of(path).st.st_mode & 07777, 0600u) << "not the unreadable file's mode";
  ASSERT_EQ(copies(), std::vector<std::string>{"damaged 1"});
  for (const std::string& name : names_in(dir.path())) {
    if (name == "store") continue;
    EXPECT_EQ(lstat_of(dir.file(name)).st.st_mode & 07777, 0600u) << name;
  }

  // Within one second too: each copy gets a name of its own, the oldest go.
  for (int i = 2; i <= 5; ++i) {
    put(path, "damaged " + std::to_string(i), 0600);
    ASSERT_EQ(platform::replace_damaged_file(path, "new " + std::to_string(i), 0600), 0);
  }
  EXPECT_EQ(copies(), (std::vector<std::string>{"damaged 3", "damaged 4", "damaged 5"}));

  // Through a link: the target is kept beside itself, the link stays.
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0700), 0);
  put(dir.file("real/target"), "damaged target", 0600);
  ASSERT_EQ(symlink("real/target", dir.file("link").c_str()), 0);
  ASSERT_EQ(platform::replace_damaged_file(dir.file("link"), "new target", 0600), 0);
  EXPECT_EQ(link_text(dir.file("link")), "real/target");
  EXPECT_EQ(contents(dir.file("real/target")), "new target");
  EXPECT_EQ(names_in(dir.file("real")).size(), 2u) << "the target and its copy";

  // Nothing there: a plain write, no copy.
  ASSERT_EQ(platform::replace_damaged_file(dir.file("fresh"), "x", 0600), 0);
  EXPECT_EQ(contents(dir.file("fresh")), "x");

  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(platform::replace_damaged_file(dir.file("fifo"), "x", 0600), EPERM);
  EXPECT_TRUE(S_ISFIFO(lstat_of(dir.file("fifo")).st.st_mode));

  // A write that fails (a full disk) puts the old file back, mode and all.
  put(path, "damaged 6", 0640);
  const size_t before = names_in(dir.path()).size();
  EXPECT_EQ(velor_test::with_file_size_limit(4, [&] { return platform::replace_damaged_file(path, "too long", 0600); }),
            EFBIG);
  EXPECT_EQ(contents(path), "damaged 6");
  EXPECT_EQ(lstat_of(path).st.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir.path()).size(), before);
}

}  // namespace
