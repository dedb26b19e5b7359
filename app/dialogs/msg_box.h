#pragma once
// The program's own modal message box: a frameless box in the skin with the
// title "信息提示", one centred word-wrapped text and one or two buttons.
// Results reuse the standard Yes (16384) and No (65536) values.
#include "app/controls/un_dot_line_style.h"

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class CVLMsgBox : public QDialog {
  Q_OBJECT

 public:
  // Button sets: 0 "确定"; 1 "确定" "取消"; 4 "是" "否"; others "Yes" "No".
  enum { TypeOk = 0, TypeOkCancel = 1, TypeYesNo = 4 };
  enum { ResultYes = 16384, ResultNo = 65536 };

  explicit CVLMsgBox(QWidget* parent = nullptr);

  // Shows `text` with the buttons of `type` over `parent` (when given) and
  // returns how the box was closed.
  int ShowMsg(QWidget* parent, const QString& text, int type);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void OnBnClickedBtnClose();
  void OnBnClickedBtnYes();
  void OnBnClickedBtnNo();

 private:
  void SetupUi();
  void RetranslateUi();

  QVBoxLayout* verticalLayout;
  QWidget* MsgTitlePanel_Widget;
  QHBoxLayout* horizontalLayout;
  QLabel* Label_MsgTitle;
  QPushButton* BTN_Close;
  QWidget* MsgTextPanel_Widget;
  QHBoxLayout* horizontalLayout_3;
  QLabel* Label_MsgContent;
  QWidget* MsgCtrlPanel_Widget;
  QHBoxLayout* horizontalLayout_2;
  QPushButton* BTN_YES;
  QPushButton* BTN_No;
  // Made after the form, as the box's last child: it outlives every widget
  // that draws with it, also when the box dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;
};
