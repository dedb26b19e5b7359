// The main window's play road: every way of starting play goes in through
// OpenPlay and ends in PlayFile, which alone enters the engine (EnterEngine);
// every way of ending it ends in StopPlay. The messages of the engine, the
// play thread, a later start and the boss key arrive here.
#include "app/frame/main_frame.h"

#include "app/dialogs/open_media_files.h"
#include "app/entry/start_arguments.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/play_ctrl_panel.h"
#include "app/frame/play_ctrl_policy.h"
#include "app/frame/play_road_policy.h"
#include "app/frame/title_bar_panel.h"
#include "app/media/file_names.h"
#include "app/media/media_info_data.h"
#include "app/messages/window_message_event.h"
#include "app/playlist/dir_add_progress_dlg.h"
#include "app/playlist/play_list_panel.h"
#include "app/settings/setting_cfg.h"
#include "app/video/video_play_panel.h"
#include "PlayCore/play_core_model.h"
#include "platform/window/hot_key.h"
#include "platform/window/window.h"
#include "services/folder_scan.h"
#include "services/log_thread_app.h"
#include "services/single_instance.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <sys/stat.h>

namespace {

// Play report events.
enum play_report_event { report_started = 0, report_duration = 1, report_stopped = 2, report_failed = 3 };

}  // namespace

void CVLMainFrame::PostPlayReport(int event, double duration) {
  // Whole seconds; the status texts give finite, non-negative durations.
  const int32_t seconds = duration > 0 && duration < INT32_MAX ? static_cast<int32_t>(duration) : 0;
  CLogThreadApp::Instance().PostReport(1, isFullScreen() ? 1 : 0, event,
                                       CMediaInfoData::instance().path.toUtf8().toStdString(), seconds, 0);
}

bool CVLMainFrame::OpenPlay(const PlayRequest& request) {
  // The first row as the list holds it, so that the list finds its row.
  QString first;
  const auto add = [&first](const QString& file) {
    if (g_pPlayListPanel) g_pPlayListPanel->AddItem(file, false);
    if (first.isEmpty()) first = QDir::fromNativeSeparators(file);
  };
  for (const QString& row : request.rows) add(row);
  if (!request.folders.empty()) {
    CVLDirAddProgressDlg scan(request.folders, this);
    if (scan.exec() == CVLDirAddProgressDlg::ResultDone)
      for (const QString& file : scan.GetFiles()) add(file);
  }
  if (request.only_when_idle && CVLPlayCoreModel::instance().GetPlayState() != kPlayStateStopped) return false;
  const QString path = request.path.isEmpty() ? first : request.path;
  if (path.isEmpty()) return false;
  if (request.stop_first) StopPlay();
  PlayFile(path, request.forget_failures);
  return true;
}

void CVLMainFrame::OpenMediaFiles(QWidget* parent) {
  PlayRequest play;
  play.rows = choose_media_files(parent);
  OpenPlay(play);
}

bool CVLMainFrame::PlayFile(const QString& path, bool forget_failures) {
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  CMediaInfoData& media = CMediaInfoData::instance();
  media.path = path;
  if (forget_failures && g_pPlayListPanel) g_pPlayListPanel->ForgetFailures();
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    // The failed play's road: the row is marked, the next one tried. The
    // serial is the current play's, so the message is not taken as stale.
    platform::post_message(winId(), WM_PLAY_FINISHED, static_cast<uintptr_t>(static_cast<intptr_t>(play_error_file_missing)),
                           static_cast<intptr_t>(core.PlaySerial()));
    return false;
  }
  media.SetState(CMediaInfoData::kPlaying);
  if (!TakeFirstPlay(path)) EnterEngine(path);
  m_pVideoPanel->update();
  m_pFloatLayer->WakeMouseCheck();  // it sleeps while nothing plays
  ShowPlaying(true);
  PostPlayReport(report_started, 0);
  return true;
}

bool CVLMainFrame::EnterEngine(const QString& path) {
  const CVLSettingCfg& cfg = CVLSettingCfg::instance();
  const StartupVolume start = StartupVolumeFor(cfg.VolumeValue, cfg.Mutex);
  const int volume = g_pPlayCtrlPanel ? g_pPlayCtrlPanel->GetVolume() : start.value;
  const bool muted = g_pPlayCtrlPanel ? g_pPlayCtrlPanel->IsMuted() : start.state == 0;
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  core.SetHostWindows(winId(), m_pVideoPanel->winId());
  return core.Play(velor::PathToWide(path), volume, muted);
}

bool CVLMainFrame::StopPlay() {
  CVLPlayCoreModel::instance().Stop();
  CMediaInfoData& media = CMediaInfoData::instance();
  const double duration = media.duration;
  media.Reset();
  ShowPlaying(false);
  PostPlayReport(report_stopped, duration);
  return true;
}

