// The accelerator link: the rules on block values, the open rules on real
// shared memory (fresh, claimed, short, read-only), the registry fill, the
// text form, and a second process acting as the accelerator.
#include "PlayCore/ffmpeg/net/accelerator_block.h"
#include "PlayCore/ffmpeg/net/accelerator_link.h"
#include "platform/instance/named_mutex.h"
#include "platform/registry/registry.h"
#include "platform/shared_memory/shared_memory.h"
#include "tests/PlayCore/ffmpeg/support/recording_context.h"

#include "tests/support/bin_dir.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_runtime_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvi {
namespace {

namespace ab = accelerator_block;

TEST(AcceleratorRules, AliveNeedsAFreshHeartbeatAndAServingMethod) {
  const int64_t now = 1700000000;
  struct row {
    int64_t age;
    uint32_t method;
    bool alive;
  } rows[] = {
      {0, 0x13, true}, {4, 0x13, true}, {5, 0x13, false},   // five seconds is stale
      {4, 0x10, false},                                      // the low bits say it does not serve
      {-1, 0x13, false},                                     // a heartbeat in the future
      {now, 0x13, false},                                    // never beat
  };
  // The heartbeat passed in is now - age, so a row whose age is now itself gives a heartbeat of 0,
  // which stands for a proxy that never beat.
  for (const row& r : rows)
    EXPECT_EQ(r.alive, accelerator_proxy_alive(now, now - r.age, r.method)) << r.age << " " << r.method;
}

TEST(AcceleratorRules, HexToBytes) {
  struct row {
    const char* text;
    int result;
  } rows[] = {
      {"", 0}, {nullptr, 0}, {"0aFf", 2}, {"0123456789abcdef0123456789ABCDEF01234567", 20},
      {"0123456789abcdef0123456789ABCDEF0123456789", -1},  // 42 digits
      {"abc", -1}, {"zz", -1},
  };
  for (const row& r : rows) {
    // Twenty bytes of room make 40 digits the longest text that is accepted. The result is the
    // number of bytes written, so four digits give 2, while an odd count, a longer text or a
    // character that is no hex digit gives -1.
    uint8_t out[20] = {};
    EXPECT_EQ(r.result, hex_to_bytes(r.text, out)) << (r.text ? r.text : "null");
  }
  uint8_t out[20] = {};
  hex_to_bytes("0aFf", out);
  EXPECT_EQ(0x0A, out[0]);
  EXPECT_EQ(0xFF, out[1]);
}

// Every test works on a block of its own name, with a registry of its own.
class AcceleratorBlock : public ::testing::Test {
 protected:
  // The link is shared by the whole process, so it is closed before the name is removed. A link
  // left open by an earlier test would make the next open return 0 without claiming a new block.
  void SetUp() override {
    close_accelerator_shm(get_accelerator_link());
    platform::shared_memory::unlink(name);
  }
  // Shared memory outlives the process that made it, so the name has to be removed here or the
  // block would stay on the machine.
  void TearDown() override {
    close_accelerator_shm(get_accelerator_link());
    platform::shared_memory::unlink(name);
  }

  // A second view of the block, as another process has it.
  uint8_t* raw() {
    // Opened on first use and then kept for the rest of the test. If there is no block yet, this
    // makes one that nobody has claimed. After an unlink the view would still show the old block.
    if (!view.is_open()) {
      EXPECT_NE(platform::shared_memory::result::map_failed, view.open(name, ab::size, true, true));
    }
    return view.data();
  }

  void set_string(platform::reg_key root, const char* path, const char* value_name, const std::u16string& text) {
    platform::reg_key key = 0;
    ASSERT_EQ(platform::reg_success, platform::reg_create_key(root, path, platform::reg_key_all_access, &key));
    // The value is stored as UTF-16 with its terminator, so the length in bytes is twice the
    // character count plus one: a single character takes 4 bytes.
    ASSERT_EQ(platform::reg_success,
              platform::reg_set_value(key, value_name, platform::reg_sz, reinterpret_cast<const uint8_t*>(text.c_str()),
                                      static_cast<uint32_t>(2 * (text.size() + 1))));
    platform::reg_close_key(key);
  }
  void set_number(const char* value_name, uint32_t v) {
    platform::reg_key key = 0;
    ASSERT_EQ(platform::reg_success, platform::reg_create_key(platform::reg_current_user, accelerator_key,
                                                              platform::reg_key_all_access, &key));
    ASSERT_EQ(platform::reg_success, platform::reg_set_value(key, value_name, platform::reg_dword,
                                                             reinterpret_cast<const uint8_t*>(&v), sizeof v));
    platform::reg_close_key(key);
  }

