/*
 * Walks a call stack and turns it into text lines through overridable callbacks. The constructor
 * picks the walk facilities; ShowCallstack then loads the modules, collects raw frames into
 * frames_, and for each one fills the single entry_ and hands it to OnStackFrame, which formats a
 * line for OnOutputLine. Since frames_, entry_ and name_ are reused members, one walker must not
 * serve two threads at once, and a callback must copy what it wants to keep. Failures are kept per
 * thread in last_error.
 */
#include "services/stack_walker.h"

#include "platform/crash/safe_text.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const StackWalkerBinding default_binding = {platform::walk_stack, platform::resolve_address,
                                            platform::for_each_module};

const StackWalkerBinding* bind_default() { return &default_binding; }

// Atomic because walkers on different threads may read it while SetBinder changes it.
std::atomic<StackWalkerBinder> current_binder{bind_default};
thread_local uint32_t last_error = 0;

pid_t current_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// "/usr/lib/libx.so" gives "libx.so"; a path that ends in a slash comes back whole, so the result
// is not empty unless the path is.
const char* after_last_slash(const char* path) {
  const char* last = std::strrchr(path, '/');
  return (last && last[1] != '\0') ? last + 1 : path;
}

// "ns::f<int>(int) const" -> "ns::f<int>": the name without its parameters.
void name_only(const char* full, char* out, size_t capacity) {
  // Depth inside template brackets: in "f<void (*)(int)>(int)" the parentheses at depth 1 are
  // passed over and the cut falls before the last "(int)". The n > 0 test keeps a leading
  // "(anonymous namespace)", and the angle > 0 test stops the ">" of "operator->" from making the
  // depth negative, which would hide the parameter list.
  int angle = 0;
  size_t n = 0;
  for (; full[n] != '\0'; ++n) {
    if (full[n] == '<') ++angle;
    if (full[n] == '>' && angle > 0) --angle;
    if (full[n] == '(' && angle == 0 && n > 0) break;
  }
  platform::safe_text text(out, capacity);
  text.add(full, n);
}

// Travels through the void* of the module enumeration, whose callback is a plain function pointer
// and cannot capture. The count tells LoadModules whether any module was seen.
struct module_report {
  StackWalker* walker;
  void (*report)(StackWalker*, const platform::module_entry&);
  size_t count = 0;
};

}  // namespace

StackWalker::StackWalker(pid_t process_id) : StackWalker(OptionsAll, nullptr, process_id) {}

StackWalker::StackWalker(int options, const char* symbol_path, pid_t process_id)
    : process_id_(process_id), options_(options) {
  // The walker owns a copy, so the caller's text need not outlive this call; the destructor frees
  // it.
  if (symbol_path) {
    size_t length = std::strlen(symbol_path);
    symbol_path_ = new char[length + 1];
    std::memcpy(symbol_path_, symbol_path, length + 1);
    options_ |= SymBuildPath;
  }
  // Only this process can be walked: unwinding is local.
  if (process_id_ == getpid()) binding_ = current_binder.load()();
}

StackWalker::~StackWalker() { delete[] symbol_path_; }

uint32_t StackWalker::LastError() { return last_error; }

// Binders are asked only while a walker is being constructed, so a change here does not reach
// walkers that already exist.
void StackWalker::SetBinder(StackWalkerBinder binder) {
  current_binder.store(binder ? binder : bind_default);
}

// Index 4, "-exported-", is what this walker reports for modules and frames alike. A type of 9 or
// more gives "-unknown-" for a module and empty text for a frame.
const char* StackWalker::SymbolTypeText(uint32_t type, bool for_module) {
  static const char* const names[] = {"-nosymbols-", "COFF", "CV",  "PDB",    "-exported-",
                                      "-deferred-",  "SYM",  "DIA", "Virtual"};
  if (type < sizeof names / sizeof names[0]) return names[type];
  return for_module ? "-unknown-" : "";
}

