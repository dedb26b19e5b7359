/*
 * Drives the registry calls against JSON store files in a temporary folder and checks result
 * codes, access rights, typed bytes and what ends up on disk. The fixture names the store folder
 * through an environment variable; a test then gets a key handle by create or open and passes it
 * to the set, query, enumerate and delete calls. Several tests also go behind the calls, reading
 * the JSON file directly or putting damaged text, a FIFO or an oversized file in its place. Others
 * fork processes or start a thread, so that more than one writer works on the same file.
 */
#include "platform/registry/registry.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/support/bound_by_modes.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <csignal>
#include <dirent.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// GoogleTest builds a new fixture object for each test, so a store does not carry over from one
// test to the next. The "reg" folder is only named here, not made: tests that put a file there by
// hand make the folder first.
class RegistryStore : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running. Without it an empty path would
    // make the store folder "/reg", at the root of the file system.
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    setenv("VELOR_REGISTRY_DIR", (folder_ + "/reg").c_str(), 1);
  }
  // The variable belongs to the whole process, so left set it would still name this test's folder
  // after the test is over.
  void TearDown() override { unsetenv("VELOR_REGISTRY_DIR"); }

  // The file behind reg_current_user. Tests damage and inspect the store through this path, so it
  // has to match the name the registry code gives the file.
  std::string user_file() const { return folder_ + "/reg/HKEY_CURRENT_USER.json"; }

  // A file that is missing or does not open gives an empty string, not an error, so a check that
  // the result is not empty also proves that the file exists.
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  wav_test::temp_folder temp_;
  std::string folder_;
};

// Writes UTF-16 units low byte first whatever the host's byte order: U+64AD becomes AD 64. A
// terminator is one more zero unit, so "abcdef" takes 12 bytes without it and 14 with it.
std::vector<uint8_t> bytes_of(const std::u16string& text, bool terminated) {
  std::vector<uint8_t> out;
  for (char16_t unit : text) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
  if (terminated) out.insert(out.end(), {0, 0});
  return out;
}

long set(platform::reg_key key, const std::string& name, uint32_t type,
         const std::vector<uint8_t>& data) {
  // Hands the result code back unchecked, because callers expect refusals as well as success. The
  // size comes from the vector, so an empty one writes a value of zero bytes.
  return platform::reg_set_value(key, name, type, data.data(), static_cast<uint32_t>(data.size()));
}

