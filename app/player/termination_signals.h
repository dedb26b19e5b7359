#pragma once
// SIGTERM, SIGINT and SIGHUP (a log-out, Ctrl+C, a closed terminal) end the
// player the orderly way: the Qt event loop quits, so that everything saved
// at exit (the settings) is saved.
namespace velor {

// Call once, after the QApplication exists.
bool QuitOnTerminationSignals();

}  // namespace velor
