/*
 * Turns raw addresses into something readable: it unwinds the stack into frames, finds the loaded
 * object around an address and names the nearest exported symbol. Module queries share one
 * pattern, in which a state struct travels through dl_iterate_phdr's user pointer and the
 * callback's return value decides whether the iteration goes on. resolve_address combines the
 * module search with dladdr and demangle, and results land in storage supplied by the caller.
 * Callers should name a frame by its `lookup` address and print its `pc`.
 */
#define UNW_LOCAL_ONLY
#include "platform/crash/stack_walk.h"

#include "platform/crash/exception_record.h"
#include "platform/crash/safe_text.h"

#include <dlfcn.h>
#include <link.h>
#include <libunwind.h>
#include <unistd.h>

// libstdc++'s demangler in its callback form: it builds the name on the stack
// and hands it out in pieces, so it allocates nothing (unlike __cxa_demangle).
extern "C" int __gcclibcxx_demangle_callback(const char* mangled,
                                             void (*callback)(const char*, size_t, void*),
                                             void* opaque);

namespace platform {
namespace {

// Input and result of find_one. The path is copied into the caller's buffer during the search, so
// it does not depend on the loader's own string afterwards; module.path is not set.
struct module_search {
  uintptr_t address;
  bool found = false;
  module_entry module;
  char* path;
  size_t capacity;
};

// Base and span of an object's loaded segments.
void loaded_span(const dl_phdr_info* info, uintptr_t& low, uintptr_t& high) {
  low = UINTPTR_MAX;
  high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    // Segment addresses are relative to the load address. With dlpi_addr 0x400000, p_vaddr 0x1000
    // and p_memsz 0x500, the segment covers 0x401000 up to but not including 0x401500.
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    uintptr_t end = start + segment.p_memsz;
    if (start < low) low = start;
    if (end > high) high = end;
  }
  // An object without loadable segments gets an empty span at its load address, so the subtraction
  // high - low gives 0 instead of wrapping.
  if (low == UINTPTR_MAX) low = high = info->dlpi_addr;
}

struct visit_state {
  void (*visit)(const module_entry&, void*);
  void* user;
  size_t count = 0;
  char executable[1024];
};

int visit_one(dl_phdr_info* info, size_t, void* raw) {
  auto* state = static_cast<visit_state*>(raw);
  module_entry module;
  uintptr_t low, high;
  loaded_span(info, low, high);
  module.base = low;
  module.size = high - low;
  module.path = (info->dlpi_name && info->dlpi_name[0]) ? info->dlpi_name : state->executable;
  ++state->count;
  state->visit(module, state->user);
  return 0;
}

int find_one(dl_phdr_info* info, size_t, void* raw) {
  auto* search = static_cast<module_search*>(raw);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    // The test is made per segment, not on the whole span, so an address in a gap between two
    // segments does not match this object.
    if (search->address < start || search->address >= start + segment.p_memsz) continue;
    uintptr_t low, high;
    loaded_span(info, low, high);
    search->found = true;
    search->module.base = low;
    search->module.size = high - low;
    if (info->dlpi_name && info->dlpi_name[0])
      safe_copy(search->path, search->capacity, info->dlpi_name);
    else
      executable_path(search->path, search->capacity);
    // A nonzero value stops dl_iterate_phdr; the zero below continues with the next object.
    return 1;
  }
  return 0;
}

void append_piece(const char* piece, size_t length, void* opaque) {
  static_cast<safe_text*>(opaque)->add(piece, length);
}

}  // namespace

void prepare_stack_walks() {
  unw_context_t start;
  unw_cursor_t cursor;
  unw_getcontext(&start);
  unw_init_local(&cursor, &start);
}

