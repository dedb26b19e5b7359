// The downloader against the loopback fake: its phases, chunks, progress,
// limits, posts and cookies.
#include "services/wininet_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

#include "commons/text_convert.h"
#include "platform/window/message_sink.h"
#include "tests/support/fake_service.h"
#include "tests/support/peak_memory.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using velor_test::fake_endless;
using velor_test::fake_reply;
using velor_test::fake_service;

std::wstring wide(const std::string& s) { return qel::utils::utf8_to_wstring(s); }

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sink_text(const qel::common::Memory_Io& sink) {
  const auto* b = sink.get_buffer();
  // Copies by size and not up to a null, so binary bodies compare whole.
  return std::string(b->read_ptr(), b->size());
}

struct progress_log {
  std::vector<std::pair<int32_t, int32_t>> calls;  // (kind, percent)
  // Counted from 0, so the default of -1 matches no call.
  int stop_at = -1;                                // answer -1 to this call

  static int32_t record(int32_t kind, int32_t percent, void* user) {
    auto* log = static_cast<progress_log*>(user);
    log->calls.emplace_back(kind, percent);
    return int(log->calls.size()) - 1 == log->stop_at ? -1 : 0;
  }
};

TEST(WinInetHttp, SplitUrl) {
  std::wstring host, path;
  int port = 0;
  EXPECT_TRUE(WinInet_Http::SplitUrl(L"http://site.example:8080/a/b?c", host, path, port));
  EXPECT_EQ(host, L"site.example");
  EXPECT_EQ(path, L"/a/b?c");
  EXPECT_EQ(port, 8080);
  EXPECT_TRUE(WinInet_Http::SplitUrl(L"http://site.example/", host, path, port));
  EXPECT_EQ(port, 80);
  // Unlike a lenient splitter, this one refuses another scheme, a host without a following slash,
  // an empty host and an empty text.
  for (const wchar_t* bad : {L"https://site.example/", L"http://site.example", L"http:///x", L""})
    EXPECT_FALSE(WinInet_Http::SplitUrl(bad, host, path, port));

  WinInet_Http http;
  EXPECT_EQ(http.OpenGet(L"https://site.example/"), -1);
  http.SetThrottle(0, 65536);
  // The requested 65536 is cut to the largest chunk of 32768.
  EXPECT_EQ(http.chunkSize(), 32768u);
}

