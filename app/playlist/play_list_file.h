#pragma once
// The play-list file "playlist" in the per-user data folder (its text:
// app/playlist/play_list_json.h).
#include "app/playlist/play_list_json.h"

#include <QString>
#include <vector>

// "<per-user data folder>/vudeduvizi/playlist"; empty when the per-user data
// folder is unknown.
QString play_list_file_path();

// Reads the file's rows. False, with `entries` untouched, when the file is
// missing, unreadable, not a regular file, not a JSON object, or larger than
// kMaxPlayListBytes (also when the player's own text of its rows would be).
// A missing or wrong-typed member reads as empty: "list" as no rows, "name"
// as "", "Error" as false; a name whose bytes are not UTF-8 keeps them.
bool read_play_list_file(const QString& path, std::vector<play_list_entry>& entries);

// Writes the rows as indented JSON, creating the missing folders (0700; a new
// file is 0600). The file is replaced in one step, so a failed write keeps the
// previous file. A text longer than kMaxPlayListBytes is not written: the
// reader would refuse it. A file that was there but could not be read is left
// as it is while the list is still empty; a list with rows then takes its
// place, and the old file is kept beside it ("playlist.damaged-<time>"),
// unless it is no regular file or was unread for a passing reason: that one
// is never replaced. False when nothing could be written.
bool write_play_list_file(const QString& path, const std::vector<play_list_entry>& entries);
