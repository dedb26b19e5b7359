#pragma once
// The play-list text: a JSON object whose "list" holds one
// {"name": path, "Error": last play failed} per row, in list order.
//
// A path is the player's QString form (app/media/file_names.h): a byte of
// the name that is not UTF-8 is a lone surrogate U+DC80..U+DCFF, which the
// JSON text holds as its escape ("\udcb2"); every other character as UTF-8,
// as earlier files have them. Such a byte written raw into a name (by another
// program) reads as that escape, so the row keeps its name and the other rows
// their place.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

struct play_list_entry {
  QString name;
  bool error = false;
};

// The rows of a play-list text, appended to `entries`; false, with `entries`
// untouched, when the text is not a JSON object. A missing or wrong-typed
// member reads as empty: "list" as no rows, "name" as "", "Error" as false.
bool play_list_from_json(const QByteArray& text, std::vector<play_list_entry>& entries);
// The play-list text of the rows: Qt's indented JSON.
QByteArray play_list_to_json(const std::vector<play_list_entry>& entries);

// The largest play-list text the player writes or reads (far above a real
// list: 10,000 rows of usual names take about 1.5 MiB). The writer refuses a
// longer text, the reader a longer file, and the panel takes no row that
// would carry its list's text past it.
constexpr size_t kMaxPlayListBytes = 32 << 20;
// The text of a list of rows is at most the base plus each row's bytes
// (their sum less one when no row is marked; a mark shortens its row by one).
size_t play_list_base_bytes();
size_t play_list_row_bytes(const QString& name);