  static constexpr const char* accelerator_key = "Software\\Velor\\eZoAcc";
  velor_test::Temp_Folder folder;
  // The process id keeps test runs that go on at the same time apart. Members are initialised in
  // the order they are declared, so name must stand before shm_name, and folder before registry.
  const std::string name = "/velor-test-accelerator-" + std::to_string(getpid());
  velor_test::Scoped_Env shm_name{"VELOR_ACCELERATOR_SHM", name};
  velor_test::Scoped_Env registry{"VELOR_REGISTRY_DIR", folder / "registry"};
  accelerator_link& link = get_accelerator_link();
  platform::shared_memory view;
};

TEST_F(AcceleratorBlock, FirstOpenClaimsTheBlockLaterOnesOnlyOpen) {
  EXPECT_EQ(-1, open_accelerator_shm(link, 1));  // missing, and no creating asked for
  // A result of 1 means that this open claimed the block and filled it, 0 that the block is open
  // but nothing was claimed, and a negative value that it could not be opened.
  EXPECT_EQ(1, open_accelerator_shm(link, accelerator_open_all));
  EXPECT_EQ(0, open_accelerator_shm(link, accelerator_open_all));  // already open
  const uint8_t* b = raw();
  EXPECT_EQ(4096u, ab::get<uint32_t>(b, ab::length));
  EXPECT_EQ(static_cast<uint32_t>(getpid()), ab::get<uint32_t>(b, ab::cpid));
  EXPECT_EQ(19u, ab::get<uint32_t>(b, ab::acc_method));
  EXPECT_EQ(1u, ab::get<uint32_t>(b, ab::proxy_bypass_select));
  struct stat st {};
  ASSERT_EQ(0, fstat(view.handle(), &st));
  // The mask leaves only the permission bits: the owner may read and write, and nobody else has
  // access.
  EXPECT_EQ(0600u, st.st_mode & 0777);

  // Claimed before: a later open, in this or another process, changes nothing.
  set_accelerator_method(0x13);
  close_accelerator_shm(link);
  EXPECT_EQ(0, open_accelerator_shm(link, accelerator_open_all));
  EXPECT_EQ(0x13u, ab::get<uint32_t>(raw(), ab::acc_method));
}

TEST_F(AcceleratorBlock, AShortBlockIsRepairedNeverTouchedPastItsEnd) {
  // An object of 1024 bytes: mapping 4096 of it would fault on the tail.
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, 1024));
  close(fd);
  // The system's error number is folded into the result as -200000 - errno, so it can be told
  // apart from the plain -1 for a missing block.
  EXPECT_EQ(-200000 - EINVAL, open_accelerator_shm(link, 1));  // read-only cannot grow it

  // Grown on a writable open; a length field of 1024 has the tail cleared.
  ASSERT_EQ(1, open_accelerator_shm(link, accelerator_open_all));
  // The link has to be closed first, because an open link returns 0 at once and would never look
  // at the changed length.
  close_accelerator_shm(link);
  uint8_t* b = raw();
  std::memset(b + 1024, 0xAA, 4096 - 1024);
  // A length of 1024 says that only the first 1024 bytes are valid. The next writable open clears
  // bytes 1024 to 4095, where the 0xAA pattern makes any leftover visible, and sets the length to
  // 4096. It returns 0 because the block was claimed before.
  ab::put<uint32_t>(b, ab::length, 1024);
  EXPECT_EQ(0, open_accelerator_shm(link, accelerator_open_all));
  EXPECT_EQ(4096u, ab::get<uint32_t>(b, ab::length));
  for (size_t i = 1024; i < 4096; ++i) ASSERT_EQ(0, b[i]) << i;
}