TEST_F(RegistryStore, TypedValuesKeepTheirBytesAndTypes) {
  platform::reg_key key = 0;
  bool created = false;
  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "Software\\Velor\\eZoAcc",
                                     platform::reg_key_all_access, &key, &created), 0);
  EXPECT_TRUE(created);

  struct Case {
    std::string name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  const std::vector<Case> cases = {
      {"version", platform::reg_sz, bytes_of(u"1.2.3.4", false)},
      {"Path", platform::reg_sz, bytes_of(u"/opt/\u64ad\u653e/a b", true)},
      {"", platform::reg_sz, bytes_of(u"default", true)},
      {"install", platform::reg_dword, {0x78, 0x56, 0x34, 0x12}},
      {"blob", platform::reg_binary, {0, 1, 2, 255}},
      {"list", platform::reg_multi_sz, bytes_of(std::u16string(u"a\0b\0\0", 5), false)},
      {"expand", platform::reg_expand_sz, bytes_of(u"%HOME%/x", true)},
      {"empty", platform::reg_binary, {}},
      {"\u64ad\u653e", platform::reg_dword, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) ASSERT_EQ(set(key, c.name, c.type, c.data), 0);

  platform::reg_key reader = 0;
  // Another letter case and a trailing backslash must lead to the key created above.
  ASSERT_EQ(platform::reg_open_key(platform::reg_current_user, "SOFTWARE\\velor\\EZOACC\\",
                                   platform::reg_key_read, &reader), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 99 is none of the types in the table, so a query that left the type unset would show.
    uint32_t type = 99, size = 0;
    // With no buffer the query succeeds and reports the size needed, which the next query relies
    // on.
    ASSERT_EQ(platform::reg_query_value(reader, c.name, &type, nullptr, &size), 0);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(size, c.data.size());
    // The buffer is three bytes too large, so the query has to lower the size to the real one: for
    // a 14-byte value, room goes in as 17 and must come out as 14.
    std::vector<uint8_t> data(size + 3, 0xEE);
    uint32_t room = static_cast<uint32_t>(data.size());
    ASSERT_EQ(platform::reg_query_value(reader, c.name, nullptr, data.data(), &room), 0);
    EXPECT_EQ(room, c.data.size());
    data.resize(room);
    EXPECT_EQ(data, c.data);
  }
  uint32_t entries = 0;
  ASSERT_EQ(platform::reg_query_info_key(reader, nullptr, &entries), 0);
  EXPECT_EQ(entries, cases.size());
  EXPECT_EQ(platform::reg_close_key(reader), 0);
  EXPECT_EQ(platform::reg_close_key(key), 0);
  // The handle was closed on the line before, so a second close must be refused.
  EXPECT_EQ(platform::reg_close_key(key), platform::reg_invalid_handle);
}

TEST_F(RegistryStore, ResultCodesOfTheCallers) {
  platform::reg_key key = 0;
  EXPECT_EQ(platform::reg_open_key(platform::reg_current_user, "Software\\Missing",
                                   platform::reg_key_read, &key), platform::reg_file_not_found);
  // A failed open must not leave something that looks like a handle.
  EXPECT_EQ(key, 0u);
  // Creating the deeper path makes "A" on the way, which the deletions below depend on.
  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "Software\\A\\B",
                                     platform::reg_key_all_access, &key), 0);
  ASSERT_EQ(set(key, "v", platform::reg_sz, bytes_of(u"abcdef", true)), 0);

  uint8_t small[4];
  uint32_t size = sizeof small;
  // Four bytes cannot hold the value, so the call refuses and sets size to what is needed: six
  // letters and a terminator are 7 units, 14 bytes.
  EXPECT_EQ(platform::reg_query_value(key, "v", nullptr, small, &size), platform::reg_more_data);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(platform::reg_query_value(key, "nope", nullptr, nullptr, &size),
            platform::reg_file_not_found);
  EXPECT_EQ(platform::reg_delete_value(key, "nope"), platform::reg_file_not_found);

  platform::reg_key reader = 0;
  // Rights go with the handle, not the key: this one is refused every change below, while "key",
  // opened on the same path with full access, could write.
  ASSERT_EQ(platform::reg_open_key(platform::reg_current_user, "Software\\A\\B",
                                   platform::reg_key_read, &reader), 0);
  EXPECT_EQ(set(reader, "v", platform::reg_dword, {1, 0, 0, 0}), platform::reg_access_denied);
  platform::reg_key child = 0;
  EXPECT_EQ(platform::reg_create_key(reader, "C", platform::reg_key_all_access, &child),
            platform::reg_access_denied);
  EXPECT_EQ(platform::reg_delete_value(reader, "v"), platform::reg_access_denied);

  // A key with subkeys cannot be deleted; without them it can.
  platform::reg_key software = 0;
  ASSERT_EQ(platform::reg_open_key(platform::reg_current_user, "Software",
                                   platform::reg_key_all_access, &software), 0);
  EXPECT_EQ(platform::reg_delete_key(software, "A"), platform::reg_access_denied);
  // The path runs below the opened key and again ignores letter case. Once the subkey is gone, the
  // same deletion on the next line finds nothing.
  EXPECT_EQ(platform::reg_delete_key(software, "a\\b"), 0);
  EXPECT_EQ(platform::reg_delete_key(software, "A\\B"), platform::reg_file_not_found);
  // The handle is still open but its key has been deleted: calls through it answer "not found",
  // not "invalid handle", and a write does not bring the key back.
  EXPECT_EQ(platform::reg_query_value(key, "v", nullptr, nullptr, &size),
            platform::reg_file_not_found);
  EXPECT_EQ(set(key, "v", platform::reg_dword, {1, 0, 0, 0}), platform::reg_file_not_found);

  // Enumeration ends with 259.
  platform::reg_key tree = 0;
  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "T\\x", platform::reg_key_all_access, &tree), 0);
  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "T\\y", platform::reg_key_all_access, &tree), 0);
  ASSERT_EQ(platform::reg_open_key(platform::reg_current_user, "T", platform::reg_key_read, &tree), 0);
  std::string name;
  EXPECT_EQ(platform::reg_enum_key(tree, 0, &name), 0);
  EXPECT_EQ(name, "x");
  EXPECT_EQ(platform::reg_enum_key(tree, 1, &name), 0);
  EXPECT_EQ(name, "y");
  // The key has two subkeys, so index 2 is the first past the end. It has no values, so
  // enumerating those ends at index 0.
  EXPECT_EQ(platform::reg_enum_key(tree, 2, &name), platform::reg_no_more_items);
  EXPECT_EQ(platform::reg_enum_value(tree, 0, &name, nullptr), platform::reg_no_more_items);

  EXPECT_EQ(platform::reg_query_value(12345, "v", nullptr, nullptr, &size),
            platform::reg_invalid_handle);
  // An empty path names the opened key itself, here a root, which cannot be deleted.
  EXPECT_EQ(platform::reg_delete_key(platform::reg_current_user, ""), platform::reg_access_denied);
}

