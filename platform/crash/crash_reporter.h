#pragma once
// The crash reporter that the engine installs while it runs. The application
// services provide it and the program hands it over at start-up; the engine
// knows only this hook, so it does not depend on the services. Without a
// reporter, install and uninstall do nothing and return 0.
namespace platform {

struct crash_reporter {
  int (*install)(const char* product_id) = nullptr;
  int (*uninstall)() = nullptr;
};

// Sets the process's reporter (an empty one removes it).
void set_crash_reporter(const crash_reporter& reporter);
int install_crash_reporter(const char* product_id);
int uninstall_crash_reporter();

}  // namespace platform
