#pragma once
// A reusable HTTP client in WinINet's wide-character style. Its main use is a
// GET whose body streams into a file or a memory stream, in steps a caller
// can also take one by one (OpenGet, ReadResponseHeaders, ReadBody,
// CloseHandles), with an optional proxy, time-outs, a byte limit, a pause
// between chunks, progress by posted window message or callback, and the
// answer's Last-Modified time kept afterwards. It also POSTs forms (reading
// the answer) and XML (not reading it), and sets cookies in the store every
// request of the process shares.
//
// One object serves one request at a time; its settings persist across
// requests. Results are small negative codes: OpenGet -1 busy or bad URL,
// -2 empty host or path, -3 to -6 the open, connect, request and send steps;
// ReadBody -1 over the limit or a file that cannot be written, -7 a failed
// read; DownloadToFile and Get collapse them into -1.
#include <cstdint>
#include <memory>
#include <string>

#include "commons/memory_buffer.h"
#include "commons/memory_io.h"
#include "platform/inet/inet_request.h"
#include "platform/window/message.h"

class WinInet_Http {
 public:
  // kind 1: progress (percent); kind 2: the body has ended (percent 0). A
  // negative answer to kind 1 ends the transfer early, as if the body had ended.
  using ProgressCallback = int32_t (*)(int32_t kind, int32_t percent, void* user);

  static constexpr uint32_t kMaxChunk = 32768;
  // A sink reserves at most this much ahead of the bytes that really arrive.
  static constexpr int64_t kMaxReserve = 16 << 20;
  // A sink takes at most this much when the caller sets no limit.
  static constexpr int64_t kMaxSinkBody = 64 << 20;
  static constexpr int32_t kMaxPostAnswer = 10000000;

  WinInet_Http();
  virtual ~WinInet_Http();
  WinInet_Http(const WinInet_Http&) = delete;
  WinInet_Http& operator=(const WinInet_Http&) = delete;

  void SetProxy(const std::wstring& server, uint32_t port, const std::wstring& user, const std::wstring& password);
  // Milliseconds; 0 keeps the default (connect 60 s, send and receive 30 s).
  void SetTimeouts(uint32_t connect, uint32_t send, uint32_t receive);
  // A pause after each chunk, and the chunk size (at most 32768).
  void SetThrottle(uint32_t sleepMs, uint32_t chunkSize);
  void SetSavePath(const std::wstring& path);
  // false: every request bypasses caches.
  void SetUseCache(bool flag);
  // Progress goes to `window` as `message` with wParam and the percent in lParam.
  void SetNotifyWindow(platform::window_id window, uint32_t message, uint32_t wParam);
  void SetProgressCallback(ProgressCallback callback, void* user);

  // GET of `url` into `sink`, or into the file path when sink is null; a
  // limit above 0 refuses longer bodies (a sink takes at most kMaxSinkBody
  // without one). 0 or -1.
  int32_t DownloadToFile(const std::wstring& url, qel::common::Memory_Io* sink, int32_t limit);
  // Sends a GET and does not read the answer. 0 or -1.
  int32_t Get(const std::wstring& url);

  int32_t OpenGet(const std::wstring& url);
  // For a 200 answer: the Content-Length (low 32 bits), -1 without one; -1
  // for any other status.
  int32_t ReadResponseHeaders();
  int32_t ReadBody(qel::common::Memory_Io* sink, int32_t limit);
  // Keeps the answer's Last-Modified header and its time. 0 or -1.
  int32_t GetLastModified();
  void CloseHandles();

  // POST of a form; the answer of a 200 with a length of at most 10000000
  // bytes goes to `reply` and its head to `headers`. 1, or -1.
  int32_t PostForm(const std::wstring& url, const char* body, uint32_t length, std::wstring& headers,
                   qel::common::Memory_Buffer& reply);
  // POST of XML; the answer is not read. 1 when sent, else -1.
  int32_t PostXml(const std::wstring& url, const char* body, uint32_t length);
  // The status line and headers of the open request, CRLF-separated; empty without one.
  std::wstring QueryRawHeaders();
  // Stores the cookie text for the URL with an expiry a year in the past. Always 0.
  int32_t SetCookie(const std::string& url, const std::string& text);

  // "http://" host[:port] "/" path only.
  static bool SplitUrl(const std::wstring& url, std::wstring& host, std::wstring& path, int& port);

  int32_t state() const { return state_; }
  int64_t done() const { return done_; }
  int64_t total() const { return total_; }
  uint32_t chunkSize() const { return chunkSize_; }
  const std::wstring& filePath() const { return filePath_; }
  const std::string& lastModifiedText() const { return lastModifiedText_; }
  int64_t lastModified() const { return lastModified_; }

 private:
  platform::inet_settings Settings(bool applyProxy) const;
  // Opens a request of `method` to `url`; false when the URL cannot be split.
  bool OpenRequest(const std::wstring& url, const char* method, bool applyProxy);
  void Progress(int32_t percent, bool& stop);

  std::wstring filePath_;
  int32_t state_ = 5;
  int64_t done_ = 0;
  int64_t total_ = 0;
  std::wstring proxyServer_;
  uint32_t proxyPort_ = 0;
  std::wstring proxyUser_;
  std::wstring proxyPassword_;
  std::wstring savePath_ = L"./";
  std::unique_ptr<platform::inet_request> request_;  // the open request; null when closed
  uint32_t sendTimeout_ = 0;
  uint32_t receiveTimeout_ = 0;
  uint32_t connectTimeout_ = 0;
  bool useCache_ = false;
  uint32_t sleepMs_ = 0;
  uint32_t chunkSize_ = kMaxChunk;
  ProgressCallback callback_ = nullptr;
  void* callbackUser_ = nullptr;
  platform::window_id notifyWindow_ = 0;
  uint32_t notifyMessage_ = 0;
  uint32_t notifyWParam_ = 0;
  std::string lastModifiedText_;
  int64_t lastModified_ = 0;
};

// Seconds between the Last-Modified time of the maker's site root page (the
// maker's value "site_url") and now; 0 when the page gives none.
int32_t get_page_time_offset();
