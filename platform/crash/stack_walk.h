#pragma once
// Stack walks and address names for the crash path (stands for StackWalk64,
// SymFromAddr and the module queries of Debug Help). Everything here is
// async-signal-safe: libunwind from a signal's context, modules through
// dl_iterate_phdr, symbols through dladdr (executables export theirs), names
// demangled without allocation.
#include <cstddef>
#include <cstdint>
#include <ucontext.h>

namespace platform {

struct stack_frame {
  uintptr_t pc = 0;      // where the frame executes
  uintptr_t lookup = 0;  // address to name it by: inside the call for return addresses
  uintptr_t sp = 0;
};

// Sets libunwind up once for the process. It needs descriptors for that (it
// checks addresses through a pipe), and every C++ exception here unwinds
// through it: set up while descriptors are free, a throw still unwinds when
// the process runs out of them later, where it would end the process.
void prepare_stack_walks();

// Walks from `context` (a signal's context) or, when null, from the caller.
// Returns the number of frames written (at most max_frames).
size_t walk_stack(const ucontext_t* context, stack_frame* frames, size_t max_frames);

struct module_entry {
  const char* path = "";  // full path of the file
  uintptr_t base = 0;     // lowest mapped address
  uintptr_t size = 0;     // span of its loaded segments
};

// Calls `visit` for every loaded module, the executable first; returns the count.
size_t for_each_module(void (*visit)(const module_entry& module, void* user), void* user);

// The module that holds `address`: copies its path, gives its base; false when none.
bool module_for_address(uintptr_t address, char* path, size_t capacity, uintptr_t* base);

struct address_name {
  char module_path[1024] = "";
  uintptr_t module_base = 0;
  char symbol[2048] = "";  // demangled when the name is a C++ one
  const char* raw_symbol = "";  // the name as the module exports it
  uintptr_t symbol_offset = 0;
  bool has_module = false;
  bool has_symbol = false;
};

// Names an address by module and nearest exported symbol.
bool resolve_address(uintptr_t address, address_name& out);

// Demangles an Itanium C++ name into `out`; copies the name as it is when it
// is not one. Never allocates.
void demangle(const char* name, char* out, size_t capacity);

// The running executable's path (readlink of /proc/self/exe).
bool executable_path(char* path, size_t capacity);

}  // namespace platform
