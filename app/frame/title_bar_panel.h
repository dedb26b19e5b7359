#pragma once
// The bar at the top of the floating layer: program icon, the name of the
// playing file (the logo when idle), search, program menu, minimise,
// maximise/restore and close. It drags the frameless main window, opens the
// program menu (its button or a right click anywhere on it) and hands every
// command to the main window, the floating layer or a dialog.
#include "app/controls/un_dot_line_style.h"
#include "app/controls/window_drag_gesture.h"

#include <QWidget>

class CVLQLabel;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class CVLTitleBarPanel : public QWidget {
  Q_OBJECT

 public:
  // Hit-test answers (HTTRANSPARENT, and "left to the toolkit").
  static constexpr int kHitTransparent = -1;
  static constexpr int kHitDefault = 0;
  // Posted to itself after a resize (the maximise button catches up with a
  // window restored by other means).
  static constexpr uint32_t kMaxStateCheckMessage = 1047;

  explicit CVLTitleBarPanel(QWidget* parent = nullptr);
  ~CVLTitleBarPanel() override;

  // 1: the playing file's name, rolling when long; 0: the logo.
  void SetPlayingTitle(int playing);
  bool IsMouseInside() const { return m_bMouseIn; }
  bool IsMenuVisible() const;
  bool IsCursorOnSearchButton() const;
  void ShowProgramMenu(const QPoint& global_pos);
  QMenu* ProgramMenu() const { return m_pMenu; }

  // The bar's hit test for a point in bar coordinates: transparent along the
  // top and at the two sides, so that the main window's resize border
  // underneath stays reachable; presses there are left to what lies below.
  static int HitTest(const QPoint& pos, const QSize& size);

 protected:
  // The skin's background picture (a plain QWidget subclass draws none).
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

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

 private:
  void SetupUi();
  void RetranslateUi();
  void InitCtrl();
  void ConnectSignals();
  void SetMaxState(bool maximized);

  QVBoxLayout* verticalLayout_2;
  QHBoxLayout* horizontalLayout_2;
  QLabel* Label_ProIcon;
  CVLQLabel* Label_VideoName;
  QPushButton* BTN_Search;
  QSpacerItem* horizontalSpacer;
  QPushButton* BTN_ProMenu;
  QPushButton* BTN_Min;
  QPushButton* BTN_Max;
  QPushButton* BTN_Close;
  QSpacerItem* verticalSpacer;

  QMenu* m_pMenu = nullptr;
  bool m_bMouseIn = false;
  // Made after the form, as the panel's last child: it outlives every widget
  // that draws with it, also when the panel dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;
  WindowDragGesture m_drag;
};

// The one title bar, while it exists.
extern CVLTitleBarPanel* g_pTitleBarPanel;
