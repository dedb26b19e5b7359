/*
 * Splits a URL by index searches from left to right, without decoding anything. parse finds the
 * scheme, then the end of the authority, and narrows that range by dropping credentials and
 * cutting the host from the port; the rest from the slash on is the path. parse_url clears the
 * error code first and each failing check sets it, so callers judge the result by ec alone.
 */
#include "commons/url.h"

#include <boost/asio/error.hpp>

namespace qel {
namespace utils {

namespace {

bool fail(boost::system::error_code& ec) {
  ec = boost::asio::error::invalid_argument;
  return false;
}

bool parse_port(const std::string& digits, uint16_t& port) {
  if (digits.empty()) return false;
  unsigned long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // Checked after each digit, so value never grows past 655359 and a long run of digits cannot
    // overflow it.
    if (value > 65535) return false;
  }
  port = static_cast<uint16_t>(value);
  return true;
}

bool parse(const std::string& url, url_parts& out, boost::system::error_code& ec) {
  if (url.empty()) return fail(ec);
  const std::string::size_type begin = url.find_first_not_of(" \t");
  if (begin == std::string::npos) return fail(ec);
  const std::string::size_type colon = url.find(':', begin);
  if (colon == std::string::npos) return fail(ec);
  out.scheme = url.substr(begin, colon - begin);
  out.port = out.scheme == "https" ? 443 : 80;
  if (url.compare(colon + 1, 2, "//") != 0) return fail(ec);

  std::string::size_type authority = colon + 3;
  const std::string::size_type slash = url.find('/', authority);
  const std::string::size_type authority_end = slash == std::string::npos ? url.size() : slash;

  // "name:password@" before the host is dropped; an '@' without a ':' before
  // it stays part of the host.
  const std::string::size_type user_colon = url.find(':', authority);
  const std::string::size_type at = url.find('@', authority);
  if (user_colon < at && at < authority_end) authority = at + 1;

  std::string::size_type host_end;
  if (authority < authority_end && url[authority] == '[') {
    const std::string::size_type bracket = url.find(']', authority);
    if (bracket == std::string::npos || bracket >= authority_end) return fail(ec);
    host_end = bracket + 1;
  } else {
    host_end = url.find(':', authority);
    // Also covers npos and a colon inside the path: the host then runs to the end of the
    // authority.
    if (host_end > authority_end) host_end = authority_end;
  }
  out.host = url.substr(authority, host_end - authority);
  if (out.host.empty() || out.host == "[]") return fail(ec);

  if (host_end < authority_end) {
    // Within the authority only a port may follow a bracketed host: "[::1]x" fails here.
    if (url[host_end] != ':') return fail(ec);
    if (!parse_port(url.substr(host_end + 1, authority_end - host_end - 1), out.port))
      return fail(ec);
  }
  out.path = slash == std::string::npos ? std::string() : url.substr(slash);
  return true;
}

}  // namespace

void parse_url(const std::string& url, url_parts& out, boost::system::error_code& ec) {
  ec.clear();
  parse(url, out, ec);
}

}  // namespace utils
}  // namespace qel
