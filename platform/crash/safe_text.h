#pragma once
// Text building and output that are safe inside a signal handler: no
// allocation, no locks, no stdio. Everything the crash path prints goes
// through these.
#include <cstddef>
#include <cstdint>

namespace platform {

// Appends into a caller-owned buffer, always NUL-terminated; text that does
// not fit is cut and remembered as truncated.
class safe_text {
 public:
  safe_text(char* buffer, size_t capacity);

  safe_text& add(const char* text);
  safe_text& add(const char* text, size_t length);
  safe_text& add_char(char c);
  safe_text& add_repeated(char c, size_t count);
  // Decimal, right-aligned in `width` with blanks (left-aligned when negative).
  safe_text& add_dec(int64_t value, int width = 0);
  safe_text& add_udec(uint64_t value, int width = 0, char pad = ' ');
  // Hexadecimal without prefix; zero-padded to `width` unless `pad` says otherwise;
  // a negative width left-aligns with blanks (printf's "%-8x").
  safe_text& add_hex(uint64_t value, int width = 0, bool upper = false, char pad = '0');

  const char* c_str() const { return buffer_; }
  size_t size() const { return size_; }
  bool truncated() const { return truncated_; }
  void clear();

 private:
  char* buffer_;
  size_t capacity_;
  size_t size_ = 0;
  bool truncated_ = false;
};

// A fixed-size text on the caller's stack.
template <size_t N>
class safe_text_buffer : public safe_text {
 public:
  safe_text_buffer() : safe_text(storage_, N) {}

 private:
  char storage_[N];
};

// write(2) until everything is written or an error other than EINTR occurs.
bool write_fully(int fd, const void* data, size_t length);
// Like write_fully, but gives up when `fd` (a terminal or pipe nobody drains)
// takes no bytes for `budget_ms`: a crash path must not hang on its output.
bool write_within(int fd, const void* data, size_t length, int budget_ms);
// Writes a NUL-terminated text to standard error.
void write_stderr(const char* text);

size_t safe_strlen(const char* text);
// Copies at most capacity-1 bytes and terminates; returns the copied length.
size_t safe_copy(char* destination, size_t capacity, const char* source);

// Creates a folder and its missing parents with mkdir(2) alone.
bool make_directories(const char* path);

}  // namespace platform