// The key is written under one root and looked up under two others. If the roots shared one tree,
// those opens would succeed.
TEST_F(RegistryStore, RootsAreSeparateFiles) {
  platform::reg_key key = 0;
  ASSERT_EQ(platform::reg_create_key(platform::reg_classes_root, ".mkv", platform::reg_key_write, &key), 0);
  ASSERT_EQ(set(key, "", platform::reg_sz, bytes_of(u"VudedUvizi.mkv", true)), 0);
  EXPECT_EQ(platform::reg_open_key(platform::reg_local_machine, ".mkv", platform::reg_key_read, &key),
            platform::reg_file_not_found);
  EXPECT_EQ(platform::reg_open_key(platform::reg_current_user, ".mkv", platform::reg_key_read, &key),
            platform::reg_file_not_found);
  EXPECT_FALSE(read_file(folder_ + "/reg/HKEY_CLASSES_ROOT.json").empty());
}

TEST_F(RegistryStore, CorruptFileReadsEmptyAndIsReplacedOnlyByAWrite) {
  platform::reg_key key = 0;
  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "K", platform::reg_key_all_access, &key), 0);
  const std::string garbage = "{ \"keys\": { \"K\": ";
  // The stream is a temporary, closed at the end of this statement, so the damaged text is in the
  // file before the next registry call.
  std::ofstream(user_file(), std::ios::binary | std::ios::trunc) << garbage;

  platform::reg_key other = 0;
  EXPECT_EQ(platform::reg_open_key(platform::reg_current_user, "K", platform::reg_key_read, &other),
            platform::reg_file_not_found);
  uint32_t size = 0;
  // This handle was opened while the file was good. The query still has to notice the damage, so
  // an old handle must not answer from what was read earlier.
  EXPECT_EQ(platform::reg_query_value(key, "v", nullptr, nullptr, &size), platform::reg_file_not_found);
  // The failed open and query must leave the damaged text as it was; the create below is the first
  // call that may replace it.
  EXPECT_EQ(read_file(user_file()), garbage);

  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "K", platform::reg_key_all_access, &key), 0);
  ASSERT_EQ(set(key, "v", platform::reg_dword, {7, 0, 0, 0}), 0);
  EXPECT_EQ(platform::reg_query_value(key, "v", nullptr, nullptr, &size), 0);
  EXPECT_NE(read_file(user_file()), garbage);
}

