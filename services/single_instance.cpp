#include "services/single_instance.h"

#include "commons/text_convert.h"
#include "platform/folders/folders.h"
#include "platform/instance/copy_data.h"
#include "platform/instance/named_mutex.h"
#include "platform/process/command_line.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <thread>

const char kMainWindowTitle[] = "VelorTesmo播放器";

namespace {

constexpr char kMutexName[] = "Cnvjuaue_Alddb_Bejias_0897-27-36";

std::unique_ptr<platform::named_mutex> g_mutex;

// Hands the text to every window with the title. False when no window was
// there to take it (none listed, or every one listed is gone).
bool hand_over(const std::u16string& text) {
  bool reached = false;
  const uint32_t size = static_cast<uint32_t>(text.size() * sizeof(char16_t));
  for (const std::string& window : platform::find_top_level_windows(kMainWindowTitle)) {
    const auto result = platform::send_copy_data(window, COPYDATA_COMMAND_LINE, size ? text.data() : nullptr, size,
                                                 kHandOverTimeoutMs);
    if (result != platform::copy_data_result::gone) reached = true;
  }
  return reached;
}

}  // namespace

std::string absolute_if_existing(const std::string& argument, const std::string& folder) {
  struct stat st {};
  if (argument.empty() || stat(argument.c_str(), &st) != 0) return argument;
  if (argument[0] == '/' || folder.empty()) return argument;
  return folder + (folder.back() == '/' ? "" : "/") + argument;
}

bool is_autorun_argument(const std::string& argument) { return argument == "/autorun"; }

std::u16string hand_over_command_line(const std::string& executable, const std::vector<std::string>& arguments,
                                      const std::string& folder) {
  std::string line = "\"" + executable + "\"";
  for (const std::string& argument : arguments) {
    if (!argument.empty()) line += " \"" + absolute_if_existing(argument, folder) + "\"";
  }
  return qel::utils::utf8_to_utf16(line);
}

bool check_single_instance() {
  g_mutex = std::make_unique<platform::named_mutex>(kMutexName);
  if (!g_mutex->already_exists()) return false;

  std::vector<std::string> arguments = platform::command_line_arguments();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  if (std::any_of(arguments.begin(), arguments.end(), is_autorun_argument)) return true;
  const std::u16string text =
      hand_over_command_line(platform::module_file_name(), arguments, platform::current_folder());

  // The running instance may still be starting (no window yet) or be ending
  // (its lock not yet released): wait for either, within a bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstWindowWaitMs);
  for (;;) {
    if (hand_over(text)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (g_mutex->try_take()) return false;
  }
}

void release_single_instance_mutex() { g_mutex.reset(); }
