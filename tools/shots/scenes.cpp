/*
 * Drives the main window through a series of states for screenshots, with the waiting helpers the
 * scenes need and the table that sets their order. A caller runs the table's entries on one shared
 * Context; a scene changes the player, lets the event loop catch up and returns the rectangle to
 * keep. State carries over: the clip goes on playing until the error scene stops it, and full
 * screen or an open list lasts until a later scene undoes it. Scenes can be left out of a run, so
 * several test the current state before they toggle it.
 */
#include "tools/shots/scenes.h"

#include "tools/shots/dialog_scenes.h"

#include "app/frame/main_float_layer.h"
#include "app/frame/main_frame.h"
#include "app/playlist/dir_add_progress_dlg.h"
#include "app/playlist/play_list_panel.h"
#include "PlayCore/play_core_model.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <thread>

namespace shots {

void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  // The short sleep keeps the loop from spinning; the last pass may overrun `ms` a little.
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  // Asked once more so that a condition met in the last pass still counts. `done` thus runs at
  // least twice and must bear repeated calls.
  return done();
}

QRect ShowAndFrame(QWidget* window) {
  window->show();
  window->raise();
  // A widget has no window handle until its native window exists, hence the null test. A timeout
  // is not reported: after three seconds the frame is returned anyway.
  WaitFor([window] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 3000);
  Settle(400);
  return window->frameGeometry();
}

namespace {

QRect FrameOf(const CVLMainFrame* frame) { return frame->frameGeometry(); }

// The pointer over the video moves a little: the bars come up.
void WakeBars(const CVLMainFrame* frame) {
  const QPoint centre = frame->mapToGlobal(frame->rect().center());
  QCursor::setPos(centre);
  Settle(150);
  // A second, different position guarantees a real move even when the pointer already stood at the
  // centre.
  QCursor::setPos(centre + QPoint(8, 4));
  Settle(600);
}

QRect Idle(Context& c) {
  c.frame->show();
  Settle(800);
  return FrameOf(c.frame);
}

QRect Playing(Context& c) {
  // As a file opened by the user: a row of the list, then played.
  if (g_pPlayListPanel) g_pPlayListPanel->AddItem(c.clip, false);
  c.frame->PlayFile(c.clip);
  // If playback has not begun after ten seconds the scene carries on regardless, and the picture
  // shows whatever is there.
  WaitFor([] { return CVLPlayCoreModel::instance().GetPlayState() == 1; }, 10000);
  Settle(1500);
  WakeBars(c.frame);
  return FrameOf(c.frame);
}

QRect Rest(Context& c) {
  // The bars and the pointer go after three seconds at rest.
  Settle(3800);
  return FrameOf(c.frame);
}

QRect FullScreen(Context& c) {
  c.frame->ToggleFullScreen();
  Settle(800);
  WakeBars(c.frame);
  // The whole screen is kept here, not the window's frame.
  return c.frame->screen()->geometry();
}

QRect ListOpen(Context& c) {
  if (c.frame->isFullScreen()) c.frame->ToggleFullScreen();
  Settle(500);
  WakeBars(c.frame);
  // This flips the panel, so it opens only if the list was closed before.
  g_pMainFloatLayer->ToggleListPanel();
  Settle(600);
  return FrameOf(c.frame);
}

QRect ErrorPage(Context& c) {
  // Tested first because a bare toggle would open the list when the scene before was skipped.
  if (g_pMainFloatLayer->ListPanel()->isVisible()) g_pMainFloatLayer->ToggleListPanel();
  c.frame->StopPlay();
  c.frame->ShowPlayError(-62635);
  Settle(800);
  return FrameOf(c.frame);
}

// A folder search that runs until the dialog stops it: the progress shows.
// The dialog stays open (the main window takes it along at the end), so this
// scene comes last.
QRect FolderAdd(Context& c) {
  CloseOpened();
  // Installed before the dialog is built, so the dialog cannot start a search with another
  // function.
  CVLDirAddProgressDlg::SetFolderSearch([](const std::wstring&, const std::wstring&, bool, std::vector<std::wstring>&,
                                           const std::atomic<bool>* stop) {
    while (!(stop && *stop)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return false;
  });
  auto* dialog = new CVLDirAddProgressDlg({QStringLiteral("/media/videos")}, c.frame);
  dialog->move(c.frame->frameGeometry().center() - dialog->rect().center());
  const QRect frame = ShowAndFrame(dialog);
  Settle(2200);  // two ticks of the progress bar
  return frame;
}

}  // namespace

const std::vector<Scene>& AllScenes() {
  // Built on the first call and kept for the whole process, so the returned reference stays valid.
  // Moving a row changes the state the rows after it start from.
  static const std::vector<Scene> scenes = {
      {"idle", "the main window at start: the start page, title bar and control bar", Idle},
      {"playing", "a clip playing, the mouse just moved: the bars shown over the video", Playing},
      {"rest", "the same after three seconds at rest: bars and pointer gone", Rest},
      {"fullscreen", "full screen while playing, the bars shown", FullScreen},
      {"list", "back in the window, the play list slid in", ListOpen},
      {"error", "the error page for a missing file (-62635)", ErrorPage},
      {"settings", "the settings panel over the window: the basic settings as stored", SettingsBasic},
      {"settings_hotkeys", "the settings panel's hot-key page with the stored keys", SettingsHotKeys},
      {"message_box", "the message box: the hot-key conflict over the settings panel", HotKeyConflict},
      {"search", "the search panel under the title bar, a search typed", SearchPanel},
      {"upgrade", "the upgrade notice with an offer's description", UpgradeNotice},
      {"about", "the about window: icon, logo and the version line", AboutWindow},
      {"feedback", "the feedback dialog filled in, its submit button enabled", FeedbackDialog},
      {"video_menu", "the video's menu while nothing plays: full screen disabled, dimmer", VideoMenu},
      {"open_file", "the open-file dialog over GBK names (U+FFFD), Chinese sizes and dates", OpenFileDialog},
      {"folder_add", "adding a folder: the search's progress over the main window", FolderAdd},
  };
  return scenes;
}

}  // namespace shots
