/*
 * Writes handed-over PCM behind a 44-byte header, while a clock pacer rather than the file decides
 * how many frames may be written and how many count as played. The methods share data_bytes_:
 * write adds to it, a stop cuts it back to what the pacer counts as played, and write_header
 * derives its two size fields from it. The header is rewritten at open, stop and close, so between
 * those points its sizes lag behind the data.
 */
#include "platform/sound/sink_wav.h"

#include "platform/files/regular_file.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

const int kLeadMs = 100;
const uint32_t kHeaderBytes = 44;

// WAV fields are little-endian, so the low byte goes first whatever the machine's own order.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

}  // namespace

bool sink_wav::open(const sound_format& format) {
  close();
  if (format.frame_bytes() <= 0 || format.rate <= 0) return false;
  format_ = format;
  const int fd = open_regular_file(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    return false;
  }
  data_bytes_ = 0;
  write_header();
  return true;
}

void sink_wav::write_header() {
  uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: with 1000 data bytes it is 1036.
  put32(h + 4, kHeaderBytes - 8 + data_bytes_);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, static_cast<uint32_t>(format_.channels));
  put32(h + 24, static_cast<uint32_t>(format_.rate));
  put32(h + 28, static_cast<uint32_t>(format_.rate * format_.frame_bytes()));
  put16(h + 32, static_cast<uint32_t>(format_.frame_bytes()));
  put16(h + 34, static_cast<uint32_t>(format_.bits));
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data_bytes_);
  long end = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file_);
  // Goes back to the end so that the next write appends; for a new file the position is already
  // just behind the header.
  if (end > static_cast<long>(kHeaderBytes)) std::fseek(file_, end, SEEK_SET);
  std::fflush(file_);
}

bool sink_wav::start() {
  // The lead is 100 ms of frames: 4410 at 44100 Hz.
  pacer_.start(format_.rate, format_.rate * kLeadMs / 1000);
  run_base_bytes_ = data_bytes_;
  return file_ != nullptr;
}

// Keeps the first `frames` of this run in the file: what follows was never
// played.
void sink_wav::truncate_run(int64_t frames) {
  // With 1000 bytes from earlier runs, 4-byte frames and 500 frames played, 3000 bytes stay.
  uint64_t keep = run_base_bytes_ + static_cast<uint64_t>(frames) * format_.frame_bytes();
  if (keep < data_bytes_) data_bytes_ = static_cast<uint32_t>(keep);
  // Buffered bytes must reach the file before the cut, or a later flush would write them after it.
  std::fflush(file_);
  if (ftruncate(fileno(file_), kHeaderBytes + data_bytes_) == 0)
    std::fseek(file_, kHeaderBytes + data_bytes_, SEEK_SET);
  write_header();
}

void sink_wav::stop() {
  if (file_) truncate_run(pacer_.played_frames());
}

size_t sink_wav::writable_bytes() {
  return static_cast<size_t>(pacer_.writable_frames()) * format_.frame_bytes();
}

size_t sink_wav::write(const uint8_t* data, size_t bytes) {
  if (!file_) return 0;
  // A trailing partial frame is neither written nor counted in the result.
  size_t frames = bytes / format_.frame_bytes();
  size_t whole = frames * format_.frame_bytes();
  size_t written = std::fwrite(data, 1, whole, file_);
  data_bytes_ += static_cast<uint32_t>(written);
  pacer_.handed(static_cast<int64_t>(frames));
  return whole;
}

void sink_wav::close() {
  if (!file_) return;
  write_header();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace platform
