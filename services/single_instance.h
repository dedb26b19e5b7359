#pragma once
// One player per session. The first start takes the instance lock and runs;
// a later start hands its whole command line to every running main window
// (titled exactly kMainWindowTitle) and ends. The main window receives it as
// WM_COPYDATA tagged COPYDATA_COMMAND_LINE (app/messages/copy_data_receiver.h).
#include <cstdint>
#include <string>
#include <vector>

// The main window's title, by which a later start finds the running one.
extern const char kMainWindowTitle[];
// The tag (dwData) of a handed-over command line.
constexpr uint32_t COPYDATA_COMMAND_LINE = 1052;
// How long a later start waits for each window to take the command line.
constexpr int kHandOverTimeoutMs = 1500;
// How long a later start waits for the running instance's first window: two
// starts at the same moment must not lose the second one's file.
constexpr int kFirstWindowWaitMs = 3000;

struct instance_check {
  enum outcome {
    first,        // this is the first instance: start up
    handed_over,  // another runs and a window of it took the command line
                  // (or, with "/autorun", nothing was to be handed over): end
    not_taken,    // another runs but no window of it took the command line
  };
  outcome what = first;
  std::string why;  // for not_taken, in words
};

// Takes the instance lock, or hands this process's command line to the
// running instance: only a window that answered counts.
instance_check check_single_instance();
// Releases the instance lock; nothing when none is held.
void release_single_instance_mutex();

// The command line as handed over: the quoted executable path, then each
// non-empty argument quoted (services/command_line_text.h), one blank before
// each; an argument that names an existing file or folder is made absolute
// against `folder` (the receiver has another current folder). UTF-16, no
// terminator; bytes that are not UTF-8 as lone surrogates.
std::u16string hand_over_command_line(const std::string& executable, const std::vector<std::string>& arguments,
                                      const std::string& folder);
// An argument that names something existing, made absolute against
// `folder`; any other argument unchanged.
std::string absolute_if_existing(const std::string& argument, const std::string& folder);
// Whether the argument is the autostart marker "/autorun", as a whole.
bool is_autorun_argument(const std::string& argument);