// Every part ends in ";". With symbol path "/s", current folder "/w" and program "/opt/p/play" the
// result starts "/s;.;/w;/opt/p;", followed by the two environment variables where set, each cut
// at 1024 bytes.
void StackWalker::BuildSearchPath(char* path, size_t capacity) const {
  platform::safe_text text(path, capacity);
  if (symbol_path_) text.add(symbol_path_).add(";");
  text.add(".;");
  char folder[1024];
  if (getcwd(folder, sizeof folder)) text.add(folder).add(";");
  if (platform::executable_path(folder, sizeof folder)) {
    char* cut = std::strrchr(folder, '/');
    if (cut) *cut = '\0';
    text.add(folder).add(";");
  }
  for (const char* variable : {"_NT_SYMBOL_PATH", "_NT_ALTERNATE_SYMBOL_PATH"}) {
    if (const char* value = getenv(variable)) text.add(value, strnlen(value, 1024)).add(";");
  }
}

// Succeeds once and then returns at once. If the enumeration yields no module, the flag stays
// false and the next call reports the symbol set-up again.
bool StackWalker::LoadModules() {
  if (modules_loaded_) return true;
  if (!binding_) {
    OnHelperError("Error while initializing dbghelp.dll", 0, 0);
    last_error = kErrorDllInitFailed;
    return false;
  }
  char search_path[kMaxNameLen] = "";
  if (options_ & SymBuildPath) BuildSearchPath(search_path, sizeof search_path);
  const char* user = getenv("USER");
  OnSymbolsInitialized(search_path, 0x210, user ? user : "");

  module_report report;
  report.walker = this;
  report.report = [](StackWalker* walker, const platform::module_entry& module) {
    walker->OnModuleLoaded(module.path, after_last_slash(module.path), module.base,
                           static_cast<uint32_t>(module.size), 0, SymbolTypeText(4, true), "", 0);
  };
  binding_->modules(
      [](const platform::module_entry& module, void* user) {
        auto* r = static_cast<module_report*>(user);
        ++r->count;
        r->report(r->walker, module);
      },
      &report);
  modules_loaded_ = report.count > 0;
  if (!modules_loaded_) last_error = kErrorModNotFound;
  return modules_loaded_;
}

// The entry is reused from frame to frame, so each text is emptied first; otherwise a frame
// without a symbol would show the previous frame's name. A missing symbol or module is reported
// through OnHelperError, but the entry is still delivered with its address.
void StackWalker::FillEntry(const platform::stack_frame& frame, CallstackEntry& entry) {
  entry.offset = frame.pc;
  entry.name[0] = entry.undName[0] = entry.undFullName[0] = '\0';
  entry.lineFileName[0] = entry.moduleName[0] = entry.loadedImageName[0] = '\0';
  entry.offsetFromSmybol = 0;
  entry.offsetFromLine = 0;
  entry.lineNumber = 0;
  entry.symType = 0;
  entry.symTypeString = "";
  entry.baseOfImage = 0;
  if (frame.pc == 0) return;
  // Names are looked up by frame.lookup, while the entry and the error reports carry frame.pc. The
  // two flags in name_ are tested separately, as a module may be known where the symbol is not.
  binding_->resolve(frame.lookup, name_);
  if (name_.has_symbol) {
    platform::safe_copy(entry.name, sizeof entry.name, name_.raw_symbol);
    name_only(name_.symbol, entry.undName, sizeof entry.undName);
    platform::safe_copy(entry.undFullName, sizeof entry.undFullName, name_.symbol);
    entry.offsetFromSmybol = name_.symbol_offset;
  } else {
    OnHelperError("SymGetSymFromAddr64", kErrorInvalidAddress, frame.pc);
  }
  // No line records are read: "SymGetLineFromAddr64" is not bound.
  if (name_.has_module) {
    entry.symType = 4;
    entry.symTypeString = SymbolTypeText(4, false);
    platform::safe_copy(entry.moduleName, sizeof entry.moduleName, after_last_slash(name_.module_path));
    platform::safe_copy(entry.loadedImageName, sizeof entry.loadedImageName, name_.module_path);
    entry.baseOfImage = name_.module_base;
  } else {
    OnHelperError("SymGetModuleInfo64", kErrorModNotFound, frame.pc);
  }
}