void CVLMainFrame::ShowPlaying(bool playing) {
  ShowPage(playing ? kPagePlaying : kPageIdle);
  if (g_pTitleBarPanel) g_pTitleBarPanel->SetPlayingTitle(playing ? 1 : 0);
  const PlayState state = playing ? kPlayStatePlaying : kPlayStateStopped;
  if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetPlayState(state);
  if (g_pPlayListPanel) g_pPlayListPanel->UpdateItemStates(state);
}

void CVLMainFrame::ParseMediaInfo(const std::string& text) {
  const media_info info = parse_media_info(text);
  CMediaInfoData& media = CMediaInfoData::instance();
  if (info.what == media_info::position) {
    // The control bar shows it and keeps it in the media record.
    if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetPlayPos(info.seconds);
  } else if (info.what == media_info::duration) {
    media.duration = info.seconds;
    if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetDuration(info.seconds);
    PostPlayReport(report_duration, info.seconds);
    // The file opened: its row is no longer a failed one.
    if (g_pPlayListPanel) g_pPlayListPanel->SetItemError(media.path, false);
  }
}

void CVLMainFrame::HandleWindowMessage(const velor::WindowMessageEvent& m) {
  switch (m.id()) {
    case WM_PLAY_MEDIA_INFO:
      if (m.text()) ParseMediaInfo(m.text());
      break;
    case WM_PLAY_FINISHED:
      // A late end of an earlier play must not end this one.
      if (static_cast<uint32_t>(m.lparam()) == CVLPlayCoreModel::instance().PlaySerial())
        OnPlayFinished(static_cast<int>(static_cast<uint32_t>(m.wparam())));
      break;
    case WM_PLAY_PAUSED:
      CMediaInfoData::instance().SetState(CMediaInfoData::kPaused);
      if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetPlayState(kPlayStatePaused);
      if (g_pPlayListPanel) g_pPlayListPanel->UpdateItemStates(kPlayStatePaused);
      break;
    case platform::wm::hot_key: {
      const int boss = CVLSettingCfg::instance().HotKeyBossValue;
      if (boss != 0 && m.wparam() == static_cast<uintptr_t>(boss)) OnBossKey();
      break;
    }
    default:
      break;
  }
}

void CVLMainFrame::OnPlayFinished(int code) {
  const QString path = CMediaInfoData::instance().path;
  const double duration = CMediaInfoData::instance().duration;
  StopPlay();
  if (code != 0) PostPlayReport(report_failed, duration);
  // The window failed, not the file: its row stays good, and the road stops
  // here (the next file would meet the same window).
  const bool host_failed = is_host_window_failure(code);
  if (code != 0 && !host_failed && g_pPlayListPanel) g_pPlayListPanel->SetItemError(path, true);
  // The road moves on by itself: the play before has ended, and the rows
  // that failed stay passed over.
  PlayRequest next;
  next.path = g_pPlayListPanel && !host_failed ? g_pPlayListPanel->GetNextItem() : QString();
  next.stop_first = false;
  next.forget_failures = false;
  if (!OpenPlay(next) && isFullScreen()) ToggleFullScreen();
}

uint8_t CVLMainFrame::OpenStartPath(const QString& path) {
  // Nothing is stopped first: the start's file may play already, begun
  // while the window was built (TakeFirstPlay).
  PlayRequest play;
  play.stop_first = false;
  if (is_directory(velor::PathToWide(path))) {
    play.folders = {path};
    return OpenPlay(play) ? hand_over_opened : hand_over_no_media;
  }
  if (!QFileInfo::exists(path)) return hand_over_file_missing;
  play.rows = QStringList{path};
  OpenPlay(play);
  return hand_over_opened;
}

uint8_t CVLMainFrame::OnCopyData(const platform::copy_data_struct& record) {
  if (record.data != COPYDATA_COMMAND_LINE) return 0;
  const start_arguments args = read_handed_over_arguments(record.bytes, record.size, [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  });
  if (!args.start_hidden) BringToFront();
  if (!args.names_something()) return hand_over_nothing_named;
  if (args.start_hidden || args.file_to_open.empty()) return hand_over_nothing_to_open;
  return OpenStartPath(velor::PathFromBytes(args.file_to_open));
}

void CVLMainFrame::OnBossKey() {
  if (isHidden()) {
    BringToFront();
    return;
  }
  CloseModalChildren(this);
  m_pFloatLayer->hide();
  hide();
  PauseOrStopWhenHidden();
}

void CVLMainFrame::PauseOrStopWhenHidden() {
  const PlayState state = CVLPlayCoreModel::instance().GetPlayState();
  if (CVLSettingCfg::instance().PauseOnClose) {
    if (state == kPlayStatePlaying && g_pPlayCtrlPanel) g_pPlayCtrlPanel->OnBnClickedBtnPlayPause();
  } else if (state != kPlayStateStopped) {
    StopPlay();
  }
}
