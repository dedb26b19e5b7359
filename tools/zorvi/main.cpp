// VelorZorvi [engine options] FILE: plays FILE through the play-core bridge
// in the engine's own top-level window, prints every status text the engine
// posts on its own line and, last, "FINISHED <error code>"; runs the text
// commands read from standard input and those sent to the local control
// servers. Exits 0 when the play ended with code 0, else 1 (2 for a wrong
// command line).
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/config_options.h"
#include "PlayCore/ffmpeg/console/console_session.h"
#include "PlayCore/ffmpeg/console/control_session.h"
#include "PlayCore/play_core_model.h"
#include "commons/text_convert.h"
#include "tools/zorvi/status_printer.h"

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

void usage() {
  std::fprintf(stderr, "usage: VelorZorvi [engine options] [--] FILE\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The engine options go into the configuration first; the bridge's own
  // option list (volume, mute, the file) is parsed over them.
  zorvi::config& cfg = *zorvi::config::instance();
  std::vector<std::string> locations;
  const int parsed = zorvi::parse_engine_options(cfg, argc, argv, locations);
  if (parsed == 'h') {
    usage();
    return 0;
  }
  if (parsed != 0 || locations.size() != 1) {
    usage();
    return 2;
  }

  // Standard output carries the status texts alone: the engine's logger,
  // which always writes to standard output, is sent to standard error.
  std::fflush(stdout);
  const int status_fd = dup(1);
  std::FILE* status_out = status_fd >= 0 ? fdopen(status_fd, "w") : nullptr;
  if (!status_out || dup2(2, 1) < 0) {
    std::fprintf(stderr, "VelorZorvi: cannot set up standard output\n");
    return 2;
  }
  velor::status_printer printer(status_out);
  const platform::window_id main_window = printer.open();
  if (!main_window) {
    std::fprintf(stderr, "VelorZorvi: cannot receive the engine's messages\n");
    return 2;
  }
  // Text commands typed on standard input ("pause", "seek 10 0", "quit", ...)
  // act on the play; replies go to standard error.
  zorvi::console_session console;
  // The same commands over the local control servers, unless --edbg 0.
  zorvi::control_session control;
  if (control.http_port() != 0 || control.udp_port() != 0)
    std::fprintf(stderr, "VelorZorvi: control http 127.0.0.1:%u udp 127.0.0.1:%u\n", control.http_port(),
                 control.udp_port());
  CVLPlayCoreModel& model = CVLPlayCoreModel::instance();
  model.SetHostWindows(main_window, 0);
  if (!model.Play(qel::utils::utf8_to_wstring(locations.front()), cfg.volume, cfg.mute != 0)) {
    std::fprintf(stderr, "VelorZorvi: cannot start the play thread\n");
    return 1;
  }
  const int code = printer.run_until_finished(model.PlaySerial());
  console.stop();
  model.Stop();
  model.RequestStop();
  return code == 0 ? 0 : 1;
}
