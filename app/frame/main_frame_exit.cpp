// The main window's start, close and exit, its tray icon and its menus.
#include "app/frame/main_frame.h"

#include "app/dialogs/about_wnd.h"
#include "app/dialogs/file_dialogs.h"
#include "app/dialogs/upgrade_panel.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/play_ctrl_panel.h"
#include "app/playlist/play_list_panel.h"
#include "app/settings/hot_key_app.h"
#include "app/settings/setting_cfg.h"
#include "PlayCore/play_core_model.h"
#include "services/log_thread_app.h"
#include "services/single_instance.h"
#include "services/upgrade_offer.h"
#include "platform/window/desktop.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QMenu>

#include <ctime>

namespace {

// How long the exit waits for the exit report.
constexpr uint32_t kExitReportLimitMs = 3000;

}  // namespace

// A hidden start returns before `file` is read. Otherwise the path is opened last, with the window
// already in view, since a folder runs the modal folder-add dialog over this window.
void CVLMainFrame::Start(bool hidden, const QString& file) {
  if (hidden) {
    HideToTray();
    return;
  }
  show();
  // The floating layer is shown and hidden by calls of its own, here as in HideToTray and Exit;
  // raise() then puts it over the video.
  m_pFloatLayer->show();
  m_pFloatLayer->raise();
  if (!file.isEmpty()) OpenStartPath(file);
}

void CVLMainFrame::closeEvent(QCloseEvent* event) {
  // The window hides or the program exits: nothing else closes it.
  event->ignore();
  HandleCloseRequest();
}

// With HideOnClose off, closing is the same as the exit menu item, upgrade notices included. With
// it on, HideToTray's answer decides whether the play is paused or stopped.
void CVLMainFrame::HandleCloseRequest() {
  if (!CVLSettingCfg::instance().HideOnClose) {
    OnMenuExit();
    return;
  }
  // A window that stays in view plays on.
  if (HideToTray()) PauseOrStopWhenHidden();
}

// True covers both the tray and the minimised case, so HandleCloseRequest pauses or stops the play
// in either.
bool CVLMainFrame::HideToTray() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    m_pFloatLayer->hide();
    hide();
    return true;
  }
  // No tray to come back from (no tray host on the desktop): minimised, where
  // the desktop keeps it. Without a window manager nothing can minimise it,
  // and the window stays.
  if (platform::window_manager_running()) {
    showMinimized();
    return true;
  }
  // A hidden start can come here with a window that was never shown; without this show() the user
  // would have no way to reach the program.
  show();
  return false;
}

void CVLMainFrame::OnMenuExit() { Exit(true); }

// The order matters: the list is saved, then the play stops while reports can still be posted,
// then the reports end, and the event loop is told to quit last.
void CVLMainFrame::Exit(bool offer_upgrade) {
  // The upgrade panel runs an event loop of its own, so a second exit request can arrive while the
  // first is still in progress; it returns here.
  if (m_bExiting) return;
  m_bExiting = true;
  m_pFloatLayer->hide();
  hide();
  if (g_pPlayListPanel) {
    // Cleared before it is saved, so with ClearListOnClose set the list that SavePlayList writes
    // is the empty one.
    if (CVLSettingCfg::instance().ClearListOnClose) g_pPlayListPanel->ClearList();
    g_pPlayListPanel->SavePlayList();
  }
  // StopPlay posts the stopped report through CLogThreadApp, so it has to run before
  // reports.Stop().
  StopPlay();
  CVLPlayCoreModel::instance().RequestStop();
  CVLHotKeyApp::instance().Uninstall();
  CLogThreadApp& reports = CLogThreadApp::Instance();
  // This may block for up to three seconds; the window and its layer are hidden by then, so no
  // frozen window stays on screen.
  reports.ReportExit(kExitReportLimitMs);
  reports.Stop();
  // The notices read their strategies from CLogThreadApp after Stop(), so the strategies must
  // outlast it. They also have to come before quit(), because each panel needs a running event
  // loop.
  if (offer_upgrade) OfferUpgrade();
  QCoreApplication::quit();
}

