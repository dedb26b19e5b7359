// The reports' query strings, and the requests that reach the statistics host.
#include "services/reports.h"

#include <gtest/gtest.h>

#include "services/log_thread_app.h"
#include "tests/support/fake_service.h"
#include "tests/support/scoped_env.h"

namespace {

// These values reappear literally in the head strings of the query tests below, so a change here
// has to be made there too.
ReportIdentity identity() {
  ReportIdentity id;
  id.pid = "VelorPlayer";
  id.peerid = "0123456789ABCDEF0123456789ABCDEF01234567";
  id.ver = "0.9.0.1070";
  return id;
}

// The cpu text carries blanks, parentheses and an '@' on purpose: PlayReportQuery has to return
// them unescaped, since blanks are escaped only later, by ReportUrl.
MachineFacts facts() {
  MachineFacts m;
  m.mac = "001122aabbcc";
  m.os = "win_6.1";
  m.osBits = "64";
  m.memory = "7936";
  m.width = "1280";
  m.height = "720";
  m.cpu = "Intel(R) Core(TM) i7 CPU 920 @ 2.67GHz";
  return m;
}

// The four queries differ in log_type alone. Comparing the whole string also pins the order of the
// fields and shows that the cpu fact is left out of this report.
TEST(Reports, ClientInitialQueries) {
  const std::string head = "cid=vllumaro&pid=VelorPlayer&peerid=0123456789ABCDEF0123456789ABCDEF01234567&ver=0.9.0.1070";
  const std::string tail =
      "&last_time=0&user_op=0&hw_mac=001122aabbcc&sw_os=win_6.1&sw_os_bit=64&hw_mem=7936&hw_w=1280&hw_h=720";
  EXPECT_EQ(ClientInitialQuery(identity(), facts(), kLogTypeStartup), head + "&log_type=1000000" + tail);
  EXPECT_EQ(ClientInitialQuery(identity(), facts(), kLogTypeExit), head + "&log_type=2000000" + tail);
  EXPECT_EQ(ClientInitialQuery(identity(), facts(), kLogTypeInstall), head + "&log_type=5000000" + tail);
  EXPECT_EQ(ClientInitialQuery(identity(), facts(), kLogTypeUninstall), head + "&log_type=8000000" + tail);
}

TEST(Reports, PlayReportQueries) {
  const std::string head =
      "did=1&cid=vllumaro&pid=VelorPlayer&peerid=0123456789ABCDEF0123456789ABCDEF01234567&mac=001122aabbcc"
      "&os=win_6.1&ob=64&cpu=Intel(R) Core(TM) i7 CPU 920 @ 2.67GHz&mem=7936&area=";
  const std::string fixed =
      "&ver=0.9.0.1070&fl=0&ac=0&vc=0&vt=0&pb=0&cause=0&ext_1=0&ext_2=0&ext_3=0&ext_4=0&ext_5=0&ext_6=0";
  // The rows vary what ends up in the tail. num follows the event: 58, 59 and 61 for events 0, 1
  // and 2, and 0 for events 3 and 5. cpl is 1 only for event 2. err carries the item's error for
  // event 3, while the event 5 row passes 9 and still expects err=0. ff is the path from its last
  // dot on, even if that dot sits in a folder name, so "/media/v1.2/clip" gives ".2/clip"; a path
  // without a dot gives 0.
  struct row {
    int32_t event;
    const char* path;
    int32_t duration;
    uint8_t full_screen;
    int32_t error;
    int32_t area;
    std::string tail;
  } rows[] = {
      {0, "/media/clip.mp4", 0, 0, 0, 0, "&file_lengh=0&ff=.mp4&fs=0&num=58&err=0&cpl=0"},
      {1, "/media/clip.mp4", 95, 1, 0, 3, "&file_lengh=95&ff=.mp4&fs=1&num=59&err=0&cpl=0"},
      {2, "/media/clip.mkv", 95, 0, 0, 3, "&file_lengh=95&ff=.mkv&fs=0&num=61&err=0&cpl=1"},
      {3, "/media/clip.avi", 12, 0, -62634, 3, "&file_lengh=12&ff=.avi&fs=0&num=0&err=-62634&cpl=0"},
      {3, "/media/clip.avi", 12, 0, 0, 3, "&file_lengh=12&ff=.avi&fs=0&num=0&err=0&cpl=0"},
      {5, "/media/clip.avi", 12, 0, 9, -2, "&file_lengh=12&ff=.avi&fs=0&num=0&err=0&cpl=0"},
      {0, "/media/v1.2/clip", 0, 0, 0, 0, "&file_lengh=0&ff=.2/clip&fs=0&num=58&err=0&cpl=0"},
      {0, "/media/clip", 0, 0, 0, 0, "&file_lengh=0&ff=0&fs=0&num=58&err=0&cpl=0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " event " + std::to_string(r.event));
    ReportItem item;
    item.type = 1;
    item.event = r.event;
    item.text = r.path;
    item.duration = r.duration;
    item.fullScreen = r.full_screen;
    item.error = r.error;
    EXPECT_EQ(PlayReportQuery(identity(), facts(), r.area, item), head + std::to_string(r.area) + fixed + r.tail);
  }
}

TEST(Reports, UrlSendsBlanksEscapedAndRefusesOverlongOnes) {
  EXPECT_EQ(ReportUrl("http://h/client_initial", "cpu=Intel Core&x=1"),
            "http://h/client_initial?cpu=Intel%20Core&x=1");
  const std::string endpoint = "http://h/p";  // 10 characters, then '?'
  // The longest URL that is still returned: 10 characters of endpoint, the '?' and 1012 of query
  // make 1023. One more yields an empty string instead of a shortened URL.
  EXPECT_EQ(ReportUrl(endpoint, std::string(1012, 'q')).size(), 1023u);
  EXPECT_EQ(ReportUrl(endpoint, std::string(1013, 'q')), "");
  // The limit applies to the escaped text: the blank grows from one character to three, and that
  // alone carries this URL over it.
  EXPECT_EQ(ReportUrl(endpoint, std::string(1010, 'q') + " "), "");  // 1023 before the escape, 1025 after
}

TEST(Reports, MachineFacts) {
  const MachineFacts m = MachineFacts::Read();
  EXPECT_EQ(m.mac.size(), 12u);
  EXPECT_EQ(m.mac.find_first_not_of("0123456789abcdef"), std::string::npos);
  // stoll and stoi throw on text that does not start with a number, so these lines also check that
  // the facts are decimal strings.
  EXPECT_GT(std::stoll(m.memory), 0);
  EXPECT_FALSE(m.cpu.empty());
  EXPECT_EQ(m.os.compare(0, 4, "win_"), 0);
  EXPECT_GE(std::stoi(m.width), 0);
  // Width and height are known together or not at all; a machine that reports 0 for both passes.
  EXPECT_EQ(std::stoi(m.width) == 0, std::stoi(m.height) == 0);
}

// Each report as the statistics host receives it.
TEST(Reports, RequestsReachTheStatisticsHost) {
  velor_test::fake_service fake;
  velor_test::Scoped_Env host("VELOR_STATISTICS_HOST", fake.host());
  CLogThreadApp app;
  ReportIdentity id = identity();
  // A blank in the pid makes every request below depend on the escaping.
  id.pid = "Velor Player";
  app.SetIdentity(id);

  app.ReportExit();
  app.ReportInstall();
  app.ReportUninstall();
  app.ReportStartup();
  ReportItem play;
  play.type = 1;
  play.event = 1;
  play.text = "/音乐/歌.视频";
  play.duration = 200;
  app.ReportPlay(play);

  const auto requests = fake.requests();
  // An ASSERT, because the fixed indices below would run past the end of a shorter list.
  ASSERT_EQ(requests.size(), 5u);
  const MachineFacts m = MachineFacts::Read();
  // Repeats the one escape that ReportUrl makes. After a replacement the search resumes at the
  // inserted '%', which holds no blank, so the loop ends.
  auto on_wire = [](std::string q) {
    for (size_t at = q.find(' '); at != std::string::npos; at = q.find(' ', at)) q.replace(at, 1, "%20");
    return q;
  };
  // Same order as the four calls above, because requests[i] is matched with types[i].
  const char* types[] = {kLogTypeExit, kLogTypeInstall, kLogTypeUninstall, kLogTypeStartup};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_EQ(requests[i].target, "/client_initial?" + on_wire(ClientInitialQuery(id, m, types[i])));
    EXPECT_NE(requests[i].query.find("pid=Velor%20Player&"), std::string::npos);
  }
  // The app was given no area, and its play report carries 0.
  EXPECT_EQ(requests[4].target, "/pclumaro_vvlog?" + on_wire(PlayReportQuery(id, m, 0, play)));
  EXPECT_NE(requests[4].query.find("&ff=.视频&"), std::string::npos);  // bytes as they are

  // Too long to send: nothing goes out.
  id.pid = std::string(1100, 'p');
  // The pid alone is longer than the 1023 characters a URL may have, so the count of requests must
  // stay at five.
  app.SetIdentity(id);
  app.ReportExit();
  EXPECT_EQ(fake.request_count(), 5u);
}

}  // namespace
