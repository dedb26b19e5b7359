#include "app/frame/main_frame.h"

CVLMainFrame* g_pMainFrame = nullptr;

CVLMainFrame::CVLMainFrame(QWidget* parent) : QDialog(parent) {}

CVLMainFrame::~CVLMainFrame() = default;

void CVLMainFrame::PlayFile(const QString& /*path*/) {}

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
