#include "PlayCore/ffmpeg/play/payload_queue.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace zorvi;
using namespace std::chrono_literals;

namespace {

// A data payload of a given byte size that counts its destructions.
struct counted : payload {
  explicit counted(int bytes, std::atomic<int>* gone = nullptr) : payload(kind_data), gone_(gone) {
    size_bytes = bytes;
  }
  ~counted() override {
    if (gone_) ++*gone_;
  }
  std::atomic<int>* gone_;
};

std::unique_ptr<payload> data(int bytes, std::atomic<int>* gone = nullptr) {
  return std::make_unique<counted>(bytes, gone);
}

using velor_test::eventually;

}  // namespace

TEST(PayloadQueue, FlushMarkersAdvanceTheSerialAndStampLaterPayloads) {
  payload_queue q;
  ASSERT_EQ(q.push(data(1), 1), 0);
  EXPECT_EQ(q.serial(), 0);
  ASSERT_EQ(q.push_flush(), 0);  // unstamped, still advances
  EXPECT_EQ(q.serial(), 1);
  auto later = std::make_shared<counted>(1);
  ASSERT_EQ(q.push(later, 1), 0);
  EXPECT_EQ(later->serial, 1);
  auto unstamped = std::make_shared<counted>(1);
  unstamped->serial = 42;
  ASSERT_EQ(q.push(unstamped, 0), 0);
  EXPECT_EQ(unstamped->serial, 42);

  q.flush();
  EXPECT_EQ(q.size(), 0);
  EXPECT_EQ(q.byte_size(), 0);
  EXPECT_EQ(q.serial(), 1);  // flush() keeps the serial
  EXPECT_EQ(q.pushed(), 4);

  // A seek's flush: one step from the old content to the new serial's marker.
  ASSERT_EQ(q.push(data(7), 1), 0);
  ASSERT_EQ(q.flush_with_marker(), 0);
  EXPECT_EQ(q.serial(), 2);
  EXPECT_EQ(q.size(), 1);
  EXPECT_EQ(q.byte_size(), 0);
  payload_ptr out;
  ASSERT_EQ(q.pop(out, 0), 1);
  EXPECT_EQ(out->kind, kind_flush);
}

// The waits the play threads block on: a producer waits for room, a consumer
// for data, and each wait ends at once when its cause goes away.
TEST(PayloadQueueWaits, RoomComesWithAPopAFlushOrTheFeedersAbort) {
  payload_queue frames, packets;
  ASSERT_EQ(frames.push(data(1), 1), 0);
  ASSERT_EQ(frames.push(data(1), 1), 0);
  EXPECT_EQ(frames.wait_for_room(3, 0, &packets), 1);  // 2 < 3
  EXPECT_EQ(frames.wait_for_room(2, 5, &packets), 0);  // full: the time-out

  std::atomic<int> result{99};
  auto producer = [&] { result = frames.wait_for_room(2, -1, &packets); };
  std::thread waiting(producer);
  payload_ptr out;
  ASSERT_EQ(frames.pop(out, 0), 1);
  waiting.join();
  EXPECT_EQ(result, 1);

  ASSERT_EQ(frames.push(data(1), 1), 0);
  waiting = std::thread(producer);
  frames.flush();
  waiting.join();
  EXPECT_EQ(result, 1);

  ASSERT_EQ(frames.push(data(1), 1), 0);
  ASSERT_EQ(frames.push(data(1), 1), 0);
  waiting = std::thread(producer);
  packets.abort(1);  // the stop of a decoder: its packet queue first ...
  frames.wake();     // ... then a look at why it waits
  waiting.join();
  EXPECT_EQ(result, -1);
}

TEST(PayloadQueueWaits, DataEndsAWaitAtOnceAndATimeOutCountsAsNone) {
  payload_queue q;
  payload_ptr out;
  EXPECT_EQ(q.pop(out, 5), 0);
  std::atomic<int> got{99};
  std::thread consumer([&] {
    payload_ptr p;
    got = q.pop(p, 60000);  // far longer than the test may take
  });
  ASSERT_EQ(q.push(data(1), 1), 0);
  consumer.join();
  EXPECT_EQ(got, 1);
}