TEST_F(AcceleratorBlock, AReadOnlyViewNeitherRepairsNorFillsNorWrites) {
  uint8_t* b = raw();  // an existing, unclaimed block
  // Opening works, but length and cpid stay 0 because claiming would need to write. The setter
  // below has to return -1 before it touches the block, since a write to a read-only mapping would
  // fault.
  EXPECT_EQ(0, open_accelerator_shm(link, 1));
  EXPECT_EQ(0u, ab::get<uint32_t>(b, ab::length));
  EXPECT_EQ(0u, ab::get<uint32_t>(b, ab::cpid));
  EXPECT_EQ(-1, set_accelerator_method(0x13));
  EXPECT_EQ(0u, ab::get<uint32_t>(b, ab::acc_method));
}

TEST_F(AcceleratorBlock, ProxyAddressFollowsTheExplicitThenTheLiveLocalProxy) {
  // The outputs start with other values to show that a failed call clears them instead of leaving
  // them as they were.
  std::string address = "x", host = "x";
  uint16_t port = 1;
  ASSERT_EQ(1, open_accelerator_shm(link, accelerator_open_all));
  set_accelerator_ports(8000, 8001);
  set_accelerator_method(0x13);
  set_accelerator_activity(1, std::time(nullptr) - 100);  // stale
  EXPECT_FALSE(get_accelerator_proxy_address(link, &address, &host, &port));
  EXPECT_EQ("", address);
  EXPECT_EQ("", host);
  EXPECT_EQ(0, port);
  EXPECT_EQ(0, get_accelerator_local_port(false));

  set_accelerator_activity(1, std::time(nullptr));
  EXPECT_TRUE(get_accelerator_proxy_address(link, &address, &host, &port));
  EXPECT_EQ("127.0.0.1:8000", address);
  EXPECT_EQ("127.0.0.1", host);
  EXPECT_EQ(8000, port);
  // Each output may be null, so a caller can ask just whether there is a proxy.
  EXPECT_TRUE(get_accelerator_proxy_address(link, nullptr, nullptr, nullptr));
  EXPECT_EQ(8000, get_accelerator_local_port(true));
  EXPECT_TRUE(is_accelerator_proxy_alive());

  // The local proxy is still alive at this point, so the answer below shows that an explicit
  // address with a port goes first.
  EXPECT_EQ(1, set_accelerator_explicit_proxy("10.0.0.2", 3128));
  EXPECT_TRUE(get_accelerator_proxy_address(link, &address, &host, &port));
  EXPECT_EQ("10.0.0.2:3128", address);
  EXPECT_EQ(3128, port);

  // Without a port the explicit address is not used; nor is a proxy that
  // stopped serving.
  set_accelerator_explicit_proxy("10.0.0.2", 0);
  set_accelerator_method(0x10);
  EXPECT_FALSE(get_accelerator_proxy_address(link, &address, &host, &port));
  // With true the method must be a serving one as well, so 0x10 gives 0 although the heartbeat is
  // fresh. With false the heartbeat alone decides: the port is still given here, but was 0 while
  // the heartbeat was stale.
  EXPECT_EQ(0, get_accelerator_local_port(true));
  EXPECT_EQ(8000, get_accelerator_local_port(false));
}

