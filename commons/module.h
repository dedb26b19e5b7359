#pragma once
// Base of every process-wide engine object: a name, a type number and one of
// nine life-cycle states, registered with the module manager when one is set.
#include <atomic>
#include <iosfwd>
#include <string>

namespace qel {
namespace common {

class Module_Manager;

class Module {
 public:
  enum State {
    INITIALIZING = 0,
    INITIALIZED = 1,
    STARTING = 2,
    STARTED = 3,
    RUNNING = 4,
    STOPPING = 5,
    STOPPED = 6,
    FINISHING = 7,
    FINISHED = 8,
  };

  Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  virtual ~Module();

  // Life cycle; overrides guard on the current state themselves.
  virtual int init(int argc, char** argv);
  virtual int fini();
  virtual int start();
  virtual int stop(int flags);
  virtual int run();
  virtual int reserved();

  virtual void set_name(const char* name);
  virtual const char* get_name();
  virtual int get_state();
  virtual int set_state(int state);
  virtual int get_type();
  virtual int set_type(int type);
  // Size of the object in bytes, shown in the status table.
  virtual unsigned get_size();
  virtual std::ostream& dump(std::ostream& os, int detail);
  virtual std::string get_status(int detail);

  // Text of a state number, padded with tabs for the status table.
  static const char* state_name(int state);

  static Module_Manager* manager();
  static void set_manager(Module_Manager* manager);

 protected:
  // Atomic because the manager's status dump reads them from other threads.
  std::atomic<int> state{FINISHED};
  std::atomic<int> type{0};
  std::string name;

 private:
  // The manager this module registered with; a module born before any manager
  // was set is neither listed nor counted, and one whose manager was replaced
  // does not reach into the old one.
  Module_Manager* registered_with = nullptr;
};

}  // namespace common
}  // namespace qel
