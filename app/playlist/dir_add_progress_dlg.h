#pragma once
// The folder-add dialog: scans a folder for media files while it shows progress.
#include <QDialog>

class CVLDirAddProgressDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CVLDirAddProgressDlg(QWidget* parent = nullptr);
  ~CVLDirAddProgressDlg() override;

 private slots:
  void OnDirAddProgressTimer();
  void OnBnClickedBtnClose();
  void OnBnClickedBtnOK();
  void OnNMThemeChangedDirAddProgressSlider(int iValue);
};
