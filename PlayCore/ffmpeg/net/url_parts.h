#pragma once
// URL helpers of the network code and the online sources: the splitter of a
// URL into its parts, and lower-case percent coding (which, unlike
// commons/percent_coding.h, writes '+' for a blank and refuses a broken escape).
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <string>

namespace zorvi {

struct host_port {
  std::string scheme;
  std::string user_info;
  std::string host;
  uint16_t port = 80;
  std::string path;  // from the first '/' after the host, query included
};

// Splits "scheme://[user:password@]host[:port][/path]". On a malformed URL ec
// is boost::asio::error::invalid_argument, the parts found so far are kept
// and the unparsed rest becomes the path.
host_port parse_host_port(const std::string& url, boost::system::error_code& ec);

// "%xx" becomes the byte, '+' a blank; false for a '%' without two hexadecimal
// digits after it.
bool percent_decode(const std::string& in, std::string& out);
// Keeps letters, digits and "-_.~", a blank becomes '+', every other byte
// "%xx" in lower case.
void percent_encode(const std::string& in, std::string& out);

}  // namespace zorvi
