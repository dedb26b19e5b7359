/*
 * Parses an HTTP request byte by byte on top of the state machine in http_parser. consume passes
 * the received bytes to run; the other methods hold what is particular to a request: the method
 * and URI, the body limit and the rule for a missing length. start_line_byte moves state_ from the
 * method through the URI to the version, where version_byte takes over. A malformed or oversized
 * request ends in the erroneous state, and leave then marks the connection for closing.
 */
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/net/http_chars.h"
#include "PlayCore/ffmpeg/net/net_log.h"

#include "commons/log_manager.h"

#include <ostream>

namespace zorvi {

namespace {

const char* const request_states[] = {
    "method_start", "method", "uri", "http_version_h", "http_version_t_1", "http_version_t_2",
    "http_version_p", "http_version_slash", "http_version_major_start", "http_version_major",
    "http_version_minor_start", "http_version_minor", "expecting_newline_1", "header_line_start",
    "header_lws", "header_name", "space_before_header_value", "header_value", "expecting_newline_2",
    "expecting_newline_3", "erroneous", "body", "finished",
};
constexpr int request_state_count = sizeof request_states / sizeof request_states[0];

}  // namespace

using namespace http_chars;

http_request_parser::http_request_parser() : http_parser(request_kind, st::method_start) {}

boost::tribool http_request_parser::consume(http_connection_flags& conn, std::shared_ptr<buffer>& in) {
  return run(conn, in);
}

// uri_ only grows by appending, so without the clear a second request's URI would begin with the
// first one's.
void http_request_parser::begin_message() {
  http_parser::begin_message();
  method_.clear();
  uri_.clear();
  state_ = st::method_start;
}

void http_request_parser::reset() {
  http_parser::reset();
  begin_message();
}

// Maps the state to its row in request_states. States after version_minor move down by four:
// expecting_newline_1 is 16 in the shared order and 12 in the table. finished is set apart because
// the chunk states before it have no rows here either.
int http_request_parser::get_state() const {
  // The request table has no status-line states.
  const int unified = static_cast<int>(state_);
  if (state_ == st::finished) return request_state_count - 1;
  return state_ <= st::version_minor ? unified : unified - 4;
}

bool http_request_parser::header_done() const { return state_ == st::body || state_ == st::finished; }

const char* http_request_parser::state_name(int index) const {
  return index >= 0 && index < request_state_count ? request_states[index] : "unknown";
}

// False means that the byte cannot stand at this place. A method starts with a letter and may go
// on with digits; the single space after it, and after the URI, moves on without being stored.
bool http_request_parser::start_line_byte(unsigned char c) {
  switch (state_) {
    case st::method_start:
      if (!is_letter(c)) return false;
      method_.assign(1, static_cast<char>(c));
      enter(st::method);
      return true;
    case st::method:
      if (c == ' ') {
        enter(st::uri);
      } else if (is_letter(c) || is_digit(c)) {
        method_ += static_cast<char>(c);
      } else {
        return false;
      }
      return true;
    case st::uri:
      if (c == ' ') {
        enter(st::version_h);
      } else if (!is_control(c)) {
        uri_ += static_cast<char>(c);
      } else {
        return false;
      }
      return true;
    case st::version_minor:
      if (c == '\r') {
        enter(st::expecting_newline_1);
        return true;
      }
      return version_byte(c);
    default:
      return version_byte(c);
  }
}

// A length equal to max_request_body is still accepted; one byte more is an error before any of
// the body is taken.
http_parser::st http_request_parser::body_state(const http_connection_flags&) {
  return content_length_ > max_request_body ? st::erroneous : st::body;
}

// A request without a length has no body, whatever its version: the client
// waits for the reply, so waiting for it to close would never answer.
boost::tribool http_request_parser::unsized_body(http_connection_flags&, std::shared_ptr<buffer>&) {
  state_ = st::finished;
  return true;
}

// A finished request does not close the connection, since its reply still has to go out on it.
void http_request_parser::leave(http_connection_flags& conn) {
  if (state_ != st::erroneous) return;
  NET_LOG(qel::common::LM_INFO, "http_request_parser::consume should_close_sock_ set\n");
  conn.closing = true;
}

void http_request_parser::dump(std::ostream& os) const {
  dump_base(os);
  os << "m " << method_ << " uri " << uri_ << "\n";
  os << "ss " << state_name(get_state()) << "\n";
}

}  // namespace zorvi
