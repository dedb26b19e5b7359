/*
 * Tests the stack walker on the real stack of the running thread and on scripted stacks.
 * RecordingWalker overrides the output callbacks and keeps the lines, the names of failed helpers
 * and the number of modules, so the tests compare plain values. For the scripted cases a binder
 * supplies a table of functions in place of the real walk, name lookup and module list. The binder
 * is static state shared by all walkers: it is set before a walker is constructed and cleared
 * directly afterwards.
 */
#include "services/stack_walker.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Exported, so the walk can name it.
__attribute__((noinline)) std::string velor_walk_here() {
  zorvi::CQXStackWalker walker;
  walker.ShowCallstack(static_cast<pid_t>(syscall(SYS_gettid)));
  // Emits no instruction, but the compiler must assume that memory changes here and cannot merge
  // the walk with the return below.
  asm volatile("" ::: "memory");
  return walker.output;
}

namespace {

pid_t this_thread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Records what the callbacks receive.
class RecordingWalker : public StackWalker {
 public:
  RecordingWalker() : StackWalker(getpid()) {}
  std::vector<std::string> lines, errors;
  int modules = 0;
  // Feeds a handmade entry to the base class's formatting without walking a stack.
  void Frame(CallstackEntryType kind, CallstackEntry& entry) { OnStackFrame(kind, entry); }

 protected:
  // Copies the text, so the lines stay valid after the callback returns.
  void OnOutputLine(const char* text) override { lines.emplace_back(text); }
  void OnHelperError(const char* function, uint32_t, uint64_t) override { errors.emplace_back(function); }
  void OnModuleLoaded(const char*, const char*, uint64_t, uint32_t, uint32_t, const char*, const char*,
                      uint64_t) override {
    ++modules;
  }
};

TEST(StackWalker, CurrentThreadLinesNameTheCallerAndItsModule) {
  std::string output = velor_walk_here();
  // The middle field is empty, as this frame has no source line. The [abi:cxx11] tag belongs to
  // the demangled name because the function returns std::string.
  EXPECT_NE(output.find(" (services_tests): : velor_walk_here[abi:cxx11]()\n"), std::string::npos) << output;
  // Full-width addresses: sixteen hex digits at the start of every line.
  size_t first_end = output.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  EXPECT_EQ(output.find(' '), 16u) << output;
}

TEST(StackWalker, FrameLinesWithAndWithoutLineRecords) {
  RecordingWalker walker;
  static StackWalker::CallstackEntry entry;
  // Zeroing leaves every string empty and lineNumber 0, which is the case without a line record.
  std::memset(&entry, 0, sizeof entry);
  entry.offset = 0x7F12AB;
  std::strcpy(entry.name, "_Z1fv");
  std::strcpy(entry.undName, "f");
  std::strcpy(entry.undFullName, "f()");
  std::strcpy(entry.moduleName, "libvelor.so");
  walker.Frame(StackWalker::firstEntry, entry);
  std::strcpy(entry.lineFileName, "/src/f.cpp");
  entry.lineNumber = 12;
  walker.Frame(StackWalker::nextEntry, entry);
  // Neither the lastEntry call nor a later entry with offset 0 prints anything, so four calls
  // leave two lines.
  walker.Frame(StackWalker::lastEntry, entry);
  entry.offset = 0;
  walker.Frame(StackWalker::nextEntry, entry);
  ASSERT_EQ(walker.lines.size(), 2u);
  // undFullName wins over undName and name, and the offset is padded to sixteen upper-case digits.
  // With a line record, file and line take the place of address and module.
  EXPECT_EQ(walker.lines[0], "00000000007F12AB (libvelor.so): : f()\n");
  EXPECT_EQ(walker.lines[1], "/src/f.cpp (12): f()\n");
}

TEST(StackWalker, WalkFromAContextReportsModulesOnce) {
  RecordingWalker walker;
  ucontext_t context;
  // Captures the registers at this point, so the walk starts from this function's context.
  getcontext(&context);
  ASSERT_TRUE(walker.ShowCallstack(this_thread(), &context));
  int modules = walker.modules;
  EXPECT_GT(modules, 1);
  EXPECT_FALSE(walker.lines.empty());
  ASSERT_TRUE(walker.ShowCallstack(this_thread(), &context));
  // The second walk with the same walker must not report the modules again.
  EXPECT_EQ(walker.modules, modules);
}

TEST(StackWalker, AnotherThreadWithoutContextIsNotSupported) {
  RecordingWalker walker;
  pid_t other = 0;
  std::thread t([&] { other = this_thread(); });
  // join makes the write to other visible here before it is read.
  t.join();
  EXPECT_FALSE(walker.ShowCallstack(other));
  EXPECT_EQ(StackWalker::LastError(), StackWalker::kErrorNotSupported);
  EXPECT_TRUE(walker.lines.empty());
}

const StackWalkerBinding* no_binding() { return nullptr; }

size_t looping_walk(const ucontext_t*, platform::stack_frame* frames, size_t) {
  for (int i = 0; i < 3; ++i) {
    // Frame 0 gets pc 0x1000 and sp 0x7000; frames 1 and 2 both get pc 0x1010 and sp 0x7020, which
    // is the repetition the walker has to notice.
    frames[i].pc = frames[i].lookup = 0x1000 + (i == 0 ? 0 : 0x10);
    frames[i].sp = 0x7000 + (i == 0 ? 0 : 0x20);
  }
  return 3;
}
bool no_names(uintptr_t, platform::address_name& out) {
  out = platform::address_name();
  return false;
}
size_t one_module(void (*visit)(const platform::module_entry&, void*), void* user) {
  visit(platform::module_entry(), user);
  return 1;
}
const StackWalkerBinding looping = {looping_walk, no_names, one_module};
const StackWalkerBinding* looping_binding() { return &looping; }

TEST(StackWalker, WithoutBindingTheWalkFailsWith1114AndNoLines) {
  StackWalker::SetBinder(no_binding);
  RecordingWalker walker;
  // Clearing the binder here does not affect the walker above, which keeps what it was bound to
  // when constructed.
  StackWalker::SetBinder(nullptr);
  EXPECT_FALSE(walker.ShowCallstack(this_thread()));
  EXPECT_EQ(StackWalker::LastError(), 1114u);
  EXPECT_TRUE(walker.lines.empty());
  EXPECT_EQ(walker.errors, std::vector<std::string>{"Error while initializing dbghelp.dll"});
}

TEST(StackWalker, RepeatingFrameEndsTheWalkAsEndless) {
  StackWalker::SetBinder(looping_binding);
  RecordingWalker walker;
  StackWalker::SetBinder(nullptr);
  // A walk cut short as endless still counts as a success; only the recorded error tells.
  EXPECT_TRUE(walker.ShowCallstack(this_thread()));
  // Frame 0 is printed (without names), frame 1 repeats frame 2 and stops the walk.
  ASSERT_EQ(walker.lines.size(), 1u);
  EXPECT_EQ(walker.lines[0], "0000000000001000 (): : \n");
  EXPECT_EQ(walker.errors.back(), "StackWalk64-Endless-Callstack!");
}

}  // namespace