TEST(PayloadQueueWaits, TakingAQueueToItsMarkCallsTheProducer) {
  payload_queue q;
  std::atomic<int> calls{0};
  q.set_low_water(1, [&] { ++calls; });
  for (int i = 0; i < 3; ++i) ASSERT_EQ(q.push(data(1), 1), 0);
  payload_ptr out;
  ASSERT_EQ(q.pop(out, 0), 1);  // 2 left: above the mark
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(q.pop(out, 0, 1), 1);  // kept: nothing taken
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(q.pop(out, 0), 1);  // 1 left
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(q.drop_front(), 1);  // 0 left
  EXPECT_EQ(calls, 2);
}

TEST(PayloadQueue, ByteTotalsFollowPushPopKeepAndDrop) {
  payload_queue q;
  ASSERT_EQ(q.push(data(100), 1), 0);
  ASSERT_EQ(q.push(data(20), 1), 0);
  ASSERT_EQ(q.push_front(data(3), 1), 0);
  EXPECT_EQ(q.size(), 3);
  EXPECT_EQ(q.byte_size(), 123);
  EXPECT_EQ(q.pushed(), 2);  // the front push is not counted

  payload_ptr out;
  ASSERT_EQ(q.pop(out, 0, 1), 1);  // keep
  EXPECT_EQ(out->size(), 3);
  EXPECT_EQ(q.size(), 3);
  EXPECT_EQ(q.byte_size(), 123);
  ASSERT_EQ(q.pop(out, 0), 1);
  EXPECT_EQ(out->size(), 3);
  EXPECT_EQ(q.byte_size(), 120);
  EXPECT_EQ(q.drop_front(), 1);
  EXPECT_EQ(q.byte_size(), 20);
  ASSERT_EQ(q.pop(out, 0), 1);
  EXPECT_EQ(q.byte_size(), 0);
  EXPECT_EQ(q.drop_front(), 0);
  EXPECT_EQ(q.pop(out, 0), 0);
  EXPECT_EQ(q.pop(out, 5), 0);  // one short wait, then nothing

  // Packets count their compressed size.
  auto pkt = std::make_unique<av_packet>();
  ASSERT_EQ(av_new_packet(pkt->pkt, 77), 0);
  ASSERT_EQ(q.push(std::move(pkt), 1), 0);
  EXPECT_EQ(q.byte_size(), 77);
  ASSERT_EQ(q.push_null_packet(3), 0);
  ASSERT_EQ(q.pop(out, 0), 1);
  ASSERT_EQ(q.pop(out, 0), 1);
  auto* null_packet = static_cast<av_packet*>(out.get());
  EXPECT_EQ(null_packet->type, type_packet);
  EXPECT_EQ(null_packet->pkt->size, 0);
  EXPECT_EQ(null_packet->pkt->data, nullptr);
  EXPECT_EQ(null_packet->pkt->stream_index, 3);
}

TEST(PayloadQueue, AbortRefusesAndFreesPushesAndStartReopensWithAFlushMarker) {
  payload_queue q;
  q.abort(1);
  std::atomic<int> gone{0};
  EXPECT_EQ(q.push(data(5, &gone), 1), -1);
  EXPECT_EQ(gone, 1);  // the refused payload did not leak
  EXPECT_EQ(q.push_front(data(5, &gone), 1), -1);
  EXPECT_EQ(gone, 2);
  EXPECT_EQ(q.push_stream_marker(kind_open_stream, 2), -1);
  EXPECT_EQ(q.push(std::unique_ptr<payload>(), 1), -1);
  auto shared = std::make_shared<counted>(5);
  EXPECT_EQ(q.push(shared, 1), -1);
  EXPECT_EQ(shared.use_count(), 1);
  payload_ptr out;
  EXPECT_EQ(q.pop(out, 0), -1);
  EXPECT_EQ(q.size(), 0);

  const int serial = q.serial();
  ASSERT_EQ(q.start(), 0);
  EXPECT_EQ(q.serial(), serial + 1);
  ASSERT_EQ(q.push_stream_marker(kind_stream_index, 4), 0);
  ASSERT_EQ(q.pop(out, 0), 1);
  EXPECT_EQ(out->kind, kind_flush);
  ASSERT_EQ(q.pop(out, 0), 1);
  EXPECT_EQ(out->kind, kind_stream_index);
  EXPECT_EQ(out->stream_index(), 4);
}

