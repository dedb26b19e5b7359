#include "app/playlist/play_list_file.h"

#include "app/media/file_names.h"
#include "platform/debug/debug_output.h"
#include "platform/files/regular_file.h"
#include "platform/folders/folders.h"

#include <QFileInfo>

namespace {

// A file found there but not read whole, and the text the rows read from it
// would be saved as: saving just that would only destroy what is left of it.
// A damaged one is kept beside the file a change saves; one that is no
// regular file, or was not read for a passing reason, is never replaced.
struct kept_file {
  QString path;
  QByteArray text;
  bool damaged = false;
};
kept_file unread_file;

std::string file_system_path(const QString& path) { return velor::PathToBytes(path); }

// Whether the rows' text stays within the bound.
bool within_bound(const std::vector<play_list_entry>& rows) {
  size_t bytes = play_list_base_bytes();
  for (const play_list_entry& row : rows) bytes += play_list_row_bytes(row.name);
  return bytes <= kMaxPlayListBytes;
}

}  // namespace

QString play_list_file_path() {
  const std::string data = platform::special_folder(platform::special_folder_kind::user_data);
  if (data.empty()) return QString();
  return velor::PathFromBytes(data) + "/vudeduvizi/playlist";
}

bool read_play_list_file(const QString& path, std::vector<play_list_entry>& entries) {
  if (path.isEmpty()) return false;
  if (unread_file.path == path) unread_file = {};
  const platform::file_contents file = platform::read_regular_file(file_system_path(path), kMaxPlayListBytes);
  std::vector<play_list_entry> rows;
  bool parsed = file.ok() && play_list_from_json(QByteArray::fromStdString(file.bytes), rows);
  // Another program's text (without the indents, say) may hold rows that
  // the player's own text of them would carry past the bound.
  if (parsed && !within_bound(rows)) {
    PLATFORM_DEBUGF("not read: the %zu rows of %s would take more than %zu bytes", rows.size(),
                    file_system_path(path).c_str(), kMaxPlayListBytes);
    parsed = false;
  }
  if (!parsed && file.status != platform::file_read_status::missing)
    unread_file = {path, play_list_to_json({}), file.ok() || file.damaged()};
  if (!parsed) return false;
  entries.insert(entries.end(), rows.begin(), rows.end());
  return true;
}

bool write_play_list_file(const QString& path, const std::vector<play_list_entry>& entries) {
  if (path.isEmpty()) return false;
  const QByteArray text = play_list_to_json(entries);
  const bool kept = unread_file.path == path;
  if (kept && unread_file.text == text) return true;
  if (kept && !unread_file.damaged) return false;
  if (size_t(text.size()) > kMaxPlayListBytes) {
    PLATFORM_DEBUGF("not saved: %s would take %lld bytes, more than the %zu the player reads back",
                    file_system_path(path).c_str(), static_cast<long long>(text.size()), kMaxPlayListBytes);
    return false;
  }
  if (platform::make_folders(file_system_path(QFileInfo(path).absolutePath()), 0700) != 0) return false;
  // Replaced whole, or not at all; private to the user.
  const std::string file = file_system_path(path);
  if ((kept ? platform::replace_damaged_file(file, text.toStdString(), 0600)
            : platform::write_regular_file(file, text.toStdString(), 0600)) != 0)
    return false;
  unread_file = {};
  return true;
}
