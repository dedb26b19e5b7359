#pragma once
// Runs the engine front end VelorZorvi as a child process, feeds its standard
// input and collects the lines it prints and its standard error; finds the engine's top-level window on the display and
// reads its pixels.
#include "tests/support/bin_dir.h"

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zorvi_test {

class zorvi_run {
 public:
  // Starts VelorZorvi (or another program of build/bin) with `args`; `env`
  // pairs are set in the child only, which runs in `cwd` when one is given.
  // With free_descriptors >= 0 the child starts with its standard streams
  // alone and may open only that many descriptors more.
  zorvi_run(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& cwd = std::string(), const std::string& program = "VelorZorvi",
            int free_descriptors = -1) {
    int fds[2], err[2], in[2];
    if (pipe(fds) != 0 || pipe2(err, O_CLOEXEC) != 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      dup2(err[1], 2);
      dup2(in[1], 0);
      for (int fd : {fds[0], fds[1], err[0], err[1]}) close(fd);
      for (const auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      if (free_descriptors >= 0) {
        for (int fd = 3; fd < 4096; ++fd) close(fd);
        const rlimit limit = {static_cast<rlim_t>(3 + free_descriptors), static_cast<rlim_t>(3 + free_descriptors)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
      }
      const std::string exe = velor_test::bin_dir() + "/" + program;
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(exe.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    close(err[1]);
    close(in[1]);
    out_fd_ = fds[0];
    err_fd_ = err[0];
    in_fd_ = in[0];
    reader_ = std::thread([this] { read_lines(); });
    err_reader_ = std::thread([this] { read_errors(); });
  }
  ~zorvi_run() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      wait_exit(std::chrono::seconds(10));
    }
    if (reader_.joinable()) reader_.join();
    if (err_reader_.joinable()) err_reader_.join();
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
    close_input();
  }
  zorvi_run(const zorvi_run&) = delete;
  zorvi_run& operator=(const zorvi_run&) = delete;

  // The exit code, or -1 when the process did not end in time (it is killed).
  int wait_exit(std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!exited_) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        exited_ = true;
        code_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (reader_.joinable()) reader_.join();
    if (err_reader_.joinable()) err_reader_.join();
    return code_;
  }

  // Whether the child has ended (then wait_exit gives its code at once).
  bool exited() {
    if (!exited_ && pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return exited_;
  }

  // The child's peak resident memory so far (VmHWM), KiB; 0 once it is gone.
  long peak_memory_kib() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
    return 0;
  }

  pid_t pid() const { return pid_; }

  // Sends a signal to the child while it runs.
  void signal(int sig) {
    if (pid_ > 0 && !exited_) kill(pid_, sig);
  }

  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_;
  }

  // Everything the child wrote to standard error (also passed on to ours).
  std::string errors() {
    std::lock_guard<std::mutex> guard(mutex_);
    return errors_;
  }

  // Writes to the child's standard input; false once the child is gone.
  bool send(const std::string& bytes) {
    size_t done = 0;
    while (in_fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = ::send(in_fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return in_fd_ >= 0;
  }
  // Ends the child's standard input.
  void close_input() {
    if (in_fd_ >= 0) close(in_fd_);
    in_fd_ = -1;
  }

 private:
  void read_lines() {
    std::string pending;
    char buf[4096];
    for (;;) {
      const ssize_t n = read(out_fd_, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = pending.find('\n')) != std::string::npos) {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.push_back(pending.substr(0, nl));
        pending.erase(0, nl + 1);
      }
    }
  }

  void read_errors() {
    char buf[4096];
    ssize_t n;
    while ((n = read(err_fd_, buf, sizeof buf)) > 0) {
      if (::write(2, buf, static_cast<size_t>(n)) < 0) {
      }
      std::lock_guard<std::mutex> guard(mutex_);
      errors_.append(buf, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int in_fd_ = -1;
  std::thread reader_;
  std::thread err_reader_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::string errors_;
  bool exited_ = false;
  int code_ = -1;
};

// Makes a clip with the ffmpeg tool; false when the tool failed.
inline bool make_clip(const std::string& path, const std::string& inputs_and_codecs) {
  const std::string cmd = "ffmpeg -nostdin -v error -y " + inputs_and_codecs + " \"" + path + "\"";
  return std::system(cmd.c_str()) == 0;
}

// The position of an "ID_ST <seconds> ..." line, or -1.
inline double status_position(const std::string& line) {
  if (line.compare(0, 6, "ID_ST ") != 0) return -1;
  return std::atof(line.c_str() + 6);
}

// A mapped top-level window of the display titled `title`, or 0.
inline uint32_t find_top_level(xcb_connection_t* c, const char* title) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  uint32_t found = 0;
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_NET_WM_NAME"), nullptr);
  const xcb_atom_t net_wm_name = atom ? atom->atom : xcb_atom_t{XCB_ATOM_WM_NAME};
  std::free(atom);
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
  if (!tree) return 0;
  xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
    // The UTF-8 title, or the plain one (Qt writes a non-Latin title there as compound text).
    for (xcb_atom_t name : {net_wm_name, xcb_atom_t{XCB_ATOM_WM_NAME}}) {
      xcb_get_property_reply_t* p = xcb_get_property_reply(
          c, xcb_get_property(c, 0, children[i], name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
      if (p && a && a->map_state == XCB_MAP_STATE_VIEWABLE &&
          std::string(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p)) == title)
        found = children[i];
      std::free(p);
    }
    std::free(a);
  }
  std::free(tree);
  return found;
}

// The window's pixels as 0xRRGGBB, row by row (empty when unreadable).
inline std::vector<uint32_t> grab(xcb_connection_t* c, uint32_t window, int& width, int& height) {
  std::vector<uint32_t> out;
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!g) return out;
  width = g->width;
  height = g->height;
  std::free(g);
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
  if (!r) return out;
  const uint8_t* d = xcb_get_image_data(r);
  out.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t v;
    std::memcpy(&v, d + i * 4, 4);
    out[i] = v & 0x00FFFFFFu;
  }
  std::free(r);
  return out;
}

}  // namespace zorvi_test
