#pragma once
// HTTP/1.x message parsers, byte at a time over a connection's receive buffer.
// Besides the start line and the headers they decide where a message ends and
// hand its body over as a list of buffers, swapped out of the receive buffer
// rather than copied. A parser serves one connection, on its I/O thread.
#include "PlayCore/ffmpeg/net/buffer.h"

#include <boost/logic/tribool.hpp>

#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace zorvi {

// What a parser reads and sets on the connection it serves.
struct http_connection_flags {
  bool whole_body = false;  // a body with a length is handed over in one piece
  bool body_ready = false;  // a body piece was handed over and waits for the owner
  bool closing = false;     // close the connection after the current callback
  bool keep_alive = false;  // "Connection: close" clears it; nothing sets it
  int64_t read_size = 32768;  // bytes asked for by each read
};

class http_request_parser;
class http_response_parser;

class http_parser {
 public:
  using header_map = std::map<std::string, std::string>;
  using body_list = std::list<std::shared_ptr<buffer>>;

  enum parser_kind { request_kind = 1, response_kind = 2 };

  // What one message may make a parser hold; beyond it the message is malformed.
  static constexpr int64_t max_line_bytes = 8192;  // the start line, each header line
  static constexpr int64_t max_head_bytes = 65536;
  static constexpr int max_header_lines = 100;
  static constexpr int64_t max_request_body = 65536;
  static constexpr int64_t max_whole_response_body = 8 << 20;  // whole-body mode, and unsized bodies

  http_parser();
  virtual ~http_parser();

  // Feeds the unread bytes of `in`. True when a message is complete (and for a
  // chunked reply each time a chunk was handed over), false when the bytes are
  // malformed, indeterminate when more are needed. May swap `in` for another
  // buffer; sets the body-ready, closing and keep-alive flags of `conn`.
  // The base parses nothing and returns indeterminate.
  virtual boost::tribool consume(http_connection_flags& conn, std::shared_ptr<buffer>& in);
  // The peer closed the connection, `in` holding what it sent last and was
  // not taken. True when that ends the message under way (a reply body
  // without a length runs to the close): the rest is handed over, the
  // message is finished and the connection closing. False when the close
  // cut a message short; the base has none that ends so.
  virtual bool end_of_stream(http_connection_flags& conn, std::shared_ptr<buffer>& in);
  // Back to the state after construction; the body pieces are released.
  virtual void reset();
  // The header block is complete.
  virtual bool header_done() const { return false; }
  // Name of a state index of this parser's table; "unknown" outside it.
  virtual const char* state_name(int index) const;
  virtual void dump(std::ostream& os) const;

  http_request_parser* as_request_parser();
  http_response_parser* as_response_parser();

  header_map::const_iterator find_header(const std::string& name) const { return headers_.find(name); }
  // The value, or an empty text when the name is empty or absent.
  const std::string& get_header(const std::string& name) const;
  const header_map& headers() const { return headers_; }

  // Index into this parser's state table; no_state for the base.
  static constexpr int no_state = -1;
  virtual int get_state() const { return no_state; }
  // The last message is complete, or its bytes were malformed.
  bool is_finished() const { return state_ == st::finished; }
  bool is_erroneous() const { return state_ == st::erroneous; }
  int kind() const { return kind_; }
  const std::string& version_text() const { return version_text_; }
  int major_version() const { return major_; }
  int minor_version() const { return minor_; }
  int64_t content_length() const { return content_length_; }
  int64_t body_received() const { return body_received_; }
  int64_t range_start() const { return range_start_; }
  int64_t range_end() const { return range_end_; }
  int64_t total_length() const { return total_length_; }
  // Body bytes handed over, in arrival order; the owner takes them.
  body_list& body() { return body_; }

 protected:
  // Every state of both parsers; each parser numbers its own subset.
  enum class st : uint8_t {
    method_start, method, uri,
    version_h, version_t_1, version_t_2, version_p, version_slash,
    version_major_start, version_major, version_minor_start, version_minor,
    status_code_start, status_code, reason_phrase_start, reason_phrase,
    expecting_newline_1, header_line_start, header_lws, header_name,
    space_before_header_value, header_value, expecting_newline_2, expecting_newline_3,
    erroneous, body, chunk_header_start, chunk_header, chunk_data, last_chunk, trailer, finished,
  };

  explicit http_parser(parser_kind kind, st first);

