#pragma once
// The set of live modules and the counts of the ones that went away, printed
// as the engine's "module" status table.
#include <iosfwd>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "commons/singleton.h"

namespace qel {
namespace common {

class Module;

class Module_Manager {
 public:
  Module_Manager() = default;
  Module_Manager(const Module_Manager&) = delete;
  Module_Manager& operator=(const Module_Manager&) = delete;
  virtual ~Module_Manager() = default;

  void add(Module* module);
  // Counts the module by its name and type, then forgets it.
  void remove(Module* module);
  // With a name: that module's own dump; without: the status table.
  virtual void dump(std::ostream& os, const char* name, int detail);

 private:
  std::set<Module*> modules;
  std::map<std::string, int> unregistered_by_name;
  std::map<int, int> unregistered_by_type;
  std::recursive_mutex lock;
};

// Modules held in static storage unregister while the process ends: the
// manager built on first use must still be there for them.
template <>
struct Singleton_Never_Destroyed<Module_Manager> {
  static constexpr bool value = true;
};

}  // namespace common
}  // namespace qel
