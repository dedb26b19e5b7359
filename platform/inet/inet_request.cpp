/*
 * Runs HTTP requests through curl's multi interface while offering blocking calls. The constructor
 * sets up the curl handles, send starts the transfer and returns once the answer's head is in, and
 * read then hands out the body piece by piece. Both wait in drive, which runs curl on the calling
 * thread, applies the idle time-outs and watches for cancellation. The curl callbacks fill the
 * transfer struct with header lines, body bytes and activity times, and drive's conditions look at
 * that state. Another thread can break a wait through inet_cancel. Cookies sit in one store shared
 * by the requests and by inet_set_cookie.
 */
#include "platform/inet/inet_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace platform {

void inet_global_init() {
  // curl's global set-up must run once and be complete before other curl calls; call_once makes
  // threads that arrive together wait for it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

using clock_type = std::chrono::steady_clock;

// Body bytes kept for the reader before the transfer pauses.
constexpr size_t buffer_high_water = 65536;

void global_init() { inet_global_init(); }

// The cookies every request shares, as WinINet keeps one store per process.
class cookie_share {
 public:
  static cookie_share& get() {
    static cookie_share* share = new cookie_share;  // lives as long as any request may
    return *share;
  }
  CURLSH* handle() const { return share_; }

 private:
  cookie_share() {
    global_init();
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  // Requests on different threads reach the store at the same time, so curl calls this around each
  // access. There is one mutex for each kind of data, because curl may hold several kinds at once.
  // The access mode is ignored, so readers exclude one another too.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<cookie_share*>(self)->mutexes_[data % CURL_LOCK_DATA_LAST].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<cookie_share*>(self)->mutexes_[data % CURL_LOCK_DATA_LAST].unlock();
  }
  CURLSH* share_;
  std::mutex mutexes_[CURL_LOCK_DATA_LAST];
};

// Folds curl's results into the few codes callers know. CURLE_ABORTED_BY_CALLBACK comes from
// on_progress returning 1, which is why it maps to cancelled.
uint32_t error_of(CURLcode code) {
  switch (code) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return inet_error_name_not_resolved;
    case CURLE_COULDNT_CONNECT: return inet_error_cannot_connect;
    case CURLE_OPERATION_TIMEDOUT: return inet_error_timeout;
    case CURLE_ABORTED_BY_CALLBACK: return inet_error_cancelled;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return inet_error_invalid_url;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_BAD_CONTENT_ENCODING: return inet_error_invalid_response;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return inet_error_connection_aborted;
    default: return inet_error_internal;
  }
}

bool same_text(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string without_line_end(const char* data, size_t n) {
  while (n > 0 && (data[n - 1] == '\n' || data[n - 1] == '\r')) --n;
  return std::string(data, n);
}

}  // namespace

