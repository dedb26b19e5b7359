#pragma once
// The title bar of the floating layer.
#include <QWidget>

class CVLTitleBarPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CVLTitleBarPanel(QWidget* parent = nullptr);
  ~CVLTitleBarPanel() override;

  // Stand-ins until the panel is built (p3-controls).
  bool IsMouseInside() const { return false; }
  bool IsMenuVisible() const { return false; }
  bool IsCursorOnSearchButton() const { return false; }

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

// The one title bar, set by the floating layer that makes it.
extern CVLTitleBarPanel* g_pTitleBarPanel;
