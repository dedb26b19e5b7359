#pragma once
// GetCommandLineW: the arguments the process was started with, program name
// first, as the kernel keeps them (bytes as given, not made absolute).
#include <string>
#include <vector>

namespace platform {

std::vector<std::string> command_line_arguments();

// The current folder; empty when it cannot be read (removed meanwhile).
std::string current_folder();

}  // namespace platform
