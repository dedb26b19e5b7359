/*
 * Runs HTTP requests over platform::inet_request and delivers a GET's body to a file or a memory
 * stream. DownloadToFile goes through OpenGet, which splits the URL, opens request_ and sends, and
 * then ReadBody, which fetches the length if needed, copies chunk by chunk and reports progress.
 * request_ is the shared state: OpenGet refuses to start while it is set, and status, headers and
 * body can be read just until CloseHandles drops it. The POST methods put their own request in its
 * place and go without the proxy.
 */
#include "services/wininet_http.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "commons/service_config.h"
#include "commons/text_convert.h"
#include "platform/files/regular_file.h"
#include "platform/window/window.h"

namespace {

using qel::utils::utf8_to_wstring;
using qel::utils::wstring_to_utf8;

// Lenient: header bytes that are not UTF-8 still come through, one by one.
std::wstring header_text(const std::string& bytes) {
  // One unit per byte plus one spare, so data() is valid for empty input too; a negative count
  // becomes an empty text.
  std::vector<wchar_t> wide(bytes.size() + 1);
  const int n = qel::utils::utf8_to_wide_units(wide.data(), bytes.data(), int(bytes.size()));
  return std::wstring(wide.data(), size_t(std::max(n, 0)));
}

// A file written from the start, replacing what was there.
class output_file {
 public:
  // A failed open leaves a negative descriptor, which ok() reports and the destructor doesn't
  // close.
  explicit output_file(const std::string& path)
      : fd_(platform::open_regular_file(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
  ~output_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  bool write(const char* data, size_t n) {
    while (n > 0) {
      // write() may take fewer bytes than offered, so the loop goes on with the rest. A result of
      // 0 counts as failure, or the loop might not end.
      const ssize_t w = ::write(fd_, data, n);
      if (w <= 0) return false;
      data += w;
      n -= size_t(w);
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

WinInet_Http::WinInet_Http() = default;

WinInet_Http::~WinInet_Http() { CloseHandles(); }

void WinInet_Http::SetProxy(const std::wstring& server, uint32_t port, const std::wstring& user,
                            const std::wstring& password) {
  proxyServer_ = server;
  proxyPort_ = port;
  proxyUser_ = user;
  proxyPassword_ = password;
}

void WinInet_Http::SetTimeouts(uint32_t connect, uint32_t send, uint32_t receive) {
  connectTimeout_ = connect;
  sendTimeout_ = send;
  receiveTimeout_ = receive;
}

void WinInet_Http::SetThrottle(uint32_t sleepMs, uint32_t chunkSize) {
  sleepMs_ = sleepMs;
  // ReadBody's buffer is sized from kMaxChunk, so a larger chunk size would let a read run past
  // its end.
  chunkSize_ = std::min(chunkSize, kMaxChunk);
}

void WinInet_Http::SetSavePath(const std::wstring& path) { savePath_ = path; }
void WinInet_Http::SetUseCache(bool flag) { useCache_ = flag; }

void WinInet_Http::SetNotifyWindow(platform::window_id window, uint32_t message, uint32_t wParam) {
  notifyWindow_ = window;
  notifyMessage_ = message;
  notifyWParam_ = wParam;
}

void WinInet_Http::SetProgressCallback(ProgressCallback callback, void* user) {
  callback_ = callback;
  callbackUser_ = user;
}

bool WinInet_Http::SplitUrl(const std::wstring& url, std::wstring& host, std::wstring& path, int& port) {
  port = 80;
  if (url.find(L"http://") == std::wstring::npos) return false;
  const std::wstring rest = url.substr(7);
  const size_t slash = rest.find(L'/');
  if (slash == std::wstring::npos) return false;
  host = rest.substr(0, slash);
  path = rest.substr(slash);
  // Searched in the host alone, so a ':' in the path isn't taken for a port.
  const size_t colon = host.rfind(L':');
  if (colon != std::wstring::npos) {
    port = int(std::wcstol(host.c_str() + colon + 1, nullptr, 10));
    host.erase(colon);
  }
  return !host.empty() && !path.empty();
}

platform::inet_settings WinInet_Http::Settings(bool applyProxy) const {
  platform::inet_settings s;
  s.agent = "EZO/3.0";
  // A time-out of 0 is not passed on, which leaves the default that inet_settings starts with.
  if (connectTimeout_) s.connect_timeout_ms = connectTimeout_;
  if (sendTimeout_) s.send_timeout_ms = sendTimeout_;
  if (receiveTimeout_) s.receive_timeout_ms = receiveTimeout_;
  s.reload = !useCache_;
  if (applyProxy && !proxyServer_.empty()) {
    s.proxy = wstring_to_utf8(proxyServer_) + ":" + std::to_string(proxyPort_);
    s.proxy_user = wstring_to_utf8(proxyUser_);
    s.proxy_password = wstring_to_utf8(proxyPassword_);
  }
  return s;
}

bool WinInet_Http::OpenRequest(const std::wstring& url, const char* method, bool applyProxy) {
  std::wstring host, path;
  int port = 80;
  if (!SplitUrl(url, host, path, port)) return false;
  request_ = std::make_unique<platform::inet_request>(Settings(applyProxy), method, wstring_to_utf8(host), port,
                                                      wstring_to_utf8(path));
  return true;
}

int32_t WinInet_Http::OpenGet(const std::wstring& url) {
  // One request at a time: a request left open by an earlier failure also blocks a new GET until
  // CloseHandles.
  if (request_) return -1;
  if (!OpenRequest(url, "GET", true)) return -1;
  // The 0 also tells ReadBody that the length hasn't been read yet.
  total_ = 0;  // each request judges its own length
  done_ = 0;
  if (request_->send() != 0) return -6;  // the request stays open until CloseHandles
  if (filePath_.empty()) filePath_ = savePath_;
  return 0;
}

int32_t WinInet_Http::ReadResponseHeaders() {
  if (!request_ || request_->status() != 200) return -1;
  std::string length;
  if (request_->header("Content-Length", length)) {
    // total_ keeps the full 64 bits while the return value is cut to 32, so a length of 4294967297
    // is returned as 1. -1 in total_ stands for an answer without a length.
    total_ = std::strtoll(length.c_str(), nullptr, 10);
    state_ = 1;
  } else {
    total_ = -1;
  }
  return int32_t(uint32_t(uint64_t(total_)));
}

// Posts to the window first and then asks the callback. `stop` is only ever set here, so the
// caller must clear it beforehand.
void WinInet_Http::Progress(int32_t percent, bool& stop) {
  if (notifyWindow_) platform::post_message(notifyWindow_, notifyMessage_, notifyWParam_, percent);
  if (callback_ && callback_(1, percent, callbackUser_) < 0) stop = true;
}

// Copies the open request's body until a read brings no more bytes. Success closes the request;
// the error returns leave it open, and bytes already written stay in the sink or file.
int32_t WinInet_Http::ReadBody(qel::common::Memory_Io* sink, int32_t limit) {
  if (!request_) return -1;
  if (total_ == 0) ReadResponseHeaders();
  // A memory sink is bounded even when the caller sets no limit.
  const int64_t bound = limit > 0 ? limit : sink ? kMaxSinkBody : 0;
  // Refuses an announced length over the bound before anything is written; the check in the loop
  // covers answers with no length or a wrong one.
  if (bound > 0 && total_ > bound) return -1;
  done_ = 0;

  std::unique_ptr<output_file> file;
  if (sink) {
    // Reserved from what the server announces, but never more than a bounded step ahead.
    const int64_t ahead = std::min(std::max<int64_t>(total_, 0) + 1, kMaxReserve);
    sink->ensure_capacity(unsigned(sink->size() + ahead));
  } else {
    file = std::make_unique<output_file>(wstring_to_utf8(filePath_));
    if (!file->ok()) return -1;
    state_ = 4;
  }

  std::vector<char> chunk(kMaxChunk + 1);
  int32_t percent = 0;
  for (;;) {
    size_t got = 0;
    // A read can fail and still deliver bytes. Those are written before -7 is returned; without
    // any bytes -7 comes at once, and no bytes without a failure is the end of the body.
    const bool read_failed = request_->read(chunk.data(), chunkSize_, got) != 0;
    if (got == 0) {
      if (read_failed) return -7;
      break;
    }
    if (bound > 0 && done_ + int64_t(got) > bound) return -1;  // a body longer than it said
    const bool written = sink ? sink->write(chunk.data(), unsigned(got)) == int(got)
                              : file->write(chunk.data(), got);
    if (!written) return -1;
    done_ += int64_t(got);
    state_ = 4;
    if (read_failed) return -7;  // what came before the failure is kept
    if (total_ > 0) {
      // Multiplied in 64 bits and rounded down: 32768 of 100000 bytes is 32 percent. Without a
      // known length there is no percentage, so Progress isn't called and can't stop the transfer.
      percent = int32_t(done_ * 100 / total_);
      bool stop = false;
      Progress(percent, stop);
      if (stop) break;
    }
    if (sleepMs_) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs_));
  }
  if (total_ < 0) total_ = done_;
  // Closes the file before the callback hears that the body has ended, so it can open the finished
  // file.
  file.reset();
  state_ = 3;
  if (callback_) callback_(2, 0, callbackUser_);
  // Must come before CloseHandles, since the header is read from the open request. Its result is
  // ignored: a missing date doesn't fail the download.
  GetLastModified();
  CloseHandles();
  return 0;
}

int32_t WinInet_Http::GetLastModified() {
  std::string text;
  if (!request_ || !request_->header("Last-Modified", text) || text.size() >= 128) return -1;
  // The text is kept even when its date can't be read; lastModified_ changes only with a readable
  // one.
  lastModifiedText_ = text;
  int64_t seconds = 0;
  if (!platform::inet_time_to_seconds(text, seconds)) return -1;
  lastModified_ = seconds;
  return 0;
}

void WinInet_Http::CloseHandles() { request_.reset(); }

// Turns exceptions into -1 as well, and closes the request in that case. After an ordinary failure
// call CloseHandles before the next GET, which OpenGet would otherwise refuse.
int32_t WinInet_Http::DownloadToFile(const std::wstring& url, qel::common::Memory_Io* sink, int32_t limit) {
  try {
    // After a failure the request stays open until CloseHandles, as WinINet's handles would.
    if (OpenGet(url) != 0 || ReadBody(sink, limit) != 0) return -1;
    CloseHandles();
    return 0;
  } catch (...) {
    CloseHandles();
    return -1;
  }
}

int32_t WinInet_Http::Get(const std::wstring& url) {
  try {
    const int32_t result = OpenGet(url);
    // Closes on failure too, so the object is ready for another request. This also ends a request
    // that was already open when Get was called.
    CloseHandles();
    return result == 0 ? 0 : -1;
  } catch (...) {
    CloseHandles();
    return -1;
  }
}

int32_t WinInet_Http::PostForm(const std::wstring& url, const char* body, uint32_t length, std::wstring& headers,
                               qel::common::Memory_Buffer& reply) {
  if (!OpenRequest(url, "POST", false)) return -1;
  if (request_->send({"Content-Type: application/x-www-form-urlencoded"}, body, length) != 0) {
    CloseHandles();
    return -1;
  }
  const int32_t n = ReadResponseHeaders();
  // Negative covers a status other than 200, a missing length and a length whose low 32 bits have
  // the top bit set.
  if (n < 0 || n > kMaxPostAnswer) return -1;  // the request stays open
  // The 64 spare bytes leave room for the null written behind the answer, which commit doesn't
  // count.
  reply.reset(nullptr, unsigned(n) + 64, true);
  size_t got = 0;
  // A failed read that still brought bytes is accepted, so the answer may be shorter than
  // announced.
  if (request_->read(reply.write_ptr(), size_t(n), got) == 0 || got > 0) {
    reply.commit(unsigned(got));
    reply.write_ptr()[0] = '\0';
  }
  // Taken before CloseHandles, after which the headers would come back empty.
  headers = QueryRawHeaders();
  CloseHandles();
  return 1;
}

// Success means that the request was sent; the status of the answer isn't looked at.
int32_t WinInet_Http::PostXml(const std::wstring& url, const char* body, uint32_t length) {
  if (!OpenRequest(url, "POST", false)) return -1;
  const bool sent = request_->send({"Content-Type: text/xml"}, body, length) == 0;
  CloseHandles();
  return sent ? 1 : -1;
}

std::wstring WinInet_Http::QueryRawHeaders() {
  return request_ ? header_text(request_->raw_headers()) : std::wstring();
}

int32_t WinInet_Http::SetCookie(const std::string& url, const std::string& text) {
  const size_t scheme = url.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t slash = url.find('/', start);
  std::string host = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  host = host.substr(0, host.find(':'));
  std::string path = slash == std::string::npos ? "/" : url.substr(slash, url.find_first_of("?#", slash) - slash);
  path = path.substr(0, std::max<size_t>(path.rfind('/'), 1));  // the folder the URL names

  // The expiry is the current time a year back, so the cookie is already stale.
  const time_t now = std::time(nullptr);
  struct tm utc {};
  gmtime_r(&now, &utc);
  utc.tm_year -= 1;
  // timegm reads the fields as UTC, matching gmtime_r, and normalises a day the earlier year
  // lacks: 29 February becomes 1 March.
  platform::inet_set_cookie(host, path, text, int64_t(timegm(&utc)));
  return 0;
}

int32_t get_page_time_offset() {
  WinInet_Http http;
  http.SetTimeouts(5000, 5000, 5000);
  qel::common::Memory_Io page;
  // Limited to 1 MiB. The result needn't be checked: the object is new, and its Last-Modified time
  // stays 0 unless the body was read to its end.
  http.DownloadToFile(qel::utils::utf8_to_wstring(qel::utils::service_value("site_url")), &page, 1048576);
  if (http.lastModified() == 0) return 0;
  // Positive when the page's time is ahead of the local clock: a page time of 1000 at local time
  // 1060 gives -60.
  return int32_t(http.lastModified() - int64_t(std::time(nullptr)));
}
