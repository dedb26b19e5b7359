#include "platform/instance/copy_data.h"

#include "platform/instance/runtime_folder.h"
#include "platform/process/forked_children.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

using clock_type = std::chrono::steady_clock;

// FNV-1a: the title's part of a socket name, "%016llx".
std::string title_key(const std::string& title) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : title) h = (h ^ c) * 0x100000001b3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// "<title key>-<creation time in ns, 16 hex digits>-<pid>": names of one
// title sort in the order the windows were made.
std::string socket_name(const std::string& title) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long long ns = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + now.tv_nsec;
  char rest[48];
  std::snprintf(rest, sizeof rest, "-%016llx-%d", ns, static_cast<int>(getpid()));
  return title_key(title) + rest;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A socket address holds about 100 bytes of path. A longer one is reached
// through the folder's descriptor (/proc/self/fd/N/name), which `folder_fd`
// then holds open; the caller closes it.
bool socket_address(const std::string& path, sockaddr_un& address, socklen_t& length, int& folder_fd) {
  address = {};
  address.sun_family = AF_UNIX;
  std::string use = path;
  if (use.size() >= sizeof address.sun_path) {
    folder_fd = ::open(folder_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return false;
    use = "/proc/self/fd/" + std::to_string(folder_fd) + "/" + name_of(path);
    if (use.size() >= sizeof address.sun_path) return false;
  }
  std::memcpy(address.sun_path, use.data(), use.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + use.size() + 1);
  return true;
}

// Rounded up: a wait never ends before the deadline.
int remaining_ms(clock_type::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_type::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline; false on time-out.
bool wait_for(int fd, short events, clock_type::time_point deadline) {
  for (;;) {
    pollfd p {fd, events, 0};
    const int r = poll(&p, 1, remaining_ms(deadline));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

void put_u32(char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t get_u32(const char* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
  return v;
}

struct fd_closer {
  int fd = -1;
  ~fd_closer() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string copy_data_folder() {
  const std::string runtime = runtime_folder();
  if (runtime.empty()) return std::string();
  const std::string folder = runtime + "/velor-windows";
  return ensure_private_folder(folder) ? folder : std::string();
}

std::vector<std::string> find_top_level_windows(const std::string& title) {
  std::vector<std::string> names;
  const std::string folder = copy_data_folder();
  if (folder.empty()) return names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  const std::string prefix = title_key(title) + "-";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = folder + "/" + name;
  return names;
}

std::string encode_copy_data(uint32_t tag, const void* bytes, uint32_t size) {
  std::string wire(8, '\0');
  put_u32(&wire[0], tag);
  put_u32(&wire[4], size);
  if (size) wire.append(static_cast<const char*>(bytes), size);
  return wire;
}

copy_data_result send_copy_data(const std::string& window_socket, uint32_t tag, const void* bytes, uint32_t size,
                                int timeout_ms, uint8_t* answer, int result_timeout_ms) {
  const auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
  // Only a socket of our own: a name replaced by a link would hand the
  // command line to whatever listens at the other end.
  struct stat st {};
  if (lstat(window_socket.c_str(), &st) != 0) return copy_data_result::gone;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) return copy_data_result::not_ours;
  fd_closer folder;
  sockaddr_un address;
  socklen_t length = 0;
  if (!socket_address(window_socket, address, length, folder.fd)) return copy_data_result::gone;
  fd_closer s {::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
  if (s.fd < 0) return copy_data_result::no_answer;
  // A local connect finishes at once, or says the listener's queue is full.
  while (::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    if (errno == EINTR) continue;
    if (errno == ECONNREFUSED) {
      ::unlink(window_socket.c_str());  // its window is gone for good
      return copy_data_result::gone;
    }
    if (errno != EAGAIN || remaining_ms(deadline) == 0) {
      return errno == ENOENT ? copy_data_result::gone : copy_data_result::no_answer;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The name may have changed since it was looked at: the one who listens
  // must be of this user too.
  ucred peer {};
  socklen_t peer_size = sizeof peer;
  if (getsockopt(s.fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != geteuid())
    return copy_data_result::not_ours;
  const std::string wire = encode_copy_data(tag, bytes, size);
  size_t sent = 0;
  while (sent < wire.size()) {
    const ssize_t n = ::send(s.fd, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!wait_for(s.fd, POLLOUT, deadline)) return copy_data_result::no_answer;
    } else {
      return copy_data_result::no_answer;
    }
  }
  // The first byte says the record was taken (or is already the result);
  // the result may then take as long as its handling.
  bool taken = false;
  auto result_deadline = deadline;
  for (;;) {
    const copy_data_result silent = taken ? copy_data_result::unfinished : copy_data_result::no_answer;
    if (!wait_for(s.fd, POLLIN, result_deadline)) return silent;
    char byte;
    const ssize_t n = ::recv(s.fd, &byte, 1, 0);
    if (n == 1 && static_cast<uint8_t>(byte) == kCopyDataTaken && !taken) {
      taken = true;
      result_deadline = clock_type::now() + std::chrono::milliseconds(result_timeout_ms);
      continue;
    }
    if (n == 1) {
      if (answer) *answer = static_cast<uint8_t>(byte);
      return copy_data_result::delivered;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) return silent;
  }
}

size_t copy_data_reader::feed(const char* bytes, size_t size) {
  size_t used = 0;
  if (!have_header_) {
    const size_t take = std::min(size, sizeof header_ - header_bytes_);
    std::memcpy(header_ + header_bytes_, bytes, take);
    header_bytes_ += take;
    used += take;
    if (header_bytes_ < sizeof header_) return used;
    have_header_ = true;
    tag_ = get_u32(header_);
    size_ = get_u32(header_ + 4);
  }
  if (refused()) return used;
  const size_t take = std::min<size_t>(size - used, size_ - data_.size());
  data_.append(bytes + used, take);
  return used + take;
}

copy_data_struct copy_data_reader::record() const {
  copy_data_struct r;
  r.data = tag_;
  r.size = static_cast<uint32_t>(data_.size());
  r.bytes = data_.empty() ? nullptr : data_.data();
  return r;
}

copy_data_endpoint::~copy_data_endpoint() { close(); }

bool copy_data_endpoint::open(const std::string& title) {
  if (fd_ >= 0) return false;
  const std::string folder = copy_data_folder();
  if (folder.empty()) return false;
  const std::string name = socket_name(title);
  // Made under a hidden name and renamed once it listens: a sender never
  // finds a socket that would refuse it.
  const std::string hidden = folder + "/." + name;
  fd_closer holder;
  sockaddr_un address;
  socklen_t length = 0;
  if (!socket_address(hidden, address, length, holder.fd)) return false;
  fd_closer s {::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
  if (s.fd < 0) return false;
  if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) return false;
  const std::string final_path = folder + "/" + name;
  if (::listen(s.fd, 16) != 0 || ::rename(hidden.c_str(), final_path.c_str()) != 0) {
    ::unlink(hidden.c_str());
    return false;
  }
  fd_ = s.fd;
  s.fd = -1;
  path_ = final_path;
  // A child forked and left hanging must not keep the window's socket
  // listening after the window is gone: a later start would wait on it.
  close_in_forked_children(fd_);
  return true;
}

void copy_data_endpoint::close() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  keep_in_forked_children(fd_);
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

int copy_data_endpoint::accept_connection() {
  if (fd_ < 0) return -1;
  for (;;) {
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c >= 0 || errno != EINTR) return c;
  }
}

bool copy_data_endpoint::confirm_taken(int connection) { return acknowledge(connection, kCopyDataTaken); }

bool copy_data_endpoint::acknowledge(int connection, uint8_t answer) {
  const char byte = static_cast<char>(answer);
  return ::send(connection, &byte, 1, MSG_NOSIGNAL) == 1;
}

bool copy_data_endpoint::sender_gone(int connection) {
  pollfd p {connection, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

}  // namespace platform
