#pragma once
// The small blocking HTTP/1.1 client of the reports, the area lookup, the
// upgrade check and the feedback form: one GET of a short text answer, or one
// form-encoded POST, per client. It follows no redirect and uses no secure
// transport. Failures come back only as results: HttpGet gives the Windows or
// Winsock error code of the failing step (0 on success), HttpPost -1000.
//
// Every request has time-outs (connect 60 s, then 30 s without a byte moving;
// the maker's values "http_connect_timeout_ms" and "http_receive_timeout_ms")
// and every answer read is bounded, so a silent or endless server cannot hold
// the caller. An inet_cancel given at construction ends a request in flight.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/inet/inet_request.h"

class CHttpReqClient {
 public:
  // Winsock error codes of a failed host-name look-up.
  static constexpr uint32_t kHostNotFound = 11001;  // WSAHOST_NOT_FOUND
  static constexpr int32_t kPostFailed = -1000;
  // An answer is never read past this many bytes, whatever the server announces.
  static constexpr int64_t kMaxAnswer = 16 << 20;

  CHttpReqClient();
  explicit CHttpReqClient(std::shared_ptr<platform::inet_cancel> cancel);
  virtual ~CHttpReqClient();
  CHttpReqClient(const CHttpReqClient&) = delete;
  CHttpReqClient& operator=(const CHttpReqClient&) = delete;

  // "http://" (or "https://", still served as plain HTTP) host[:port] "/" path:
  // host, the path from its first '/', and the port (80 unless named).
  static bool SplitUrl(const std::string& url, std::string& host, std::string& path, int& port);

  // GET; appends the body to `answer` as text (each 4096-byte piece up to its
  // first zero byte). Reads the Content-Length, at most maxBytes when that is
  // positive, nothing when it is negative; a 302 answer, which is not
  // followed, is read to its end or maxBytes. 12005 for a URL that cannot be
  // split, 11001 for an unknown host, 12150 for an answer without a length.
  uint32_t HttpGet(std::string url, std::string& answer, int32_t maxBytes);

  // POST of a form-encoded body; the answer is not read, and its status does
  // not matter. 0 when the request was sent, else -1000.
  int32_t HttpPost(const std::string& url, const char* body, uint32_t bodyLength);

  // -1 for a 302 answer (its Location goes to `location`), else the
  // Content-Length, 0 when there is none.
  static int64_t GetContentLength(const platform::inet_request& request, std::string& location);
  // One header of the answer; empty when it is missing.
  static std::string QueryHeader(const platform::inet_request& request, const std::string& name);

 private:
  platform::inet_settings Settings(bool reload) const;

  std::shared_ptr<platform::inet_cancel> cancel_;
};
