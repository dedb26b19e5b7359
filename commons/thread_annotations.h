#pragma once
// Clang's thread-safety analysis (-Wthread-safety, tools/check_thread_safety.sh):
// a member names the lock that guards it, a function the locks it needs, takes
// or lets go of, and a lock type says it is one. Other compilers see nothing.
#if defined(__clang__)
#define VELOR_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VELOR_THREAD_ATTRIBUTE(x)
#endif

// A type whose objects are locks (or roles, commons/thread_role.h).
#define CAPABILITY(name) VELOR_THREAD_ATTRIBUTE(capability(name))
// A type that holds a lock for its lifetime (a guard).
#define SCOPED_CAPABILITY VELOR_THREAD_ATTRIBUTE(scoped_lockable)
// Read and written only with the lock held.
#define GUARDED_BY(lock) VELOR_THREAD_ATTRIBUTE(guarded_by(lock))
// What the pointer points at is read and written only with the lock held.
#define PT_GUARDED_BY(lock) VELOR_THREAD_ATTRIBUTE(pt_guarded_by(lock))
// The caller holds the locks.
#define REQUIRES(...) VELOR_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// The function takes the locks (a member function without arguments: its object).
#define ACQUIRE(...) VELOR_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// The function lets the locks go.
#define RELEASE(...) VELOR_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// The caller must not hold the locks (the function takes them).
#define EXCLUDES(...) VELOR_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// After the call the analysis takes the capability as held (a check that ends
// the program otherwise).
#define ASSERT_CAPABILITY(x) VELOR_THREAD_ATTRIBUTE(assert_capability(x))
// The function returns a reference to this lock.
#define RETURN_CAPABILITY(x) VELOR_THREAD_ATTRIBUTE(lock_returned(x))
// The analysis skips the function's body: each use says why it holds.
#define NO_THREAD_SAFETY_ANALYSIS VELOR_THREAD_ATTRIBUTE(no_thread_safety_analysis)
