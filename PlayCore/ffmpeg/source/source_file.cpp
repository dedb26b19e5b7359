/*
 * Reads a local file through a Boost file descriptor and keeps state_ in step with it. A
 * successful open must come before read, seek, tell and close, which are refused otherwise; size
 * asks the file system by name instead of using the descriptor. Exceptions from the descriptor are
 * turned into return codes.
 */
#include "PlayCore/ffmpeg/source/source_file.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "commons/text_convert.h"

#include <boost/filesystem.hpp>

#include <exception>
#include <ios>

extern "C" {
#include <libavutil/error.h>
}

namespace zorvi {

namespace fs = boost::filesystem;

source_file::source_file() { status_ = 1; }

source_file::~source_file() = default;

// A refused call changes nothing, so an open source must be closed before it can be opened again,
// while a failed open may be retried. The outcome is the return value; the request is not
// signalled.
int source_file::open(std::shared_ptr<source_async_open_ctx>& request, int) {
  if (!request || request->url.empty() || state_ == source_open) return err_refused;
  url_ = request->url;
  path_ = qel::utils::utf8_to_wstring(url_);

  // The file system takes the UTF-8 name as it is: no locale conversion.
  boost::system::error_code ec;
  // A directory is turned away below because POSIX systems let one be opened for reading and only
  // fail at the read.
  fs::file_status st = fs::status(url_, ec);
  bool exists = st.type() != fs::status_error && st.type() != fs::file_not_found;
  if (ec || !exists || st.type() == fs::directory_file) {
    file_ = boost::iostreams::file_descriptor();
    state_ = source_open_failed;
    return err_failed;
  }
  try {
    file_.open(url_, std::ios_base::in | std::ios_base::binary);
  } catch (const std::exception&) {
    state_ = source_open_failed;
    return err_failed;
  }
  if (!file_.is_open()) {
    state_ = source_open_failed;
    return err_failed;
  }
  state_ = source_open;
  return 0;
}

int source_file::read(unsigned char* buf, int size, int& n) {
  n = 0;
  if (!buf || size <= 0 || !readable()) return err_refused;
  try {
    std::streamsize got = file_.read(reinterpret_cast<char*>(buf), size);
    // Boost answers -1 at the end of the file; n is still 0 then.
    if (got < 0) return AVERROR_EOF;
    n = static_cast<int>(got);
    return 0;
  } catch (const std::exception&) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "source_file::read: fd read throws...");
    // A read that throws looks to the caller just like the end of the file.
    return AVERROR_EOF;
  }
}

// pos is written only on success. For a 1000-byte file, offset -100 with whence 2 gives pos 900.
int source_file::seek(int64_t& pos, int64_t offset, int whence) {
  if (!readable() || whence < 0 || whence > 2) return err_refused;
  std::ios_base::seekdir way = whence == 0   ? std::ios_base::beg
                               : whence == 1 ? std::ios_base::cur
                                             : std::ios_base::end;
  try {
    std::streampos at = file_.seek(offset, way);
    int64_t where = static_cast<int64_t>(std::streamoff(at));
    if (where < 0) return static_cast<int>(where);
    pos = where;
    return 0;
  } catch (const std::exception&) {
    return err_failed;
  }
}

int source_file::close(std::shared_ptr<source_async_close_ctx>&, int) {
  if (!readable()) return err_refused;
  try {
    // Even when this throws, the source ends up closed with an empty url, so size is refused from
    // then on too.
    file_.close();
  } catch (const std::exception&) {
  }
  url_.clear();
  state_ = source_closed;
  return 0;
}

int source_file::size(int64_t& out) {
  if (state_ != source_open || url_.empty()) return err_refused;
  boost::system::error_code ec;
  fs::file_status st = fs::status(url_, ec);
  if (ec || st.type() == fs::status_error || st.type() == fs::file_not_found) return err_no_file;
  uintmax_t bytes = fs::file_size(url_, ec);
  // When the length cannot be read, out is -1 although the call returns 0, so callers must check
  // out as well.
  out = ec ? -1 : static_cast<int64_t>(bytes);
  return 0;
}

int source_file::tell(int64_t& out) {
  if (!readable()) return err_refused;
  try {
    // Moving by 0 from the current position reports it without changing it.
    std::streampos at = file_.seek(0, std::ios_base::cur);
    out = static_cast<int64_t>(std::streamoff(at));
    return 0;
  } catch (const std::exception&) {
    return err_failed;
  }
}

}  // namespace zorvi