// Runs the phases one by one to see the state after each: 5 before the headers are read, 1 once
// they are, 3 when the body is complete. A transfer that fails ends in 4, as a later test shows.
TEST(WinInetHttp, DownloadsToAFileInPhases) {
  fake_service fake;
  fake.on("GET", "/file.bin", {fake_reply(200, std::string(70000, 'd'),
                                          {{"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}})});
  velor_test::Temp_Folder folder;
  const std::string target = folder / "file.bin";
  // The old file is longer than the new body, so leftover bytes would show if it were not
  // truncated.
  std::ofstream(target) << std::string(100000, 'o');  // replaced, never resumed

  WinInet_Http http;
  http.SetSavePath(wide(target));
  EXPECT_EQ(http.state(), 5);
  ASSERT_EQ(http.OpenGet(wide(fake.url("/file.bin"))), 0);
  EXPECT_EQ(http.state(), 5);
  EXPECT_EQ(http.filePath(), wide(target));
  EXPECT_EQ(http.OpenGet(wide(fake.url("/file.bin"))), -1);  // busy
  EXPECT_EQ(http.ReadResponseHeaders(), 70000);
  EXPECT_EQ(http.state(), 1);
  EXPECT_EQ(http.total(), 70000);
  // Without a sink the body goes to the save path, and a limit of 0 means none.
  ASSERT_EQ(http.ReadBody(nullptr, 0), 0);
  EXPECT_EQ(http.state(), 3);
  EXPECT_EQ(http.done(), 70000);
  EXPECT_EQ(file_text(target), std::string(70000, 'd'));
  EXPECT_EQ(http.lastModifiedText(), "Sun, 06 Nov 1994 08:49:37 GMT");
  // The header's date as seconds since 1970 in UTC.
  EXPECT_EQ(http.lastModified(), 784111777);

  const auto r = fake.requests()[0];
  EXPECT_EQ(r.method + " " + r.target + " " + r.version, "GET /file.bin HTTP/1.1");
  EXPECT_EQ(r.header("User-Agent"), "EZO/3.0");
  EXPECT_EQ(r.header("Accept"), "*/*");
  EXPECT_EQ(r.header("Cache-Control"), "no-cache");

  // The handles were closed: the same object serves the next request, from the cache if it may.
  http.SetUseCache(true);
  // Does all the phases in one call and reuses the save path set above.
  EXPECT_EQ(http.DownloadToFile(wide(fake.url("/file.bin")), nullptr, 0), 0);
  EXPECT_FALSE(fake.requests()[1].has_header("Cache-Control"));
}

TEST(WinInetHttp, ChunksAndProgress) {
  fake_service fake;
  fake.on("GET", "/thousand", {fake_reply(200, std::string(1000, 't'))});
  progress_log log;
  std::mutex posted_lock;
  std::vector<platform::message> posted;
  const platform::window_id window = 0x5EC0001;
  ASSERT_TRUE(platform::register_message_sink(window, [&](const platform::message& m) {
    // Guards the list in case messages are delivered on another thread.
    std::lock_guard<std::mutex> lock(posted_lock);
    posted.push_back(m);
  }));

  WinInet_Http http;
  // Chunks of 300 turn 1000 bytes into totals of 300, 600, 900 and 1000, hence 30, 60, 90 and 100
  // percent.
  http.SetThrottle(0, 300);
  http.SetProgressCallback(&progress_log::record, &log);
  http.SetNotifyWindow(window, 1124, 7);
  qel::common::Memory_Io sink;
  EXPECT_EQ(http.DownloadToFile(wide(fake.url("/thousand")), &sink, 0), 0);
  EXPECT_EQ(sink_text(sink), std::string(1000, 't'));
  // Kind 1 reports the percentage after each chunk; a single call of kind 2 closes the transfer.
  EXPECT_EQ(log.calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 30}, {1, 60}, {1, 90}, {1, 100}, {2, 0}}));
  platform::unregister_message_sink(window);
  // The window hears only the percentages. The closing call of kind 2 is not posted, which leaves
  // four messages for five calls.
  ASSERT_EQ(posted.size(), 4u);
  for (size_t i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i].id, 1124u);
    EXPECT_EQ(posted[i].wparam, 7u);
    // Gives 30, 60 and 90, and for the last one 30 * 4 - 20 = 100.
    EXPECT_EQ(posted[i].lparam, intptr_t(30 * (i + 1) - (i == 3 ? 20 : 0)));
  }

  // A callback that answers -1 ends the transfer after one chunk, without an error.
  velor_test::Temp_Folder folder;
  progress_log stopper;
  stopper.stop_at = 0;
  WinInet_Http early;
  early.SetThrottle(0, 300);
  early.SetProgressCallback(&progress_log::record, &stopper);
  early.SetSavePath(wide(folder / "part"));
  EXPECT_EQ(early.DownloadToFile(wide(fake.url("/thousand")), nullptr, 0), 0);
  EXPECT_EQ(file_text(folder / "part").size(), 300u);
  // The closing call comes even after the callback has stopped the transfer.
  EXPECT_EQ(stopper.calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 30}, {2, 0}}));
}

TEST(WinInetHttp, BodiesWithoutLengthAndOtherStatuses) {
  fake_reply chunked(200, std::string(5000, 'c'));
  chunked.chunked = 1000;
  fake_service fake;
  fake.on("GET", "/chunked", {chunked});
  fake.on("GET", "/missing", {fake_reply(404, "not here")});

  progress_log log;
  WinInet_Http http;
  http.SetProgressCallback(&progress_log::record, &log);
  qel::common::Memory_Io sink;
  ASSERT_EQ(http.OpenGet(wide(fake.url("/chunked"))), 0);
  // Here -1 only says that no length is known; the body can still be read, and total() becomes the
  // number of bytes received.
  EXPECT_EQ(http.ReadResponseHeaders(), -1);
  EXPECT_EQ(http.total(), -1);
  EXPECT_EQ(http.ReadBody(&sink, 0), 0);
  EXPECT_EQ(http.total(), 5000);
  EXPECT_EQ(sink_text(sink), std::string(5000, 'c'));
  EXPECT_EQ(log.calls, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));  // no percent without a length

  // Another status: the headers say no, and the body is read all the same.
  qel::common::Memory_Io page;
  // Opening again without CloseHandles works because a body read to its end has closed the
  // handles.
  ASSERT_EQ(http.OpenGet(wide(fake.url("/missing"))), 0);
  EXPECT_EQ(http.ReadResponseHeaders(), -1);
  EXPECT_EQ(http.total(), 0);
  EXPECT_EQ(http.ReadBody(&page, 0), 0);
  EXPECT_EQ(sink_text(page), "not here");
}

