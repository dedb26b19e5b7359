/*
 * Builds a frameless dialog of fixed size with a title bar and a body showing the version line.
 * The constructor runs SetupUi first, since everything after it works on the widgets made there.
 * With no window frame to grab, a left press that reaches the dialog starts the window drag.
 */
#include "app/dialogs/about_wnd.h"

#include "app/controls/style_sheet_paint.h"
#include "app/controls/window_drag.h"
#include "app/settings/setting_cfg.h"
#include "commons/service_config.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

QString AboutVersionLine() {
  return CVLSettingCfg::instance().Version + " " +
         QString::fromStdString(qel::utils::service_value("about_notice"));
}

CVLAboutWnd::CVLAboutWnd(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetupUi();
  m_pStyle = new CVLUnDotLineStyle();
  // QWidget::setStyle does not take ownership, so the dialog becomes the style's parent and
  // deletes it.
  m_pStyle->setParent(this);
  // Mouse tracking is not inherited by children, so it is set on each one; widgets added after
  // this loop would lack it.
  for (QWidget* w : findChildren<QWidget*>()) w->setMouseTracking(true);
  label_4->hide();
  Label_ACCVersion->hide();
  Label_SoftVersion->setText(AboutVersionLine());
  BTN_Close->setStyle(m_pStyle);
  connect(BTN_Close, &QPushButton::clicked, this, &QDialog::close);
}

CVLAboutWnd::~CVLAboutWnd() = default;

void CVLAboutWnd::SetupUi() {
  setObjectName("VLAboutWnd");
  setWindowTitle("VLAboutWnd");
  setFixedSize(430, 190);
  setStyleSheet(QString());
  verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 0, 0, 0);

  widget = new QWidget(this);
  widget->setObjectName("widget");
  widget->setFixedHeight(52);
  horizontalLayout = new QHBoxLayout(widget);
  horizontalLayout->setObjectName("horizontalLayout");
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(16, 0, 16, 0);
  Label_About = new QLabel(widget);
  Label_About->setObjectName("Label_About");
  Label_About->setFixedSize(57, 14);
  horizontalLayout->addWidget(Label_About);
  // The spacer takes the spare width and keeps the close button at the right: 430 less 32 of
  // margins, 57 and 15 leaves 326.
  horizontalLayout->addItem(new QSpacerItem(285, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  BTN_Close = new QPushButton(widget);
  BTN_Close->setObjectName("BTN_Close");
  BTN_Close->setFixedSize(15, 14);
  BTN_Close->setFlat(true);
  horizontalLayout->addWidget(BTN_Close);
  verticalLayout->addWidget(widget);

  widget_2 = new QWidget(this);
  widget_2->setObjectName("widget_2");
  // The body has no layout, so labels are placed by hand in widget_2's coordinates. The title bar
  // takes 52 of the 190 pixels, which leaves 138 of height for them.
  const auto label = [this](const char* name, const QRect& at, const QString& text) {
    auto* l = new QLabel(text, widget_2);
    l->setObjectName(name);
    l->setGeometry(at);
    return l;
  };
  Label_AboutIcon = label("Label_AboutIcon", {32, 8, 85, 85}, QString());
  Label_AboutIcon->setFixedSize(85, 85);
  Label_AboutVL = label("Label_AboutVL", {135, 22, 127, 26}, QString());
  Label_AboutVL->setFixedSize(127, 26);
  label_3 = label("label_3", {131, 47, 40, 18}, "版本号");
  Label_SoftVersion = label("Label_SoftVersion", {182, 47, 231, 18}, QString());
  label_4 = label("label_4", {131, 66, 40, 18}, "加速器");
  Label_ACCVersion = label("Label_ACCVersion", {182, 66, 231, 18}, QString());
  verticalLayout->addWidget(widget_2);
  // Connects only slots named in the on_object_signal pattern and finds the objects by name, so it
  // has to come after the setObjectName calls. The close button does not depend on it: the
  // constructor connects that one directly.
  QMetaObject::connectSlotsByName(this);
}

void CVLAboutWnd::OnBnClickedBtnClose() { close(); }

void CVLAboutWnd::mousePressEvent(QMouseEvent* event) {
  // A full-screen dialog stays put. Otherwise the drag starts first and the base class then gets
  // the press, already marked ignored.
  if (!isFullScreen()) drag_on_left_press(this, event);
  QDialog::mousePressEvent(event);
}

void CVLAboutWnd::paintEvent(QPaintEvent*) { paint_style_sheet_background(this); }
