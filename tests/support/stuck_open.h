#pragma once
// A play that never gets its data: a FIFO nobody writes to. Opening it for
// reading waits for a writer for ever; a test can tell when a thread of a
// process has got that far (and which threads a process runs), and free it
// at the end.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace velor_test {

// How many threads of `pid` are named `thread_name`; with `in_open`, only
// those that wait in open() or openat() (x86-64 system calls 2 and 257).
inline int count_threads(pid_t pid, const std::string& thread_name, bool in_open = false) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  int found = 0;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string name, call;
    std::ifstream(tasks + "/" + e->d_name + "/comm") >> name;
    std::ifstream(tasks + "/" + e->d_name + "/syscall") >> call;
    if (name == thread_name && (!in_open || call == "2" || call == "257")) ++found;
  }
  closedir(dir);
  return found;
}

inline bool thread_waits_in_open(pid_t pid, const std::string& thread_name) {
  return count_threads(pid, thread_name, true) > 0;
}

// A FIFO without a writer; the destructor opens it for writing once, so
// whatever still waits to read it sees its end, and removes it.
class writerless_fifo {
 public:
  explicit writerless_fifo(std::string path) : path_(std::move(path)) { mkfifo(path_.c_str(), 0600); }
  ~writerless_fifo() {
    const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace velor_test
