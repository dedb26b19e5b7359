#pragma once
// SIGTERM, SIGINT and SIGHUP (a log-out, Ctrl+C, a closed terminal) end the
// player the orderly way, so that everything saved at exit is saved.
#include <functional>

namespace velor {

// Call once, after the QApplication exists: each signal runs `handler` on the
// user-interface thread.
bool OnTerminationSignals(std::function<void()> handler);

}  // namespace velor