  // The consume loop of both parsers.
  boost::tribool run(http_connection_flags& conn, std::shared_ptr<buffer>& in);
  // Clears what belongs to one message, before the next one in the buffer.
  virtual void begin_message();
  // The start line up to its CR, one byte; false when the byte is not accepted.
  virtual bool start_line_byte(unsigned char c) = 0;
  // The LF that ends the start line.
  virtual void start_line_done() { enter(st::header_line_start); }
  // After the empty line: the body state to go to, or erroneous.
  virtual st body_state(const http_connection_flags& conn) = 0;
  // The body state of a message without a length (or a length of 0), with
  // the unread bytes that came so far.
  virtual boost::tribool unsized_body(http_connection_flags& conn, std::shared_ptr<buffer>& in) = 0;
  // A header line that only this parser understands.
  virtual void special_header(const std::string&, const std::string&) {}
  // Chunk framing (responses only): one byte, and the chunk data.
  virtual boost::tribool chunk_byte(unsigned char) { return false; }
  virtual boost::tribool chunk_data_step(http_connection_flags&, std::shared_ptr<buffer>&) { return false; }
  // Called as consume returns.
  virtual void leave(http_connection_flags& conn) = 0;

  bool version_byte(unsigned char c);
  void enter(st next);
  void dump_base(std::ostream& os) const;
  // Appends `piece` to the body pieces (nothing for an empty pointer).
  void hand_over(std::shared_ptr<buffer> piece);
  // Swaps a fresh buffer in for `in`; the old one is returned.
  static std::shared_ptr<buffer> swap_out(std::shared_ptr<buffer>& in);
  // The first `count` unread bytes of `in` as a piece, without copying them;
  // the bytes beyond move to a new receive buffer. Null when out of memory.
  static std::shared_ptr<buffer> split_off(std::shared_ptr<buffer>& in, int64_t count);

  // Counts a digit of a bounded number field; false once it has too many.
  bool count_digit(int limit) { return ++digits_ <= limit; }

  int kind_ = 0;
  st state_;
  std::string version_text_;
  header_map headers_;
  std::string name_;
  std::string value_;
  int64_t content_length_ = 0;
  bool has_length_ = false;  // a "Content-Length" with a number was read
  int64_t body_received_ = 0;
  int major_ = 0;
  int minor_ = 0;
  body_list body_;
  int64_t total_length_ = 0;
  int64_t range_start_ = -1;
  int64_t range_end_ = -1;
  int digits_ = 0;  // digits of the number field being read

 private:
  boost::tribool byte_step(unsigned char c, http_connection_flags& conn);
  bool header_byte(unsigned char c, http_connection_flags& conn);
  // A header line ended: store it and apply what it means; false when there
  // are too many lines or a length is negative or overflows.
  bool header_line_done(http_connection_flags& conn);
  boost::tribool sized_body(http_connection_flags& conn, std::shared_ptr<buffer>& in);
  // Counts a byte of the message head against the limits.
  bool count_head_byte();

  int64_t line_bytes_ = 0;
  int64_t head_bytes_ = 0;
  int header_lines_ = 0;
};

class http_request_parser : public http_parser {
 public:
  http_request_parser();

  boost::tribool consume(http_connection_flags& conn, std::shared_ptr<buffer>& in) override;
  void reset() override;
  bool header_done() const override;
  const char* state_name(int index) const override;
  void dump(std::ostream& os) const override;
  int get_state() const override;

  const std::string& method() const { return method_; }
  const std::string& uri() const { return uri_; }

 protected:
  void begin_message() override;
  bool start_line_byte(unsigned char c) override;
  st body_state(const http_connection_flags& conn) override;
  boost::tribool unsized_body(http_connection_flags& conn, std::shared_ptr<buffer>& in) override;
  void leave(http_connection_flags& conn) override;

 private:
  std::string method_;
  std::string uri_;
};

class http_response_parser : public http_parser {
 public:
  http_response_parser();

  boost::tribool consume(http_connection_flags& conn, std::shared_ptr<buffer>& in) override;
  bool end_of_stream(http_connection_flags& conn, std::shared_ptr<buffer>& in) override;
  void reset() override;
  bool header_done() const override;
  const char* state_name(int index) const override;
  void dump(std::ostream& os) const override;
  int get_state() const override;

  int status_code() const { return status_; }
  const std::string& reason_phrase() const { return reason_; }
  bool chunked() const { return chunked_ != 0; }
  int64_t chunk_size() const { return chunk_size_; }

 protected:
  void begin_message() override;
  bool start_line_byte(unsigned char c) override;
  void start_line_done() override;
  st body_state(const http_connection_flags& conn) override;
  boost::tribool unsized_body(http_connection_flags& conn, std::shared_ptr<buffer>& in) override;
  boost::tribool chunk_byte(unsigned char c) override;
  boost::tribool chunk_data_step(http_connection_flags& conn, std::shared_ptr<buffer>& in) override;
  void leave(http_connection_flags& conn) override;

 private:
  void special_header(const std::string& name, const std::string& value) override;
  // A reply without a length whose body runs to the close: not one with a
  // length of 0, nor one of a status that never has a body.
  bool body_runs_to_close() const;

  int64_t chunk_size_ = 0;
  std::string reason_;
  int chunked_ = 0;
  int status_ = 0;
  bool chunk_extension_ = false;  // past the size digits of a chunk header line
};

// 200, 206 and 300-399.
bool http_status_is_acceptable(int status);
// 300-399.
bool http_status_is_redirect(int status);

}  // namespace zorvi
