#include "PlayCore/ffmpeg/console/engine_commands.h"

#include "PlayCore/ffmpeg/console/command_numbers.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "platform/window/window.h"

namespace zorvi {

namespace {

void usage(std::ostringstream& out, const std::string& command, const char* text) {
  out << command << text << "\n";
}

// The window step of "pause_hide": the engine window follows the pause state.
void follow_pause_with_window(play_context& ctx) {
  const uint64_t window = ctx.video_window;
  if (window && platform::is_window(window)) platform::show_window(window, !ctx.user_paused());
}

void toggle_pause(play_context& ctx, std::ostringstream& out) {
  ctx.toggle_pause();
  if (!ctx.user_paused()) return;
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "paused");
  out << "ID_PAUSED";
  const uint64_t ui = ctx.main_window;
  if (ui) platform::post_message(ui, WM_PLAY_PAUSED, 0, 0);
}

int pause_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  bool toggle = true;
  if (tokens.size() >= 2) {
    const bool wanted = command_int(tokens[1]) != 0;
    toggle = wanted != ctx.user_paused();
  }
  if (toggle) toggle_pause(ctx, out);
  if (tokens[0] == "pause_hide") follow_pause_with_window(ctx);
  return 0;
}

int seek_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  float seconds = 0;
  if (tokens.size() == 3 && command_seconds(tokens[1], &seconds)) {
    ctx.seek(seconds, command_int(tokens[2]));
    return 0;
  }
  usage(out, tokens[0], " <value> [type]");
  out << "\t type 0: relative seek 1: seek to % 2: absolution position\n"
      << "All the functionalities might not be fully implemented currently.\n";
  return 0;
}

int picture_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  if (tokens.size() < 2) {
    usage(out, tokens[0], " <value>");
    return 0;
  }
  const int value = command_int(tokens[1]);
  if (tokens[0] == "contrast") ctx.set_contrast(value);
  else if (tokens[0] == "brightness") ctx.set_brightness(value);
  else ctx.set_saturation(value);
  return 0;
}

int quit_command(play_context& ctx, std::vector<std::string>&, std::ostringstream& out) {
  ctx.notify_exit("recv quit command", 0);
  // An advertisement that played to its end keeps its window open (the
  // notice above leaves it); a quit ends the play all the same.
  if (ctx.ad_mode && ctx.error() == 0) ctx.post_close(0);
  out << "Goodbye";
  return 0;
}

int loadfile_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  if (tokens.size() == 3) out << "loadfile returns " << ctx.open(tokens[1], command_int(tokens[2]));
  else usage(out, tokens[0], " <file_or_url> <append>");
  return 0;
}

int stop_command(play_context&, std::vector<std::string>&, std::ostringstream& out) {
  out << "stop succeeded";
  return 0;
}

int mute_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  if (tokens.size() >= 2) ctx.set_mute(command_int(tokens[1]));
  else usage(out, tokens[0], " <boolean value>");
  return 0;
}

int preload_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  if (tokens.size() >= 2) {
    ctx.set_demux_hold(command_int(tokens[1]) == 0 ? 1 : 0);
  } else {
    usage(out, tokens[0], " <int>");
    out << "1: enable 0: disable\n";
  }
  return 0;
}

int switch_ratio_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  float ratio = 0;
  if (tokens.size() >= 2 && command_float(tokens[1], &ratio)) ctx.set_aspect(ratio);
  else usage(out, tokens[0], " <float>");
  return 0;
}

int volume_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  if (tokens.size() >= 3) ctx.set_volume(command_int(tokens[1]), command_int(tokens[2]));
  else usage(out, tokens[0], " <value> <absolute>");
  return 0;
}

int dump_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  tokens.erase(tokens.begin());
  ctx.dump(tokens, out);
  return 0;
}

int switch_resolution_command(play_context& ctx, std::vector<std::string>& tokens, std::ostringstream& out) {
  if (tokens.size() == 2) {
    out << "vswitch_resolution returns " << ctx.switch_resolution(tokens[1]);
    config::instance()->resolution_switched = true;
  } else {
    usage(out, tokens[0], " [flv,mp4,hd2,hd3]");
  }
  return 0;
}

int rapid_mode_command(play_context&, std::vector<std::string>&, std::ostringstream&) {
  config::instance()->rapid_mode = true;
  ENGINE_LOG(log_info, "use rapid mode\n");
  return 0;
}

using command_fn = int (*)(play_context&, std::vector<std::string>&, std::ostringstream&);

// The one table of the engine's commands: the interpreter registers these
// names (help lists them) and dispatch runs their handlers. The
// "pausing_keep" prefixes are names without a handler of their own.
const struct {
  const char* name;
  command_fn run;
} engine_command_table[] = {
    {"exit", quit_command},
    {"quit", quit_command},
    {"loadfile", loadfile_command},
    {"stop", stop_command},
    {"seek", seek_command},
    {"pause", pause_command},
    {"pause_hide", pause_command},
    {"contrast", picture_command},
    {"brightness", picture_command},
    {"saturation", picture_command},
    {"mute", mute_command},
    {"switch_ratio", switch_ratio_command},
    {"volume", volume_command},
    {"dump", dump_command},
    {"vswitch_resolution", switch_resolution_command},
    {"rapid_mode", rapid_mode_command},
    {"pausing_keep_force", nullptr},
    {"pausing_keep", nullptr},
    {"preload", preload_command},
};

}  // namespace

std::vector<std::string> engine_command_names() {
  std::vector<std::string> names;
  for (const auto& c : engine_command_table) names.emplace_back(c.name);
  return names;
}

int handle_engine_command(const std::shared_ptr<play_context>& ctx, std::vector<std::string>& tokens,
                          std::ostringstream& out) {
  if (tokens.empty()) return err_refused;
  if (!ctx) {
    out << "can not process command: " << tokens[0] << "\n";
    return command_without_play;
  }
  if (tokens[0] == "pausing_keep" || tokens[0] == "pausing_keep_force") {
    tokens.erase(tokens.begin());
    if (tokens.empty()) return command_prefix_only;
  }
  for (const auto& c : engine_command_table)
    if (c.run && tokens[0] == c.name) return c.run(*ctx, tokens, out);
  out << "Unknown command or invalid syntax.\n";
  return err_refused;
}

}  // namespace zorvi
