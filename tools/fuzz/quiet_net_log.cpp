// The network layer's log seam for targets built without the process logger.
#include "PlayCore/ffmpeg/net/net_log.h"

namespace zorvi {

void net_log(const platform::debug_origin&, unsigned, const char*, ...) {}

}  // namespace zorvi
