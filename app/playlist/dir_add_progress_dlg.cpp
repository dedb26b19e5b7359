#include "app/playlist/dir_add_progress_dlg.h"

CVLDirAddProgressDlg::CVLDirAddProgressDlg(QWidget* parent) : QDialog(parent) {}

CVLDirAddProgressDlg::~CVLDirAddProgressDlg() = default;

void CVLDirAddProgressDlg::OnDirAddProgressTimer() {}

void CVLDirAddProgressDlg::OnBnClickedBtnClose() {}

void CVLDirAddProgressDlg::OnBnClickedBtnOK() {}

void CVLDirAddProgressDlg::OnNMThemeChangedDirAddProgressSlider(int /*iValue*/) {}
