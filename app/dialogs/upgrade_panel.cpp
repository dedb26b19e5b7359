#include "app/dialogs/upgrade_panel.h"

CVLUpgradePanel::CVLUpgradePanel(QWidget* parent) : QDialog(parent) {}

CVLUpgradePanel::~CVLUpgradePanel() = default;

void CVLUpgradePanel::OnBnClickedBtnClose() {}

void CVLUpgradePanel::OnBnClickedBtnUpgrade() {}
