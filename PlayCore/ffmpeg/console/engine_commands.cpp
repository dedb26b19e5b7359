/*
 * Maps each command name to a function that reads its arguments and acts on the play context.
 * handle_engine_command finds the row, steps over one prefix if there is one, and runs the row's
 * function with the row's variant; a false result brings the row's usage as the reply. Names,
 * functions and usage share one table, so the names given to the interpreter match those
 * dispatched here. Functions see the command's own name as token 0, so a size of 3 means two
 * arguments.
 */
#include "PlayCore/ffmpeg/console/engine_commands.h"

#include "PlayCore/ffmpeg/console/command_numbers.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "platform/window/window.h"

namespace zorvi {

namespace {

// Which of the names sharing a handler ran: the handler acts on its row's
// variant, never on the name.
enum class command_variant {
  plain,
  prefix,            // "pausing_keep": the command follows it
  pause_only,        // "pause"
  pause_and_window,  // "pause_hide": the engine window follows the pause state
  picture_contrast,
  picture_brightness,
  picture_saturation,
};

// Carries out a command; false when its arguments do not fit it, and the
// reply is then its row's usage.
using command_fn = bool (*)(play_context&, command_variant, std::vector<std::string>&, std::ostringstream&);

// The window step of "pause_hide": the engine window follows the pause state.
void follow_pause_with_window(play_context& ctx) {
  // No window, or a handle whose window is gone, makes this step do nothing.
  const uint64_t window = ctx.host.video_window;
  if (window && platform::is_window(window)) platform::show_window(window, !ctx.user_paused());
}

void toggle_pause(play_context& ctx, std::ostringstream& out) {
  ctx.toggle_pause();
  // The state is read back after the toggle, so the text and the message to the main window go out
  // only on entering pause; resuming writes nothing.
  if (!ctx.user_paused()) return;
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "paused");
  out << "ID_PAUSED";
  const uint64_t ui = ctx.host.main_window;
  if (ui) platform::post_message(ui, WM_PLAY_PAUSED, 0, 0);
}

// Without an argument the pause state flips; with one it is set, by flipping only when the wanted
// state differs. "pause 1" on a paused play finds both true and toggles nothing, so no second
// notice is sent. Text that is not a number counts as 0 and resumes.
bool pause_command(play_context& ctx, command_variant variant, std::vector<std::string>& tokens,
                   std::ostringstream& out) {
  bool toggle = true;
  if (tokens.size() >= 2) {
    const bool wanted = command_int(tokens[1]) != 0;
    toggle = wanted != ctx.user_paused();
  }
  if (toggle) toggle_pause(ctx, out);
  // Done even when nothing was toggled, so "pause_hide 1" on a play that is already paused still
  // hides the window.
  if (variant == command_variant::pause_and_window) follow_pause_with_window(ctx);
  return true;
}

bool seek_command(play_context& ctx, command_variant, std::vector<std::string>& tokens, std::ostringstream&) {
  float seconds = 0;
  // Infinite, NaN or too large positions end in the usage reply without a seek. The seek type is
  // passed on unchecked.
  if (tokens.size() != 3 || !command_seconds(tokens[1], &seconds)) return false;
  ctx.seek(seconds, command_int(tokens[2]));
  return true;
}

bool picture_command(play_context& ctx, command_variant variant, std::vector<std::string>& tokens,
                     std::ostringstream&) {
  if (tokens.size() < 2) return false;
  const int value = command_int(tokens[1]);
  // The last branch takes whatever variant is left, so a new picture setting needs a branch of its
  // own before it. Values are held to the int range only.
  if (variant == command_variant::picture_contrast) ctx.set_contrast(value);
  else if (variant == command_variant::picture_brightness) ctx.set_brightness(value);
  else ctx.set_saturation(value);
  return true;
}

bool quit_command(play_context& ctx, command_variant, std::vector<std::string>&, std::ostringstream& out) {
  ctx.notify_exit("recv quit command", 0);
  // An advertisement that played to its end keeps its window open (the
  // notice above leaves it); a quit ends the play all the same.
  if (ctx.host.ad_mode && ctx.error() == 0) ctx.post_close(0);
  out << "Goodbye";
  return true;
}

bool loadfile_command(play_context& ctx, command_variant, std::vector<std::string>& tokens, std::ostringstream& out) {
  // A location with a blank in it reaches here as more than three tokens when the interpreter
  // split the line, and gets the usage.
  if (tokens.size() != 3) return false;
  // A failed open shows only in this number; the command itself counts as carried out because its
  // arguments fitted.
  out << "loadfile returns " << ctx.open(tokens[1], command_int(tokens[2]));
  return true;
}

bool stop_command(play_context&, command_variant, std::vector<std::string>&, std::ostringstream& out) {
  out << "stop succeeded";
  return true;
}

bool mute_command(play_context& ctx, command_variant, std::vector<std::string>& tokens, std::ostringstream&) {
  if (tokens.size() < 2) return false;
  ctx.set_mute(command_int(tokens[1]));
  return true;
}

bool preload_command(play_context& ctx, command_variant, std::vector<std::string>& tokens, std::ostringstream&) {
  if (tokens.size() < 2) return false;
  // The sense is reversed between command and context: "preload 1" sets the hold to 0, "preload 0"
  // sets it to 1.
  ctx.set_demux_hold(command_int(tokens[1]) == 0 ? 1 : 0);
  return true;
}

bool switch_ratio_command(play_context& ctx, command_variant, std::vector<std::string>& tokens, std::ostringstream&) {
  float ratio = 0;
  // Text that is not a number passes as ratio 0; only values outside the float range are refused.
  if (tokens.size() < 2 || !command_float(tokens[1], &ratio)) return false;
  ctx.set_aspect(ratio);
  return true;
}

bool volume_command(play_context& ctx, command_variant, std::vector<std::string>& tokens, std::ostringstream&) {
  if (tokens.size() < 3) return false;
  ctx.set_volume(command_int(tokens[1]), command_int(tokens[2]));
  return true;
}

bool dump_command(play_context& ctx, command_variant, std::vector<std::string>& tokens, std::ostringstream& out) {
  // The command's name is dropped so that dump gets the arguments alone; this changes the caller's
  // vector.
  tokens.erase(tokens.begin());
  ctx.dump(tokens, out);
  return true;
}

bool switch_resolution_command(play_context& ctx, command_variant, std::vector<std::string>& tokens,
                               std::ostringstream& out) {
  if (tokens.size() != 2) return false;
  out << "vswitch_resolution returns " << ctx.switch_resolution(tokens[1]);
  ctx.downloads().resolution_switched = true;
  return true;
}

bool rapid_mode_command(play_context& ctx, command_variant, std::vector<std::string>&, std::ostringstream&) {
  // Only raises the flag; no command in the table lowers it again.
  ctx.downloads().rapid_mode = true;
  ENGINE_LOG(log_info, "use rapid mode\n");
  return true;
}

// Ties a name to its function, the variant handed to that function and its usage text. A row
// without a function must never be called, which handle_engine_command checks. A row without usage
// gives no reply of its own when its function returns false.
struct command_row {
  const char* name;
  command_fn run;  // none for a prefix
  command_variant variant;
  // Written after the name when the arguments do not fit (with the lines
  // after the first); none for a command that takes any arguments.
  const char* usage;
};

// The one table of the engine's commands, in the order the interpreter
// registers them ("help" lists them).
const command_row engine_command_table[] = {
    {"exit", quit_command, command_variant::plain, nullptr},
    {"quit", quit_command, command_variant::plain, nullptr},
    {"loadfile", loadfile_command, command_variant::plain, " <file_or_url> <append>"},
    {"stop", stop_command, command_variant::plain, nullptr},
    {"seek", seek_command, command_variant::plain,
     " <value> [type]\n"
     "\t type 0: relative seek 1: seek to % 2: absolution position\n"
     "All the functionalities might not be fully implemented currently."},
    {"pause", pause_command, command_variant::pause_only, nullptr},
    {"pause_hide", pause_command, command_variant::pause_and_window, nullptr},
    {"contrast", picture_command, command_variant::picture_contrast, " <value>"},
    {"brightness", picture_command, command_variant::picture_brightness, " <value>"},
    {"saturation", picture_command, command_variant::picture_saturation, " <value>"},
    {"mute", mute_command, command_variant::plain, " <boolean value>"},
    {"switch_ratio", switch_ratio_command, command_variant::plain, " <float>"},
    {"volume", volume_command, command_variant::plain, " <value> <absolute>"},
    {"dump", dump_command, command_variant::plain, nullptr},
    {"vswitch_resolution", switch_resolution_command, command_variant::plain, " [flv,mp4,hd2,hd3]"},
    {"rapid_mode", rapid_mode_command, command_variant::plain, nullptr},
    {"pausing_keep_force", nullptr, command_variant::prefix, nullptr},
    {"pausing_keep", nullptr, command_variant::prefix, nullptr},
    {"preload", preload_command, command_variant::plain, " <int>\n1: enable 0: disable"},
};

// The match is exact and case-sensitive. The pointer refers to the static table, so it stays valid
// and is not owned by the caller.
const command_row* find_command(const std::string& name) {
  for (const command_row& row : engine_command_table)
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace

// The prefixes are included on purpose: the interpreter looks up the first token only, so
// "pausing_keep mute 1" would be unknown to it without them.
std::vector<std::string> engine_command_names() {
  std::vector<std::string> names;
  for (const command_row& row : engine_command_table) names.emplace_back(row.name);
  return names;
}

// Runs one split command. For "pausing_keep mute 1" the prefix row is found first, its token is
// erased, and "mute" is looked up and run with the tokens "mute" and "1". The caller's tokens are
// changed by this.
int handle_engine_command(const std::shared_ptr<play_context>& ctx, std::vector<std::string>& tokens,
                          std::ostringstream& out) {
  if (tokens.empty()) return err_refused;
  // This comes before the lookup, so without a play even an unknown name gets this reply and
  // result.
  if (!ctx) {
    out << "can not process command: " << tokens[0] << "\n";
    return command_without_play;
  }
  const command_row* row = find_command(tokens[0]);
  if (row && row->variant == command_variant::prefix) {
    tokens.erase(tokens.begin());
    if (tokens.empty()) return command_prefix_only;
    row = find_command(tokens[0]);  // one prefix only: a second is no command
  }
  // A second prefix does have a row, but one without a function, so it is refused here like an
  // unknown name.
  if (!row || !row->run) {
    out << "Unknown command or invalid syntax.\n";
    return err_refused;
  }
  // Arguments that do not fit still give the result 0; the usage text is the only sign. A bare
  // "mute" answers "mute <boolean value>".
  if (!row->run(*ctx, row->variant, tokens, out) && row->usage) out << row->name << row->usage << "\n";
  return 0;
}

}  // namespace zorvi
