#pragma once
// The about window.
#include <QDialog>

class CVLAboutWnd : public QDialog {
  Q_OBJECT

 public:
  explicit CVLAboutWnd(QWidget* parent = nullptr);
  ~CVLAboutWnd() override;

 private slots:
  void OnBnClickedBtnClose();
};
