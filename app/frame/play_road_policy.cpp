/*
 * Reads the engine's status lines and end codes for the main window. The start of a line picks the
 * pattern, and the captured numbers go through c_atof, so the process locale cannot change the
 * result.
 */
#include "app/frame/play_road_policy.h"

#include "PlayCore/play_codes.h"

#include <QRegExp>

#include <charconv>
#include <cmath>

double c_atof(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  // std::from_chars takes neither leading blanks nor a plus sign, so both are skipped by hand.
  if (p < end && *p == '+') ++p;
  double value = 0;
  if (std::from_chars(p, end, value).ec != std::errc()) return 0;
  return value;
}

bool is_host_window_failure(int code) {
  const play_end_code* row = play_end_code_of(code);
  return row && row->host_failed;
}

media_info parse_media_info(const std::string& text) {
  // Built once, kept for the life of the process.
  static const QRegExp statistics("^ID_ST *([0-9,:.-]+).*ca= *([0-9.]+)MB.*sz= *([0-9.]+)MB");
  static const QRegExp duration("Duration: (.*):(.*):(.*), start: (.*), bitrate: (.*) kb/s");
  media_info info;
  if (text.compare(0, 5, "ID_ST") == 0) {
    // Matching stores the captures in the QRegExp itself, so each call works on its own copy of
    // the shared pattern.
    QRegExp e = statistics;
    if (e.indexIn(QString::fromStdString(text), 0) < 0) return info;
    info.what = media_info::position;
    info.seconds = c_atof(e.cap(1).toStdString());
  } else if (text.compare(0, 11, "  Duration:") == 0) {
    QRegExp e = duration;
    if (e.indexIn(QString::fromStdString(text), 0) < 0) return info;
    info.what = media_info::duration;
    // "01:02:03.5" gives 3600 + 120 + 3.5 = 3723.5 seconds.
    info.seconds = c_atof(e.cap(1).toStdString()) * 3600 + c_atof(e.cap(2).toStdString()) * 60 +
                   c_atof(e.cap(3).toStdString());
  }
  // A number past the double's range tells nothing.
  if (!std::isfinite(info.seconds)) return {};
  return info;
}
