#include "app/playlist/play_list_panel.h"

CVLPlayListPanel* g_pPlayListPanel = nullptr;

CVLPlayListPanel::CVLPlayListPanel(QWidget* parent) : QWidget(parent) {}

CVLPlayListPanel::~CVLPlayListPanel() = default;

void CVLPlayListPanel::OnShowContextMenu() {}

void CVLPlayListPanel::OnBnClickedBtnAddFile() {}

void CVLPlayListPanel::OnBnClickedBtnPlaymodel() {}

void CVLPlayListPanel::OnPlayListItemClicked(QListWidgetItem* /*pItem*/) {}

void CVLPlayListPanel::OnPlayListItemDoubleClicked(QListWidgetItem* /*pItem*/) {}

void CVLPlayListPanel::OnBnClickedBtnDelItem(QString /*szPath*/) {}

void CVLPlayListPanel::OnMenuOrderPlay() {}

void CVLPlayListPanel::OnMenuListPlay() {}

void CVLPlayListPanel::OnMenuRandomPlay() {}

void CVLPlayListPanel::OnMenuSinglePlay() {}

void CVLPlayListPanel::OnMenuSingleLoop() {}
