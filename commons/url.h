#pragma once
// Splitting an absolute URL into scheme, host, port and path.
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <string>

namespace qel {
namespace utils {

struct url_parts {
  std::string scheme;
  std::string host;   // an IPv6 literal keeps its brackets
  uint16_t port = 0;  // 80, or 443 for "https", unless the URL names one
  std::string path;   // from the first '/' after the host on, query included
};

struct url_request {
  std::string url;
  url_parts parts;
};

// On failure ec is boost::asio::error::invalid_argument and out keeps what was
// parsed so far. Fails for an empty text, a scheme without "://", a missing
// host, an unclosed '[' and a port that is empty, not decimal or above 65535.
void parse_url(const std::string& url, url_parts& out, boost::system::error_code& ec);

}  // namespace utils
}  // namespace qel
