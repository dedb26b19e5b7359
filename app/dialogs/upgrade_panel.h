#pragma once
// The upgrade notice.
#include <QDialog>

class CVLUpgradePanel : public QDialog {
  Q_OBJECT

 public:
  explicit CVLUpgradePanel(QWidget* parent = nullptr);
  ~CVLUpgradePanel() override;

 private slots:
  void OnBnClickedBtnClose();
  void OnBnClickedBtnUpgrade();
};