TEST(WinInetHttp, LimitsAndHostileAnswers) {
  fake_reply endless(200);
  endless.length = false;
  // Endless output without a length: the limit can only take effect while counting the bytes read.
  endless.filler = fake_endless;
  fake_reply huge(200);
  huge.headers = {{"Content-Length", "10737418240"}};
  huge.filler = fake_endless;
  fake_reply cut(200, std::string(5000, 'x'));
  // Announces 5000 bytes but closes the connection after 2000.
  cut.cut_after = 2000;
  fake_reply silent;
  silent.silent = true;
  fake_service fake;
  fake.on("GET", "/two-million", {fake_reply(200, std::string(2000000, 'm'))});
  fake.on("GET", "/endless", {endless});
  fake.on("GET", "/huge", {huge});
  fake.on("GET", "/cut", {cut});
  fake.on("GET", "/silent", {silent});

  // The peak is reset first so that the comparison below measures these downloads alone.
  ASSERT_TRUE(velor_test::reset_peak_memory());
  const long before = velor_test::peak_memory_kib();
  {
    WinInet_Http http;
    qel::common::Memory_Io sink;
    ASSERT_EQ(http.OpenGet(wide(fake.url("/two-million"))), 0);
    // The announced 2000000 bytes already exceed the limit of 1048576, so the length alone
    // decides.
    EXPECT_EQ(http.ReadBody(&sink, 1048576), -1);  // refused before any body byte
    EXPECT_EQ(sink.size(), 0);
    EXPECT_EQ(http.OpenGet(wide(fake.url("/two-million"))), -1);  // still open after the failure
    // A failed ReadBody leaves the request open; until the handles are closed, each further open
    // is refused as busy.
    http.CloseHandles();
    EXPECT_EQ(http.DownloadToFile(wide(fake.url("/endless")), &sink, 1048576), -1);  // stops at the limit
    EXPECT_LE(sink.size(), 1048576);
  }
  {
    WinInet_Http http;
    qel::common::Memory_Io sink;
    EXPECT_EQ(http.DownloadToFile(wide(fake.url("/huge")), &sink, 0), -1);  // 10 GB do not fit a sink
  }
  // Growth of less than 64 MiB shows that neither the endless nor the huge answer was gathered in
  // memory.
  EXPECT_LT(velor_test::peak_memory_kib() - before, 64 * 1024);

  WinInet_Http http;
  qel::common::Memory_Io sink;
  ASSERT_EQ(http.OpenGet(wide(fake.url("/cut"))), 0);
  // A connection lost midway has its own code, -7, and the 2000 bytes received stay in the sink.
  EXPECT_EQ(http.ReadBody(&sink, 0), -7);
  EXPECT_EQ(http.state(), 4);
  EXPECT_EQ(sink.size(), 2000);
  http.CloseHandles();

  http.SetTimeouts(0, 0, 300);
  const auto start = std::chrono::steady_clock::now();
  // OpenGet itself waits for the answer, so a silent server already fails here, with -6. The bound
  // of two seconds below shows that the short timeout ended the wait.
  EXPECT_EQ(http.OpenGet(wide(fake.url("/silent"))), -6);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(WinInetHttp, Posts) {
  fake_service fake;
  fake.on("POST", "/form", {fake_reply(200, "accepted", {{"X-Server", "fake"}})});
  fake_reply too_big(200);
  // The announced length is enough for PostForm to refuse the reply; the filler would never end.
  too_big.headers = {{"Content-Length", "20000000"}};
  too_big.filler = fake_endless;
  fake.on("POST", "/big", {too_big});
  fake.on("POST", "/refused", {fake_reply(403, "no")});
  fake.on("POST", "/xml", {fake_reply(200, "ignored")});

  WinInet_Http http;
  std::wstring headers;
  qel::common::Memory_Buffer reply;
  const std::string form = "a=1&b=2";
  // The posts answer 1 on success, unlike the downloads, which answer 0.
  EXPECT_EQ(http.PostForm(wide(fake.url("/form")), form.data(), uint32_t(form.size()), headers, reply), 1);
  EXPECT_EQ(std::string(reply.read_ptr(), reply.size()), "accepted");
  // The headers come back raw, from the status line to the blank line that ends them.
  EXPECT_EQ(headers.compare(0, 17, L"HTTP/1.1 200 OK\r\n"), 0);
  EXPECT_NE(headers.find(L"X-Server: fake\r\n"), std::wstring::npos);
  EXPECT_EQ(headers.substr(headers.size() - 4), L"\r\n\r\n");

  EXPECT_EQ(http.PostForm(wide(fake.url("/big")), "x", 1, headers, reply), -1);
  // A failed post leaves its request open too, so the next one needs this.
  http.CloseHandles();
  EXPECT_EQ(http.PostForm(wide(fake.url("/refused")), "x", 1, headers, reply), -1);
  http.CloseHandles();
  const std::string xml = "<a>1</a>";
  EXPECT_EQ(http.PostXml(wide(fake.url("/xml")), xml.data(), uint32_t(xml.size())), 1);
  // Refused before anything is sent, which is why only four requests are counted below.
  EXPECT_EQ(http.PostXml(L"https://x/", "x", 1), -1);

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].body, form);
  EXPECT_EQ(requests[3].header("Content-Type"), "text/xml");
  EXPECT_EQ(requests[3].body, xml);
}

