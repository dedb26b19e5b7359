#pragma once
// The folder picker of the application services (stands for
// SHBrowseForFolderW with file-system folders only, an edit box and the new
// dialog style). Nothing in the program calls it.
#include "platform/window/message.h"

#include <QString>

// Shows the picker over the window `owner` (0: none) with `title`, by default
// "请选择您的视频文件夹". 1 with the chosen folder in `path`; 0 when the user
// cancels, `path` left as it was.
int browse_for_folder(platform::window_id owner, QString& path, const QString& title = QString());
