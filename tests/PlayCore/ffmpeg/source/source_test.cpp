/*
 * Runs a local file source through its whole life in a temporary folder, then checks what
 * surrounds it: the plain source's defaults, the factory, the stream type names and the request a
 * caller can wait on. An open source keeps one position that reads and seeks share, so the order
 * of calls matters within a test. Refused calls give -1, while the end of the data has a code of
 * its own.
 */
#include "PlayCore/ffmpeg/source/source.h"
#include "PlayCore/ffmpeg/play/source_factory.h"
#include "PlayCore/ffmpeg/source/source_file.h"
#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "PlayCore/ffmpeg/source/stream_type_table.h"
#include "tests/platform/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

namespace {

const int kEof = -541478725;

std::shared_ptr<zorvi::source_async_open_ctx> open_request(const std::string& url) {
  auto r = std::make_shared<zorvi::source_async_open_ctx>();
  r->url = url;
  return r;
}

// Binary mode keeps the size exact: the fixture's bytes include newlines, which text mode would
// expand on Windows. The temporary stream closes at the end of the statement, so the bytes are
// written before a source opens the file.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Members are destroyed in reverse order, so src_ goes before tmp_, the folder its file lies in.
// close_req_ stays null: the tests close without a request.
class FileSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // The step 7 is odd, so the bytes repeat only after 256: a read from a slightly wrong offset
    // gives different content.
    for (int i = 0; i < 1000; ++i) content_.push_back(static_cast<char>(i * 7));
    path_ = tmp_.file("clip.bin");
    write_file(path_, content_);
  }
  wav_test::temp_folder tmp_;
  std::string path_;
  std::string content_;
  zorvi::source_file src_;
  std::shared_ptr<zorvi::source_async_close_ctx> close_req_;
};

TEST_F(FileSource, ReadsEverythingThenGivesEndOfFileWithNothingRead) {
  auto req = open_request(path_);
  ASSERT_EQ(src_.open(req, -1), 0);
  EXPECT_EQ(src_.state(), zorvi::source_open);
  EXPECT_EQ(src_.status(), 1);
  EXPECT_EQ(src_.is_local(), 1);
  std::string got;
  unsigned char buf[300];
  int n = -1;
  int rc;
  while ((rc = src_.read(buf, sizeof buf, n)) == 0) got.append(reinterpret_cast<char*>(buf), n);
  EXPECT_EQ(rc, kEof);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got, content_);
  // A null buffer or a zero length is refused with -1 even here, at the end of the file, where a
  // proper read gives kEof.
  EXPECT_EQ(src_.read(nullptr, 10, n), -1);
  EXPECT_EQ(src_.read(buf, 0, n), -1);
}

TEST_F(FileSource, SeeksTellsAndSizes) {
  auto req = open_request(path_);
  ASSERT_EQ(src_.open(req, -1), 0);
  // The rows build on each other: 100 from the start, 50 on to 150, 10 before the end of 1000 is
  // 990, the end itself, then 990 back to 10. The read below starts at that 10.
  struct { int64_t offset; int whence; int64_t expect; } cases[] = {
      {100, 0, 100}, {50, 1, 150}, {-10, 2, 990}, {0, 2, 1000}, {-990, 1, 10},
  };
  for (const auto& c : cases) {
    int64_t pos = -1;
    ASSERT_EQ(src_.seek(pos, c.offset, c.whence), 0) << c.offset << "/" << c.whence;
    EXPECT_EQ(pos, c.expect);
    int64_t at = -1;
    EXPECT_EQ(src_.tell(at), 0);
    EXPECT_EQ(at, c.expect);
  }
  unsigned char b[4];
  int n = 0;
  ASSERT_EQ(src_.read(b, 4, n), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), content_.substr(10, 4));
  int64_t pos = 0;
  EXPECT_LT(src_.seek(pos, -5, 0), 0);
  EXPECT_EQ(src_.seek(pos, 0, 3), -1);
  int64_t size = 0;
  EXPECT_EQ(src_.size(size), 0);
  EXPECT_EQ(size, 1000);
  // The source is still open here, yet its size can no longer be had: the file must still exist
  // under its name. The result -2 differs from the -1 of a source that is not open.
  std::remove(path_.c_str());
  EXPECT_EQ(src_.size(size), -2);
}

TEST_F(FileSource, OpenAndCloseRefuseTheWrongState) {
  zorvi::source_file other;
  std::shared_ptr<zorvi::source_async_open_ctx> none;
  EXPECT_EQ(other.open(none, -1), -1);
  auto empty = open_request("");
  EXPECT_EQ(other.open(empty, -1), -1);
  EXPECT_EQ(other.close(close_req_, 0), -1);
  int64_t v = 0;
  EXPECT_EQ(other.size(v), -1);
  EXPECT_EQ(other.tell(v), -1);
  EXPECT_EQ(other.seek(v, 0, 0), -1);

  auto req = open_request(path_);
  ASSERT_EQ(src_.open(req, -1), 0);
  // This open is refused because src_ is already open, and the refusal must leave the first file's
  // state and url as they were.
  auto again = open_request(tmp_.file("other.bin"));
  EXPECT_EQ(src_.open(again, -1), -1);
  EXPECT_EQ(src_.state(), zorvi::source_open);
  EXPECT_EQ(src_.url(), path_);
  ASSERT_EQ(src_.close(close_req_, 0), 0);
  EXPECT_EQ(src_.state(), zorvi::source_closed);
  EXPECT_TRUE(src_.url().empty());
  EXPECT_EQ(src_.close(close_req_, 0), -1);
  unsigned char b[4];
  // Starts at 7 so that the 0 below proves a refused read clears the count too.
  int n = 7;
  EXPECT_EQ(src_.read(b, 4, n), -1);
  EXPECT_EQ(n, 0);
  // Closed sources open again.
  EXPECT_EQ(src_.open(req, -1), 0);
}

