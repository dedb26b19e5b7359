#pragma once
// WM_COPYDATA between the player's processes: a running instance's main
// window listens on a local socket of its own, and a later start sends its
// command line there (SendMessageTimeoutW to every top-level window with a
// given title). The socket lives in "<runtime folder>/velor-windows/" under a
// name made of a hash of the window's title, its creation time and its pid,
// so that listing the folder finds the windows with a title in the order
// they were made.
//
// On the wire: the tag (dwData) and the byte count (cbData) as 32-bit
// little-endian numbers, then the bytes. The receiver answers in two steps:
// kCopyDataTaken as soon as it has read the whole record, then one byte once
// it has handled it: what its handler returned (the message's result, as
// SendMessage returns it). Handling may take long (a folder's scan shows its
// progress), so the sender's short time-out bounds the taking only. A sender
// talks only to a socket of its own user.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

namespace wm {
constexpr uint32_t copy_data = 74;  // WM_COPYDATA; lparam: a const copy_data_struct*
}  // namespace wm

// The largest record a window takes.
constexpr uint32_t kMaxCopyDataBytes = 1u << 20;
// The receiver's first byte: the record is whole and being handled. A
// handler's result is never this value.
constexpr uint8_t kCopyDataTaken = 0xFF;

// COPYDATASTRUCT: valid only while the receiver handles the message.
struct copy_data_struct {
  uint32_t data = 0;            // dwData: the sender's tag
  uint32_t size = 0;            // cbData: bytes at `bytes`
  const void* bytes = nullptr;  // lpData: null when size is 0
};

// The folder of the windows' sockets; empty when there is no runtime folder.
std::string copy_data_folder();

// The sockets of the windows titled exactly `title` (UTF-8), in the order
// the windows were made. A crashed instance leaves its socket behind: sending
// to it finds nobody and removes it.
std::vector<std::string> find_top_level_windows(const std::string& title);

enum class copy_data_result {
  delivered,  // the window answered
  no_answer,  // the window is there but did not take the record in time
  unfinished, // the window took the record but gave no result in time (or closed without one)
  gone,       // nobody listens there any more (its name is removed)
  not_ours,   // not a socket of this user (a link, a file, another user's): nothing was sent
};

// Sends the record to one window's socket and waits for the window to take
// it within `timeout_ms`, then for its result within `result_timeout_ms`
// more; `answer` (optional) gets the result when delivered.
copy_data_result send_copy_data(const std::string& window_socket, uint32_t tag, const void* bytes, uint32_t size,
                                int timeout_ms, uint8_t* answer = nullptr, int result_timeout_ms = 0);

// The record as it travels.
std::string encode_copy_data(uint32_t tag, const void* bytes, uint32_t size);

// Reads one record from the bytes that arrive; a record that announces more
// than `max_size` bytes is refused at its header.
class copy_data_reader {
 public:
  explicit copy_data_reader(uint32_t max_size = kMaxCopyDataBytes) : max_size_(max_size) {}
  // Takes the bytes that arrived; returns how many of them belong to the
  // record (the rest are not its own, nor anything after a refusal).
  size_t feed(const char* bytes, size_t size);
  bool complete() const { return have_header_ && !refused() && data_.size() == size_; }
  bool refused() const { return have_header_ && size_ > max_size_; }
  copy_data_struct record() const;
  // The byte count the sender announced.
  uint32_t announced_size() const { return size_; }

 private:
  uint32_t max_size_;
  char header_[8] = {};
  size_t header_bytes_ = 0;
  bool have_header_ = false;
  uint32_t tag_ = 0;
  uint32_t size_ = 0;
  std::string data_;
};

// The listening end of one window. Open, then watch fd() for readiness and
// call accept_connection(); each connection is read with a copy_data_reader
// (non-blocking), confirmed with confirm_taken() once whole, and answered
// with acknowledge() once handled.
class copy_data_endpoint {
 public:
  copy_data_endpoint() = default;
  // Closes the socket and removes its name.
  ~copy_data_endpoint();
  copy_data_endpoint(const copy_data_endpoint&) = delete;
  copy_data_endpoint& operator=(const copy_data_endpoint&) = delete;

  // Listens for the window titled `title` (UTF-8); false when it already
  // listens or the socket cannot be made.
  bool open(const std::string& title);
  void close();
  int fd() const { return fd_; }
  // The socket's path (for tests).
  const std::string& path() const { return path_; }
  // A new connection, non-blocking and close-on-exec; -1 with errno when
  // none waits (EAGAIN) or accepting failed (EMFILE when out of descriptors).
  int accept_connection();
  // Tells the sender its record is whole and being handled; false when the
  // sender has gone.
  static bool confirm_taken(int connection);
  // Tells the sender its record was handled, with the handler's result;
  // false when the sender has gone.
  static bool acknowledge(int connection, uint8_t answer = 1);
  // Whether the sender has gone (given up waiting) by now.
  static bool sender_gone(int connection);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace platform
