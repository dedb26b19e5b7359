#pragma once
// What a byte source may ask of the play it serves. The play hands itself
// over when it takes the source for a location and takes itself back when it
// stops or another location replaces this one (source::set_host); a network
// reply that comes after that finds no play to call.
#include "PlayCore/ffmpeg/source/download_requests.h"

namespace zorvi {

class option_backup;

class source_host {
 public:
  virtual ~source_host() = default;

  // The media has n segments (n > 0).
  virtual void segments_known(int n) = 0;
  // The source cannot go on: the play ends with this error word (a word set
  // before stays) and the window message value `code`.
  virtual void end_play(int error_word, const char* reason, int code) = 0;
  // Bytes arrived (the buffering time-out counts from here).
  virtual void bytes_arrived() = 0;
  // The play's error word; 0 while it goes on.
  virtual int play_error() const = 0;
  // The play clock, seconds.
  virtual double play_clock() const = 0;
  // The play holds its demuxer: nothing is to be fetched now.
  virtual bool downloads_held() const = 0;
  // The play is stopping: an open waits no longer.
  virtual bool play_stopping() const = 0;
  // The demuxer seeks by byte position now (the downloader stays where it is).
  virtual bool byte_seek_pending() const = 0;
  // The location names where its play starts, seconds.
  virtual void start_at(double seconds) = 0;
  // The engine settings this play changes for itself; they come back when
  // the play is over (option_backup).
  virtual option_backup& play_options() = 0;
  // What the play asks of the downloads (rapid mode, a resolution switch).
  virtual download_requests& downloads() = 0;
};

}  // namespace zorvi
