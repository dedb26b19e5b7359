/*
 * Tells the user about an upgrade and, on request, passes its address to the desktop. The
 * constructor keeps the address and the description, builds the form, and only then fills in the
 * text, sets the shared style and connects the buttons. The address stays unused until BTN_Upgrade
 * is clicked, and is checked at that point. Closing the dialog is a separate step, so the user can
 * open the address more than once.
 */
#include "app/dialogs/upgrade_panel.h"

#include "app/controls/style_sheet_paint.h"
#include "app/controls/window_drag.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

CVLUpgradePanel::CVLUpgradePanel(QWidget* parent, std::string url, std::string description)
    : QDialog(parent), m_url(std::move(url)), m_description(std::move(description)) {
  // Top-most from the start: the window manager is told before the window maps.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Has to come before the rest of the body, which uses the labels and buttons made there.
  SetupUi();
  m_pStyle = new CVLUnDotLineStyle();
  // setStyle leaves ownership with the caller, so the dialog is made the parent and deletes the
  // style.
  m_pStyle->setParent(this);
  // Reads the member, not the parameter: description was moved from in the initializer list and no
  // longer holds the text reliably.
  Label_UpgradeContent->setText(QString::fromStdString(m_description));
  for (QWidget* w : std::initializer_list<QWidget*>{BTN_Close, BTN_Upgrade, Label_UpgradePrompt,
                                                    Label_UpgradeContent, Label_Upgrade})
    w->setStyle(m_pStyle);
  connect(BTN_Close, &QPushButton::clicked, this, &QDialog::close);
  connect(BTN_Upgrade, &QPushButton::clicked, this, &CVLUpgradePanel::OnBnClickedBtnUpgrade);
}

CVLUpgradePanel::~CVLUpgradePanel() = default;

void CVLUpgradePanel::SetupUi() {
  setObjectName("VLUpgradePanelWnd");
  setWindowTitle("VLUpgradePanel");
  // The size is fixed: after 40 for the title and 138 for the icon band, 223 pixels remain for the
  // content. The prompt takes 5 + 30, the description at least 110 and the button 42 + 13,
  // together 200, so a taller part has 23 to spare.
  setFixedSize(312, 401);
  verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 0, 0, 0);

  TitleUpgradePanel_Widget = new QWidget(this);
  TitleUpgradePanel_Widget->setObjectName("TitleUpgradePanel_Widget");
  TitleUpgradePanel_Widget->setFixedHeight(40);
  horizontalLayout = new QHBoxLayout(TitleUpgradePanel_Widget);
  horizontalLayout->setObjectName("horizontalLayout");
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(10, 0, 10, 0);
  Label_Upgrade = new QLabel("在线升级", TitleUpgradePanel_Widget);
  Label_Upgrade->setObjectName("Label_Upgrade");
  Label_Upgrade->setFixedWidth(80);
  horizontalLayout->addWidget(Label_Upgrade);
  // The expanding spacer keeps the title at the left and pushes BTN_Close to the right, up to the
  // margin of 10.
  horizontalLayout->addItem(new QSpacerItem(196, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  BTN_Close = new QPushButton(TitleUpgradePanel_Widget);
  BTN_Close->setObjectName("BTN_Close");
  BTN_Close->setFixedSize(15, 14);
  horizontalLayout->addWidget(BTN_Close);
  verticalLayout->addWidget(TitleUpgradePanel_Widget);

  UpgradeIconPanel_Widget = new QWidget(this);
  UpgradeIconPanel_Widget->setObjectName("UpgradeIconPanel_Widget");
  UpgradeIconPanel_Widget->setFixedHeight(138);
  verticalLayout_2 = new QVBoxLayout(UpgradeIconPanel_Widget);
  verticalLayout_2->setObjectName("verticalLayout_2");
  verticalLayout_2->setSpacing(0);
  verticalLayout_2->setContentsMargins(0, 0, 0, 16);
  verticalLayout->addWidget(UpgradeIconPanel_Widget);

  UpgradeContentPanel_Widget = new QWidget(this);
  UpgradeContentPanel_Widget->setObjectName("UpgradeContentPanel_Widget");
  verticalLayout_5 = new QVBoxLayout(UpgradeContentPanel_Widget);
  verticalLayout_5->setObjectName("verticalLayout_5");
  verticalLayout_5->setSpacing(0);
  verticalLayout_5->setContentsMargins(0, 0, 0, 0);
  verticalLayout_4 = new QVBoxLayout();
  verticalLayout_4->setObjectName("verticalLayout_4");
  verticalLayout_4->setSpacing(0);
  verticalLayout_4->setContentsMargins(10, 5, 0, 0);
  Label_UpgradePrompt = new QLabel("更新内容", UpgradeContentPanel_Widget);
  Label_UpgradePrompt->setObjectName("Label_UpgradePrompt");
  Label_UpgradePrompt->setFixedSize(100, 30);
  verticalLayout_4->addWidget(Label_UpgradePrompt);
  verticalLayout_5->addLayout(verticalLayout_4);
  horizontalLayout_2 = new QHBoxLayout();
  horizontalLayout_2->setObjectName("horizontalLayout_2");
  horizontalLayout_2->setContentsMargins(10, 0, 0, 0);
  Label_UpgradeContent = new QLabel(UpgradeContentPanel_Widget);
  Label_UpgradeContent->setObjectName("Label_UpgradeContent");
  Label_UpgradeContent->setMinimumHeight(110);
  Label_UpgradeContent->setWordWrap(true);
  // The description is the service's text, shown as it is, never as markup.
  Label_UpgradeContent->setTextFormat(Qt::PlainText);
  horizontalLayout_2->addWidget(Label_UpgradeContent);
  verticalLayout_5->addLayout(horizontalLayout_2);
  horizontalLayout_3 = new QHBoxLayout();
  horizontalLayout_3->setObjectName("horizontalLayout_3");
  horizontalLayout_3->setContentsMargins(0, 0, 0, 13);
  // The button is the only item in its row and cannot grow, so the layout centres it: 312 - 182
  // leaves 65 on either side.
  BTN_Upgrade = new QPushButton(UpgradeContentPanel_Widget);
  BTN_Upgrade->setObjectName("BTN_Upgrade");
  BTN_Upgrade->setFixedSize(182, 42);
  BTN_Upgrade->setFlat(true);
  horizontalLayout_3->addWidget(BTN_Upgrade);
  verticalLayout_5->addLayout(horizontalLayout_3);
  verticalLayout->addWidget(UpgradeContentPanel_Widget);
  QMetaObject::connectSlotsByName(this);
}

void CVLUpgradePanel::OnBnClickedBtnClose() { close(); }

void CVLUpgradePanel::OnBnClickedBtnUpgrade() {
  // The address comes over plain HTTP: only a web address is handed to the
  // opener, never a local file or program.
  const QUrl url(QString::fromStdString(m_url), QUrl::StrictMode);
  if (url.isValid() && (url.scheme() == "http" || url.scheme() == "https")) QDesktopServices::openUrl(url);
}

void CVLUpgradePanel::mousePressEvent(QMouseEvent* event) {
  // Lets the user move the frameless dialog, which has no system title bar; the base class still
  // gets the press afterwards.
  drag_on_left_press(this, event);
  QDialog::mousePressEvent(event);
}

void CVLUpgradePanel::paintEvent(QPaintEvent*) { paint_style_sheet_background(this); }
