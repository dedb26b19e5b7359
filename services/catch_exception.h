#pragma once
// The engine's crash handler: while the engine is initialised it is the
// process's top-level crash filter (chained over the application's). A crash
// is logged, the faulting thread's stack walked, and a crash text and a dump
// are written as "crash_log-<time>.zip" and "crash_minidump-<time>.zip" into
// the engine's crash folder. Everything the crash path needs (folder, names,
// buffers, the walker) is prepared by Install, so handling a crash allocates
// nothing and takes no lock.
#include "commons/locker.h"
#include "commons/singleton.h"
#include "platform/crash/crash_dispatcher.h"
#include "platform/crash/crash_reporter.h"
#include "platform/crash/safe_text.h"
#include "services/stack_walker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorvi {

// Observer of the call-stack text; its result is ignored.
using crash_callback = int (*)(const char* text, int length);

class CCatchException {
 public:
  static constexpr size_t kTextCapacity = 1024 * 1024;
  static constexpr int kMaxTraceSize = 1000000;

  CCatchException();
  virtual ~CCatchException();
  CCatchException(const CCatchException&) = delete;
  CCatchException& operator=(const CCatchException&) = delete;

  static CCatchException* Instance();

  // Becomes the top-level filter and keeps the one it replaces; returns 0.
  // The first argument is not used.
  int Install(int unused, const char* product_id, crash_callback callback);
  // Puts the replaced filter back (when there was one); returns 0.
  int Uninstall();
  // Records one line for the next crash text: 0, or -1 when refused.
  int Trace(const char* text, int size);

  long HandleException(platform::exception_info* info);
  void BuildFeedbackText(platform::exception_info* info, platform::safe_text& text);
  void WriteCrashFiles(platform::exception_info* info, platform::safe_text& text);

  // Where the crash files go; set by Install.
  const char* CrashFolder() const { return crash_folder_; }

 private:
  void PrepareTexts();
  void AppendTraceLines(platform::safe_text& text);

  std::string product_id_;
  crash_callback callback_ = nullptr;
  std::vector<std::string> trace_lines_;
  qel::utils::Locker lock_;
  // Trace and the crash path meet without a lock: Trace marks itself busy and
  // refuses new lines once a crash has begun; the crash reads the lines only
  // when Trace is not busy.
  std::atomic<bool> trace_busy_{false};
  std::atomic<bool> crashing_{false};

  std::unique_ptr<CQXStackWalker> walker_;
  std::unique_ptr<char[]> text_storage_;
  char crash_folder_[4096] = "";
  char exe_path_[4096] = "";
  char exe_version_[32] = "0.0.0.0";
  char user_name_[256] = "";
  char os_version_[512] = "";
  char site_url_[256] = "";
};

// The engine's crash reporter for platform::set_crash_reporter: Install of
// the instance with no callback, and its Uninstall.
platform::crash_reporter engine_crash_reporter();

// The filter Install puts in place.
long unhandled_exception_filter(platform::exception_info* info);

// An exception thrown by C++ code that nobody caught.
bool is_thrown_exception(const platform::exception_info* info);
// The exception's name without "EXCEPTION_", or "" for an unknown code.
const char* exception_code_name(uint32_t code);
// The path of the module that holds `address` ("" when none); false when none.
bool module_name_for_address(uintptr_t address, char* path, size_t capacity);

}  // namespace zorvi

// The crash handler is never destroyed: a crash while the process ends is
// still reported, and the engine's stop at exit (the bridge's destructor)
// still finds it to uninstall, whatever order the statics were made in.
template <>
struct qel::common::Singleton_Never_Destroyed<zorvi::CCatchException> {
  static constexpr bool value = true;
};
