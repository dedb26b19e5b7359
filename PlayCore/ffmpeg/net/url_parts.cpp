/*
 * Splits a URL into its parts by searching for the delimiters from left to right, and converts
 * text to and from percent coding. The splitter fills its result step by step, so a failure keeps
 * the parts already found, with the port still at the scheme's default. The two coding functions
 * undo each other: decoding what the encoder wrote gives the input back.
 */
#include "PlayCore/ffmpeg/net/url_parts.h"

#include "commons/hex_coding.h"

#include <boost/asio/error.hpp>

namespace zorvi {

host_port parse_host_port(const std::string& url, boost::system::error_code& ec) {
  ec.clear();
  host_port parts;
  auto fail = [&](size_t rest) {
    ec = boost::asio::error::invalid_argument;
    parts.path = rest < url.size() ? url.substr(rest) : std::string();
    return parts;
  };
  if (url.empty()) return fail(0);

  const size_t start = url.find_first_not_of(" \t");
  if (start == std::string::npos) return fail(url.size());
  const size_t colon = url.find(':', start);
  if (colon == std::string::npos) return fail(start);
  parts.scheme = url.substr(start, colon - start);
  if (parts.scheme == "https") parts.port = 443;
  if (url.compare(colon + 1, 2, "//") != 0) return fail(colon + 1);

  const size_t authority = colon + 3;
  const size_t at = url.find('@', authority);
  const size_t first_colon = url.find(':', authority);
  const size_t slash = url.find('/', authority);
  size_t host_start = authority;
  if (at != std::string::npos && first_colon != std::string::npos && at > first_colon &&
      (slash == std::string::npos || at < slash)) {
    parts.user_info = url.substr(authority, at - authority);
    host_start = at + 1;
  }

  size_t host_end;   // one past the host text
  size_t separator;  // the ':' before the port, or npos
  if (host_start < url.size() && url[host_start] == '[') {
    const size_t close = url.find(']', host_start);
    if (close == std::string::npos) return fail(host_start);
    parts.host = url.substr(host_start + 1, close - host_start - 1);
    // The search for the port's ':' starts after the ']' because the bracketed address may hold
    // colons itself. A host_end other than npos also tells the code below that the host is already
    // set.
    host_end = close + 1;
    separator = url.find(':', host_end);
  } else {
    host_end = std::string::npos;
    separator = url.find(':', host_start);
  }
  const size_t host_limit = slash == std::string::npos ? url.size() : slash;
  // A ':' after the first '/' belongs to the path, not to a port.
  if (separator != std::string::npos && separator < host_limit) {
    if (host_end == std::string::npos) parts.host = url.substr(host_start, separator - host_start);
    unsigned port = 0;
    for (size_t i = separator + 1; i < host_limit; ++i) {
      if (url[i] < '0' || url[i] > '9') return fail(separator + 1);
      port = (port * 10 + static_cast<unsigned>(url[i] - '0')) & 0xFFFFu;
    }
    // "host:" without digits keeps the scheme's port.
    if (separator + 1 < host_limit) parts.port = static_cast<uint16_t>(port);
  } else if (host_end == std::string::npos) {
    parts.host = url.substr(host_start, host_limit - host_start);
  }
  if (slash != std::string::npos) parts.path = url.substr(slash);
  return parts;
}

bool percent_decode(const std::string& in, std::string& out) {
  // Cleared before in is read, so the two must be different strings. After a failure out holds the
  // bytes decoded before the broken escape.
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '%') {
      if (i + 2 >= in.size()) return false;
      const int hi = qel::utils::hex_digit_value(in[i + 1]);
      const int lo = qel::utils::hex_digit_value(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+') {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

void percent_encode(const std::string& in, std::string& out) {
  static const char digits[] = "0123456789abcdef";
  out.clear();
  out.reserve(in.size() * 3);
  // Taken as unsigned, so that c >> 4 stays within the 16 digits: byte 0xE9 becomes "%e9".
  for (unsigned char c : in) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
}

}  // namespace zorvi
