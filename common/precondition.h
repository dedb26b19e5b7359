#pragma once
// Preconditions that callers of the protocol records must respect. A broken
// one is reported like a failed assertion, on standard error with the
// condition's text, file and line, and the operation then returns without
// acting instead of ending the process.
namespace varnel {

// True when `holds`; otherwise reports and gives false.
bool precondition(bool holds, const char* condition, const char* file, int line);

}  // namespace varnel

#define VARNEL_PRECONDITION(holds, condition) ::varnel::precondition((holds), (condition), __FILE__, __LINE__)