TEST(WinInetHttp, CookiesAreSharedAndSetCookieExpiresThem) {
  fake_service fake;
  fake.on("GET", "/login", {fake_reply(200, "hi", {{"Set-Cookie", "sid=abc; Path=/"}})});
  fake.on("GET", "/page", {fake_reply(200, "page")});
  WinInet_Http http;
  ASSERT_EQ(http.Get(wide(fake.url("/login"))), 0);
  ASSERT_EQ(http.Get(wide(fake.url("/page"))), 0);
  // A temporary object is enough, because the cookies belong to no single WinInet_Http. The cookie
  // set here takes the place of sid=abc and is itself not sent, so the third request carries none.
  EXPECT_EQ(WinInet_Http().SetCookie(fake.url("/"), "sid=zzz"), 0);
  ASSERT_EQ(WinInet_Http().Get(wide(fake.url("/page"))), 0);

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[0].has_header("Cookie"));
  EXPECT_EQ(requests[1].header("Cookie"), "sid=abc");
  EXPECT_FALSE(requests[2].has_header("Cookie"));  // the stale cookie replaced the live one
}

TEST(WinInetHttp, PageTimeOffset) {
  fake_service fake;
  velor_test::Scoped_Env site("VELOR_SITE_URL", fake.url("/"));
  char date[64];
  const time_t hour_ago = std::time(nullptr) - 3600;
  struct tm utc {};
  gmtime_r(&hour_ago, &utc);
  // %a and %b follow the locale; the default C locale gives the English names that HTTP dates
  // require.
  strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  // Two answers for one path are served in turn: the first call sees the date, the second an
  // answer without it.
  fake.on("GET", "/", {fake_reply(200, "<html/>", {{"Last-Modified", date}}), fake_reply(200, "<html/>")});
  const int32_t offset = get_page_time_offset();
  // The offset is the page's time minus the local clock, about -3600 here. The range allows for
  // rounding and for the seconds that pass during the test.
  EXPECT_GE(offset, -3602);
  EXPECT_LE(offset, -3599);
  EXPECT_EQ(get_page_time_offset(), 0);  // no Last-Modified
}

}  // namespace
