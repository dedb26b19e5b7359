/*
 * Passes library and process calls to the platform layer, turning command text into an argument
 * vector on the way. The process starters all end up in run(), which makes up to two attempts, and
 * to_result() folds every negative status into -1.
 */
#include "commons/process.h"

#include "commons/arg_list.h"
#include "platform/process/library.h"
#include "platform/process/process.h"

#include <vector>

namespace qel {
namespace utils {

namespace {

std::vector<std::string> command_line(const std::string& text) {
  qel::common::Quoted_Arg_List list(text.c_str());
  return std::vector<std::string>(list.argv, list.argv + list.argc);
}

int to_result(int status) { return status < 0 ? -1 : status; }

int run(const std::string& program, const std::string& args, platform::process_options options) {
  if (!program.empty()) {
    // program stays one argument here, so blanks in its path need no quotes.
    std::vector<std::string> argv{program};
    for (std::string& arg : command_line(args)) argv.push_back(std::move(arg));
    const int status = platform::run_process(argv, options);
    // Only process_start_failed leads to the second attempt; any other status, negative or not,
    // decides the result.
    if (status != platform::process_start_failed) return to_result(status);
  }
  // Here program is split as well: "ls -l" with "/tmp" becomes ls, -l and /tmp.
  const std::vector<std::string> argv =
      command_line(program.empty() ? args : program + " " + args);
  if (argv.empty()) return -1;
  options.search_path = true;
  return to_result(platform::run_process(argv, options));
}

}  // namespace

void* load_library(const std::string& path) { return platform::load_library(path); }
bool free_library(void* library) { return platform::free_library(library); }
void* get_proc_address(void* library, const char* name) {
  return platform::get_proc_address(library, name);
}

int run_process(const std::string& program, const std::string& args, int timeout_ms, bool use_job,
                bool /*hide*/, bool kill_on_close) {
  platform::process_options options;
  options.timeout_ms = timeout_ms;
  options.own_group = use_job;
  options.kill_on_close = kill_on_close;
  return run(program, args, options);
}

int run_process(const std::string& program, const std::string& args, int timeout_ms,
                bool /*hide*/) {
  platform::process_options options;
  options.timeout_ms = timeout_ms;
  return run(program, args, options);
}

int run_elevated(const std::string& file, const std::string& parameters, int timeout_ms) {
  // The quotes keep a file path with blanks in one piece, while parameters is split into
  // arguments. The last argument is hide, since four arguments pick the overload without a group.
  // The time-out also runs while pkexec waits for authorization.
  return run_process("pkexec", "\"" + file + "\" " + parameters, timeout_ms, false);
}

int load_resource(const std::string&, int, const std::string&, qel::common::Memory_Buffer*) {
  return -1;
}

bool is_maker_signed_file(const std::string&) { return false; }

}  // namespace utils
}  // namespace qel
