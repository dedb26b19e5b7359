#pragma once
// The dialogs' scenes: each opens its dialog over the main window as the
// program does (the settings and search panels through the floating layer,
// the others shown rather than run modally so that the picture can be taken)
// and returns the dialog's frame. A dialog scene closes the one before it.
#include "tools/shots/scenes.h"

namespace shots {

QRect SettingsBasic(Context& c);
QRect SettingsHotKeys(Context& c);
QRect HotKeyConflict(Context& c);
QRect SearchPanel(Context& c);
QRect UpgradeNotice(Context& c);
QRect AboutWindow(Context& c);
QRect FeedbackDialog(Context& c);
QRect VideoMenu(Context& c);
QRect OpenFileDialog(Context& c);
// Closes what the last of these scenes opened.
void CloseOpened();

}  // namespace shots