TEST(PayloadQueue, AbortWakesEveryWaiter) {
  payload_queue q;
  std::atomic<int> ended{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      payload_ptr out;
      if (q.pop(out, -1) == -1) ++ended;
    });
  }
  // Give every waiter the chance to block; the outcome does not depend on it.
  std::this_thread::sleep_for(20ms);
  q.abort(1);
  EXPECT_TRUE(eventually([&] { return ended == 4; }));
  for (auto& t : waiters) t.join();
  EXPECT_EQ(ended, 4);
}

TEST(PayloadQueue, AWaitingConsumerGetsWhatIsPushed) {
  payload_queue q;
  std::atomic<int> got{0};
  std::thread consumer([&] {
    payload_ptr out;
    while (q.pop(out, -1) == 1) got += out->size();
  });
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(q.push(data(i), 1), 0);
  EXPECT_TRUE(eventually([&] { return got == 5050; }));
  q.abort(1);
  consumer.join();
}

TEST(Payload, MarkersOwnTheirStreamIndexAndFramesCopyPictures) {
  auto marker = payload::stream_marker(kind_close_stream, 9);
  EXPECT_EQ(marker->stream_index(), 9);
  EXPECT_EQ(payload(kind_flush).stream_index(), -1);
  EXPECT_EQ(marker->as_frame(), nullptr);

  av_frame f;
  EXPECT_EQ(f.as_frame(), &f);
  AVFrame* src = av_frame_alloc();
  EXPECT_EQ(f.copy_picture(src), -1);  // no picture
  src->format = AV_PIX_FMT_YUV420P;
  src->width = 33;
  src->height = 17;
  src->sample_aspect_ratio = AVRational{4, 3};
  ASSERT_EQ(av_frame_get_buffer(src, 0), 0);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) src->data[0][y * src->linesize[0] + x] = uint8_t(x + y);
  f.pts = 1.5;
  f.pos = 1234;
  f.width = 33;
  f.height = 17;
  ASSERT_EQ(f.copy_picture(src), 0);
  ASSERT_EQ(f.copy_picture(src), 0);  // a second copy replaces the first
  EXPECT_EQ(f.picture.width, 33);
  EXPECT_EQ(f.picture.height, 17);
  EXPECT_EQ(f.picture.linesize[0], 33);  // alignment 1
  EXPECT_EQ(f.picture.sar_num, 4);
  EXPECT_EQ(f.picture.sar_den, 3);
  EXPECT_EQ(f.picture.pts, 1.5);
  EXPECT_EQ(f.picture.pos, 1234);
  EXPECT_EQ(f.picture.format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(f.picture.d_width, 33);
  EXPECT_EQ(f.picture.data[0][16 * 33 + 32], uint8_t(48));
  av_frame_free(&src);
}

TEST(Payload, SharedPicturesOutliveTheDecodersFrame) {
  AVFrame* src = av_frame_alloc();
  src->format = AV_PIX_FMT_YUV420P;
  src->width = 32;
  src->height = 16;
  ASSERT_EQ(av_frame_get_buffer(src, 0), 0);
  src->data[0][5] = 77;
  av_frame f;
  f.width = 32;
  f.height = 16;
  ASSERT_EQ(f.share_picture(src), 0);
  EXPECT_EQ(f.picture.data[0], src->data[0]);  // no copy
  EXPECT_EQ(f.picture.linesize[0], src->linesize[0]);
  EXPECT_EQ(f.picture.d_width, 32);
  av_frame_free(&src);  // the decoder lets go of its frame
  EXPECT_EQ(f.picture.data[0][5], 77);
  ASSERT_EQ(f.copy_picture(f.frame), 0);  // a copy may replace a shared picture
  EXPECT_EQ(f.picture.linesize[0], 32);
}
