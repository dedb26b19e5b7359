#pragma once
// Feeds bytes to an HTTP parser the way the connection does (append to the
// receive buffer, consume until it needs more, take the body pieces when a
// piece or a message is ready, stop once the connection would close, tell
// it when the peer closes) and writes down what the owner would see, as one
// comparable text.
#include "PlayCore/ffmpeg/net/http_parser.h"

#include <sstream>
#include <string>
#include <vector>

namespace velor_test {

class http_feed {
 public:
  http_feed(zorvi::http_parser& parser, bool whole_body) : parser_(parser) { flags_.whole_body = whole_body; }

  // False once the connection would have closed.
  bool feed(const std::string& bytes) {
    if (closed_) return false;
    receive_->sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    while (receive_->size() > 0) {
      const boost::tribool result = parser_.consume(flags_, receive_);
      if (result) {
        take_body();
        message_done();
        if (flags_.closing) return close();
        continue;
      }
      if (!result) {
        log_ << "malformed in " << state() << "\n";
        return close();
      }
      if (!flags_.whole_body && flags_.body_ready) take_body();
      break;
    }
    return true;
  }

  // The peer closes the connection: a reply that runs to the close ends
  // there, any other message under way was cut short.
  void end() {
    if (closed_) return;
    if (parser_.end_of_stream(flags_, receive_)) {
      take_body();
      message_done();
    } else {
      log_ << "cut short in " << state() << "\n";
    }
    close();
  }

  // The transcript so far, with what still waits in the receive buffer of a
  // connection that is still open and the body taken of a message under way.
  std::string transcript() const {
    return log_.str() + "at " + state() + (closed_ ? " closed" : " unread [" + unread() + "]") +
           (body_.empty() ? "" : " taken [" + body_ + "]") + "\n";
  }
  std::string unread() const {
    const auto data = receive_->data();
    return std::string(static_cast<const char*>(data.data()), data.size());
  }
  // Bytes handed over since the last complete message or chunk.
  const std::string& body() const { return body_; }
  bool closed() const { return closed_; }
  zorvi::http_connection_flags& flags() { return flags_; }
  std::shared_ptr<zorvi::buffer>& receive_buffer() { return receive_; }

 private:
  std::string state() const { return parser_.state_name(parser_.get_state()); }

  void take_body() {
    for (const auto& piece : parser_.body()) {
      const auto data = piece->data();
      body_.append(static_cast<const char*>(data.data()), data.size());
    }
    parser_.body().clear();
  }

  void message_done() {
    if (auto* request = parser_.as_request_parser())
      log_ << "request " << request->method() << " " << request->uri();
    if (auto* response = parser_.as_response_parser())
      log_ << "response " << response->status_code() << " " << response->reason_phrase();
    log_ << " HTTP/" << parser_.major_version() << "." << parser_.minor_version() << " at " << state()
         << " length " << parser_.content_length() << " range " << parser_.range_start() << "-"
         << parser_.range_end() << "/" << parser_.total_length() << "\n";
    for (const auto& header : parser_.headers()) log_ << "  " << header.first << "=" << header.second << "\n";
    log_ << "  body [" << body_ << "]\n";
    body_.clear();
  }

  bool close() {
    closed_ = true;
    return false;
  }

  zorvi::http_parser& parser_;
  zorvi::http_connection_flags flags_;
  std::shared_ptr<zorvi::buffer> receive_{new zorvi::buffer()};
  std::ostringstream log_;
  std::string body_;
  bool closed_ = false;
};

// What the owner sees of bytes fed in these pieces to a fresh parser, while
// the connection is open and once the peer has closed it.
inline std::string transcript_of(zorvi::http_parser& parser, bool whole_body, const std::vector<std::string>& pieces) {
  http_feed feed(parser, whole_body);
  for (const auto& piece : pieces)
    if (!feed.feed(piece)) break;
  const std::string open = feed.transcript();
  feed.end();
  return open + "the peer closes\n" + feed.transcript();
}

}  // namespace velor_test
