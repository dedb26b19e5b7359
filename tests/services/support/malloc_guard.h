#pragma once
// Makes any use of the allocator fatal from a given moment on: a crash path
// that claims to allocate nothing is run with the guard armed, and a call of
// malloc, calloc, realloc or free then ends the process with exit code 97.
namespace velor_test {

constexpr int allocation_exit_code = 97;
void arm_allocation_guard();
// False in sanitizer builds, whose allocator must not be replaced.
bool allocation_guard_available();

}  // namespace velor_test