// Damaged stores never stop the program: each reads as far as it can, and a
// write then puts a good store in place of all but a store that is not a
// regular file, which is left alone.
TEST_F(RegistryStore, DamagedStoresReadAsEmptyOrSkipTheDamagedValues) {
  // The nested rows are well-formed JSON whose only oddity is depth: they pass 1000, the default
  // stack limit of JsonCpp's reader. The other rows parse, but hold members of the wrong JSON type
  // below a key that must still open.
  const struct {
    const char* what;
    std::string text;
    bool has_key;  // "K" still opens
  } rows[] = {
      {"nested 1001 deep (2 KB)", std::string(1001, '[') + std::string(1001, ']'), false},
      {"objects nested 1001 deep", [] {
         // Wraps an empty object in 1001 objects, each the "keys" member of the one around it, and
         // closes them all again.
         std::string text;
         for (int i = 0; i < 1001; ++i) text += "{\"keys\":";
         return text + "{}" + std::string(1001, '}');
       }(), false},
      {"values of the wrong type",
       R"({"keys": {"K": {"values": {"a": "text", "b": [1], "c": {"type": "1", "data": 7}, "d": null}}}})", true},
      {"members of the wrong type", R"({"keys": {"K": {"values": [], "keys": "x"}, "L": 5}})", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::system(("mkdir -p '" + folder_ + "/reg'").c_str());
    std::ofstream(user_file(), std::ios::binary | std::ios::trunc) << r.text;
    platform::reg_key key = 0;
    EXPECT_EQ(platform::reg_open_key(platform::reg_current_user, "K", platform::reg_key_all_access, &key),
              r.has_key ? platform::reg_success : platform::reg_file_not_found);
    if (r.has_key) {
      std::string name;
      uint32_t type = 0, size = 0;
      uint32_t count = 0;
      // The test does not fix how many damaged entries are listed. Those that are must have type
      // reg_none, and a query must either not find them or report zero bytes. In the row where
      // "values" is an array, the loop may not run at all.
      for (; platform::reg_enum_value(key, count, &name, &type) == platform::reg_success; ++count) {
        EXPECT_EQ(type, platform::reg_none) << name;
        const long queried = platform::reg_query_value(key, name, &type, nullptr, &size);
        EXPECT_TRUE(queried == platform::reg_file_not_found || (queried == platform::reg_success && size == 0)) << name;
      }
      EXPECT_EQ(platform::reg_enum_key(key, 0, &name), platform::reg_no_more_items);
      EXPECT_EQ(read_file(user_file()), r.text) << "reading changes nothing";
      // In the first of the two rows that get here, "a" exists as a damaged entry; in the other it
      // is new. Both must end with a proper dword.
      EXPECT_EQ(set(key, "a", platform::reg_dword, {7, 0, 0, 0}), platform::reg_success);
      EXPECT_EQ(platform::reg_query_value(key, "a", &type, nullptr, &size), platform::reg_success);
      EXPECT_EQ(type, platform::reg_dword);
    }
    // Rows whose key did not open have had only a failed read, so their text must be unchanged.
    // The others have just had a value set, so theirs must differ.
    EXPECT_EQ(read_file(user_file()) == r.text, !r.has_key) << "nothing but a change writes";
    ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "New", platform::reg_key_all_access, &key), 0);
    EXPECT_EQ(platform::reg_open_key(platform::reg_current_user, "New", platform::reg_key_read, &key), 0);
  }
}

