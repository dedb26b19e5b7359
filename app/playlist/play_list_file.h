#pragma once
// The play-list file "playlist" in the per-user data folder: a JSON object
// whose "list" holds one {"name": path, "Error": last play failed} per row,
// in list order.
#include <QString>
#include <vector>

struct play_list_entry {
  QString name;
  bool error = false;
};

// "<per-user data folder>/vudeduvizi/playlist"; empty when the per-user data
// folder is unknown.
QString play_list_file_path();

// Reads the file's rows. False, with `entries` untouched, when the file is
// missing, unreadable, not a regular file, larger than 32 MiB or not a JSON
// object. A missing or wrong-typed member reads as empty: "list" as no rows,
// "name" as "", "Error" as false; a row whose name is not UTF-8 is skipped,
// the others kept.
bool read_play_list_file(const QString& path, std::vector<play_list_entry>& entries);

// Writes the rows as indented JSON, creating the missing folders (0700; a new
// file is 0600). The file is replaced in one step, so a failed write keeps the
// previous file. A file that was there but did not read whole is left as it
// is while the rows are the ones read from it. False when nothing could be
// written.
bool write_play_list_file(const QString& path, const std::vector<play_list_entry>& entries);