void inet_cancel::cancel() {
  // Set before the wake-ups: a request that registers too late to be woken still sees the flag
  // when drive checks it before waiting.
  cancelled_ = true;
  std::lock_guard<std::mutex> lock(mutex_);
  // The lock is held while waking, so unwatch can't return, and the handle can't be cleaned up
  // after it, in the middle of this call. A wake-up sent between two polls isn't lost; it ends the
  // next one at once.
  for (void* multi : watched_) curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void inet_cancel::watch(void* multi) {
  std::lock_guard<std::mutex> lock(mutex_);
  watched_.push_back(multi);
}

void inet_cancel::unwatch(void* multi) {
  std::lock_guard<std::mutex> lock(mutex_);
  watched_.erase(std::remove(watched_.begin(), watched_.end(), multi), watched_.end());
}

// The curl handles of one request and what the callbacks collected; touched
// only by the thread that drives it.
struct inet_request::transfer {
  inet_settings settings;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* header_list = nullptr;
  bool added = false;
  // curl doesn't copy the data given as CURLOPT_POSTFIELDS, so it has to stay unchanged here until
  // the transfer is over.
  std::string body;  // the request body, kept while curl sends it

  // The answer's head: the lines of the latest response (1xx ones are dropped).
  std::vector<std::string> head_lines;
  int status = 0;
  bool head_done = false;

  std::string buffer;  // body bytes from `taken` on are not yet read
  size_t taken = 0;
  // Set by on_body when the buffer is full and cleared by drive, which then lets curl go on.
  bool paused = false;

  bool finished = false;
  CURLcode result = CURLE_OK;
  uint32_t failure = 0;  // a time-out or cancel ends the request for good

  // Set once the connection is ready for the request. Before that curl's own connect time-out
  // applies, afterwards the idle limits in drive.
  bool connected = false;
  clock_type::time_point last_activity;
  // Last byte counts reported by curl. Starting at -1 makes the first report count as a change,
  // even one of 0 bytes.
  curl_off_t up_now = -1;
  curl_off_t down_now = -1;

  size_t unread() const { return buffer.size() - taken; }
  void moved() { last_activity = clock_type::now(); }

  // curl passes one header line at a time. A status line starts a new head and discards the lines
  // of an earlier one, and an empty line ends it. From "HTTP/1.1 200 OK" the number after the
  // first blank gives status 200.
  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    auto& t = *static_cast<transfer*>(self);
    const size_t n = size * count;
    t.moved();
    const std::string line = without_line_end(data, n);
    if (line.compare(0, 5, "HTTP/") == 0) {
      t.head_lines.clear();
      const size_t blank = line.find(' ');
      t.status = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
    }
    if (line.empty()) {
      if (t.status >= 200) t.head_done = true;  // a 1xx answer is followed by the real one
    } else {
      t.head_lines.push_back(line);
    }
    return n;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    auto& t = *static_cast<transfer*>(self);
    const size_t n = size * count;
    t.moved();
    // Body bytes prove that the head is over, so a waiting send can return even if the empty line
    // didn't mark it.
    t.head_done = true;
    // Checked before appending, so the buffer can pass the mark by one delivery: with 65000 unread
    // bytes a further 16000 are still accepted.
    if (t.unread() >= buffer_high_water) {
      t.paused = true;
      return CURL_WRITEFUNC_PAUSE;  // curl hands the same bytes again after the pause
    }
    // Drops the bytes already read once they make up at least half of the buffer. At most as many
    // bytes are moved as are dropped, which keeps the cost of many small reads low.
    if (t.taken > 0 && t.taken >= t.buffer.size() / 2) {
      t.buffer.erase(0, t.taken);
      t.taken = 0;
    }
    t.buffer.append(data, n);
    return n;
  }

  // curl calls this regularly even when nothing moves, so just a change in the counts is taken as
  // activity. Any result other than 0 aborts the transfer.
  static int on_progress(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& t = *static_cast<transfer*>(self);
    if (t.settings.cancel && t.settings.cancel->cancelled()) return 1;
    if (down != t.down_now || up != t.up_now) {
      t.down_now = down;
      t.up_now = up;
      t.moved();
    }
    return 0;
  }

  static int on_connected(void* self, char*, char*, int, int) {
    auto& t = *static_cast<transfer*>(self);
    t.connected = true;
    t.moved();
    return CURL_PREREQFUNC_OK;
  }
};

// A constructor has no result to return, so a bad address is stored in failure and reported by
// send. String options are copied by curl, which is why temporaries may be passed; the callbacks
// get the address of the transfer, which stays put on the heap.
inet_request::inet_request(const inet_settings& settings, const std::string& method, const std::string& host,
                           int port, const std::string& path)
    : t_(std::make_unique<transfer>()) {
  global_init();
  transfer& t = *t_;
  t.settings = settings;
  t.easy = curl_easy_init();
  t.multi = curl_multi_init();
  if (!t.easy || !t.multi) return;
  // Only a plain host name or address: anything else would change what curl takes the URL to mean.
  const bool host_ok = !host.empty() && host.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_[]:") == std::string::npos;
  if (port == 0) port = 80;  // as INTERNET_INVALID_PORT_NUMBER: the service's default
  if (!host_ok || port < 0 || port > 65535 || path.empty() || path[0] != '/') {
    t.failure = inet_error_invalid_url;
    return;
  }
  const std::string url = "http://" + host + ":" + std::to_string(port) + path;
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  // Keeps curl from using signals for time-outs, which don't suit a process with several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A redirect is handed to the caller as an ordinary answer with its status and headers.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_USERAGENT, settings.agent.c_str());
  // 0 would select curl's own default of 300 seconds, so the shortest limit passed is 1 ms.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(std::max<uint32_t>(settings.connect_timeout_ms, 1)));
  curl_easy_setopt(e, CURLOPT_SHARE, cookie_share::get().handle());
  curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // turns the cookie engine on
  if (!settings.proxy.empty()) {
    curl_easy_setopt(e, CURLOPT_PROXY, ("http://" + settings.proxy).c_str());
    curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, settings.proxy_user.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, settings.proxy_password.c_str());
  }
  if (method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
  } else if (method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &transfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  // curl leaves the progress callback uncalled unless this is 0; cancellation and the idle clock
  // depend on it.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &transfer::on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &transfer::on_connected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
}