TEST_F(RegistryStore, AStoreThatIsNoRegularFileIsNeitherReadNorReplaced) {
  std::system(("mkdir -p '" + folder_ + "/reg'").c_str());
  ASSERT_EQ(mkfifo(user_file().c_str(), 0600), 0);
  platform::reg_key key = 0;
  // No writer ever opens the FIFO: a read that opened it would wait for ever.
  EXPECT_EQ(platform::reg_open_key(platform::reg_current_user, "K", platform::reg_key_read, &key),
            platform::reg_file_not_found);
  // A create has to write, and here it must be refused. The lstat below then shows that the FIFO
  // itself is still there and no regular file took its name.
  EXPECT_EQ(platform::reg_create_key(platform::reg_current_user, "K", platform::reg_key_all_access, &key),
            platform::reg_access_denied);
  struct stat st {};
  ASSERT_EQ(lstat(user_file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Several processes write the same key at once: no write is lost.
TEST_F(RegistryStore, ConcurrentProcessesNeverLoseWrites) {
  platform::reg_key key = 0;
  // Created before the forks, so that the children inherit an open handle and share the key
  // without opening it themselves.
  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "Shared", platform::reg_key_all_access, &key), 0);
  const int writers = 4, each = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The count becomes the exit status, which keeps 8 bits; at most 25 failures fit.
      int failures = 0;
      for (int i = 0; i < each; ++i) {
        std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
        uint8_t data[4] = {static_cast<uint8_t>(w), static_cast<uint8_t>(i), 0, 0};
        if (platform::reg_set_value(key, name, platform::reg_dword, data, 4))
          ++failures;
      }
      // Leaves at once, so the child does not go on into the rest of the test or run the
      // destructors of its copy of the fixture.
      _exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  uint32_t values = 0;
  ASSERT_EQ(platform::reg_query_info_key(key, nullptr, &values), 0);
  // Names such as "w0_0" and "w3_24" do not repeat across writers, so 4 times 25 writes must leave
  // 100 values. A process that wrote back an outdated copy of the file would lower the count.
  EXPECT_EQ(values, static_cast<uint32_t>(writers * each));
}

// A writer killed at any moment leaves a readable file with everything it
// had reported as written.
TEST_F(RegistryStore, KilledWriterLosesNothingCommitted) {
  platform::reg_key key = 0;
  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "Crash", platform::reg_key_all_access, &key), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipe_fds[0]);
    // The long names make the file grow by over 4000 bytes with each value, so that writes take up
    // more of the time in which the kill can land.
    std::string padding(4000, 'x');
    for (int i = 0;; ++i) {
      std::string name = "v" + std::to_string(i) + padding;
      uint8_t data[4] = {1, 2, 3, 4};
      if (platform::reg_set_value(key, name, platform::reg_binary, data, 4) != 0) _exit(1);
      // The number is sent only after the set call has reported success, so whatever the parent
      // reads from the pipe is already committed.
      if (write(pipe_fds[1], &i, sizeof i) != sizeof i) _exit(2);
    }
  }
  // With the parent's write end open, the read below would wait for ever if the child stopped
  // early; closed, it sees the end of the pipe.
  close(pipe_fds[1]);
  // Starts at -1 so that a child that reported nothing requires -1 + 1 = 0 values. Numbers count
  // from 0, so a last number of 40 stands for 41 values.
  int last = -1, got = 0;
  while (last < 40 && read(pipe_fds[0], &got, sizeof got) == sizeof got) last = got;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(pipe_fds[0]);

  Json::Value tree;
  std::string errors;
  std::istringstream text(read_file(user_file()));
  // Parses the file directly, since the registry calls read a damaged store as empty and could
  // hide a half-written one.
  EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &tree, &errors)) << errors;
  uint32_t values = 0;
  ASSERT_EQ(platform::reg_query_info_key(key, nullptr, &values), 0);
  // At least, not exactly: the child may have committed more values after the last number the
  // parent read.
  EXPECT_GE(values, static_cast<uint32_t>(last + 1));
}

