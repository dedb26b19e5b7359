/*
 * Rewrites the text line by line into out, changing only the default group. Wanted types wait in
 * pending: one whose line turns up is merged into it, and the others are added where the group
 * ends, or in a new group at the end of the text.
 */
#include "platform/shell/mimeapps_list.h"

#include <sstream>
#include <vector>

namespace platform {

namespace {

const char kGroup[] = "[Default Applications]";

std::vector<std::string> split_ids(const std::string& value) {
  std::vector<std::string> ids;
  std::istringstream in(value);
  std::string id;
  // Empty parts are dropped, so "a;;b;" gives a and b.
  while (std::getline(in, id, ';'))
    if (!id.empty()) ids.push_back(id);
  return ids;
}

std::string line_of(const std::string& type, const std::vector<std::string>& ids) {
  std::string line = type + "=";
  for (const std::string& id : ids) line += id + ";";
  return line;
}

}  // namespace

std::string edit_default_applications(const std::string& text, const std::set<std::string>& ours,
                                      const std::map<std::string, std::string>& wanted) {
  std::map<std::string, std::string> pending = wanted;
  std::vector<std::string> out;
  bool in_group = false, seen_group = false;

  // Clears pending as well, so a second group of the same name does not get the lines again.
  const auto flush_pending = [&] {
    for (const auto& [type, id] : pending) out.push_back(type + "=" + id + ";");
    pending.clear();
  };

  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '[') {
      if (in_group) {
        // Keep a blank line that ends the group after the added lines.
        std::vector<std::string> blanks;
        // Takes the blank lines off the end so that the new lines join the group's last entry.
        while (!out.empty() && out.back().empty()) {
          blanks.push_back(out.back());
          out.pop_back();
        }
        flush_pending();
        out.insert(out.end(), blanks.begin(), blanks.end());
      }
      in_group = line == kGroup;
      seen_group = seen_group || in_group;
      out.push_back(line);
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_group || equals == std::string::npos || line[0] == '#') {
      out.push_back(line);
      continue;
    }
    const std::string type = line.substr(0, equals);
    std::vector<std::string> ids = split_ids(line.substr(equals + 1)), kept;
    bool touched = false;
    for (const std::string& id : ids) {
      if (ours.count(id))
        touched = true;
      else
        kept.push_back(id);
    }
    const auto want = pending.find(type);
    if (want != pending.end()) {
      // Our ids are already out of kept, so a wanted id that is one of ours does not appear twice.
      // With a in ours and b wanted, "video/mp4=a;c;" becomes "video/mp4=b;c;".
      kept.insert(kept.begin(), want->second);
      pending.erase(want);
      touched = true;
    }
    // An untouched line is copied as read, not rebuilt, which would change its separators. One
    // whose ids were all ours is dropped.
    if (!touched)
      out.push_back(line);
    else if (!kept.empty())
      out.push_back(line_of(type, kept));
  }
  // No group header follows when the text ends inside the group, so its lines are added here.
  if (in_group) flush_pending();
  if (!pending.empty()) {
    if (!seen_group) {
      if (!out.empty() && !out.back().empty()) out.push_back("");
      out.push_back(kGroup);
    }
    flush_pending();
  }

  std::string result;
  for (const std::string& l : out) result += l + "\n";
  return result;
}

}  // namespace platform
