/*
 * Tracks live modules by address and counts removed ones by name and by type, all under one lock.
 * dump() holds that lock while it calls into the modules, so the lock must be recursive: a
 * module's own dump() may come back to the manager on the same thread.
 */
#include "commons/module_manager.h"

#include <ostream>

#include "commons/module.h"

namespace qel {
namespace common {

void Module_Manager::add(Module* module) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  modules.insert(module);
}

void Module_Manager::remove(Module* module) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // ~Module() calls this when the derived part is already gone, so these calls run Module's own
  // get_name() and get_type(), not overrides.
  ++unregistered_by_name[module->get_name()];
  ++unregistered_by_type[module->get_type()];
  modules.erase(module);
}

void Module_Manager::dump(std::ostream& os, const char* name, int detail) {
  if (!Module::manager()) {
    os << "module manager is not useable.\n\n";
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (name) {
    for (Module* m : modules) {
      // Compares the text, not the pointers. Of several modules with one name only the first in
      // address order is dumped; an unknown name prints nothing.
      if (std::string(m->get_name()) == name) {
        m->dump(os, detail);
        break;
      }
    }
    return;
  }
  os << "current active modules:\n"
     << "\tIndex\tName\t\tState\t\tType\tAddress\t\tSize\n\n";
  // The index numbers the rows of this printout only and can differ next time.
  int index = 1;
  for (Module* m : modules) {
    os << "\t" << index++ << "\t" << m->get_name() << "\t\t" << Module::state_name(m->get_state())
       << "\t\t" << m->get_type() << "\t" << static_cast<const void*>(m) << "\t" << m->get_size()
       << "\n";
  }
  if (!unregistered_by_name.empty()) {
    os << "\n\nstatus of unregister modules:\n"
       << "\tIndex \tName\t\tCount\n\n";
    index = 1;
    for (const auto& entry : unregistered_by_name)
      os << "\t" << index++ << "\t" << entry.first << "\t\t" << entry.second << "\n";
  }
  if (!unregistered_by_type.empty()) {
    os << "\n\nstatus of unregister modules:\n"
       << "\tIndex \tType\t\tCount\n\n";
    index = 1;
    for (const auto& entry : unregistered_by_type)
      os << "\t" << index++ << "\t" << entry.first << "\t\t" << entry.second << "\n";
  }
}

}  // namespace common
}  // namespace qel
