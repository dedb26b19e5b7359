#include "app/frame/play_ctrl_panel.h"

CVLPlayCtrlPanel* g_pPlayCtrlPanel = nullptr;

CVLPlayCtrlPanel::CVLPlayCtrlPanel(QWidget* parent) : QWidget(parent) {}

CVLPlayCtrlPanel::~CVLPlayCtrlPanel() = default;

void CVLPlayCtrlPanel::OnBnClickedBtnPlayPause() {}

void CVLPlayCtrlPanel::OnBnClickedBtnStop() {}

void CVLPlayCtrlPanel::OnBnClickedBtnPlayPre() {}

void CVLPlayCtrlPanel::OnBnClickedBtnPlayNext() {}

void CVLPlayCtrlPanel::OnBnClickedBtnVolume() {}

void CVLPlayCtrlPanel::OnBnClickedBtnFullScreen() {}

void CVLPlayCtrlPanel::OnBnClickedBtnPlaylist() {}
