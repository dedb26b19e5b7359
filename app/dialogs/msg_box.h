#pragma once
// The player's message box.
#include <QDialog>

class CVLMsgBox : public QDialog {
  Q_OBJECT

 public:
  explicit CVLMsgBox(QWidget* parent = nullptr);
  ~CVLMsgBox() override;

 private slots:
  void OnBnClickedBtnClose();
  void OnBnClickedBtnYes();
  void OnBnClickedBtnNo();
};
