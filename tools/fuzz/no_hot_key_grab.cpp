// The global hot-key seam for targets built without the window layer: nothing
// is grabbed.
#include "platform/window/hot_key.h"

namespace platform {

bool register_hot_key(window_id, int, uint32_t, uint32_t) { return false; }
bool unregister_hot_key(window_id, int) { return false; }

}  // namespace platform
