/*
 * Turns a line of text into a call of the handler registered under its first token. start fills
 * the table of names; execute splits the line, copies the matching handler out of the table and
 * runs it with all the tokens, the name included. The handler's text collects in the caller's
 * stream and its result is passed back unchanged. Until start has run, the table is empty and a
 * line gets the unknown-command reply.
 */
#include "PlayCore/ffmpeg/console/command_render.h"

#include "PlayCore/ffmpeg/console/command_numbers.h"
#include "PlayCore/ffmpeg/console/engine_commands.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "commons/module_manager.h"

#include <cstdio>

namespace zorvi {

namespace {

std::vector<std::string> split_tokens(const std::string& line) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  // Runs of separators give no empty tokens, so "  seek  10 0" splits into three. Quotes have no
  // meaning here: an argument with a blank in it becomes several tokens.
  while ((pos = line.find_first_not_of(" \t", pos)) != std::string::npos) {
    const size_t end = line.find_first_of(" \t", pos);
    tokens.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    // After the last token pos is npos; the next search from there finds nothing and ends the
    // loop.
    pos = end;
  }
  return tokens;
}

}  // namespace

int command_render::init(std::vector<std::string>&) {
  if (get_state() != FINISHED) return err_refused;
  set_state(INITIALIZING);
  set_name("command_render");
  set_state(INITIALIZED);
  return 0;
}

int command_render::start() {
  register_command("help", [this](std::vector<std::string>& t, std::ostringstream& o) { return help(t, o); });
  register_command("module",
                   [this](std::vector<std::string>& t, std::ostringstream& o) { return module_status(t, o); });
  for (const std::string& name : engine_command_names())
    register_command(name, [this](std::vector<std::string>& t, std::ostringstream& o) { return engine_command(t, o); });
  return 0;
}

int command_render::stop(int) {
  if (get_state() == RUNNING) set_state(STOPPING);
  return 0;
}

int command_render::fini() {
  set_state(FINISHED);
  return 0;
}

void command_render::register_command(const std::string& name, handler h) {
  std::lock_guard<std::mutex> guard(table_lock);
  commands.emplace(name, std::move(h));
}

int command_render::execute(const std::string& line, std::ostringstream& out) {
  std::vector<std::string> tokens = split_tokens(line);
  handler found;
  if (!tokens.empty()) {
    // The lock covers the lookup only. The handler runs on a copy after the release, because help
    // takes the same non-recursive mutex and would deadlock if called under it.
    std::lock_guard<std::mutex> guard(table_lock);
    auto it = commands.find(tokens[0]);
    if (it != commands.end()) found = it->second;
  }
  // A blank line has no tokens, leaves found empty and ends here as well.
  if (!found) {
    out << unknown_command_text;
    return err_refused;
  }
  return found(tokens, out);
}

void command_render::print(std::ostringstream& out) {
  const std::string text = out.str();
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int command_render::help(std::vector<std::string>& tokens, std::ostringstream& out) {
  if (tokens.size() > 1) return err_refused;
  out << "allowed commands:\n\n";
  std::lock_guard<std::mutex> guard(table_lock);
  // The map is ordered, so the names come out sorted, not in the order of registration.
  for (const auto& entry : commands) out << entry.first << "\n";
  out << "\n";
  return answered_here;
}

int command_render::module_status(std::vector<std::string>& tokens, std::ostringstream& out) {
  // A missing name goes on as null and a missing detail as 0.
  const char* name = tokens.size() > 1 && !tokens[1].empty() ? tokens[1].c_str() : nullptr;
  const int detail = tokens.size() > 2 ? command_int(tokens[2]) : 0;
  qel::common::Module_Manager* manager = qel::common::Module::manager();
  if (!manager) manager = qel::common::Singleton<qel::common::Module_Manager>::instance();
  manager->dump(out, name, detail);
  return answered_here;
}

int command_render::engine_command(std::vector<std::string>& tokens, std::ostringstream& out) {
  return zorvi_gctx::instance()->handle_command(tokens, out);
}

}  // namespace zorvi