// The order matters: the easy handle leaves the multi handle before either is cleaned up, and the
// header list goes last because curl uses it without copying it.
inet_request::~inet_request() {
  transfer& t = *t_;
  if (t.added) curl_multi_remove_handle(t.multi, t.easy);
  if (t.easy) curl_easy_cleanup(t.easy);
  if (t.multi) curl_multi_cleanup(t.multi);
  curl_slist_free_all(t.header_list);
}

// Can be used once per request: after the handle has been added, a second call fails with
// inet_error_internal. A 404 or 500 is still a success here, since the result tells whether an
// answer came and status_ holds what it was.
uint32_t inet_request::send(const std::vector<std::string>& headers, const void* body, size_t length) {
  transfer& t = *t_;
  if (t.failure) return t.failure;
  if (!t.easy || !t.multi || t.added) return inet_error_internal;
  for (const auto& h : headers) t.header_list = curl_slist_append(t.header_list, h.c_str());
  if (t.settings.reload) t.header_list = curl_slist_append(t.header_list, "Cache-Control: no-cache");
  // A name with nothing after the colon tells curl to leave out a header it would otherwise add
  // itself.
  t.header_list = curl_slist_append(t.header_list, "Expect:");  // the body goes at once, as WinINet sends it
  curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.header_list);
  if (body || length) {
    t.body.assign(static_cast<const char*>(body), length);
    // The length is given explicitly, so a body may contain zero bytes.
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(length));
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, t.body.data());
  }
  if (curl_multi_add_handle(t.multi, t.easy) != CURLM_OK) return inet_error_internal;
  t.added = true;
  const uint32_t error = drive([](const transfer& x) { return x.head_done; });
  if (error) return error;
  if (!t.head_done) return inet_error_invalid_response;  // ended without an answer
  status_ = t.status;
  return 0;
}

// Names are compared without regard to case and blanks before the value are skipped. If a header
// occurs more than once the last one wins; if it is absent, value is left as it was.
bool inet_request::header(const std::string& name, std::string& value) const {
  bool found = false;
  // Entry 0 is the status line, not a header.
  for (size_t i = 1; i < t_->head_lines.size(); ++i) {
    const std::string& line = t_->head_lines[i];
    const size_t colon = line.find(':');
    if (colon == std::string::npos || !same_text(line.substr(0, colon), name)) continue;
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    value = start == std::string::npos ? std::string() : line.substr(start);
    found = true;
  }
  return found;
}

// Each line gets its line end back and an empty line closes the block; without an answer the text
// is empty.
std::string inet_request::raw_headers() const {
  std::string text;
  for (const auto& line : t_->head_lines) text += line + "\r\n";
  return t_->head_lines.empty() ? text : text + "\r\n";
}

// Blocks until n bytes are there or the body ends. A result of 0 with got below n means the end of
// the body. On an error got still counts the bytes already copied to out.
uint32_t inet_request::read(void* out, size_t n, size_t& got) {
  transfer& t = *t_;
  got = 0;
  if (!t.added) return inet_error_internal;
  while (got < n) {
    const size_t k = std::min(n - got, t.unread());
    std::memcpy(static_cast<char*>(out) + got, t.buffer.data() + t.taken, k);
    t.taken += k;
    got += k;
    if (got == n) break;
    // Tested after the copy, so bytes that arrived before the transfer ended, even with an error,
    // are delivered before its result.
    if (t.finished) return error_of(t.result);
    if (t.failure) return t.failure;
    const uint32_t error = drive([](const transfer& x) { return x.unread() > 0; });
    if (error) return error;
  }
  return 0;
}

