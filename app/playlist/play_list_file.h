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
// missing, unreadable, larger than 64 MiB or not a JSON object. A missing or
// wrong-typed member reads as empty: "list" as no rows, "name" as "", "Error"
// as false.
bool read_play_list_file(const QString& path, std::vector<play_list_entry>& entries);

// Writes the rows as indented JSON, creating the missing folders. The file is
// replaced in one step, so a failed write keeps the previous file. False when
// nothing could be written.
bool write_play_list_file(const QString& path, const std::vector<play_list_entry>& entries);
