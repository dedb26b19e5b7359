/*
 * Holds a recursive lock for a scope, with a flag that keeps an early release from being repeated.
 */
#include "commons/locker.h"

namespace qel {
namespace utils {

Lock_Guard::Lock_Guard(Locker* l) : locker(l), released(false) { locker->section.lock(); }

Lock_Guard::~Lock_Guard() { unlock(); }

void Lock_Guard::unlock() {
  if (released) return;
  locker->section.unlock();
  released = true;
}

}  // namespace utils
}  // namespace qel
