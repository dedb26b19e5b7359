#pragma once
// The engine's text-command interpreter: the table of command names and their
// handlers, line splitting and dispatch. "help" and "module" are answered
// here; every other command goes to the engine's global context, whose rows
// are in engine_commands.h.
#include "commons/module.h"
#include "commons/singleton.h"

#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace zorvi {

class command_render : public qel::common::Module, public qel::common::Singleton<command_render> {
 public:
  using handler = std::function<int(std::vector<std::string>& tokens, std::ostringstream& out)>;
  // The result of a command this interpreter answers itself: its reply is
  // the text, no engine command ran.
  static constexpr int answered_here = -1;

  command_render() = default;

  using qel::common::Module::init;
  // Only from FINISHED (else -1); names the module. 0.
  virtual int init(std::vector<std::string>& args);
  // Fills the command table. 0.
  int start() override;
  // RUNNING becomes STOPPING. 0.
  int stop(int flags) override;
  int fini() override;

  // Splits the line at blanks and tabs and runs its command: the handler's
  // result, or -1 with the unknown-command text for a line naming none.
  virtual int execute(const std::string& line, std::ostringstream& out);
  // Writes the reply text to standard error.
  virtual void print(std::ostringstream& out);
  // "help" lists the commands (further tokens: err_refused, nothing written);
  // answered_here.
  virtual int help(std::vector<std::string>& tokens, std::ostringstream& out);
  // "module [name [detail]]" writes the module status table; answered_here.
  virtual int module_status(std::vector<std::string>& tokens, std::ostringstream& out);

  // A name already present keeps its first handler.
  void register_command(const std::string& name, handler h);

  static constexpr const char* unknown_command_text =
      "unkown command, type 'help' command for all supported now.\n";

 protected:
  // Where the engine's commands go: the global context's handler.
  virtual int engine_command(std::vector<std::string>& tokens, std::ostringstream& out);

 private:
  // Readers (console, control servers) may run execute while the table fills.
  std::mutex table_lock;
  std::map<std::string, handler> commands;
};

}  // namespace zorvi
