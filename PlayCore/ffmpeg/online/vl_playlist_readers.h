#pragma once
// The play-list readers of the main online source: the JSON replies of the
// current interface ("play/get.json") and of the older one ("getPlayList")
// read into the video information and the segment records with their signed
// addresses. Pure functions: the source applies what they give (caches,
// counts, status lines, the end of a play) under its lock.
#include "PlayCore/ffmpeg/online/vlpt_video_info_ext.h"

#include <string>
#include <vector>

namespace zorvi {

// No play list gives more segments than this (memory stays bounded).
constexpr size_t vl_max_segments = 10000;

// What a source knows when a reply comes.
struct vl_playlist_input {
  std::string evid;
  std::string requested_type;  // the "st" option, or what an earlier reply settled
  std::string lang;            // the requested audio language
  std::string langcode;        // the code of the version in play so far
  std::string dvd_text;        // "dvd" of the first reply of a language switch
  bool client_pt = false;      // signing type 63 instead of 11
};

struct vl_playlist {
  // 0, or the reader's negative result: a vl_list_* failure
  // (vl_service_errors.h).
  int result = 0;
  // Non-zero: the service refused the video; the play ends with this word,
  // the text and the window-message value.
  int error_word = 0;
  std::string exit_text;
  int exit_value = 0;
  std::vector<std::string> status_lines;  // written before the ones of a parsed play list
  std::string requested_type;  // the type in play
  std::string quality;         // the service's name of it
  std::string langcode;
  std::string reply_json;  // the reply printed compact, for "ID_PLAYLIST"
  vlpt_video_info_ext info;  // with the segment records (start times summed)

  bool ends_play() const { return error_word != 0; }
};

vl_playlist read_current_playlist(const std::string& reply, const vl_playlist_input& in);
vl_playlist read_older_playlist(const std::string& reply, const vl_playlist_input& in);

// In an older-interface reply, the video id of the requested language's
// other version: 1 with it in out_id (and "dvd" kept in dvd_text), else 0.
// Nothing is done when the language is empty or out_id is already set.
int select_video_id(const std::string& reply, std::string& out_id, const std::string& lang, std::string& dvd_text);

}  // namespace zorvi
