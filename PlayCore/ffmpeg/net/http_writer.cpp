/*
 * Builds the header block of a request or response in a fresh buffer, then appends it and the
 * caller's body to the output list, in the order in which they are sent. Requests are checked and
 * given default headers by http_write_request, which leaves the writing to http_write_message.
 * Responses take their own path through http_write_response, with a ready-made status line from
 * http_status_line.
 */
#include "PlayCore/ffmpeg/net/http_writer.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/net/buffer.h"
#include "PlayCore/ffmpeg/net/http_chars.h"
#include "PlayCore/ffmpeg/net/service_constants.h"

#include <string_view>

namespace zorvi {

namespace {

// Space reserved at the start so that an ordinary header block is written without regrowing the
// buffer; it is not a limit.
constexpr size_t header_room = 2048;

void put(boost::asio::streambuf& out, std::string_view text) {
  out.sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

void put_header(boost::asio::streambuf& out, std::string_view name, std::string_view value) {
  put(out, name);
  put(out, ": ");
  put(out, value);
  put(out, "\r\n");
}

// No control byte (a tab only where `tab_ok`), and no blank where `blank_ok`
// is false.
bool clean(std::string_view text, bool tab_ok, bool blank_ok) {
  // Bytes are taken as unsigned, so those from 0x80 up do not turn into negative values.
  for (unsigned char c : text) {
    if (c == '\t' ? !tab_ok : http_chars::is_control(c)) return false;
    if (c == ' ' && !blank_ok) return false;
  }
  return true;
}

// A colon in the name would move the point where the reader splits name from value; in the value
// it does no harm, and a tab is allowed there too.
bool clean_header(const std::string& name, const std::string& value) {
  return !name.empty() && name.find(':') == std::string::npos && clean(name, false, true) &&
         clean(value, true, true);
}

}  // namespace

int http_write_request(http_output& out, const std::string& method, const std::string& path, const std::string& host,
                       uint16_t port, http_headers& headers, bool keep_alive,
                       std::shared_ptr<boost::asio::streambuf> body) {
  if (method.empty() || path.empty() || host.empty()) return err_refused;
  // A blank is refused here because blanks separate the three parts of the request line: "/a b"
  // would make "b" look like the version. These checks come before the map is changed, but a bad
  // header found later by http_write_message leaves the defaults in it.
  if (!clean(method, false, false) || !clean(path, false, false) || !clean(host, false, false)) return err_refused;
  if (headers.find("Host") == headers.end())
    headers["Host"] = port == 80 ? host : host + ":" + std::to_string(port);
  if (headers.find("User-Agent") == headers.end()) headers["User-Agent"] = "zorvi/1.0";
  if (headers.find("Content-Type") == headers.end()) headers["Content-Type"] = "text-plain";
  // Overwrites any value from the caller, unlike the defaults above, so that the header agrees
  // with keep_alive.
  headers["Connection"] = keep_alive ? "Keep-Alive" : "close";
  return http_write_message(out, method + " " + path + " HTTP/1.1", headers, std::move(body));
}

// All checks come before the first push_back, so a refusal leaves the output list as it was.
int http_write_message(http_output& out, const std::string& start_line, const http_headers& headers,
                       std::shared_ptr<boost::asio::streambuf> body) {
  if (start_line.empty() || headers.empty() || !clean(start_line, false, true)) return err_refused;
  for (const auto& header : headers)
    if (!clean_header(header.first, header.second)) return err_refused;
  std::shared_ptr<boost::asio::streambuf> head(new buffer());
  head->prepare(header_room);
  put(*head, start_line);
  put(*head, "\r\n");
  for (const auto& header : headers) put_header(*head, header.first, header.second);
  // The size is read before the body is moved into the list. Transfer-Encoding frames the body by
  // itself, so no length is written beside it.
  if (body && headers.find("Transfer-Encoding") == headers.end())
    put_header(*head, "Content-Length", std::to_string(body->size()));
  put(*head, "\r\n");
  out.push_back(head);
  if (body) out.push_back(std::move(body));
  return 0;
}

int http_write_response(http_output& out, int status, const http_reply& reply) {
  std::shared_ptr<boost::asio::streambuf> head(new buffer());
  head->prepare(header_room);
  // The status line already ends with its line break, so the headers can follow directly.
  put(*head, http_status_line(status));
  bool has_connection = false;
  bool has_content_type = false;
  for (const auto& header : reply.headers) {
    put_header(*head, header.first, header.second);
    has_connection = has_connection || header.first == "Connection";
    has_content_type = has_content_type || header.first == "Content-Type";
  }
  if (!has_connection) put_header(*head, "Connection", reply.keep_alive ? "Keep-Alive" : "close");
  if (!has_content_type) put_header(*head, "Content-Type", "text/plain");
  // Written as 0 when there is no content, so that a client on a kept connection knows the reply
  // is over.
  put_header(*head, "Content-Length", std::to_string(reply.content ? reply.content->size() : 0));
  put(*head, "\r\n");
  out.push_back(head);
  if (reply.content) out.push_back(reply.content);
  return 0;
}

// Just the status line with its line break; no headers and no empty line follow.
std::string http_stock_reply(int status) { return std::string(http_status_line(status)); }

}  // namespace zorvi
