#include "app/frame/main_frame.h"

#include "PlayCore/play_core_model.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/play_ctrl_panel.h"
#include "app/frame/title_bar_panel.h"
#include "app/media/media_info_data.h"
#include "app/playlist/play_list_panel.h"
#include "app/settings/setting_cfg.h"
#include "app/video/video_play_panel.h"

#include <QFileInfo>

CVLMainFrame* g_pMainFrame = nullptr;

CVLMainFrame::CVLMainFrame(QWidget* parent) : QDialog(parent) { g_pMainFrame = this; }

CVLMainFrame::~CVLMainFrame() {
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

bool CVLMainFrame::ToggleFullScreen() {
  if (isFullScreen())
    showNormal();
  else
    showFullScreen();
  return isFullScreen();
}

bool CVLMainFrame::ToggleMaximized() {
  if (isFullScreen() && g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetFullScreenState(false);
  if (isMaximized())
    showNormal();
  else
    showMaximized();
  return isMaximized();
}

bool CVLMainFrame::PlayFile(const QString& path) {
  CMediaInfoData& media = CMediaInfoData::instance();
  media.path = path;
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  media.SetState(CMediaInfoData::kPlaying);
  const auto* video = findChild<CVideoPlayPanel*>();
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  core.SetHostWindows(winId(), video ? video->winId() : 0);
  core.Play(path.toStdWString(), g_pPlayCtrlPanel ? g_pPlayCtrlPanel->GetVolume() : 50,
            g_pPlayCtrlPanel && g_pPlayCtrlPanel->IsMuted());
  if (g_pTitleBarPanel) g_pTitleBarPanel->SetPlayingTitle(1);
  if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetPlayState(1);
  if (g_pPlayListPanel) g_pPlayListPanel->UpdateItemStates(1);
  return true;
}

bool CVLMainFrame::StopPlay() {
  CVLPlayCoreModel::instance().Stop();
  CMediaInfoData::instance().Reset();
  if (g_pTitleBarPanel) g_pTitleBarPanel->SetPlayingTitle(0);
  if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetPlayState(0);
  if (g_pPlayListPanel) g_pPlayListPanel->UpdateItemStates(0);
  return true;
}

void CVLMainFrame::HandleCloseRequest() {
  const CVLSettingCfg& settings = CVLSettingCfg::instance();
  if (!settings.HideOnClose) {
    OnMenuExit();
    return;
  }
  if (g_pMainFloatLayer) g_pMainFloatLayer->hide();
  hide();
  const int state = CVLPlayCoreModel::instance().GetPlayState();
  if (settings.PauseOnClose) {
    if (state == 1 && g_pPlayCtrlPanel) g_pPlayCtrlPanel->OnBnClickedBtnPlayPause();
  } else if (state != 0) {
    StopPlay();
  }
}

bool CVLMainFrame::IsContextMenuVisible() const { return false; }

void CVLMainFrame::OnMenuOpenFile() {}

void CVLMainFrame::OnMenuOpenFolder() {}

void CVLMainFrame::OnMenuExit() {}

void CVLMainFrame::OnMenuSet() {}

void CVLMainFrame::OnMenuAbort() {}

void CVLMainFrame::OnMenuFullScreen() {}

void CVLMainFrame::OnMenuDefaultWin() {}

void CVLMainFrame::OnMenuWinTopmost() {}

void CVLMainFrame::OnMenuOrderPlay() {}

void CVLMainFrame::OnMenuListPlay() {}

void CVLMainFrame::OnMenuRandomPlay() {}

void CVLMainFrame::OnMenuSinglePlay() {}

void CVLMainFrame::OnMenuSingleLoop() {}

void CVLMainFrame::OnMenuLeftRevolve() {}

void CVLMainFrame::OnMenuRightRevolve() {}

void CVLMainFrame::OnMenuShowMainWnd() {}

void CVLMainFrame::OnPauseClickTimer() {}

void CVLMainFrame::OnBnClickedBtnErrorReturn() {}

void CVLMainFrame::iconIsActived(QSystemTrayIcon::ActivationReason /*reason*/) {}
