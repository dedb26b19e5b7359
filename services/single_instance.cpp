#include "services/single_instance.h"

#include "services/command_line_text.h"
#include "platform/folders/folders.h"
#include "platform/instance/copy_data.h"
#include "platform/instance/named_mutex.h"
#include "platform/process/command_line.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

const char kMainWindowTitle[] = "VelorTesmo播放器";

namespace {

constexpr char kMutexName[] = "Cnvjuaue_Alddb_Bejias_0897-27-36";

std::unique_ptr<platform::named_mutex> g_mutex;

struct hand_over_result {
  bool taken = false;       // some window answered
  bool unanswered = false;  // some window is there but did not take it
  bool unfinished = false;  // some window took it but did not answer
  uint8_t answer = 0;       // the best answer
};

// Hands the text to every window with the title.
hand_over_result hand_over(const std::u16string& text) {
  hand_over_result r;
  const uint32_t size = static_cast<uint32_t>(text.size() * sizeof(char16_t));
  for (const std::string& window : platform::find_top_level_windows(kMainWindowTitle)) {
    uint8_t answer = 0;
    switch (platform::send_copy_data(window, COPYDATA_COMMAND_LINE, size ? text.data() : nullptr, size,
                                     kHandOverTimeoutMs, &answer, kHandOverResultTimeoutMs)) {
      case platform::copy_data_result::delivered:
        r.taken = true;
        if (r.answer != hand_over_opened) r.answer = answer;
        break;
      case platform::copy_data_result::no_answer:
        r.unanswered = true;
        break;
      case platform::copy_data_result::unfinished:
        r.unfinished = true;
        break;
      default:  // gone, or not a window of ours
        break;
    }
  }
  return r;
}

// Why no window took the command line while the lock is held: the holder
// may be a player still starting or stuck, or some other process (another
// user's, or not a player at all), which the user must be told about.
std::string no_window_reason() {
  const std::string waited = " within " + std::to_string(kFirstWindowWaitMs) + " ms";
  const platform::lock_holder holder = g_mutex->holder();
  if (holder.pid == 0)
    return "no window of a running player was found" + waited + ", and the holder of the instance lock " +
           g_mutex->path() + " could not be identified";
  const std::string process = "process " + std::to_string(holder.pid) + " (" + holder.program + ")";
  if (holder.uid == geteuid() && holder.program == platform::module_file_name())
    return "no window of the running player, " + process + ", was found" + waited;
  return "the instance lock " + g_mutex->path() + " is held by " + process + " of user " +
         std::to_string(holder.uid) + ", which is not a player of this user";
}

}  // namespace

std::string absolute_if_existing(const std::string& argument, const std::string& folder) {
  struct stat st {};
  if (argument.empty() || stat(argument.c_str(), &st) != 0) return argument;
  if (argument[0] == '/' || folder.empty()) return argument;
  return folder + (folder.back() == '/' ? "" : "/") + argument;
}

std::u16string hand_over_command_line(const std::string& executable, const std::vector<std::string>& arguments,
                                      const std::string& folder) {
  std::u16string line = quote_command_line_argument(executable);
  for (const std::string& argument : arguments) {
    if (!argument.empty()) line += u" " + quote_command_line_argument(absolute_if_existing(argument, folder));
  }
  return line;
}

instance_check check_single_instance() {
  g_mutex = std::make_unique<platform::named_mutex>(kMutexName);
  if (!g_mutex->already_exists()) return {};

  std::vector<std::string> arguments = platform::command_line_arguments();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  if (std::any_of(arguments.begin(), arguments.end(), is_autorun_argument)) return {instance_check::handed_over, ""};
  const std::u16string text =
      hand_over_command_line(platform::module_file_name(), arguments, platform::current_folder());
  if (text.size() * sizeof(char16_t) > platform::kMaxCopyDataBytes)
    return {instance_check::not_taken, "the command line is too long to hand over to the running player"};

  // The running instance may still be starting (no window yet) or be ending
  // (its lock not yet released): wait for either, within a bound. A window
  // that was there but did not answer may still read the command line late:
  // it is not sent again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstWindowWaitMs);
  for (;;) {
    const hand_over_result r = hand_over(text);
    if (r.taken) return {instance_check::handed_over, "", r.answer};
    if (r.unfinished)
      return {instance_check::not_taken,
              "the running player took the command line but gave no answer (it ended, or had not finished within " +
                  std::to_string(kHandOverResultTimeoutMs / 1000) + " s)"};
    if (r.unanswered)
      return {instance_check::not_taken, "the running player did not answer within " +
                                             std::to_string(kHandOverTimeoutMs) + " ms"};
    if (std::chrono::steady_clock::now() >= deadline) return {instance_check::not_taken, no_window_reason()};
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (g_mutex->try_take()) return {};
  }
}

void release_single_instance_mutex() { g_mutex.reset(); }