TEST_F(AcceleratorBlock, RegistryFillsTheClaimedBlockCutToEachField) {
  const std::u16string long_path(400, u'p');
  // The registry is read by the open that claims the block, so all values have to be written
  // before it. A value set later would not reach a block that is already claimed.
  set_string(platform::reg_current_user, accelerator_key, "CmcPath", u"/opt/acc/cmc");
  set_string(platform::reg_current_user, accelerator_key, "TmPath", long_path);
  set_string(platform::reg_current_user, accelerator_key, "peer_id", u"00112233445566778899AABBCCDDEEFF00112233");
  set_string(platform::reg_current_user, accelerator_key, "version", u"Peer 1.2.3.4 (build: 77)");
  set_string(platform::reg_current_user, accelerator_key, "sdl-pac-domain", u"a.example|b.example");
  set_string(platform::reg_current_user, accelerator_key, "sdl-pac-format", std::u16string(40, u'f'));
  set_string(platform::reg_current_user, accelerator_key, "url-dispatch-type", u"3");  // wrong type: skipped
  set_number("sdl-start-stub-timeval", 30);
  set_string(platform::reg_local_machine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\PeltoVa.exe", "",
             long_path);
  ASSERT_EQ(1, open_accelerator_shm(link, accelerator_open_all));

  const uint8_t* b = raw();
  EXPECT_EQ("/opt/acc/cmc", ab::get_utf16(b, ab::cmc_path, ab::path_bytes));
  EXPECT_EQ(323u, ab::get_utf16(b, ab::tm_path, ab::tm_path_bytes).size());  // its field with the terminator
  EXPECT_EQ("-", get_accelerator_start_reason(2));                            // the next field is untouched
  // A field of 260 UTF-16 units holds 259 characters and the terminator, so the path of 400
  // characters is cut to that.
  EXPECT_EQ(259u, ab::get_utf16(b, ab::tavrin_path, ab::path_bytes).size());
  EXPECT_EQ(0, ab::get<uint16_t>(b, ab::tavrin_port));
  EXPECT_EQ("a.example|b.example", ab::get_list(b, ab::pac_domain, ab::pac_domain_bytes));
  // The list of 40 characters is cut to the 30 that its field can hold.
  EXPECT_EQ(std::string(30, 'f'), ab::get_list(b, ab::pac_format, ab::pac_format_bytes));
  EXPECT_EQ('a', b[ab::pac_domain]);  // the cut list left the next field alone
  EXPECT_EQ(30u, ab::get<uint32_t>(b, ab::proxy_try_start_stub_timeval));
  EXPECT_EQ(0u, ab::get<uint32_t>(b, ab::url_dispatch_type));

  const std::string text = dump_accelerator_status();
  // Only the dotted number is taken from the registry text; the word before it and the build
  // number after it are left out.
  EXPECT_NE(std::string::npos, text.find("\r\nacc_version:1.2.3.4\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\npeer_id:00112233445566778899AABBCCDDEEFF00112233\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\npac-domain:a.example|b.example\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\ncmc-path:/opt/acc/cmc\r\n"));
}

TEST_F(AcceleratorBlock, BadPeerIdTextsLeaveThePeerIdAlone) {
  for (const char16_t* text : {u"00112233445566778899AABBCCDDEEFF0011223344", u"001"}) {
    // Each text needs a newly claimed block, since the registry is not read again for a claimed
    // one. The first text has 42 digits, one byte too many, and the second has an odd number of
    // digits.
    SetUp();
    set_string(platform::reg_current_user, accelerator_key, "peer_id", text);
    ASSERT_EQ(1, open_accelerator_shm(link, accelerator_open_all));
    uint8_t id[20];
    ASSERT_EQ(0, get_accelerator_identity(id, nullptr, nullptr));
    EXPECT_EQ(std::string(20, '\0'), std::string(reinterpret_cast<char*>(id), 20));
  }
}

TEST_F(AcceleratorBlock, StartReasonsAndStartAttempts) {
  ASSERT_EQ(1, open_accelerator_shm(link, accelerator_open_all));
  struct row {
    std::string text;
    std::string stored;
  } rows[] = {
      {"update", "update"},
      {"", "-"},
      {"update|auto|0123456789012345678901234", "update|auto|"},     // cut after the second '|'
      {"0123456789012345678901234567890123", "012345678901234567890123456789"},
      {"a|" + std::string(40, 'b') + "|c", "a|" + std::string(28, 'b')},  // and to 30 characters
  };
  for (const row& r : rows) {
    // The setter returns how many characters it kept, so "update|auto|" gives 12. A stored "-"
    // stands for no reason and counts as 0. In the last row the cut after the second '|' still
    // leaves 43 characters, and the limit of 30 then keeps "a|" and 28 of the 40 letters.
    EXPECT_EQ(static_cast<int>(r.stored == "-" ? 0 : r.stored.size()), set_accelerator_start_reason(r.text, 2));
    EXPECT_EQ(r.stored, get_accelerator_start_reason(2)) << r.text;
  }
  EXPECT_EQ("-", get_accelerator_start_reason(0));  // the desktop reason is its own field

  ab::put<uint32_t>(raw(), ab::proxy_try_start_stub_timeval, 60);
  // A call that answers true also notes its time as the last attempt, so the order of these calls
  // matters. With an interval of 60 seconds, the attempt at 1000 blocks 1059 and allows 1060.
  EXPECT_TRUE(accelerator_start_stub_due(1000));
  EXPECT_FALSE(accelerator_start_stub_due(1059));
  EXPECT_TRUE(accelerator_start_stub_due(1060));
}

