#pragma once
// The video service's request signing: the "ep" token sent with every
// segment request (DES of "sid_fid_token", base64, percent-encoded), the
// session pieces it hands out encrypted in its play-list replies, and the
// seeded alphabet that scrambles the file ids of its older interface.
#include <string>

namespace zorvi {

// Signing type codes: 63 for clients that set client_pt, else 11; 13 exists
// but no caller uses it.
inline int signing_type(int client_pt) { return client_pt ? 63 : 11; }

// Longest plain text of an outgoing token, and longest decoded incoming text.
constexpr int signing_plain_limit = 512;
constexpr int signing_pieces_limit = 256;

// The configured 8-character key of a type (11, 13, 63) for decryption
// (direction 0) or encryption (1; for type 63 any non-zero direction), with
// its terminator, into out (9 bytes). Returns out, or null for another type,
// a null out or a configured key that is not 8 characters long. Types 11 and
// 13 with another direction leave out as it was.
char* select_des_key(int type, int direction, char* out);

// Appends "&ep=" and the token for segment file id fid to address. -1 (and
// nothing appended) when the plain text is longer than signing_plain_limit or
// the type has no key; else 0.
int append_ep_token(std::string& address, const std::string& sid, const std::string& fid, const std::string& token,
                    int type);

// Decodes an incoming "ep"/"encrypt_string" text into its session id and
// token (the text before and after the first "_" of the plain text).
// ep_pieces_unusable when it does not decode, is longer than
// signing_pieces_limit bytes decoded, or holds no "_"; sid and token are then
// unchanged.
constexpr int ep_pieces_unusable = -6;
int decode_ep_pieces(const std::string& text, int type, std::string& sid, std::string& token);

// The file-id alphabet of the older interface.
extern const char file_id_alphabet[];
// A permutation of file_id_alphabet drawn from the seed; empty for a negative
// seed, which the service never sends.
std::string shuffle_alphabet(int seed);
// Each number before a "*" picks a character of the alphabet (numbers outside
// it pick none; text after the last "*" is ignored). A text without "*" is
// returned unchanged.
std::string descramble_file_id(const std::string& alphabet, const std::string& scrambled);

}  // namespace zorvi
