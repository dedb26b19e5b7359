#pragma once
// One blocking HTTP request over libcurl, in the phases WinINet gives its
// callers (stands for InternetOpen, InternetConnect, HttpOpenRequest,
// HttpSendRequest, HttpQueryInfo and InternetReadFile): send() returns once
// the head of the answer is in, read() then takes the body in the pieces the
// caller asks for. A curl multi handle is driven on the calling thread; body
// bytes wait in a small buffer, and the transfer pauses while it is full, so
// a huge or endless answer costs no more memory than what the caller keeps.
//
// Failures are the Windows error codes WinINet would give. Time-outs: the
// connection must be made within connect_timeout_ms; after that, a wait in
// which no byte moves for receive_timeout_ms (send_timeout_ms while the body
// goes out) fails with inet_error_timeout. An inet_cancel shared with other
// threads ends a wait at once with inet_error_cancelled.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

constexpr uint32_t inet_error_timeout = 12002;             // ERROR_INTERNET_TIMEOUT
constexpr uint32_t inet_error_internal = 12004;            // ERROR_INTERNET_INTERNAL_ERROR
constexpr uint32_t inet_error_invalid_url = 12005;         // ERROR_INTERNET_INVALID_URL
constexpr uint32_t inet_error_name_not_resolved = 12007;   // ERROR_INTERNET_NAME_NOT_RESOLVED
constexpr uint32_t inet_error_cancelled = 12017;           // ERROR_INTERNET_OPERATION_CANCELLED
constexpr uint32_t inet_error_cannot_connect = 12029;      // ERROR_INTERNET_CANNOT_CONNECT
constexpr uint32_t inet_error_connection_aborted = 12030;  // ERROR_INTERNET_CONNECTION_ABORTED
constexpr uint32_t inet_error_header_not_found = 12150;    // ERROR_HTTP_HEADER_NOT_FOUND
constexpr uint32_t inet_error_invalid_response = 12152;    // ERROR_HTTP_INVALID_SERVER_RESPONSE

// Sets up the transfer library for the process, once (requests do it
// themselves when it was not done). Call it on the main thread before
// threads that make requests start: the library then clears its state at
// the process's exit after such a thread has ended, with what that thread
// held.
void inet_global_init();

// A stop switch for requests in flight, set from any thread.
class inet_cancel {
 public:
  void cancel();
  bool cancelled() const { return cancelled_.load(); }

 private:
  friend class inet_request;
  void watch(void* multi);
  void unwatch(void* multi);

  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::vector<void*> watched_;  // curl multi handles waiting now
};

struct inet_settings {
  std::string agent;
  uint32_t connect_timeout_ms = 60000;
  uint32_t receive_timeout_ms = 30000;
  uint32_t send_timeout_ms = 30000;
  bool reload = true;           // bypasses caches ("Cache-Control: no-cache")
  std::string proxy;            // "host:port"; empty: as the environment says
  std::string proxy_user;
  std::string proxy_password;
  std::shared_ptr<inet_cancel> cancel;  // may be null
};

class inet_request {
 public:
  // `path` starts with '/'; port 0 means 80. A host that is not a plain name
  // or address fails send() with inet_error_invalid_url. Nothing goes over
  // the network before send().
  inet_request(const inet_settings& settings, const std::string& method, const std::string& host, int port,
               const std::string& path);
  ~inet_request();
  inet_request(const inet_request&) = delete;
  inet_request& operator=(const inet_request&) = delete;

  // Sends the request with extra header lines ("Name: value") and a body,
  // then waits for the head of the answer. 0 or an error code.
  uint32_t send(const std::vector<std::string>& headers = {}, const void* body = nullptr, size_t length = 0);

  // The answer's status code; 0 before its head arrived.
  int status() const { return status_; }
  // The last value of a header of the answer (names compare without case).
  bool header(const std::string& name, std::string& value) const;
  // The status line and the headers, each ending in CRLF, then an empty line.
  std::string raw_headers() const;

  // Waits until `n` body bytes or the end of the body arrived; `got` tells how
  // many were copied (0 at the end). 0, or an error code (the bytes before
  // the failure are still copied and counted).
  uint32_t read(void* out, size_t n, size_t& got);

  struct transfer;

 private:
  uint32_t drive(bool (*done)(const transfer&));

  std::unique_ptr<transfer> t_;
  int status_ = 0;
};

// The process-wide cookie store that every request shares (stands for
// InternetSetCookie). Stores name=value for the URL's host and path with the
// given expiry (seconds since 1970, 0 for a session cookie); an expiry in the
// past removes a cookie of that name. False when the text has no name.
bool inet_set_cookie(const std::string& host, const std::string& path, const std::string& name_value,
                     int64_t expires);

// An HTTP date (RFC 1123 and the older forms) as seconds since 1970 UTC
// (stands for InternetTimeToSystemTime). False when it is not a date.
bool inet_time_to_seconds(const std::string& text, int64_t& seconds);

}  // namespace platform