bool StackWalker::ShowCallstack(pid_t thread, const ucontext_t* context) {
  // An empty module list does not prevent the walk; only a missing binding does.
  if (!LoadModules() && !binding_) return false;
  if (!context && thread != current_thread()) {
    // Reading another thread's registers is not supported here.
    last_error = kErrorNotSupported;
    return false;
  }
  size_t count = binding_->walk(context, frames_, kMaxFrames);
  for (size_t i = 0; i < count; ++i) {
    const platform::stack_frame& frame = frames_[i];
    // The next frame's pc serves as this frame's return address; 0 marks the outermost frame.
    uint64_t return_address = i + 1 < count ? frames_[i + 1].pc : 0;
    // The same pc and sp in two neighbouring frames means the walk makes no progress, so it stops
    // before reporting the frame. The same pc with a different sp is ordinary recursion and goes
    // on.
    if (frame.pc == return_address && frame.sp == frames_[i + 1].sp) {
      OnHelperError("StackWalk64-Endless-Callstack!", 0, frame.pc);
      break;
    }
    FillEntry(frame, entry_);
    OnStackFrame(i == 0 ? firstEntry : nextEntry, entry_);
    // The outermost frame is delivered a second time as lastEntry, which the base OnStackFrame
    // ignores, so it is printed once. Only this ending resets last_error to 0.
    if (return_address == 0) {
      OnStackFrame(lastEntry, entry_);
      last_error = 0;
      break;
    }
  }
  return true;
}

void StackWalker::OnSymbolsInitialized(const char*, uint32_t, const char*) {}

void StackWalker::OnModuleLoaded(const char*, const char*, uint64_t, uint32_t, uint32_t, const char*,
                                 const char*, uint64_t) {}

void StackWalker::OnHelperError(const char*, uint32_t, uint64_t) {}

void StackWalker::OnOutputLine(const char*) {}

void StackWalker::OnStackFrame(CallstackEntryType kind, CallstackEntry& entry) {
  if (kind == lastEntry || entry.offset == 0) return;
  // The most complete name wins: the full one with parameters, then the one without, then the raw
  // symbol.
  const char* name = entry.name;
  if (entry.undName[0] != '\0') name = entry.undName;
  if (entry.undFullName[0] != '\0') name = entry.undFullName;
  char line[kMaxNameLen];
  platform::safe_text text(line, sizeof line);
  // FillEntry leaves lineFileName empty, so its entries take this form: the address, then for
  // example " (libx.so): : ns::f(int)", with nothing where the file would stand.
  if (entry.lineFileName[0] == '\0') {
    text.add_hex(entry.offset, 16, true).add(" (").add(after_last_slash(entry.moduleName)).add("): ");
    text.add(entry.lineFileName).add(": ").add(name).add("\n");
  } else {
    text.add(entry.lineFileName).add(" (").add_dec(entry.lineNumber).add("): ").add(name).add("\n");
  }
  OnOutputLine(line);
}

namespace zorvi {

CQXStackWalker::CQXStackWalker() : StackWalker(OptionsAll, nullptr, getpid()) {
  output.reserve(kOutputCapacity);
}

// A line that does not fit is dropped whole, though a shorter one after it may still go in.
// Nothing here empties output, so several walks add up in it.
void CQXStackWalker::OnOutputLine(const char* text) {
  size_t length = std::strlen(text);
  // Appending within the reserved room never allocates.
  if (output.size() + length <= output.capacity()) output.append(text, length);
}

}  // namespace zorvi