// A store that does not read (cut short, over its bound, shut to its owner)
// is not lost to the next write: the write keeps it beside the new store,
// which holds the new key and is private (not the old file's mode).
TEST_F(RegistryStore, AStoreThatDoesNotReadIsKeptBesideTheNextWrite) {
  const std::string cut = "{ \"keys\": { \"Other\": { \"values\": ";
  // Three ways a store can fail to read: its text breaks off, it is too large, or its mode lets
  // the owner write but not read.
  const struct {
    const char* what;
    std::string text;  // empty: a sparse file past the bound
    mode_t mode;
  } rows[] = {
      {"cut short", cut, 0600},
      {"over the bound", "", 0600},
      {"shut to its owner", "{\"keys\": {\"Other\": {}}}", 0200},
  };
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);  // the rows run as nobody when the test is root
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::system(("rm -rf '" + folder_ + "/reg'").c_str());
    // Each step returns its trouble as text and the first one ends the row; an empty string means
    // that all steps passed.
    const std::string trouble = velor_test::run_bound_by_modes([&]() -> std::string {
      if (mkdir((folder_ + "/reg").c_str(), 0700) != 0) return "no folder";
      {
        // The inner block closes the stream, so the text is on disk before the file is resized or
        // the registry opens it.
        std::ofstream out(user_file(), std::ios::binary);
        out << r.text;
      }
      // Extends the empty file to 16 MiB plus one byte, 16777217, without writing that much data.
      if (r.text.empty() && truncate(user_file().c_str(), (16 << 20) + 1) != 0) return "no big file";
      chmod(user_file().c_str(), r.mode);
      platform::reg_key key = 0;
      if (platform::reg_create_key(platform::reg_current_user, "New", platform::reg_key_all_access, &key) != 0)
        return "the write failed";
      std::string copy;
      if (DIR* dir = opendir((folder_ + "/reg").c_str())) {
        // Only the start of the copy's name is compared, because what follows the prefix is not
        // fixed by the test.
        while (const dirent* e = readdir(dir))
          if (std::string(e->d_name).rfind("HKEY_CURRENT_USER.json.damaged-", 0) == 0) copy = folder_ + "/reg/" + e->d_name;
        closedir(dir);
      }
      struct stat kept {}, store {};
      if (copy.empty() || stat(copy.c_str(), &kept) != 0) return "no copy kept";
      // Checked before the contents: the copy of the 0200 file must have become 0600, which also
      // lets read_file open it on the next line.
      if ((kept.st_mode & 07777) != 0600) return "the copy is not private";
      // The oversized store is compared by size alone, the others by their full text.
      if (r.text.empty() ? kept.st_size != (16 << 20) + 1 : read_file(copy) != r.text) return "the copy differs";
      if (stat(user_file().c_str(), &store) != 0 || (store.st_mode & 07777) != 0600) return "the new store is not 0600";
      if (platform::reg_open_key(platform::reg_current_user, "New", platform::reg_key_read, &key) != 0)
        return "the new key does not read back";
      return "";
    });
    EXPECT_EQ(trouble, "");
  }
}

}  // namespace

namespace {

TEST_F(RegistryStore, ProcessorNameIsAReadOnlySystemValue) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model;
  // Stops at the first processor. The colon is followed by one space, so the name starts two
  // characters after it.
  while (model.empty() && std::getline(cpuinfo, line))
    if (line.rfind("model name", 0) == 0) model = line.substr(line.find(':') + 2);
  if (model.empty()) GTEST_SKIP() << "no model name in /proc/cpuinfo";

