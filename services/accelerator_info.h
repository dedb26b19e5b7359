#pragma once
// The download accelerator's values in the current user's registry key
// "Software\Velor\eZoAcc": version, install and upgrade numbers, peer id.
#include "common/peer_id.h"

#include <cstdint>

struct accelerator_info {
  uint16_t version[4] = {0, 0, 0, 0};
  uint32_t install = 0;
  uint32_t upgrade = 0;
  varnel::peer_id id;
};

// Reads the values that exist into info (a peer id only when it is 40
// hexadecimal digits); 0, or -1 when the key cannot be opened.
int read_accelerator_info(accelerator_info& info);

// Creates or opens the key and writes all four values; 0, or -1 when the key
// cannot be created or a value not written.
int write_accelerator_info(const accelerator_info& info);