TEST_F(AcceleratorBlock, StatusTextHasEveryLineInOrder) {
  EXPECT_EQ("", dump_accelerator_status());  // not open
  ASSERT_EQ(1, open_accelerator_shm(link, accelerator_open_all));
  set_accelerator_activity(2, 86400);
  // Byte counts add up over the calls: 1000 + 24 = 1024 in total and 600 + 4 = 604 downloaded. The
  // bitrate is not summed, so it reads 500 and not 1000.
  update_accelerator_bytes(0, 500, 1000, 600);
  update_accelerator_bytes(1, 500, 24, 4);
  // Each number holds two parts with the lower half first: 0x00020001 gives 1.2 and 0x00040003
  // gives 3.4, which print as 1.2.3.4.
  set_accelerator_version(0x00020001, 0x00040003);
  // The two ones are printed as the halves of one 64-bit number, 2^32 + 1 = 4294967297, followed
  // by the 7.
  set_accelerator_region({7, 1, 1});
  set_accelerator_cmc_ports(9000, 9001);
  const std::string text = dump_accelerator_status();
  const char* labels[] = {
      "timestaps: 86400,",   "acc_method: 19",       "local-ip:0.0.0.0",     "acc_port: 0,0",
      "acc_version:1.2.3.4", "cpid:",                "length=4096",          "pid=0",
      "download_total:0",    "download_active:2",    "byte_total:1024",      "byte_download:604",
      "download_bitrate:500", "upload_bitrate:0",    "net=0",                "region: 4294967297-7",
      "peer_id:0000000000000000000000000000000000000000", "cmc-iden:",        "cmc-path:",
      "cmc-timestamp:0,",    "cmc-port:9000",        "cmc-udp-port=9001",    "cmc-version=0.0.0.0",
      "cmc-pid=0",           "proxy-traffic-hint:0", "notify-wnd=0",         "notify-message:0",
      "proxy-pac-hint:0",    "pac-format:",          "pac-domain:",          "pac-domain-refuse:",
      "proxy_start_stub_hint:0", "proxy_next_time_try_start_stub:0", "proxy_try_start_stub_timeval:0",
      "proxy_bypass_select:1", "mc-start-reasion: -", "desktop-start-reasion: -", "sdl-tm-state: 0",
      "url-dispatch-type: 0", "tavrin-path: ",       "tavrin-port: 0",       "tavrin-pid: 0",
  };
  size_t at = 0;
  for (const char* label : labels) {
    // Each label must stand right at the start of its line, and the position then moves past the
    // line end. A missing, extra or swapped line therefore fails at the first label that no longer
    // fits. Only the label is compared, so the rest of a line such as "cpid:" may vary.
    ASSERT_EQ(0u, text.compare(at, std::strlen(label), label)) << "at " << label << ":\n" << text;
    at = text.find("\r\n", at);
    ASSERT_NE(std::string::npos, at);
    at += 2;
  }
  // Nothing may follow the last labelled line.
  EXPECT_EQ(text.size(), at);
}

TEST_F(AcceleratorBlock, PlayContextDumpShmPrintsTheBlock) {
  test_media::recording_context ctx;
  std::ostringstream out;
  // Nothing in this test opens the link. The status text is empty while the link is closed, so
  // output that begins with "timestaps: " shows that the dump command opens the block itself.
  EXPECT_EQ(0, ctx.dump({"shm"}, out));
  EXPECT_EQ(dump_accelerator_status(), out.str());
  EXPECT_EQ(0u, out.str().find("timestaps: "));
}

