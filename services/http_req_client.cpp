/*
 * Sends one GET or one form-encoded POST over a blocking platform request and turns the outcome
 * into a plain result code. Both calls split the URL first, build a request from common settings,
 * send it, and only then look at the answer's status and headers. The GET path uses the length
 * found there to bound its read loop, while the POST path drops it. The one thing kept between
 * calls is the optional cancel object, which goes into the settings of each request.
 */
#include "services/http_req_client.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "commons/service_config.h"

CHttpReqClient::CHttpReqClient() = default;

CHttpReqClient::CHttpReqClient(std::shared_ptr<platform::inet_cancel> cancel) : cancel_(std::move(cancel)) {}

CHttpReqClient::~CHttpReqClient() = default;

bool CHttpReqClient::SplitUrl(const std::string& url, std::string& host, std::string& path, int& port) {
  if (url.empty()) return false;
  port = 80;
  std::string rest;
  if (url.find("http://") != std::string::npos) {
    rest = url.substr(7);
  } else if (url.find("https://") != std::string::npos) {
    rest = url.substr(8);
  } else {
    return false;
  }
  // The slash is required, so a bare host name is refused. After the scheme, "host:8080/a?b=1"
  // gives host "host", port 8080 and path "/a?b=1".
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return false;
  host = rest.substr(0, slash);
  path = rest.substr(slash);
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    // The port must be read before the erase, which cuts its digits off the same string.
    port = std::atoi(host.c_str() + colon + 1);
    host.erase(colon);
  }
  return !host.empty() && !path.empty();
}

platform::inet_settings CHttpReqClient::Settings(bool reload) const {
  platform::inet_settings s;
  s.agent = "EZO";
  s.reload = reload;
  s.connect_timeout_ms = uint32_t(qel::utils::service_number("http_connect_timeout_ms"));
  s.receive_timeout_ms = uint32_t(qel::utils::service_number("http_receive_timeout_ms"));
  s.send_timeout_ms = s.receive_timeout_ms;
  s.cancel = cancel_;
  return s;
}

uint32_t CHttpReqClient::HttpGet(std::string url, std::string& answer, int32_t maxBytes) {
  std::string host, path;
  int port = 80;
  if (!SplitUrl(url, host, path, port)) return platform::inet_error_invalid_url;

  // The request resolves the name itself, within the connect time-out and
  // open to a cancel; an unknown name is reported as the Winsock look-up would.
  platform::inet_request request(Settings(true), "GET", host, port, path);
  const uint32_t sent = request.send();
  if (sent == platform::inet_error_name_not_resolved) return kHostNotFound;
  if (sent) return sent;

  std::string location;
  const int64_t length = GetContentLength(request, location);
  // Zero covers an announced empty body as well as a missing header, so the header is asked for
  // again to tell success from an error.
  if (length == 0) {
    std::string ignored;
    return request.header("Content-Length", ignored) ? 0 : platform::inet_error_header_not_found;
  }
  if (maxBytes < 0) return 0;

  // A 302 has no usable length (-1) and starts from the full cap. A length of 5000 with maxBytes
  // 1024 leaves 1024 to read.
  int64_t remaining = length < 0 ? kMaxAnswer : std::min(length, kMaxAnswer);
  if (maxBytes > 0) remaining = std::min<int64_t>(remaining, maxBytes);
  char chunk[4096];
  while (remaining > 0) {
    size_t got = 0;
    const uint32_t error = request.read(chunk, size_t(std::min<int64_t>(remaining, sizeof chunk)), got);
    // Appended before the error check, so text that arrives with a failing read still reaches the
    // caller beside the error code.
    answer.append(chunk, strnlen(chunk, got));  // the answer is text
    if (error) return error;
    if (got == 0) break;
    remaining -= int64_t(got);
  }
  return 0;
}

int32_t CHttpReqClient::HttpPost(const std::string& url, const char* body, uint32_t bodyLength) {
  std::string host, path;
  int port = 80;
  if (!SplitUrl(url, host, path, port)) return kPostFailed;
  platform::inet_request request(Settings(false), "POST", host, port, path);
  if (request.send({"Content-Type: application/x-www-form-urlencoded"}, body, bodyLength) != 0)
    return kPostFailed;
  std::string location;
  GetContentLength(request, location);
  return 0;
}

int64_t CHttpReqClient::GetContentLength(const platform::inet_request& request, std::string& location) {
  if (request.status() == 0) return 0;
  if (request.status() == 302) {
    location = QueryHeader(request, "Location");
    return -1;
  }
  // Statuses other than 302 are not told apart here: the body of a 404 is delivered just like that
  // of a 200.
  return std::strtoll(QueryHeader(request, "Content-Length").c_str(), nullptr, 10);
}

std::string CHttpReqClient::QueryHeader(const platform::inet_request& request, const std::string& name) {
  std::string value;
  return request.header(name, value) ? value : std::string();
}
