#pragma once
// The accelerator protocol's shared types in one include: vocabulary, peer
// records, statistics, range sets, requests and resources.
#include "common/accelerator_version.h"
#include "common/address_type.h"
#include "common/connect_class.h"
#include "common/peer_id.h"
#include "common/peer_info.h"
#include "common/peer_stats.h"
#include "common/protocol_texts.h"
#include "common/range_set.h"
#include "common/request.h"
#include "common/resource.h"
#include "common/server_info.h"
#include "common/ticks.h"
#include "common/time_text.h"
