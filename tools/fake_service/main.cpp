// VelorFakeService --script FILE [--log FILE] [--port N]
//
// The loopback fake of the online services as a program, for end-to-end tests
// of the player and the engine front end. It listens on 127.0.0.1 (a free
// port unless --port names one), prints "PORT <n>" on standard output once it
// listens, answers from the script file (format in tests/support/fake_script.h;
// the file is read again whenever it changes, so a test can re-script a
// running fake), appends every request to the log file as one JSON line, and
// runs until SIGTERM or SIGINT.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "tests/support/fake_script.h"
#include "tests/support/fake_service.h"

namespace {

struct script_file {
  std::string path;
  timespec stamp{};
  off_t size = -1;

  // Loads the script when the file changed since the last load.
  bool refresh(velor_test::fake_service& fake, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      error = "cannot read " + path;
      return false;
    }
    if (st.st_mtim.tv_sec == stamp.tv_sec && st.st_mtim.tv_nsec == stamp.tv_nsec && st.st_size == size)
      return true;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<velor_test::fake_route> routes;
    if (!velor_test::parse_fake_script(text.str(), routes, error)) return false;
    fake.set_script(std::move(routes));
    stamp = st.st_mtim;
    size = st.st_size;
    return true;
  }
};

int usage() {
  std::fprintf(stderr, "usage: VelorFakeService --script FILE [--log FILE] [--port N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  script_file script;
  std::string log_path;
  unsigned long port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--script") script.path = argv[++i];
    else if (arg == "--log") log_path = argv[++i];
    else if (arg == "--port") port = std::strtoul(argv[++i], nullptr, 10);
    else return usage();
  }
  if (script.path.empty() || port > 65535) return usage();

  // Signals are taken by sigwait below, on this thread only.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    velor_test::fake_service fake(static_cast<uint16_t>(port));
    std::string error;
    if (!script.refresh(fake, error)) {
      std::fprintf(stderr, "VelorFakeService: %s\n", error.c_str());
      return 1;
    }
    std::ofstream log;
    if (!log_path.empty()) log.open(log_path, std::ios::app | std::ios::binary);
    std::mutex log_lock;
    fake.set_listener([&](const velor_test::fake_request& request) {
      std::lock_guard<std::mutex> lock(log_lock);
      std::string why;
      if (!script.refresh(fake, why)) std::fprintf(stderr, "VelorFakeService: %s (old script kept)\n", why.c_str());
      if (log.is_open()) log << velor_test::fake_request_to_json(request) << '\n' << std::flush;
    });
    std::printf("PORT %u\n", unsigned(fake.port()));
    std::fflush(stdout);
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "VelorFakeService: %s\n", e.what());
    return 1;
  }
  return 0;
}
