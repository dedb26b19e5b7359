#pragma once
// The player's start: the one-shot options, the single instance, the main
// window and its event loop.

namespace velor {

// main's body; returns the process's exit code.
int RunPlayer(int argc, char** argv);

}  // namespace velor
