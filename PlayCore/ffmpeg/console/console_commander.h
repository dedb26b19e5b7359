#pragma once
// Text commands from standard input, one per line, run through the command
// interpreter; replies go to standard error.
#include "commons/module.h"
#include "commons/singleton.h"

#include <sstream>
#include <string>
#include <vector>

namespace zorvi {

class console_commander : public qel::common::Module, public qel::common::Singleton<console_commander> {
 public:
  // Reads from standard input, or from input_fd (tests).
  explicit console_commander(int input_fd = 0);
  ~console_commander() override;

  using qel::common::Module::init;
  // Only from FINISHED (else -1). With the configuration's console_win, the
  // terminal becomes the console, unless standard input is already fed by a
  // pipe, a socket or a file.
  virtual int init(std::vector<std::string>& args);
  int start() override;
  // The read loop, from STARTED (else -1): runs until stop, waiting on
  // standard input and on a stop signal, so that a stop from another thread
  // ends the wait at once.
  int run() override;
  int stop(int flags) override;
  int fini() override;

  const std::string& get_banner() const { return banner; }
  const std::string& get_prompt() const { return prompt; }

 protected:
  // The interpreter's execute and print.
  virtual int execute(const std::string& line, std::ostringstream& out);
  virtual void print(std::ostringstream& out);

 private:
  int input_fd_;
  int stop_fd_;  // an eventfd that stop() signals
  std::string banner;
  std::string prompt;
};

}  // namespace zorvi