void CVLMainFrame::OfferUpgrade() {
  CVLSettingCfg& cfg = CVLSettingCfg::instance();
  const int64_t day = day_number(static_cast<int64_t>(std::time(nullptr)));
  // CurDayTime is the day number of the last offer. If it holds 100, day 100 returns here and day
  // 101 goes on; a clock set back returns too.
  if (day <= cfg.CurDayTime) return;
  qDebug("upgrade time is ok");
  const std::string version = cfg.Version.toStdString();
  for (const UpgradeStrategy& s : CLogThreadApp::Instance().Strategies()) {
    qDebug("upgrade strategy %s - %s, level %d, url %s", s.minver.c_str(), s.maxver.c_str(), s.level, s.url.c_str());
    // Each strategy that fits this version gets its own modal panel, one after the other, so two
    // matches mean two panels in a row.
    if (!strategy_applies(s, version)) continue;
    CVLUpgradePanel panel(nullptr, s.url, s.description);
    panel.exec();
  }
  // Set after the loop even when no strategy applied, so a day without a matching notice counts as
  // done as well.
  cfg.CurDayTime = static_cast<int>(day);
}

void CVLMainFrame::InitTrayIcon() {
  m_pTrayIcon = new QSystemTrayIcon(this);
  m_pTrayIcon->setToolTip(QString::fromUtf8(kMainWindowTitle));
  m_pTrayIcon->setIcon(QIcon(QStringLiteral(":/skin/systemtrayicon.png")));
  // setContextMenu does not take ownership of the menu, so the window owns it as its parent.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("taskbar_menu"));
  menu->setMouseTracking(true);
  menu->addAction(QStringLiteral("显示主窗口"), this, &CVLMainFrame::OnMenuShowMainWnd);
  menu->addAction(QStringLiteral("退出"), this, &CVLMainFrame::OnMenuExit);
  m_pTrayIcon->setContextMenu(menu);
  connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, &CVLMainFrame::iconIsActived);
  m_pTrayIcon->show();
}

void CVLMainFrame::iconIsActived(QSystemTrayIcon::ActivationReason reason) {
  // Trigger is the plain click on the icon. Other reasons are ignored here; the context menu is
  // opened by Qt itself.
  if (reason == QSystemTrayIcon::Trigger) BringToFront();
}

void CVLMainFrame::OnMenuShowMainWnd() { BringToFront(); }

