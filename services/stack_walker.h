#pragma once
// Turns a thread's call stack into text lines, one per frame. A base class
// whose callbacks receive the symbol set-up, each loaded module, each frame,
// helper errors and each finished line; the walk itself is bound at run time
// (libunwind, module list, exported symbols) and degrades to fewer details
// where names are missing. Safe to run inside a crashing process: it
// allocates nothing while walking.
#include "platform/crash/stack_walk.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <ucontext.h>

// The walk facilities a walker binds to; null when they cannot be had.
struct StackWalkerBinding {
  size_t (*walk)(const ucontext_t* context, platform::stack_frame* frames, size_t max_frames);
  bool (*resolve)(uintptr_t address, platform::address_name& out);
  size_t (*modules)(void (*visit)(const platform::module_entry&, void*), void* user);
};
using StackWalkerBinder = const StackWalkerBinding* (*)();

class StackWalker {
 public:
  enum Options {
    RetrieveNone = 0,
    RetrieveSymbol = 0x01,
    RetrieveLine = 0x02,
    RetrieveModuleInfo = 0x04,
    RetrieveFileVersion = 0x08,
    SymBuildPath = 0x10,
    SymUseSymSrv = 0x20,
    OptionsAll = 0x3F,
  };
  enum CallstackEntryType { firstEntry = 0, nextEntry = 1, lastEntry = 2 };

  static constexpr int kMaxNameLen = 4096;
  static constexpr uint32_t kErrorDllInitFailed = 1114;
  static constexpr uint32_t kErrorNotSupported = 50;
  static constexpr uint32_t kErrorInvalidAddress = 487;
  static constexpr uint32_t kErrorModNotFound = 126;

  struct CallstackEntry {
    uint64_t offset;
    char name[kMaxNameLen];
    char undName[kMaxNameLen];
    char undFullName[kMaxNameLen];
    uint64_t offsetFromSmybol;
    uint32_t offsetFromLine;
    uint32_t lineNumber;
    char lineFileName[kMaxNameLen];
    uint32_t symType;
    const char* symTypeString;
    char moduleName[kMaxNameLen];
    uint64_t baseOfImage;
    char loadedImageName[kMaxNameLen];
  };

  explicit StackWalker(pid_t process_id);
  // A symbol path sets SymBuildPath.
  StackWalker(int options, const char* symbol_path, pid_t process_id);
  virtual ~StackWalker();
  StackWalker(const StackWalker&) = delete;
  StackWalker& operator=(const StackWalker&) = delete;

  // Walks `thread` (a thread id of this process) from `context`, or from the
  // caller when null; calls OnStackFrame per frame. False with LastError set:
  // 1114 when the walk facilities could not be bound, 50 for another thread
  // without a context (not supported).
  bool ShowCallstack(pid_t thread, const ucontext_t* context = nullptr);
  // Enumerates the modules and reports the symbol set-up once; ShowCallstack
  // does it on first use. Call it early to keep that work out of a crash.
  bool LoadModules();

  // The last failure of this thread's walk (stands for GetLastError).
  static uint32_t LastError();
  // Test seam: where the walk facilities come from (null restores the default).
  static void SetBinder(StackWalkerBinder binder);

  static const char* SymbolTypeText(uint32_t type, bool for_module);

 protected:
  virtual void OnSymbolsInitialized(const char* search_path, uint32_t symbol_options, const char* user_name);
  virtual void OnModuleLoaded(const char* image_name, const char* module_name, uint64_t base, uint32_t size,
                              uint32_t result, const char* symbol_type, const char* pdb_name,
                              uint64_t file_version);
  virtual void OnStackFrame(CallstackEntryType kind, CallstackEntry& entry);
  virtual void OnHelperError(const char* function, uint32_t error, uint64_t address);
  virtual void OnOutputLine(const char* text);

 private:
  static constexpr size_t kMaxFrames = 256;

  void BuildSearchPath(char* path, size_t capacity) const;
  void FillEntry(const platform::stack_frame& frame, CallstackEntry& entry);

  const StackWalkerBinding* binding_ = nullptr;
  pid_t process_id_;
  bool modules_loaded_ = false;
  char* symbol_path_ = nullptr;
  int options_;
  // Walk storage, kept with the walker so a walk needs no allocation.
  CallstackEntry entry_;
  platform::stack_frame frames_[kMaxFrames];
  platform::address_name name_;
};

namespace zorvi {

// Collects the walk's lines into one text for the engine crash handler. The
// text's room is reserved up front; lines past it are dropped.
class CQXStackWalker : public StackWalker {
 public:
  static constexpr size_t kOutputCapacity = 64 * 1024;

  CQXStackWalker();
  std::string output;

 protected:
  void OnOutputLine(const char* text) override;
};

}  // namespace zorvi
