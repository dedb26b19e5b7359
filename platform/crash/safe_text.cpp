/*
 * Formats text into caller-owned memory and pushes bytes to descriptors using plain loops and
 * system calls. The number formatters produce digits in reverse into a small local array, then
 * send them through add_char to the bounded add, which is where cutting and termination happen.
 * The output helpers loop over partial writes, and write_stderr adds a time budget so that a
 * stalled terminal cannot block the caller for good.
 */
#include "platform/crash/safe_text.h"

#include <cerrno>
#include <poll.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

safe_text::safe_text(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
  if (capacity_ > 0) buffer_[0] = '\0';
}

void safe_text::clear() {
  size_ = 0;
  truncated_ = false;
  if (capacity_ > 0) buffer_[0] = '\0';
}

safe_text& safe_text::add(const char* text, size_t length) {
  if (capacity_ == 0) {
    truncated_ = truncated_ || length > 0;
    return *this;
  }
  // size_ never exceeds capacity_ - 1, so this cannot wrap. With capacity 8 and size 5 the room is
  // 2: adding "abc" stores "ab" and sets truncated_.
  size_t room = capacity_ - 1 - size_;
  if (length > room) {
    length = room;
    truncated_ = true;
  }
  for (size_t i = 0; i < length; ++i) buffer_[size_ + i] = text[i];
  size_ += length;
  buffer_[size_] = '\0';
  return *this;
}

safe_text& safe_text::add(const char* text) { return text ? add(text, safe_strlen(text)) : *this; }

safe_text& safe_text::add_char(char c) { return add(&c, 1); }

safe_text& safe_text::add_repeated(char c, size_t count) {
  for (size_t i = 0; i < count; ++i) add_char(c);
  return *this;
}

safe_text& safe_text::add_udec(uint64_t value, int width, char pad) {
  char digits[24];
  int n = 0;
  // The body runs before the test so that zero still yields one digit.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) add_char(pad);
  while (n > 0) add_char(digits[--n]);
  return *this;
}

safe_text& safe_text::add_dec(int64_t value, int width) {
  char digits[24];
  int n = 0;
  bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude does not
  // fit in a signed value.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  // The sign is stored after the digits because the array is printed backwards. For -42 in width 6
  // it holds '2', '4', '-', and three blanks come first.
  if (negative) digits[n++] = '-';
  bool left = width < 0;
  int field = left ? -width : width;
  if (!left)
    for (int i = n; i < field; ++i) add_char(' ');
  for (int i = n - 1; i >= 0; --i) add_char(digits[i]);
  if (left)
    for (int i = n; i < field; ++i) add_char(' ');
  return *this;
}

safe_text& safe_text::add_hex(uint64_t value, int width, bool upper, char pad) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[16];
  int n = 0;
  do {
    digits[n++] = symbols[value & 0xF];
    value >>= 4;
  } while (value != 0);
  // A negative width moves the padding to the right, where it is blank whatever `pad` is, since
  // trailing zeros would change the number.
  bool left = width < 0;
  int field = left ? -width : width;
  if (!left)
    for (int i = n; i < field; ++i) add_char(pad);
  for (int i = n - 1; i >= 0; --i) add_char(digits[i]);
  if (left)
    for (int i = n; i < field; ++i) add_char(' ');
  return *this;
}

bool write_fully(int fd, const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = ::write(fd, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

namespace {
int64_t monotonic_ms() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

bool write_within(int fd, const void* data, size_t length, int budget_ms) {
  const char* p = static_cast<const char*>(data);
  // The deadline is fixed once for the whole call and not renewed by progress. After it has
  // passed, poll no longer waits, so writing goes on just as long as the descriptor is ready at
  // once.
  int64_t deadline = monotonic_ms() + budget_ms;
  while (length > 0) {
    int64_t left = deadline - monotonic_ms();
    struct pollfd ready = {fd, POLLOUT, 0};
    int n = ::poll(&ready, 1, left > 0 ? static_cast<int>(left) : 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    // A pipe that polls writable takes at least this much without blocking.
    size_t chunk = length < 4096 ? length : 4096;
    ssize_t written = ::write(fd, p, chunk);
    if (written < 0) {
      // EAGAIN returns to poll, which waits for the time left instead of spinning on write.
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    p += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

void write_stderr(const char* text) { write_within(2, text, safe_strlen(text), 500); }

size_t safe_strlen(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

size_t safe_copy(char* destination, size_t capacity, const char* source) {
  if (capacity == 0) return 0;
  size_t n = 0;
  // One byte stays reserved for the terminator. A null source gives an empty string.
  while (source && source[n] != '\0' && n + 1 < capacity) {
    destination[n] = source[n];
    ++n;
  }
  destination[n] = '\0';
  return n;
}

bool make_directories(const char* path) {
  char partial[4096];
  size_t length = safe_copy(partial, sizeof partial, path);
  // A byte left over at path[length] means the copy was cut; going on would create a folder with a
  // shortened name.
  if (length == 0 || path[length] != '\0') return false;
  // Starting at 1 skips a leading slash, and including the terminator creates the last component.
  // "/a/b" makes "/a", then "/a/b".
  for (size_t i = 1; i <= length; ++i) {
    if (partial[i] != '/' && partial[i] != '\0') continue;
    char saved = partial[i];
    partial[i] = '\0';
    if (::mkdir(partial, 0700) != 0 && errno != EEXIST) return false;
    partial[i] = saved;
  }
  // EEXIST is also reported when a plain file has that name, so the final path is checked to be a
  // folder.
  struct stat info;
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace platform
