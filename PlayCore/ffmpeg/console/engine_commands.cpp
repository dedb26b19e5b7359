#include "PlayCore/ffmpeg/console/engine_commands.h"

#include "PlayCore/ffmpeg/console/command_numbers.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "commons/log_manager.h"
#include "platform/debug/debug_output.h"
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
  PLATFORM_DEBUG("paused");
  out << "ID_PAUSED";
  const uint64_t ui = ctx.main_window;
  if (ui) platform::post_message(ui, WM_PLAY_PAUSED, 0, 0);
}

int pause_command(play_context& ctx, const std::vector<std::string>& tokens, std::ostringstream& out) {
  bool toggle = true;
  if (tokens.size() >= 2) {
    const bool wanted = command_int(tokens[1]) != 0;
    toggle = wanted != ctx.user_paused();
  }
  if (toggle) toggle_pause(ctx, out);
  if (tokens[0] == "pause_hide") follow_pause_with_window(ctx);
  return 0;
}

int seek_command(play_context& ctx, const std::vector<std::string>& tokens, std::ostringstream& out) {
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

int picture_command(play_context& ctx, const std::vector<std::string>& tokens, std::ostringstream& out) {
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

}  // namespace

int handle_engine_command(const std::shared_ptr<play_context>& ctx, std::vector<std::string>& tokens,
                          std::ostringstream& out) {
  if (tokens.empty()) return -1;
  if (!ctx) {
    out << "can not process command: " << tokens[0] << "\n";
    return -2;
  }
  if (tokens[0] == "pausing_keep" || tokens[0] == "pausing_keep_force") {
    tokens.erase(tokens.begin());
    if (tokens.empty()) return -3;
  }
  const std::string& command = tokens[0];
  const size_t n = tokens.size();

  if (command == "quit" || command == "exit") {
    ctx->notify_exit("recv quit command", 0);
    out << "Goodbye";
    return 0;
  }
  if (command == "loadfile") {
    if (n == 3) out << "loadfile returns " << ctx->open(tokens[1], command_int(tokens[2]));
    else usage(out, command, " <file_or_url> <append>");
    return 0;
  }
  if (command == "stop") {
    out << "stop succeeded";
    return 0;
  }
  if (command == "seek") return seek_command(*ctx, tokens, out);
  if (command == "pause" || command == "pause_hide") return pause_command(*ctx, tokens, out);
  if (command == "contrast" || command == "brightness" || command == "saturation")
    return picture_command(*ctx, tokens, out);
  if (command == "mute") {
    if (n >= 2) ctx->set_mute(command_int(tokens[1]));
    else usage(out, command, " <boolean value>");
    return 0;
  }
  if (command == "preload") {
    if (n >= 2) {
      ctx->set_demux_hold(command_int(tokens[1]) == 0 ? 1 : 0);
    } else {
      usage(out, command, " <int>");
      out << "1: enable 0: disable\n";
    }
    return 0;
  }
  if (command == "switch_ratio") {
    float ratio = 0;
    if (n >= 2 && command_float(tokens[1], &ratio)) ctx->set_aspect(ratio);
    else usage(out, command, " <float>");
    return 0;
  }
  if (command == "volume") {
    if (n >= 3) ctx->set_volume(command_int(tokens[1]), command_int(tokens[2]));
    else usage(out, command, " <value> <absolute>");
    return 0;
  }
  if (command == "dump") {
    tokens.erase(tokens.begin());
    ctx->dump(tokens, out);
    return 0;
  }
  if (command == "vswitch_resolution") {
    if (n == 2) {
      out << "vswitch_resolution returns " << ctx->switch_resolution(tokens[1]);
      config::instance()->resolution_switched = true;
    } else {
      usage(out, command, " [flv,mp4,hd2,hd3]");
    }
    return 0;
  }
  if (command == "rapid_mode") {
    config::instance()->rapid_mode = true;
    qel::common::Singleton<qel::common::Log_Manager>::instance()->log(qel::common::LM_INFO, "use rapid mode\n");
    return 0;
  }
  out << "Unknown command or invalid syntax.\n";
  return -1;
}

}  // namespace zorvi
