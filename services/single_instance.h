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
// How long it then waits for the window to say what it did with it: opening
// a folder scans it first, showing its progress, for as long as that lasts.
constexpr int kHandOverResultTimeoutMs = 10 * 60 * 1000;
// How long a later start waits for the running instance's first window: two
// starts at the same moment must not lose the second one's file.
constexpr int kFirstWindowWaitMs = 3000;

// What the running window did with a handed-over command line: its answer.
enum hand_over_answer : uint8_t {
  hand_over_opened = 1,           // took a file or folder to play, and plays it
  hand_over_nothing_named = 2,    // no argument named anything to open: the window came forward
                                  // (or stayed as it was, with "-min")
  hand_over_nothing_to_open = 3,  // the arguments named nothing that exists, or "-min" kept it shut
  hand_over_file_missing = 4,     // the path taken was gone when the window came to open it
  hand_over_no_media = 5,         // a folder without media files, or its search was cancelled
};

struct instance_check {
  enum outcome {
    first,        // this is the first instance: start up
    handed_over,  // another runs and a window of it took the command line
                  // (or, with "/autorun", nothing was to be handed over): end
    not_taken,    // another runs but no window of it took the command line
  };
  outcome what = first;
  std::string why;  // for not_taken, in words
  // For handed_over: the best answer of the windows (opened before the
  // others); 0 when nothing was handed over.
  uint8_t answer = 0;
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
inline bool is_autorun_argument(const std::string& argument) { return argument == "/autorun"; }
