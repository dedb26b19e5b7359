/*
 * Gives modules default life-cycle steps that do nothing and return 0, and storage for name, state
 * and type. Construction adds a module to the manager set at that moment and destruction takes it
 * out again, so set_manager() has to run before the modules it should list are created.
 */
#include "commons/module.h"

#include <ostream>

#include "commons/module_manager.h"

namespace qel {
namespace common {

namespace {
// Constant initialization makes this null before constructors of static objects run, so a module
// built that early can already test it.
std::atomic<Module_Manager*> g_manager{nullptr};
}

Module::Module() {
  if (Module_Manager* m = manager()) {
    m->add(this);
    registered_with = m;
  }
}

Module::~Module() {
  if (registered_with && registered_with == manager()) registered_with->remove(this);
}

int Module::init(int, char**) { return 0; }
int Module::fini() { return 0; }
int Module::start() { return 0; }
int Module::stop(int) { return 0; }
int Module::run() { return 0; }
int Module::reserved() { return 0; }

void Module::set_name(const char* text) { name = text ? text : ""; }
const char* Module::get_name() { return name.c_str(); }
int Module::get_state() { return state.load(); }
int Module::set_state(int value) {
  state.store(value);
  return value;
}
int Module::get_type() { return type.load(); }
int Module::set_type(int value) {
  type.store(value);
  return value;
}
// A derived class that does not override this reports the base's size.
unsigned Module::get_size() { return sizeof(Module); }

std::ostream& Module::dump(std::ostream& os, int detail) {
  os << get_status(detail);
  return os;
}

std::string Module::get_status(int) { return std::string(); }

// With tab stops every 8 columns the padded names end at 16: STARTED has 7 characters and takes
// two tabs, STARTING has 8 and takes one.
const char* Module::state_name(int value) {
  switch (value) {
    case INITIALIZING: return "INITIALIZING";
    case INITIALIZED: return "INITIALIZED\t";
    case STARTING: return "STARTING\t";
    case STARTED: return "STARTED\t\t";
    case RUNNING: return "RUNNING\t\t";
    case STOPPING: return "STOPPING\t";
    case STOPPED: return "STOPPED\t\t";
    case FINISHING: return "FINISHING\t";
    case FINISHED: return "FINISHED\t";
    default: return "Unknown";
  }
}

Module_Manager* Module::manager() { return g_manager.load(); }
void Module::set_manager(Module_Manager* m) { g_manager.store(m); }

}  // namespace common
}  // namespace qel