  platform::reg_key key = 0;
  // Opening with full access succeeds; it is the write and the delete below that must be refused.
  ASSERT_EQ(platform::reg_open_key(platform::reg_local_machine,
                                   "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                   platform::reg_key_all_access, &key), 0);
  uint32_t type = 0, size = 0;
  ASSERT_EQ(platform::reg_query_value(key, "ProcessorNameString", &type, nullptr, &size), 0);
  EXPECT_EQ(type, platform::reg_sz);
  std::vector<uint8_t> data(size);
  ASSERT_EQ(platform::reg_query_value(key, "ProcessorNameString", nullptr, data.data(), &size), 0);
  std::string ascii;
  // Keeps the low byte of each two-byte unit and stops at the terminator, which is enough for a
  // name in ASCII.
  for (size_t i = 0; i + 1 < data.size() && data[i]; i += 2) ascii.push_back(char(data[i]));
  EXPECT_EQ(ascii, model);
  EXPECT_EQ(set(key, "ProcessorNameString", platform::reg_sz, bytes_of(u"x", true)),
            platform::reg_access_denied);
  // The lower-case name must still match the value: the answer is "denied", not "not found".
  EXPECT_EQ(platform::reg_delete_value(key, "processornamestring"), platform::reg_access_denied);
}

}  // namespace

namespace {

// Text of a value as written by set() with bytes_of(), without terminator.
std::u16string text_of(platform::reg_key root, const std::string& path, const std::string& name) {
  // Failures come back as marker texts, so a test can expect an absent key or value with the same
  // comparison as a present one. The buffer holds 128 units; a longer value does not fit and would
  // read as missing.
  platform::reg_key key = 0;
  if (platform::reg_open_key(root, path, platform::reg_key_read, &key) != 0) return u"<missing key>";
  uint8_t data[256] = {};
  uint32_t size = sizeof data, type = 0;
  const long result = platform::reg_query_value(key, name, &type, data, &size);
  platform::reg_close_key(key);
  if (result != 0) return u"<missing value>";
  std::u16string text;
  for (uint32_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  return text;
}

// Writes without a terminator, because text_of keeps every unit and would return it as part of the
// text. Returns void, as the ASSERT macros require, so a failure ends this helper but not the
// calling test.
void put(const std::string& path, const std::string& name, const std::u16string& text) {
  platform::reg_key key = 0;
  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, path, platform::reg_key_all_access, &key), 0);
  ASSERT_EQ(set(key, name, platform::reg_sz, bytes_of(text, false)), 0);
  platform::reg_close_key(key);
}

TEST_F(RegistryStore, ABatchWritesOnceAtItsEndAndKeepsWhatOthersWroteMeanwhile) {
  const platform::reg_key user = platform::reg_current_user;
  put("Keep\\Old", "gone", u"x");
  put("Keep\\Old", "changed", u"before");
  {
    // Lives until the end of this block, which is when the pending changes reach the file. Both
    // values above were written before it, so they are already on disk.
    platform::reg_batch batch;
    put("Mine\\A", "v", u"1");
    put("Keep\\Old", "changed", u"after");
    platform::reg_key key = 0;
    ASSERT_EQ(platform::reg_open_key(user, "Keep\\Old", platform::reg_key_all_access, &key), 0);
    EXPECT_EQ(platform::reg_delete_value(key, "gone"), 0);
    platform::reg_close_key(key);
    // The thread sees its writes; the file does not have them yet.
    EXPECT_EQ(text_of(user, "Mine\\A", "v"), u"1");
    // Looks at the raw file, because a query from this thread would show the pending writes.
    EXPECT_EQ(read_file(user_file()).find("Mine"), std::string::npos);
    // Another writer (a thread outside the batch stands for another process).
    std::thread([] {
      // These writes come from outside the batch and are finished before it ends, one of them in a
      // key the batch has also changed. Writing back the tree as it was when the batch began would
      // lose both.
      put("Theirs", "t", u"2");
      put("Keep\\Old", "theirs", u"3");
    }).join();
  }
  // Read after the batch has ended: its own additions, change and deletion must be there next to
  // both values of the other thread.
  for (const auto& [path, name, text] : std::vector<std::tuple<std::string, std::string, std::u16string>>{
           {"Mine\\A", "v", u"1"},
           {"Keep\\Old", "changed", u"after"},
           {"Keep\\Old", "gone", u"<missing value>"},
           {"Theirs", "t", u"2"},
           {"Keep\\Old", "theirs", u"3"}})
    EXPECT_EQ(text_of(user, path, name), text) << path << " " << name;
}

}  // namespace
