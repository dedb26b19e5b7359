#pragma once
// The engine's text commands carried out against a play context: quit, load,
// seek, pause, picture, sound and dump commands. Each is one row of a table
// with its handler, its variant (for names that share a handler) and the
// usage text it replies with when its arguments do not fit.
#include "PlayCore/ffmpeg/core/host_messages.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zorvi {

class play_context;

// The names of the engine's commands, in the order they are registered.
std::vector<std::string> engine_command_names();

// Results of handle_engine_command besides 0 and err_refused.
constexpr int command_without_play = -2;  // no play context
constexpr int command_prefix_only = -3;   // a "pausing_keep" prefix without a command

// Runs tokens (the command name first) against ctx, replying into out.
// 0 done (usage replies included), err_refused (-1) no tokens or an unknown
// command, command_without_play, command_prefix_only.
int handle_engine_command(const std::shared_ptr<play_context>& ctx, std::vector<std::string>& tokens,
                          std::ostringstream& out);

}  // namespace zorvi
