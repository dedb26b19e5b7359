#pragma once
// The settings panel: basic settings and hot keys.
#include <QDialog>

class CVLSettingPanel : public QDialog {
  Q_OBJECT

 public:
  explicit CVLSettingPanel(QWidget* parent = nullptr);
  ~CVLSettingPanel() override;

 private slots:
  void OnSavedTimer();
  void OnBnClickedBtnClose();
  void OnBnClickedBtnBasicSet();
  void OnBnClickedBtnHotKey();
  void OnBnClickedBtnResetDefault();
  void OnStateChangedChkBoxSelfStart(int iState);
  void OnBnClickedBtnHideOnClose();
  void OnBnClickedBtnExitPro();
  void OnStateChangedChkBoxPauseOnClose(int iState);
  void OnStateChangedChkBoxClearPlayList(int iState);
  void OnStateChangedChkBoxAssociate(int iState);
};
