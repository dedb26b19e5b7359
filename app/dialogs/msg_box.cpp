/*
 * Builds a frameless message box of fixed size and runs it modally. The constructor makes the form
 * with default texts; ShowMsg then sets the button labels for the requested type, fills in the
 * message and blocks in exec(). The button slots end that loop through done(), whose code becomes
 * ShowMsg's result.
 */
#include "app/dialogs/msg_box.h"

#include "app/controls/style_sheet_paint.h"
#include "app/controls/window_drag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

CVLMsgBox::CVLMsgBox(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetupUi();
  m_pStyle = new CVLUnDotLineStyle();
  // The buttons do not own a style given by setStyle; the box does, and deletes it with its other
  // children.
  m_pStyle->setParent(this);
  for (QPushButton* button : {BTN_Close, BTN_YES, BTN_No}) button->setStyle(m_pStyle);
  connect(BTN_Close, &QPushButton::clicked, this, &CVLMsgBox::OnBnClickedBtnClose);
  connect(BTN_YES, &QPushButton::clicked, this, &CVLMsgBox::OnBnClickedBtnYes);
  connect(BTN_No, &QPushButton::clicked, this, &CVLMsgBox::OnBnClickedBtnNo);
}

void CVLMsgBox::SetupUi() {
  setObjectName("VLMsgBoxDlg");
  setFixedSize(316, 126);
  verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 0, 0, 0);

  MsgTitlePanel_Widget = new QWidget(this);
  MsgTitlePanel_Widget->setObjectName("MsgTitlePanel_Widget");
  MsgTitlePanel_Widget->setFixedHeight(27);
  horizontalLayout = new QHBoxLayout(MsgTitlePanel_Widget);
  horizontalLayout->setObjectName("horizontalLayout");
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(10, 0, 10, 0);
  Label_MsgTitle = new QLabel(MsgTitlePanel_Widget);
  Label_MsgTitle->setObjectName("Label_MsgTitle");
  horizontalLayout->addWidget(Label_MsgTitle);
  // The expanding spacer takes the free width and pushes the close button to the right margin.
  horizontalLayout->addItem(new QSpacerItem(321, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  BTN_Close = new QPushButton(MsgTitlePanel_Widget);
  BTN_Close->setObjectName("BTN_Close");
  BTN_Close->setFixedSize(15, 14);
  BTN_Close->setFlat(true);
  horizontalLayout->addWidget(BTN_Close);
  verticalLayout->addWidget(MsgTitlePanel_Widget);

  // With no fixed height, this panel gets what the title and button rows leave: 126 - 27 - 35 = 64
  // pixels for the text.
  MsgTextPanel_Widget = new QWidget(this);
  MsgTextPanel_Widget->setObjectName("MsgTextPanel_Widget");
  horizontalLayout_3 = new QHBoxLayout(MsgTextPanel_Widget);
  horizontalLayout_3->setObjectName("horizontalLayout_3");
  horizontalLayout_3->setSpacing(5);
  horizontalLayout_3->setContentsMargins(10, 0, 10, 0);
  Label_MsgContent = new QLabel(MsgTextPanel_Widget);
  Label_MsgContent->setObjectName("Label_MsgContent");
  Label_MsgContent->setAlignment(Qt::AlignCenter);
  Label_MsgContent->setWordWrap(true);
  horizontalLayout_3->addWidget(Label_MsgContent);
  verticalLayout->addWidget(MsgTextPanel_Widget);

  MsgCtrlPanel_Widget = new QWidget(this);
  MsgCtrlPanel_Widget->setObjectName("MsgCtrlPanel_Widget");
  MsgCtrlPanel_Widget->setFixedHeight(35);
  horizontalLayout_2 = new QHBoxLayout(MsgCtrlPanel_Widget);
  horizontalLayout_2->setObjectName("horizontalLayout_2");
  horizontalLayout_2->setSpacing(6);
  horizontalLayout_2->setContentsMargins(10, 0, 10, 0);
  // Keeps the buttons at the right; when BTN_No is hidden the layout skips it and BTN_YES moves
  // into its place.
  horizontalLayout_2->addItem(new QSpacerItem(158, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  BTN_YES = new QPushButton(MsgCtrlPanel_Widget);
  BTN_YES->setObjectName("BTN_YES");
  BTN_YES->setFixedSize(70, 25);
  horizontalLayout_2->addWidget(BTN_YES);
  BTN_No = new QPushButton(MsgCtrlPanel_Widget);
  BTN_No->setObjectName("BTN_No");
  BTN_No->setFixedSize(70, 25);
  horizontalLayout_2->addWidget(BTN_No);
  verticalLayout->addWidget(MsgCtrlPanel_Widget);

  RetranslateUi();
  QMetaObject::connectSlotsByName(this);
}

// These are the texts before ShowMsg; the "Yes" and "No" labels remain for a type it has no case
// for.
void CVLMsgBox::RetranslateUi() {
  setWindowTitle("VLMsgBox");
  Label_MsgTitle->setText("信息提示");
  BTN_YES->setText("Yes");
  BTN_No->setText("No");
}

int CVLMsgBox::ShowMsg(QWidget* parent, const QString& text, int type) {
  switch (type) {
    case TypeOk:
      BTN_YES->setText("确定");
      BTN_No->hide();
      break;
    case TypeOkCancel:
      BTN_YES->setText("确定");
      BTN_No->setText("取消");
      break;
    case TypeYesNo:
      BTN_YES->setText("是");
      BTN_No->setText("否");
      break;
    // An unknown type is no error: both buttons keep the labels they have.
    default:
      break;
  }
  Label_MsgTitle->setText("信息提示");
  Label_MsgContent->setText(text);
  // Reparenting replaces the window flags, so they are given again; setParent(parent) alone would
  // make the box an embedded child instead of a window. It also hides the widget, which exec()
  // then shows.
  if (parent) setParent(parent, Qt::Dialog | Qt::FramelessWindowHint);
  // Escape closes the box through QDialog::reject() with 0, which is neither ResultYes nor
  // ResultNo, so a caller asking for consent should compare with ResultYes.
  return exec();
}

// The title bar's close button counts as a refusal, also in a box that shows only "确定".
void CVLMsgBox::OnBnClickedBtnClose() { done(ResultNo); }
void CVLMsgBox::OnBnClickedBtnYes() { done(ResultYes); }
void CVLMsgBox::OnBnClickedBtnNo() { done(ResultNo); }

void CVLMsgBox::mousePressEvent(QMouseEvent* event) {
  // The box has no system frame to drag it by, so a left press on it starts the move.
  drag_on_left_press(this, event);
  QDialog::mousePressEvent(event);
}

void CVLMsgBox::paintEvent(QPaintEvent*) { paint_style_sheet_background(this); }
