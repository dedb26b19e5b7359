#include "app/frame/title_bar_panel.h"

CVLTitleBarPanel* g_pTitleBarPanel = nullptr;

CVLTitleBarPanel::CVLTitleBarPanel(QWidget* parent) : QWidget(parent) {}

CVLTitleBarPanel::~CVLTitleBarPanel() = default;

void CVLTitleBarPanel::OnBnClickedBtnClose() {}

void CVLTitleBarPanel::OnBnClickedBtnMaxNormal() {}

void CVLTitleBarPanel::OnBnClickedBtnMin() {}

void CVLTitleBarPanel::OnBnClickedBtnProMenu() {}

void CVLTitleBarPanel::OnBnClickedBtnSearch() {}

void CVLTitleBarPanel::OnMenuOpenFile() {}

void CVLTitleBarPanel::OnMenuOpenFolder() {}

void CVLTitleBarPanel::OnMenuOnlineUpGrade() {}

void CVLTitleBarPanel::OnMenuFeedBack() {}

void CVLTitleBarPanel::OnMenuSet() {}

void CVLTitleBarPanel::OnMenuAbort() {}

void CVLTitleBarPanel::OnMenuExit() {}
