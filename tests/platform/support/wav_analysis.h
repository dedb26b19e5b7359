#pragma once
// Reads PCM WAV files and measures a recorded tone: where the sound is, its
// frequency from zero crossings, its peak, and silent gaps inside it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace wav_test {

struct wav_data {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<uint8_t> bytes;
  size_t data_offset = 0;  // where the samples begin in the file
  size_t frames() const { return channels && bits ? bytes.size() / (channels * bits / 8) : 0; }
  // Sample of one channel scaled to -1..1.
  double sample(size_t frame, int channel) const {
    const uint8_t* p = bytes.data() + (frame * channels + channel) * (bits / 8);
    switch (bits) {
      case 8: return (p[0] - 128) / 128.0;
      case 16: { int16_t v; std::memcpy(&v, p, 2); return v / 32768.0; }
      case 24: {
        int32_t v = static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return v / 8388608.0;
      }
      case 32: { int32_t v; std::memcpy(&v, p, 4); return v / 2147483648.0; }
    }
    return 0;
  }
};

inline uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// False when the file is missing or not a PCM WAV. A data size left at 0 or
// too large by a recorder that was interrupted is taken as "to the end".
inline bool read_wav(const std::string& path, wav_data& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> all;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.insert(all.end(), buf, buf + n);
  std::fclose(f);
  if (all.size() < 12 || std::memcmp(all.data(), "RIFF", 4) || std::memcmp(all.data() + 8, "WAVE", 4))
    return false;
  size_t pos = 12;
  bool have_fmt = false;
  while (pos + 8 <= all.size()) {
    uint32_t len = le32(all.data() + pos + 4);
    const uint8_t* body = all.data() + pos + 8;
    if (!std::memcmp(all.data() + pos, "fmt ", 4) && len >= 16) {
      out.channels = le16(body + 2);
      out.rate = static_cast<int>(le32(body + 4));
      out.bits = le16(body + 14);
      have_fmt = true;
    } else if (!std::memcmp(all.data() + pos, "data", 4)) {
      size_t avail = all.size() - pos - 8;
      size_t take = (len == 0 || len > avail) ? avail : len;
      out.bytes.assign(body, body + take);
      out.data_offset = static_cast<size_t>(body - all.data());
      return have_fmt;
    }
    pos += 8 + len + (len & 1);
  }
  return false;
}

struct tone_report {
  size_t first = 0, last = 0;   // first and last frame above the silence level
  double frequency = 0;         // Hz, from rising zero crossings
  double peak = 0;              // largest magnitude inside the sound
  size_t longest_gap = 0;       // frames in the longest quiet run inside the sound
  size_t gap_end = 0;           // frame where that run ends
  bool found = false;
  size_t length() const { return found ? last - first + 1 : 0; }
};

// Measures channel `channel`; `quiet` is the magnitude below which a sample
// counts as silence.
inline tone_report analyse_tone(const wav_data& w, int channel = 0, double quiet = 0.01) {
  tone_report r;
  size_t frames = w.frames();
  for (size_t i = 0; i < frames; ++i) {
    if (std::fabs(w.sample(i, channel)) > quiet) {
      if (!r.found) r.first = i;
      r.last = i;
      r.found = true;
    }
  }
  if (!r.found) return r;
  size_t run = 0, first_cross = 0, last_cross = 0, crossings = 0;
  double prev = w.sample(r.first, channel);
  for (size_t i = r.first; i <= r.last; ++i) {
    double s = w.sample(i, channel);
    r.peak = std::fmax(r.peak, std::fabs(s));
    run = std::fabs(s) <= quiet ? run + 1 : 0;
    if (run > r.longest_gap) {
      r.longest_gap = run;
      r.gap_end = i;
    }
    if (prev < 0 && s >= 0) {
      if (!crossings) first_cross = i;
      last_cross = i;
      ++crossings;
    }
    prev = s;
  }
  if (crossings > 1) r.frequency = (crossings - 1) * double(w.rate) / double(last_cross - first_cross);
  return r;
}

// Peak magnitude of a channel over frames [from, to).
inline double peak(const wav_data& w, size_t from, size_t to, int channel = 0) {
  double p = 0;
  for (size_t i = from; i < to && i < w.frames(); ++i) p = std::fmax(p, std::fabs(w.sample(i, channel)));
  return p;
}

// Levels of a tone's start and end: the peaks of half a second from a tenth
// of a second after its first frame, and of the half second before its last
// twentieth of a second (a volume change in between shows as their ratio).
struct tone_levels {
  double start = 0, end = 0;
};
inline tone_levels start_and_end_levels(const wav_data& w, const tone_report& tone, int channel = 0) {
  const size_t half_second = w.rate / 2;
  return {peak(w, tone.first + w.rate / 10, tone.first + w.rate / 10 + half_second, channel),
          peak(w, tone.last - half_second, tone.last - w.rate / 20, channel)};
}

}  // namespace wav_test
