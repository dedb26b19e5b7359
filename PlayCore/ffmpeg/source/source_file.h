/*
 * Implements the byte operations of source for one local file, while the segment operations and
 * the marks keep the base's answers. Work is done within each call, so there is no I/O thread to
 * wait for.
 */
#pragma once
// The byte source of a local file, used from the demux thread only.
#include "PlayCore/ffmpeg/source/source.h"

#include <boost/iostreams/device/file_descriptor.hpp>

#include <string>

namespace zorvi {

class source_file : public source {
 public:
  source_file();
  ~source_file() override;

  int open(std::shared_ptr<source_async_open_ctx>& request, int segment) override;
  int read(unsigned char* buf, int size, int& n) override;
  int seek(int64_t& pos, int64_t offset, int whence) override;
  int close(std::shared_ptr<source_async_close_ctx>& request, int flags) override;
  int size(int64_t& out) override;
  int tell(int64_t& out) override;
  int is_local() override { return 1; }

 private:
  // Both must hold: state_ follows open and close, and file_ tells whether a descriptor is really
  // held.
  bool readable() const { return state_ == source_open && file_.is_open(); }

  boost::iostreams::file_descriptor file_;
  std::wstring path_;
};

}  // namespace zorvi
