#pragma once
// Starting programs and loading libraries.
#include "commons/memory_buffer.h"

#include <string>

namespace qel {
namespace utils {

// Null when the library cannot be loaded.
void* load_library(const std::string& path);
bool free_library(void* library);
void* get_proc_address(void* library, const char* name);

// Runs program with args (split as a command line: quoted parts stay whole)
// and waits up to timeout_ms (negative: for ever). With a program that cannot
// be started as given, "program args" is tried once more as a command line
// searched in PATH; without a program, args alone is the command line.
// use_job puts the child and its descendants in their own group, which
// kill_on_close kills when the wait ends first (and when this process dies).
// hide has no meaning here (no console windows). Returns the exit code, -1
// when nothing could be started or the wait timed out.
int run_process(const std::string& program, const std::string& args, int timeout_ms, bool use_job,
                bool hide, bool kill_on_close);
// The same without a group.
int run_process(const std::string& program, const std::string& args, int timeout_ms, bool hide);

// Runs file with administrator rights through pkexec and waits up to the time-out.
int run_elevated(const std::string& file, const std::string& parameters, int timeout_ms);

// Appends a resource of a module to out: ELF modules carry none, so -1.
int load_resource(const std::string& module_path, int id, const std::string& type,
                  qel::common::Memory_Buffer* out);

// Whether the file's version resource names this maker as its company: ELF
// files carry no version resource, so never.
bool is_maker_signed_file(const std::string& path);

}  // namespace utils
}  // namespace qel
