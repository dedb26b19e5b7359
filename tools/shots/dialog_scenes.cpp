#include "tools/shots/dialog_scenes.h"

#include "app/dialogs/about_wnd.h"
#include "app/dialogs/file_dialogs.h"
#include "app/dialogs/open_media_files.h"
#include "app/dialogs/feedback_dlg.h"
#include "app/dialogs/msg_box.h"
#include "app/dialogs/search_panel.h"
#include "app/dialogs/setting_panel.h"
#include "app/dialogs/upgrade_panel.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/main_frame.h"
#include "app/media/file_names.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <fstream>
#include <string>

namespace shots {

namespace {

// The dialog the last scene opened; the next one closes it. The main
// window, its parent, takes it along at the end.
QPointer<QWidget> g_open;

void Keep(QWidget* dialog) {
  delete g_open;
  g_open = dialog;
}

template <class T>
T* Find() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* found = qobject_cast<T*>(w)) return found;
  return nullptr;
}

// Shows `dialog` in the middle of the main window, as a dialog opens.
QRect Open(Context& c, QWidget* dialog) {
  Keep(dialog);
  dialog->move(c.frame->frameGeometry().center() - dialog->rect().center());
  return ShowAndFrame(dialog);
}

}  // namespace

QRect SettingsBasic(Context& c) {
  if (c.frame->isFullScreen()) c.frame->ToggleFullScreen();
  g_pMainFloatLayer->ShowSettingPanel();
  auto* panel = Find<CVLSettingPanel>();
  return panel ? ShowAndFrame(panel) : QRect();
}

QRect SettingsHotKeys(Context&) {
  auto* panel = Find<CVLSettingPanel>();
  if (!panel) return QRect();
  panel->findChild<QPushButton*>("BTN_HotKey")->click();
  return ShowAndFrame(panel);
}

QRect HotKeyConflict(Context&) {
  auto* panel = Find<CVLSettingPanel>();
  if (!panel) return QRect();
  // The box runs modally: once it is on screen over the panel its loop
  // ends, and it shows again for the picture.
  auto* box = new CVLMsgBox(panel);
  Keep(box);
  auto* shown = new QTimer(box);
  QObject::connect(shown, &QTimer::timeout, box, [box, shown] {
    if (!box->windowHandle() || !box->windowHandle()->isExposed()) return;
    shown->stop();
    box->done(CVLMsgBox::ResultYes);
  });
  shown->start(20);
  box->ShowMsg(panel, "快捷键有冲突，请修改!", CVLMsgBox::TypeOk);
  return ShowAndFrame(box);
}

QRect SearchPanel(Context& c) {
  Keep(nullptr);
  if (auto* settings = Find<CVLSettingPanel>()) settings->close();
  g_pMainFloatLayer->ShowSearchPanel(true);
  auto* panel = Find<CVLSearchPanel>();
  if (!panel) return QRect();
  panel->findChild<QLineEdit*>("Edit_ContentSearch")->setText("片名 或 演员");
  ShowAndFrame(panel);
  // The window's top with it shows where the panel hangs.
  const QRect window = c.frame->frameGeometry();
  return panel->frameGeometry().united(QRect(window.topLeft(), QSize(window.width(), 40)));
}

QRect UpgradeNotice(Context& c) {
  g_pMainFloatLayer->ShowSearchPanel(false);
  return Open(c, new CVLUpgradePanel(c.frame, "https://download.velor.example/VelorPlayer.deb",
                                     "1. 播放更流畅\n2. 支持更多视频格式\n3. 修复若干已知问题"));
}

QRect AboutWindow(Context& c) { return Open(c, new CVLAboutWnd(c.frame)); }

QRect FeedbackDialog(Context& c) {
  auto* dialog = new CVLFeedbackDlg(c.frame);
  dialog->findChild<QTextEdit*>("Edit_Feedback")->setPlainText("播放到一半画面停住，声音还在继续。");
  dialog->findChild<QTextEdit*>("Edit_ContactWay")->setPlainText("13800000000");
  return Open(c, dialog);
}

QRect VideoMenu(Context& c) {
  Keep(nullptr);
  if (!c.frame->isVisible()) {
    c.frame->show();
    Settle(800);
  }
  // A right press in the middle of the video, nothing playing: full screen
  // is offered disabled.
  const QPoint centre = c.frame->rect().center();
  QCursor::setPos(c.frame->mapToGlobal(centre));
  Settle(200);
  QMouseEvent press(QEvent::MouseButtonPress, centre, c.frame->mapToGlobal(centre), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QApplication::sendEvent(c.frame, &press);
  QMenu* menu = nullptr;
  WaitFor([&] { return (menu = c.frame->findChild<QMenu*>("player_mouserbtn_menu")) && menu->isVisible(); }, 3000);
  if (!menu) return QRect();
  Settle(400);
  Keep(menu);
  return c.frame->frameGeometry().united(menu->frameGeometry());
}

QRect OpenFileDialog(Context& c) {
  // A folder of GBK names (测试, 你好, a folder 中), a large file and a text.
  static QTemporaryDir folder;
  const std::string at = folder.path().toStdString() + "/";
  for (const std::string& name : {std::string("\xB2\xE2\xCA\xD4.mp4"), std::string("\xC4\xE3\xBA\xC3 world.mp4"),
                                  std::string("plain.mp4"), std::string("notes.txt")})
    std::ofstream(at + name) << "x";
  std::ofstream(at + "big.mp4") << std::string(10140000, 'x');
  QDir().mkpath(velor::PathFromBytes(at + "sub\xD6\xD0"));
  auto* dialog = new QFileDialog(c.frame);
  PrepareFileDialog(*dialog);
  dialog->setWindowTitle("打开视频文件");
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setNameFilter(media_file_filter());
  dialog->setDirectory(folder.path());
  const QRect frame = Open(c, dialog);
  Settle(600);  // the folder is read on a thread of its own
  return frame;
}

void CloseOpened() { Keep(nullptr); }

}  // namespace shots
