#include "app/dialogs/setting_panel.h"

CVLSettingPanel::CVLSettingPanel(QWidget* parent) : QDialog(parent) {}

CVLSettingPanel::~CVLSettingPanel() = default;

void CVLSettingPanel::OnSavedTimer() {}

void CVLSettingPanel::OnBnClickedBtnClose() {}

void CVLSettingPanel::OnBnClickedBtnBasicSet() {}

void CVLSettingPanel::OnBnClickedBtnHotKey() {}

void CVLSettingPanel::OnBnClickedBtnResetDefault() {}

void CVLSettingPanel::OnStateChangedChkBoxSelfStart(int /*iState*/) {}

void CVLSettingPanel::OnBnClickedBtnHideOnClose() {}

void CVLSettingPanel::OnBnClickedBtnExitPro() {}

void CVLSettingPanel::OnStateChangedChkBoxPauseOnClose(int /*iState*/) {}

void CVLSettingPanel::OnStateChangedChkBoxClearPlayList(int /*iState*/) {}

void CVLSettingPanel::OnStateChangedChkBoxAssociate(int /*iState*/) {}
