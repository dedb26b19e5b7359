#include "PlayCore/ffmpeg/console/console_async_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs the reader over a pipe until the input ends and returns what it wrote.
std::string replies_to(const std::string& input, std::vector<std::string>* lines) {
  int in[2], out[2];
  EXPECT_EQ(0, pipe2(in, O_CLOEXEC));
  EXPECT_EQ(0, pipe2(out, O_CLOEXEC));
  boost::asio::io_context io;
  auto reader = zorvi::console_async_reader::create(io, in[0], out[1], [lines](const std::string& line, std::ostringstream& o) {
    lines->push_back(line);
    o << "<" << line.size() << ">";
    return line == "help" ? -1 : 0;
  });
  reader->start();
  reader.reset();
  close(in[0]);
  close(out[1]);
  std::thread feeder([&] {
    size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(in[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(in[1]);
  });
  std::string written;
  std::thread collector([&] {
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) written.append(buf, static_cast<size_t>(n));
  });
  io.run();  // ends when the input has ended and every reply is written
  feeder.join();
  io.restart();
  // The reader is gone with its last handler: its output end is closed.
  collector.join();
  close(out[0]);
  return written;
}

TEST(ConsoleAsyncReader, EachLineIsRunAndItsReplyWrittenInOrder) {
  std::vector<std::string> lines;
  EXPECT_EQ("<4><0><9><4>", replies_to("help\n\nseek 10 0\nmute\nlast", &lines));
  // A last line without a break is not read.
  EXPECT_EQ((std::vector<std::string>{"help", "", "seek 10 0", "mute"}), lines);
}

TEST(ConsoleAsyncReader, ALineAboveTheLimitIsDroppedWhole) {
  std::vector<std::string> lines;
  const std::string huge(zorvi::console_async_reader::max_line + 1000, 'q');
  EXPECT_EQ("<0><6>", replies_to(huge + " seek\nmute 1\n", &lines));
  EXPECT_EQ((std::vector<std::string>{"", "mute 1"}), lines);
}

}  // namespace