// The accelerator in a process of its own: the engine sees its proxy while
// it beats and loses it once it stops serving.
TEST_F(AcceleratorBlock, ASecondProcessActsAsTheAccelerator) {
  const std::string peer = velor_test::bin_dir() + "/../tests/accelerator_peer";
  // The command runs through a shell, so the quotes are needed: without them each '|' in the start
  // reason would begin a pipeline. The arguments are the port, the peer id, the local address and
  // the start reason, which the checks on the status text look for below.
  const std::string command =
      "'" + peer + "' 18123 0123456789ABCDEF0123456789ABCDEF01234567 192.168.1.7 'update|auto|restarted-by-watchdog'";
  // Opened for writing although nothing is sent: the open pipe keeps the peer running until pclose
  // closes it.
  std::FILE* accelerator = popen(command.c_str(), "w");
  ASSERT_NE(nullptr, accelerator);
  // The peer makes the block; this process only joins it (read-only until it exists).
  ASSERT_TRUE(velor_test::eventually([&] { return open_accelerator_shm(link, 1) == 0; }));
  std::string address;
  // The block can be joined before the peer has stored its port and first heartbeat, so the
  // address is polled as well.
  EXPECT_TRUE(velor_test::eventually([&] { return get_accelerator_proxy_address(link, &address, nullptr, nullptr); }));
  EXPECT_EQ("127.0.0.1:18123", address);

  const std::string text = dump_accelerator_status();
  const size_t cpid = text.find("\r\ncpid:");
  const size_t pid = text.find("\r\npid=");
  ASSERT_NE(std::string::npos, cpid);
  ASSERT_NE(std::string::npos, pid);
  // The 7 skipped characters are the line break and "cpid:". The search for the end of the line
  // starts 2 further on, or it would find the line break that the match itself begins with.
  const std::string claimer = text.substr(cpid + 7, text.find("\r\n", cpid + 2) - cpid - 7);
  EXPECT_EQ(claimer, text.substr(pid + 6, text.find("\r\n", pid + 2) - pid - 6));  // the peer claimed it
  EXPECT_NE(std::to_string(getpid()), claimer);
  EXPECT_NE(std::string::npos, text.find("\r\nacc_method: 19\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\nacc_port: 18123,18124\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\nlocal-ip:192.168.1.7\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\npeer_id:0123456789ABCDEF0123456789ABCDEF01234567\r\n"));
  // The peer was given three parts, and the last one is cut after the second '|'.
  EXPECT_NE(std::string::npos, text.find("\r\nmc-start-reasion: update|auto|\r\n"));
  EXPECT_NE(std::string::npos, text.find("\r\ndownload_active:1\r\n"));

  EXPECT_EQ(0, pclose(accelerator));  // its input ends: it stops serving and exits
  // No polling is needed here, because pclose returns only after the peer has exited. The last
  // heartbeat may still be fresh, so it is the method that has to say that the proxy no longer
  // serves.
  EXPECT_FALSE(get_accelerator_proxy_address(link, &address, nullptr, nullptr));
  EXPECT_FALSE(is_accelerator_proxy_alive());
}

// The desktop accelerator holds its lock in the session's runtime folder
// while it runs; the probe takes nothing and makes no file.
TEST(AcceleratorLink, TheDesktopAcceleratorRunsWhileItHoldsItsLock) {
  velor_test::Temp_Folder runtime;
  // Declared after runtime, so that it is destroyed first, while the temporary folder still
  // exists.
  velor_test::Scoped_Runtime_Folder folder(runtime.path());
  EXPECT_FALSE(is_desktop_accelerator_running());
  EXPECT_NE(access((runtime / "ezoacc.lock").c_str(), F_OK), 0);
  {
    platform::named_mutex held("ezoacc");  // as the accelerator holds it
    ASSERT_FALSE(held.already_exists());
    EXPECT_TRUE(is_desktop_accelerator_running());
    // Asked twice on purpose: a probe that took or released the lock itself would change the
    // second answer.
    EXPECT_TRUE(is_desktop_accelerator_running());
  }
  EXPECT_FALSE(is_desktop_accelerator_running());  // its file stays behind, unlocked
}

}  // namespace
}  // namespace zorvi