size_t walk_stack(const ucontext_t* context, stack_frame* frames, size_t max_frames) {
  if (max_frames == 0) return 0;
  unw_context_t start;
  unw_cursor_t cursor;
  int init;
  if (context) {
    // On this architecture libunwind's context is the kernel's ucontext.
    start = *reinterpret_cast<const unw_context_t*>(context);
    // The flag tells libunwind that the instruction pointer is the interrupted instruction and not
    // a return address, which matters when it looks up the unwind rules of the first frame.
    init = unw_init_local2(&cursor, &start, UNW_INIT_SIGNAL_FRAME);
  } else {
    unw_getcontext(&start);
    init = unw_init_local(&cursor, &start);
  }
  if (init != 0) {
    // If unwinding cannot start from a signal context, the registers still give one frame, so the
    // crash address is not lost.
    if (!context) return 0;
    frames[0].pc = frames[0].lookup = context_instruction_pointer(context);
    frames[0].sp = context_stack_pointer(context);
    return 1;
  }
  size_t count = 0;
  do {
    unw_word_t pc = 0, sp = 0;
    unw_get_reg(&cursor, UNW_REG_IP, &pc);
    unw_get_reg(&cursor, UNW_REG_SP, &sp);
    // A zero instruction pointer ends the walk before it is stored; for a jump through a null
    // pointer the result can therefore be zero frames.
    if (pc == 0) break;
    stack_frame& frame = frames[count];
    frame.pc = pc;
    frame.sp = sp;
    // A return address points after the call; name the call itself. The
    // first frame of a signal context is the faulting instruction.
    bool exact = count == 0 && context != nullptr;
    // A five-byte call at 0x1000 returns to 0x1005, and 0x1004 lies inside the call. Without the
    // subtraction, a call that ends its function would be named after the function that follows.
    frame.lookup = exact ? pc : pc - 1;
    ++count;
  } while (count < max_frames && unw_step(&cursor) > 0);
  return count;
}

size_t for_each_module(void (*visit)(const module_entry&, void*), void* user) {
  visit_state state;
  state.visit = visit;
  state.user = user;
  // Read once before the iteration so that visit_one need not call readlink itself. On failure the
  // executable is reported with an empty path.
  if (!executable_path(state.executable, sizeof state.executable)) state.executable[0] = '\0';
  dl_iterate_phdr(visit_one, &state);
  return state.count;
}

bool module_for_address(uintptr_t address, char* path, size_t capacity, uintptr_t* base) {
  module_search search;
  search.address = address;
  search.path = path;
  search.capacity = capacity;
  if (capacity > 0) path[0] = '\0';
  dl_iterate_phdr(find_one, &search);
  if (search.found && base) *base = search.module.base;
  return search.found;
}

bool resolve_address(uintptr_t address, address_name& out) {
  out = address_name();
  // Module and symbol are looked up independently, so an address in a module without a matching
  // export still gets its module and offset base.
  out.has_module = module_for_address(address, out.module_path, sizeof out.module_path,
                                      &out.module_base);
  Dl_info info;
  // dladdr can succeed by finding the object alone; dli_sname is then null and there is no symbol
  // to report.
  if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_sname) {
    demangle(info.dli_sname, out.symbol, sizeof out.symbol);
    // Points into the loaded module's own string table, so it is valid only while that module
    // stays loaded.
    out.raw_symbol = info.dli_sname;
    out.symbol_offset = address - reinterpret_cast<uintptr_t>(info.dli_saddr);
    out.has_symbol = true;
  }
  return out.has_module || out.has_symbol;
}

void demangle(const char* name, char* out, size_t capacity) {
  safe_text text(out, capacity);
  if (name[0] == '_' && name[1] == 'Z' &&
      __gcclibcxx_demangle_callback(name, append_piece, &text) == 0)
    return;
  // A failed demangling may already have delivered some pieces, so they are dropped before the raw
  // name is added.
  text.clear();
  text.add(name);
}

bool executable_path(char* path, size_t capacity) {
  if (capacity == 0) return false;
  // readlink adds no terminator, hence the reserved byte. A path longer than the buffer is cut
  // without an error.
  ssize_t n = readlink("/proc/self/exe", path, capacity - 1);
  if (n <= 0) {
    path[0] = '\0';
    return false;
  }
  path[n] = '\0';
  return true;
}

}  // namespace platform
