#pragma once
// The player's open-file dialog for media files, shared by the play button,
// the play list's add button and the main window's menu.
#include <QStringList>

class QWidget;

// "打开视频文件" over `parent`, starting in the settings' LastOpenDir, showing
// the media files (or all files). The chosen files in the dialog's order;
// LastOpenDir becomes the folder of the first. Empty when cancelled.
QStringList choose_media_files(QWidget* parent);

// The dialog's filter: the media patterns, then all files. Qt separates
// patterns by blanks, so the list's ';' become blanks, or it would match
// nothing.
QString media_file_filter();
