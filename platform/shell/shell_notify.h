#pragma once
// SHChangeNotify: tells the desktop that associations or icons changed. Here
// an association change makes the XDG files follow the registry store
// (association_sync.h); an icon change needs nothing.
#include <string>

namespace platform {

constexpr long shcne_updateimage = 0x00008000;
constexpr long shcne_assocchanged = 0x08000000;
constexpr unsigned shcnf_idlist = 0x0000;
constexpr unsigned shcnf_dword = 0x0003;

void shell_change_notify(long event, unsigned flags, const void* item1, const void* item2);

// While one of these lives on the thread, notifications are only noted; the
// last one to end runs the sync once. A run of many changes (associating 35
// types, each with its notification) then rewrites the files once, with the
// same end result.
class shell_notify_batch {
 public:
  shell_notify_batch();
  // Ends the batch unless finish() did.
  ~shell_notify_batch();
  shell_notify_batch(const shell_notify_batch&) = delete;
  shell_notify_batch& operator=(const shell_notify_batch&) = delete;
  // Ends the batch now, running the sync when it is the last and something
  // was noted: what could not be done (association_sync.h), empty when all was.
  std::string finish();

 private:
  bool finished_ = false;
};

}  // namespace platform
