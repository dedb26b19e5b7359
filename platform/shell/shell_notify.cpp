/*
 * Runs the association sync at once, or only notes it while a batch is open on the same thread.
 * Depth and note are kept per thread, and batches may nest.
 */
#include "platform/shell/shell_notify.h"

#include "platform/shell/association_sync.h"

namespace platform {

namespace {

thread_local int batch_depth = 0;
thread_local bool sync_pending = false;

}  // namespace

void shell_change_notify(long event, unsigned /*flags*/, const void* /*item1*/, const void* /*item2*/) {
  if (!(event & shcne_assocchanged)) return;
  if (batch_depth > 0)
    sync_pending = true;
  else
    sync_associations();
}

shell_notify_batch::shell_notify_batch() { ++batch_depth; }

shell_notify_batch::~shell_notify_batch() { finish(); }

std::string shell_notify_batch::finish() {
  if (finished_) return std::string();
  finished_ = true;
  // The depth drops first, whatever was noted; an inner batch leaves the note for the outermost.
  if (--batch_depth > 0 || !sync_pending) return std::string();
  sync_pending = false;
  return sync_associations();
}

}  // namespace platform
