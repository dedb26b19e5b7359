// The main window's play road: every way of starting play ends in PlayFile,
// every way of ending it in StopPlay; the messages of the engine, the play
// thread, a later start and the boss key arrive here.
#include "app/frame/main_frame.h"

#include "app/entry/start_arguments.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/play_ctrl_panel.h"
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

bool CVLMainFrame::PlayFile(const QString& path) {
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  CMediaInfoData& media = CMediaInfoData::instance();
  media.path = path;
  if (!m_bPlayingNext && g_pPlayListPanel) g_pPlayListPanel->ForgetFailures();
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    // The failed play's road: the row is marked, the next one tried. The
    // serial is the current play's, so the message is not taken as stale.
    platform::post_message(winId(), WM_PLAY_FINISHED, static_cast<uintptr_t>(static_cast<intptr_t>(play_error_file_missing)),
                           static_cast<intptr_t>(core.PlaySerial()));
    return false;
  }
  media.SetState(CMediaInfoData::kPlaying);
  if (!TakeFirstPlay(path)) {
    core.SetHostWindows(winId(), m_pVideoPanel->winId());
    const CVLSettingCfg& cfg = CVLSettingCfg::instance();
    core.Play(velor::PathToWide(path), g_pPlayCtrlPanel ? g_pPlayCtrlPanel->GetVolume() : cfg.VolumeValue,
              g_pPlayCtrlPanel ? g_pPlayCtrlPanel->IsMuted() : cfg.Mutex);
  }
  m_pVideoPanel->update();
  m_pFloatLayer->WakeMouseCheck();  // it sleeps while nothing plays
  ShowPage(kPagePlaying);
  if (g_pTitleBarPanel) g_pTitleBarPanel->SetPlayingTitle(1);
  if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetPlayState(kPlayStatePlaying);
  if (g_pPlayListPanel) g_pPlayListPanel->UpdateItemStates(kPlayStatePlaying);
  PostPlayReport(report_started, 0);
  return true;
}

bool CVLMainFrame::StopPlay() {
  CVLPlayCoreModel::instance().Stop();
  CMediaInfoData& media = CMediaInfoData::instance();
  const double duration = media.duration;
  media.Reset();
  ShowPage(kPageIdle);
  if (g_pTitleBarPanel) g_pTitleBarPanel->SetPlayingTitle(0);
  if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetPlayState(kPlayStateStopped);
  if (g_pPlayListPanel) g_pPlayListPanel->UpdateItemStates(kPlayStateStopped);
  PostPlayReport(report_stopped, duration);
  return true;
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
  const QString next = g_pPlayListPanel && !host_failed ? g_pPlayListPanel->GetNextItem() : QString();
  if (!next.isEmpty()) {
    m_bPlayingNext = true;
    PlayFile(next);
    m_bPlayingNext = false;
  } else if (isFullScreen()) {
    ToggleFullScreen();
  }
}

uint8_t CVLMainFrame::OpenStartPath(const QString& path) {
  if (is_directory(velor::PathToWide(path))) {
    CVLDirAddProgressDlg scan({path}, this);
    if (scan.exec() != CVLDirAddProgressDlg::ResultDone || scan.GetFiles().empty()) return hand_over_no_media;
    const std::vector<QString> files = scan.GetFiles();
    if (g_pPlayListPanel)
      for (const QString& file : files) g_pPlayListPanel->AddItem(file, false);
    PlayFile(QDir::fromNativeSeparators(files.front()));
    return hand_over_opened;
  }
  if (!QFileInfo::exists(path)) return hand_over_file_missing;
  if (g_pPlayListPanel) g_pPlayListPanel->AddItem(path, false);
  PlayFile(path);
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