// The menu is built anew for each opening, so its check marks and enabled items are read from the
// current state and need no updating elsewhere.
void CVLMainFrame::ShowVideoContextMenu(const QPoint& global_pos) {
  // Opened without a nested event loop: the press that asked for it is still being handled.
  auto* menu = new QMenu(this);
  // The menu deletes itself once closed, which is why it is made on the heap and m_pContextMenu is
  // a QPointer.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("player_mouserbtn_menu"));
  menu->setMouseTracking(true);
  menu->setWindowOpacity(0.9);
  menu->addAction(QIcon(QStringLiteral(":/skin/menuicon_openfile.png")), QStringLiteral("打开文件"), this,
                 &CVLMainFrame::OnMenuOpenFile);
  menu->addAction(QIcon(QStringLiteral(":/skin/menuicon_openfolder.png")), QStringLiteral("打开文件夹"), this,
                 &CVLMainFrame::OnMenuOpenFolder);
  menu->addSeparator();
  // A paused play counts as playing here, so full screen stays on offer.
  const bool playing = CVLPlayCoreModel::instance().GetPlayState() != kPlayStateStopped;
  QAction* full = menu->addAction(QStringLiteral("全屏"), this, &CVLMainFrame::OnMenuFullScreen);
  full->setCheckable(true);
  full->setEnabled(playing);
  full->setChecked(isFullScreen());
  QAction* default_win = menu->addAction(QStringLiteral("默认窗口"), this, &CVLMainFrame::OnMenuDefaultWin);
  default_win->setCheckable(true);
  default_win->setChecked(m_bDefaultSize);
  QAction* topmost = menu->addAction(QStringLiteral("窗口置顶"), this, &CVLMainFrame::OnMenuWinTopmost);
  topmost->setCheckable(true);
  // "Topmost" is a dynamic property of the window; while it has never been set, toBool() gives
  // false and the item is unchecked.
  topmost->setChecked(property("Topmost").toBool());
  menu->addSeparator();
  QMenu* order = menu->addMenu(QStringLiteral("播放顺序"));
  order->setObjectName(QStringLiteral("player_menu_playOrder"));
  order->setWindowOpacity(0.9);
  using Slot = void (CVLMainFrame::*)();
  // The position in this array is the play mode number: row 1 is checked when VideoPlayMode is 1,
  // and its slot OnMenuListPlay stores 1. A new mode needs a row here, a slot with the same number
  // and a higher loop bound below.
  const struct {
    const char16_t* text;
    Slot slot;
  } modes[] = {{u"顺序播放", &CVLMainFrame::OnMenuOrderPlay},
               {u"循环播放", &CVLMainFrame::OnMenuListPlay},
               {u"随机播放", &CVLMainFrame::OnMenuRandomPlay},
               {u"单个播放", &CVLMainFrame::OnMenuSinglePlay},
               {u"单个循环", &CVLMainFrame::OnMenuSingleLoop}};
  const int mode = CVLSettingCfg::instance().VideoPlayMode;
  for (int i = 0; i < 5; ++i) {
    QAction* item = order->addAction(QString::fromUtf16(modes[i].text), this, modes[i].slot);
    item->setCheckable(true);
    item->setChecked(i == mode);
  }
  menu->addSeparator();
  menu->addAction(QIcon(QStringLiteral(":/skin/menuicon_set.png")), QStringLiteral("设置"), this,
                 &CVLMainFrame::OnMenuSet);
  m_pContextMenu = menu;
  menu->popup(global_pos);
}

// The pointer turns null when the menu is deleted; isVisible() covers the time between its closing
// and its deletion.
bool CVLMainFrame::IsContextMenuVisible() const { return m_pContextMenu && m_pContextMenu->isVisible(); }

void CVLMainFrame::OnMenuOpenFile() { OpenMediaFiles(this); }

void CVLMainFrame::OnMenuOpenFolder() {
  const QString folder = ChooseFolder(this, QStringLiteral("请选择您的视频文件夹"), QStringLiteral("/"));
  if (folder.isEmpty()) return;
  // Something playing goes on; otherwise the folder's first file plays.
  PlayRequest play;
  play.folders = {folder};
  // The files found still join the list when something is playing; this flag holds back just the
  // start of a new play.
  play.only_when_idle = true;
  OpenPlay(play);
}

// Shows the about window and waits until it is closed; the play is not touched.
void CVLMainFrame::OnMenuAbort() {
  CVLAboutWnd about(this);
  about.exec();
}

// Stores the mode and refreshes the list panel's text. The current play runs on; PlayNeighbour,
// for one, reads the mode at the next press.
void CVLMainFrame::SetPlayMode(int mode) {
  CVLSettingCfg::instance().VideoPlayMode = mode;
  if (g_pPlayListPanel) g_pPlayListPanel->UpdatePlayModeText();
}

void CVLMainFrame::OnMenuOrderPlay() { SetPlayMode(0); }
void CVLMainFrame::OnMenuListPlay() { SetPlayMode(1); }
void CVLMainFrame::OnMenuRandomPlay() { SetPlayMode(2); }
void CVLMainFrame::OnMenuSinglePlay() { SetPlayMode(3); }
void CVLMainFrame::OnMenuSingleLoop() { SetPlayMode(4); }
// Rotation is not offered.
void CVLMainFrame::OnMenuLeftRevolve() {}
void CVLMainFrame::OnMenuRightRevolve() {}
