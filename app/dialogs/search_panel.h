#pragma once
// The search panel.
#include <QDialog>

class CVLSearchPanel : public QDialog {
  Q_OBJECT

 public:
  explicit CVLSearchPanel(QWidget* parent = nullptr);
  ~CVLSearchPanel() override;

 private slots:
  void OnBnClickedBtnContentSearch();
};