TEST_F(FileSource, MissingFileOrFolderFailsToOpen) {
  // A folder is a case of its own: POSIX systems let one be opened for reading and fail only at
  // the read.
  for (const std::string& where : {tmp_.file("missing.mp4"), tmp_.path()}) {
    zorvi::source_file src;
    auto req = open_request(where);
    EXPECT_EQ(src.open(req, -1), -1) << where;
    EXPECT_EQ(src.state(), zorvi::source_open_failed);
    unsigned char b[4];
    int n = 0;
    EXPECT_EQ(src.read(b, 4, n), -1);
  }
}

TEST_F(FileSource, NonAsciiNameOpensTheRightFile) {
  std::string name = tmp_.file("视频 Ünïcødé ☃.mp4");
  write_file(name, "the right one");
  // A decoy with underscores for letters: only the content read tells which of the two files was
  // opened.
  write_file(tmp_.file("____ _______ _.mp4"), "wrong");
  auto req = open_request(name);
  ASSERT_EQ(src_.open(req, -1), 0);
  unsigned char b[64];
  int n = 0;
  ASSERT_EQ(src_.read(b, sizeof b, n), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), n), "the right one");
  int64_t size = 0;
  EXPECT_EQ(src_.size(size), 0);
  EXPECT_EQ(size, 13);
}

TEST(Source, BaseDescribesOneSegmentStartingAtZero) {
  zorvi::source base;
  EXPECT_EQ(base.segment_count(), 1);
  EXPECT_EQ(base.current_segment(), 0);
  EXPECT_EQ(base.segment_for_time(500), 0);
  EXPECT_EQ(base.segment_start(), 0.0);
  zorvi::segment_info seg;
  EXPECT_EQ(base.get_segment(0, seg), -1);
  EXPECT_EQ(seg.nth, -1);
  EXPECT_EQ(base.is_data_ready(1 << 20, 0), 1);
  EXPECT_EQ(base.is_local(), 0);
  base.switch_stream_type("hd2");
  EXPECT_EQ(base.requested_stream_type(), "hd2");
  unsigned char b[4];
  int n = 5;
  // Success with no bytes, even without an open: a caller that loops until read fails would never
  // leave a plain source.
  EXPECT_EQ(base.read(b, 4, n), 0);
  EXPECT_EQ(n, 0);
}

TEST(SourceFactory, EveryLocationGetsAFileSourceWithTheEnginePool) {
  std::shared_ptr<zorvi::source> out(new zorvi::source);
  zorvi::source* before = out.get();
  // An empty location gives null and leaves the caller's pointer as it was.
  EXPECT_EQ(zorvi::create_source("", out), nullptr);
  EXPECT_EQ(out.get(), before);

  // The sources are created but stay closed, so none of these locations has to exist.
  for (const char* url : {"/media/clip.mp4", "http://example.invalid/v.flv", "视频.mkv"}) {
    std::shared_ptr<zorvi::source> src = zorvi::create_source(url, out);
    ASSERT_NE(src, nullptr) << url;
    EXPECT_EQ(out, src);
    EXPECT_NE(dynamic_cast<zorvi::source_file*>(src.get()), nullptr);
    EXPECT_EQ(src->url(), url);
    EXPECT_EQ(src->state(), zorvi::source_closed);
    EXPECT_EQ(src->io_pool(), qel::common::Singleton<zorvi::zorvi_gctx>::instance()->get_io_pool());
    EXPECT_NE(src->io_pool(), nullptr);
  }
}

TEST(StreamTypeTable, MapsKnownNamesAndGivesZeroOtherwise) {
  // An unknown name gives the same 0 as "flv", so the result can't tell them apart. Case counts:
  // "MP4" is unknown.
  struct { const char* name; int value; } cases[] = {
      {"flv", 0}, {"mp4", 1}, {"hd2", 2}, {"hd3", 3}, {"3", 1}, {"4", 1}, {"5", 2},
      {"", 0}, {"hd4", 0}, {"MP4", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(zorvi::stream_type_value(c.name), c.value) << c.name;
}

TEST(SourceRequest, SignalWakesAWaiterOnlyWhenItWaits) {
  zorvi::source_async_open_ctx req;
  req.signal();
  EXPECT_FALSE(req.is_done());  // nobody waits: nothing recorded
  req.wait();                   // returns at once without the wait flag

  // Set before the thread starts, since a signal without the flag is lost. With it, a signal that
  // comes before the wait still counts, and the wait uses up the done mark.
  req.set_wait(true);
  std::thread t([&] { req.signal(); });
  req.wait();
  t.join();
  EXPECT_FALSE(req.is_done());
  EXPECT_FALSE(req.timed_out());

  req.wait_for(-1);  // nobody signals: 10 ms, then the time-out mark
  EXPECT_TRUE(req.timed_out());
}

}  // namespace
