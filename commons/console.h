#pragma once
// The terminal as the engine's console window.

namespace qel {
namespace utils {

// Standard input and output go to the terminal; false when there is none.
bool open_console();
void close_console();
// Titles the terminal " Velor Console Window ".
void set_console_title();
// Ctrl+C, Ctrl+\, hang-up and termination signal the process-wide console
// event and then end the process as they would without the handler. Writes
// an error line to standard error when it cannot be installed.
bool install_console_handler();

}  // namespace utils
}  // namespace qel
