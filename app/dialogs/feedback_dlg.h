#pragma once
// The feedback dialog.
#include <QDialog>

class CVLFeedbackDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CVLFeedbackDlg(QWidget* parent = nullptr);
  ~CVLFeedbackDlg() override;

 private slots:
  void OnBnClickedBtnSubmit();
  void OnBnClickedBtnClose();
  void OnEditTextChangedFeedback();
};
