#pragma once
// The title bar of the floating layer.
#include <QWidget>

class CVLTitleBarPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CVLTitleBarPanel(QWidget* parent = nullptr);
  ~CVLTitleBarPanel() override;

 private slots:
  void OnBnClickedBtnClose();
  void OnBnClickedBtnMaxNormal();
  void OnBnClickedBtnMin();
  void OnBnClickedBtnProMenu();
  void OnBnClickedBtnSearch();
  void OnMenuOpenFile();
  void OnMenuOpenFolder();
  void OnMenuOnlineUpGrade();
  void OnMenuFeedBack();
  void OnMenuSet();
  void OnMenuAbort();
  void OnMenuExit();
};