// Runs the transfer until done holds, the transfer ends, or a cancel or time-out stops it. The
// last two are stored in failure, so later calls return the same error without touching curl.
uint32_t inet_request::drive(bool (*done)(const transfer&)) {
  transfer& t = *t_;
  if (t.failure) return t.failure;
  const auto& cancel = t.settings.cancel;
  if (cancel) cancel->watch(t.multi);
  // Unregisters on each way out, so that cancel doesn't wake a multi handle that the destructor
  // has since cleaned up.
  struct unwatch_at_exit {
    inet_cancel* cancel;
    void* multi;
    ~unwatch_at_exit() {
      if (cancel) cancel->unwatch(multi);
    }
  } unwatch{cancel.get(), t.multi};

  // Restarts the idle clock, so time the caller spent between two reads doesn't count as silence
  // from the server.
  t.moved();
  for (;;) {
    // Tested before the end of the transfer: when the last bytes and the end arrive together, the
    // caller gets the bytes first.
    if (done(t)) return 0;
    if (t.finished) return error_of(t.result);
    if (cancel && cancel->cancelled()) return t.failure = inet_error_cancelled;
    if (t.paused && t.unread() < buffer_high_water) {
      // Cleared before the call, because curl may run on_body inside it and pause again; clearing
      // it afterwards would lose that pause.
      t.paused = false;
      curl_easy_pause(t.easy, CURLPAUSE_CONT);  // may deliver bytes at once
      continue;
    }
    int running = 0;
    curl_multi_perform(t.multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(t.multi, &left)) {
      if (m->msg == CURLMSG_DONE) {
        t.finished = true;
        t.result = m->data.result;
      }
    }
    if (done(t) || t.finished) continue;

    int wait_ms = 1000;  // curl itself enforces the connect time-out
    if (t.connected) {
      // up_now starts at -1, so even an empty body counts as being sent until the first progress
      // report. With a body of 100 bytes the send limit applies up to 99 and the receive limit
      // from 100 on.
      const bool sending = t.up_now < curl_off_t(t.body.size());
      const auto limit = std::chrono::milliseconds(sending ? t.settings.send_timeout_ms : t.settings.receive_timeout_ms);
      const auto idle = clock_type::now() - t.last_activity;
      if (idle >= limit) return t.failure = inet_error_timeout;
      // The extra millisecond makes up for rounding down: with 599.5 ms left the wait is 600, so
      // the poll doesn't end just short of the limit. Waits are capped at one second.
      wait_ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(limit - idle).count()) + 1;
      wait_ms = std::min(wait_ms, 1000);
    }
    // Returns early on socket activity or on a wake-up from inet_cancel::cancel.
    curl_multi_poll(t.multi, nullptr, 0, wait_ms, nullptr);
  }
}

// Puts a cookie into the shared store by way of a short-lived curl handle; the cookie stays there
// after the handle is gone. An expires of 0 makes it a session cookie.
bool inet_set_cookie(const std::string& host, const std::string& path, const std::string& name_value,
                     int64_t expires) {
  // Attributes after the first ';' are dropped, and the name ends at the first '='. "id=a=b;
  // path=/x" gives the name "id" and the value "a=b"; the path comes from the parameter.
  const std::string pair = name_value.substr(0, name_value.find(';'));
  const size_t eq = pair.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  CURL* e = curl_easy_init();
  if (!e) return false;
  curl_easy_setopt(e, CURLOPT_SHARE, cookie_share::get().handle());
  // Netscape form: domain, subdomains, path, secure, expiry, name, value.
  const std::string line = host + "\tFALSE\t" + (path.empty() ? "/" : path) + "\tFALSE\t" +
                           std::to_string(expires) + "\t" + pair.substr(0, eq) + "\t" + pair.substr(eq + 1);
  const bool ok = curl_easy_setopt(e, CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
  curl_easy_cleanup(e);
  return ok;
}

// Accepts the date forms curl_getdate knows and gives seconds since 1970 in UTC. On text it can't
// parse, seconds is left unchanged.
bool inet_time_to_seconds(const std::string& text, int64_t& seconds) {
  const time_t t = curl_getdate(text.c_str(), nullptr);
  if (t == -1) return false;
  seconds = int64_t(t);
  return true;
}

}  // namespace platform
