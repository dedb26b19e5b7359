#pragma once
// Steps the two play-list readers share (vl_playlist_readers.h).
#include "PlayCore/ffmpeg/online/cjson.h"
#include "PlayCore/ffmpeg/online/vl_playlist_readers.h"
#include "PlayCore/ffmpeg/online/vl_request_texts.h"

#include <cstdint>
#include <string>

namespace zorvi {
namespace vl_reader {

// A member of an object (any case) when it is of this type; null otherwise.
const cJSON* member_of_type(const cJSON* object, const char* key, int type);
const cJSON* object_member(const cJSON* object, const char* key);
const cJSON* array_member(const cJSON* object, const char* key);
// The member's text, `fallback` when it is empty.
std::string text_or(const cJSON* object, const char* key, const char* fallback);
// A whole number held as a number or a decimal text, limited to int.
int int_member(const cJSON* object, const char* key, int fallback);

// The end of a play the service refused.
void end_play(vl_playlist& out, int word, const char* text, int value);

// The signed security text into sid and token (ctype and ev set with them);
// false when it is empty, does not decode or gives an empty piece.
bool read_security_text(const std::string& text, bool client_pt, vlpt_video_info_ext& info);

// The object's "dvd"; without one, the kept text of an earlier reply is
// added to the object under "dvd" (so the reply prints with it). Null when
// there is neither.
const cJSON* dvd_or_kept(cJSON* object, const std::string& dvd_text);

// The head and tail marks and the language versions of a "dvd" object.
void read_languages(const cJSON* dvd, const vl_playlist_input& in, vl_playlist& out);

// The address parts of the play list read so far.
vl_address_parts address_parts(const vlpt_video_info_ext& info, const std::string& stream_type, bool client_pt);

// Appends one segment record (number n, whole seconds, size, key) at the
// stream offset `offset`, which advances; vl_list_bad_segment when it is unusable or one too
// many, else 0.
int add_segment(vl_playlist& out, const vl_address_parts& parts, const std::string& stream_file_id, int64_t n,
                int64_t seconds, int64_t size, const std::string& key, int64_t& offset);

// The start times summed, the sizes marked known and the reply printed.
void finish(vl_playlist& out, const cJSON* root);

}  // namespace vl_reader
}  // namespace zorvi
