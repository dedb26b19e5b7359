// The desktop's shared files as other programs and the user leave them: the
// mimeapps.list we edit on every association change and the desktop entries
// we read back. Editing must keep every byte that is not ours and give the
// same text when repeated.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/shell/desktop_files.h"
#include "platform/shell/mimeapps_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::set<std::string> ours{"VudedUvizi.mkv.desktop", "VudedUvizi.rmvb.desktop"};
  const std::map<std::string, std::string> wanted{{"video/x-matroska", "VudedUvizi.mkv.desktop"},
                                                  {"application/vnd.rn-realmedia", "VudedUvizi.rmvb.desktop"}};
  for (const auto& want : {wanted, std::map<std::string, std::string>{}}) {
    const std::string once = platform::edit_default_applications(text, ours, want);
    if (platform::edit_default_applications(once, ours, want) != once) __builtin_trap();
  }
  platform::desktop_entry_value(text, "Exec");
  platform::desktop_exec_line(platform::split_command_line(text));
  return 0;
}
