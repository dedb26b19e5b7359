#pragma once
// Serialises HTTP messages into a list of byte buffers that the connection
// writes with one gathering write: a header buffer, then the caller's body
// buffer itself (not copied). Texts that would break the message framing
// (CR, LF and other control bytes; blanks in the request line) are refused.
#include <boost/asio/streambuf.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorvi {

// Header name to value; written in ascending byte order of the names.
using http_headers = std::map<std::string, std::string>;
using http_output = std::list<std::shared_ptr<boost::asio::streambuf>>;

struct http_reply {
  std::vector<std::pair<std::string, std::string>> headers;  // extra headers, in order
  bool keep_alive = false;
  std::shared_ptr<boost::asio::streambuf> content;  // may be empty
};

// "<method> <path> HTTP/1.1" with defaults for "Host" (":<port>" unless 80),
// "User-Agent" and "Content-Type", and "Connection" set from keep_alive; the
// caller's map receives the added headers. 0, or -1 when method, path or
// host is empty or carries bytes that would break the message.
int http_write_request(http_output& out, const std::string& method, const std::string& path, const std::string& host,
                       uint16_t port, http_headers& headers, bool keep_alive,
                       std::shared_ptr<boost::asio::streambuf> body);

// The start line, the headers, "Content-Length" for a body unless the map has
// "Transfer-Encoding", and the empty line. 0, or -1 for an empty start line,
// an empty map, or a control byte in the start line or a header.
int http_write_message(http_output& out, const std::string& start_line, const http_headers& headers,
                       std::shared_ptr<boost::asio::streambuf> body);

// The status line of `status`, the reply's headers, "Connection",
// "Content-Type" and "Content-Length" unless given, the empty line, the
// content. Always 0.
int http_write_response(http_output& out, int status, const http_reply& reply);

// The status line of a code (that of 500 for an unknown one).
std::string http_stock_reply(int status);

}  // namespace zorvi
