/*
 * Formats the bytes that get_mac_address leaves in a zero-filled buffer, once, inside a
 * function-local static whose initialisation C++ guards against concurrent callers; later calls
 * just copy the stored text.
 */
#include "PlayCore/ffmpeg/online/local_mac_text.h"

#include "commons/system_helpers.h"

#include <cstdio>

namespace zorvi {

std::string local_mac_text() {
  static const std::string text = [] {
    unsigned char mac[6] = {};
    qel::utils::get_mac_address(mac, sizeof mac,
                                qel::utils::skip_loopback_and_serial_types | qel::utils::skip_virtual_descriptions |
                                    qel::utils::skip_without_address);
    char hex[13];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return std::string(hex);
  }();
  return text;
}

}  // namespace zorvi
