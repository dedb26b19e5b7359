#pragma once
// The about window: the product's icon and logo (drawn by the skin), the
// program version and the maker's one-line notice, and a close button. The
// title bar's program menu runs it modally.
#include "app/controls/un_dot_line_style.h"

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class CVLAboutWnd : public QDialog {
  Q_OBJECT

 public:
  explicit CVLAboutWnd(QWidget* parent = nullptr);
  ~CVLAboutWnd() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void OnBnClickedBtnClose();

 private:
  void SetupUi();

  QVBoxLayout* verticalLayout;
  QWidget* widget;
  QHBoxLayout* horizontalLayout;
  QLabel* Label_About;
  QPushButton* BTN_Close;
  QWidget* widget_2;
  QLabel* Label_AboutIcon;
  QLabel* Label_AboutVL;
  QLabel* label_3;
  QLabel* Label_SoftVersion;
  QLabel* label_4;
  QLabel* Label_ACCVersion;
  // Made after the form, as the dialog's last child: it outlives every
  // widget that draws with it, also when the dialog dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;
};

// The version line: "0.9.0.1070", a blank and the maker's notice.
QString AboutVersionLine();
