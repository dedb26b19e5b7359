#pragma once
// The engine's log module: sets the process-wide logger up from the engine
// configuration (levels, targets, line prefix and the log file in the engine
// folder of the per-user data folder), and appends runtime-information lines
// to that file.
#include "commons/memory_buffer.h"
#include "commons/module.h"
#include "commons/singleton.h"

#include <string>
#include <vector>

namespace zorvi {

class config;

class log_manager : public qel::common::Module, public qel::common::Singleton<log_manager> {
 public:
  // Set up with this process's configuration record.
  log_manager();
  // Set up with another record (tests).
  explicit log_manager(config& cfg);

  using qel::common::Module::init;
  // Only from FINISHED (else -1): configures the logger from the record and
  // starts it; -1 when the logger does not start.
  virtual int init(std::vector<std::string>& args);
  int start() override;  // INITIALIZED -> STARTED, else -1
  int stop(int flags) override;
  int fini() override;  // closes the logger's file

  // The log file for a configured name: an absolute name is kept (its folders
  // are created); any other becomes <per-user data>/zorvi/<name>.log.
  static std::string log_file_path(const std::string& name);

 private:
  config& cfg_;
};

// Writes text and "\r\n" into buf and appends the buffer's bytes to the file
// named by the configuration's runtime_info_name. 0.
int append_runtime_info(const std::string& text, qel::common::Memory_Buffer& buf);

}  // namespace zorvi

// Stopped by the engine while the process ends, after other statics are gone.
template <>
struct qel::common::Singleton_Never_Destroyed<zorvi::log_manager> {
  static constexpr bool value = true;
};
