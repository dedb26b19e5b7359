/*
 * Builds the title strip and passes its clicks to the main window, the floating layer or a dialog.
 * The constructor creates the widgets, sets them up and then connects them; the later steps use
 * pointers that the first one fills. The main window and the layer are reached through globals
 * tested before use, so a click meant for one that is absent does nothing. Presses on the strip
 * itself start a window drag, open the menu or fall through to the resize border. The maximized
 * look lives in the button's "Max" property and is checked again after a resize.
 */
#include "app/frame/title_bar_panel.h"

#include "app/controls/restyle.h"
#include "app/controls/rolling_label.h"
#include "app/controls/style_sheet_paint.h"
#include "app/dialogs/about_wnd.h"
#include "app/dialogs/feedback_dlg.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/main_frame.h"
#include "app/media/media_info_data.h"
#include "app/messages/window_message_event.h"
#include "commons/service_config.h"
#include "services/sibling_products.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

CVLTitleBarPanel* g_pTitleBarPanel = nullptr;

namespace {

const char kLogo[] = ":/skin/icon_vllogo.png";

// The parent owns the button. The object name is what style sheet selectors can match, so renaming
// one can cost it its skin.
QPushButton* MakeButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setFixedSize(32, 32);
  button->setFlat(true);
  button->setAutoDefault(true);
  return button;
}

}  // namespace

CVLTitleBarPanel::CVLTitleBarPanel(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
  SetupUi();
  InitCtrl();
  ConnectSignals();
}

CVLTitleBarPanel::~CVLTitleBarPanel() {
  // Clears the global only if it still names this panel, so destroying one panel cannot drop the
  // pointer to another.
  if (g_pTitleBarPanel == this) g_pTitleBarPanel = nullptr;
}

void CVLTitleBarPanel::SetupUi() {
  if (objectName().isEmpty()) setObjectName("VLTitleBarPanelWnd");
  resize(444, 50);
  // The height is pinned at 50 while the width may shrink to 0 and grow to Qt's widget limit, so
  // the strip follows any width.
  setMinimumSize(0, 50);
  setMaximumSize(16777215, 50);
  verticalLayout_2 = new QVBoxLayout(this);
  verticalLayout_2->setObjectName("verticalLayout_2");
  verticalLayout_2->setSpacing(0);
  verticalLayout_2->setContentsMargins(0, 0, 0, 0);
  horizontalLayout_2 = new QHBoxLayout();
  horizontalLayout_2->setObjectName("horizontalLayout_2");
  horizontalLayout_2->setSpacing(2);
  horizontalLayout_2->setContentsMargins(10, 0, 10, 0);

  Label_ProIcon = new QLabel(this);
  Label_ProIcon->setObjectName("Label_ProIcon");
  Label_ProIcon->setFixedSize(32, 32);
  horizontalLayout_2->addWidget(Label_ProIcon);
  Label_VideoName = new CVLQLabel(this);
  Label_VideoName->setObjectName("Label_VideoName");
  // Only the height is fixed: the other items in the row have fixed widths, so this label takes up
  // the spare width.
  Label_VideoName->setFixedHeight(32);
  horizontalLayout_2->addWidget(Label_VideoName);
  BTN_Search = MakeButton(this, "BTN_Search");
  horizontalLayout_2->addWidget(BTN_Search);
  horizontalSpacer = new QSpacerItem(7, 40, QSizePolicy::Fixed, QSizePolicy::Minimum);
  horizontalLayout_2->addItem(horizontalSpacer);
  BTN_ProMenu = MakeButton(this, "BTN_ProMenu");
  horizontalLayout_2->addWidget(BTN_ProMenu);
  BTN_Min = MakeButton(this, "BTN_Min");
  horizontalLayout_2->addWidget(BTN_Min);
  BTN_Max = MakeButton(this, "BTN_Max");
  horizontalLayout_2->addWidget(BTN_Max);
  BTN_Close = MakeButton(this, "BTN_Close");
  horizontalLayout_2->addWidget(BTN_Close);

  verticalLayout_2->addLayout(horizontalLayout_2);
  verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
  verticalLayout_2->addItem(verticalSpacer);
  RetranslateUi();
}

void CVLTitleBarPanel::RetranslateUi() {
  setWindowTitle("VLTitleBarPanel");
  BTN_Search->setToolTip("搜索");
  BTN_ProMenu->setToolTip("主菜单");
  BTN_Min->setToolTip("最小化");
  BTN_Max->setToolTip("最大化");
  BTN_Close->setToolTip("关闭");
}

void CVLTitleBarPanel::InitCtrl() {
  // Without tracking, a widget gets moves only while a button is held. Children do not inherit the
  // setting, so it is made on each of them too.
  setMouseTracking(true);
  for (QWidget* w : std::initializer_list<QWidget*>{BTN_Close, BTN_Max, BTN_Min, BTN_ProMenu, Label_ProIcon,
                                                    Label_VideoName})
    w->setMouseTracking(true);
  BTN_Max->setToolTip("最大化");
  Label_VideoName->setPixmap(QPixmap(kLogo));
  // The path is read once, while the panel is built; a client installed later does not bring the
  // button back by itself.
  if (read_client_install_path().empty()) BTN_Search->hide();
  m_pStyle = new CVLUnDotLineStyle();
  // setStyle() does not take ownership, so the panel owns the style. Children are deleted in the
  // order they were added, so a style added after the form outlives the widgets that draw with it.
  m_pStyle->setParent(this);
  for (QWidget* w : std::initializer_list<QWidget*>{BTN_Close, BTN_Max, BTN_Min, BTN_ProMenu, Label_ProIcon,
                                                    Label_VideoName, BTN_Search})
    w->setStyle(m_pStyle);
}

void CVLTitleBarPanel::ConnectSignals() {
  connect(BTN_Close, &QPushButton::clicked, this, &CVLTitleBarPanel::OnBnClickedBtnClose);
  connect(BTN_Max, &QPushButton::clicked, this, &CVLTitleBarPanel::OnBnClickedBtnMaxNormal);
  connect(BTN_Min, &QPushButton::clicked, this, &CVLTitleBarPanel::OnBnClickedBtnMin);
  connect(BTN_ProMenu, &QPushButton::clicked, this, &CVLTitleBarPanel::OnBnClickedBtnProMenu);
  connect(BTN_Search, &QPushButton::clicked, this, &CVLTitleBarPanel::OnBnClickedBtnSearch);
}

// The name comes from the shared media info, so its path must be set before this is called with a
// nonzero value. A QLabel holds either a picture or text, so each branch clears the old content
// before it sets the new.
void CVLTitleBarPanel::SetPlayingTitle(int playing) {
  if (playing) {
    Label_VideoName->setPixmap(QPixmap());
    Label_VideoName->SetShowText(QFileInfo(CMediaInfoData::instance().path).fileName(), 500);
  } else {
    Label_VideoName->SetShowText(QString(), 0);
    Label_VideoName->setPixmap(QPixmap(kLogo));
  }
}

bool CVLTitleBarPanel::IsMenuVisible() const { return m_pMenu && m_pMenu->isVisible(); }

// The button is a direct child, so its geometry is in panel coordinates and the cursor has to be
// mapped into them first.
bool CVLTitleBarPanel::IsCursorOnSearchButton() const {
  return BTN_Search->frameGeometry().contains(mapFromGlobal(QCursor::pos()));
}

void CVLTitleBarPanel::ShowProgramMenu(const QPoint& global_pos) {
  // Built on the first call and reused afterwards; IsMenuVisible() allows for the null pointer
  // until then.
  if (!m_pMenu) {
    m_pMenu = new QMenu(this);
    m_pMenu->setMouseTracking(true);
    m_pMenu->setWindowOpacity(0.98);
    m_pMenu->setObjectName("player_start_menu");
    struct entry {
      const char* text;
      const char* icon;
      void (CVLTitleBarPanel::*slot)();
    };
    const entry entries[] = {
        {"打开文件", ":/skin/menuicon_openfile.png", &CVLTitleBarPanel::OnMenuOpenFile},
        {"打开文件夹", ":/skin/menuicon_openfolder.png", &CVLTitleBarPanel::OnMenuOpenFolder},
        {nullptr, nullptr, nullptr},
        {"在线升级", nullptr, &CVLTitleBarPanel::OnMenuOnlineUpGrade},
        {"意见反馈", ":/skin/menuicon_feedback.png", &CVLTitleBarPanel::OnMenuFeedBack},
        {"设置", ":/skin/menuicon_set.png", &CVLTitleBarPanel::OnMenuSet},
        {nullptr, nullptr, nullptr},
        {"关于", nullptr, &CVLTitleBarPanel::OnMenuAbort},
        {"退出", nullptr, &CVLTitleBarPanel::OnMenuExit},
    };
    for (const entry& e : entries) {
      // An entry without text stands for a separator, so its slot is never connected.
      if (!e.text) {
        m_pMenu->addSeparator();
        continue;
      }
      // QMenu::addAction() does not take ownership of an existing action, so the panel is made its
      // parent.
      auto* action = new QAction(e.text, this);
      if (e.icon) action->setIcon(QIcon(e.icon));
      connect(action, &QAction::triggered, this, e.slot);
      m_pMenu->addAction(action);
    }
  }
  // Shown without a nested event loop: the press that opened it returns at
  // once, and the menu runs on the program's own loop.
  m_pMenu->popup(global_pos);
}

// At 444 by 50 the whole top band y 0..5 is transparent, and so are x 0..5 and x 439..443 down to
// y 44. The bottom 5 rows below the top band stay with the strip.
int CVLTitleBarPanel::HitTest(const QPoint& pos, const QSize& size) {
  const int x = pos.x(), y = pos.y();
  const bool side = x < 6 || x >= size.width() - 5;
  return y < 6 || (side && y < size.height() - 5) ? kHitTransparent : kHitDefault;
}

// Changes only the button's look and tooltip, not the window. The property set here is what
// event() later reads back.
void CVLTitleBarPanel::SetMaxState(bool maximized) {
  BTN_Max->setToolTip(maximized ? "恢复" : "最大化");
  set_style_property(BTN_Max, "Max", maximized);
}

// ---- slots

void CVLTitleBarPanel::OnBnClickedBtnClose() {
  if (g_pMainFrame) g_pMainFrame->HandleCloseRequest();
}

void CVLTitleBarPanel::OnBnClickedBtnMaxNormal() {
  // The value ToggleMaximized() returns is taken as the new state, so the look follows the
  // window's answer rather than a guess.
  if (g_pMainFrame) SetMaxState(g_pMainFrame->ToggleMaximized());
}

void CVLTitleBarPanel::OnBnClickedBtnMin() {
  if (g_pMainFrame) g_pMainFrame->showMinimized();
}

void CVLTitleBarPanel::OnBnClickedBtnProMenu() {
  // Just below the button.
  ShowProgramMenu(mapToGlobal(QPoint(BTN_ProMenu->x(), 40)));
}

void CVLTitleBarPanel::OnBnClickedBtnSearch() {
  if (g_pMainFloatLayer) g_pMainFloatLayer->ShowSearchPanel(!g_pMainFloatLayer->IsSearchPanelVisible());
}

void CVLTitleBarPanel::OnMenuOpenFile() {
  if (g_pMainFrame) g_pMainFrame->OnMenuOpenFile();
}

void CVLTitleBarPanel::OnMenuOpenFolder() {
  if (g_pMainFrame) g_pMainFrame->OnMenuOpenFolder();
}

void CVLTitleBarPanel::OnMenuOnlineUpGrade() {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(qel::utils::service_value("download_url"))));
}

void CVLTitleBarPanel::OnMenuFeedBack() {
  // exec() runs a nested event loop and returns when the dialog closes, so the dialog can live on
  // the stack.
  CVLFeedbackDlg dialog(this);
  dialog.exec();
}

void CVLTitleBarPanel::OnMenuSet() {
  if (g_pMainFloatLayer) g_pMainFloatLayer->ShowSettingPanel();
}

void CVLTitleBarPanel::OnMenuAbort() {
  CVLAboutWnd dialog(this);
  dialog.exec();
}

void CVLTitleBarPanel::OnMenuExit() {
  if (g_pMainFrame) g_pMainFrame->OnMenuExit();
}

// ---- events

bool CVLTitleBarPanel::event(QEvent* event) {
  if (event->type() == velor::WindowMessageEvent::EventType() &&
      static_cast<velor::WindowMessageEvent*>(event)->id() == kMaxStateCheckMessage) {
    // Works one way only: it removes the maximized look when the window was restored by other
    // means than the button, and never turns the look on.
    if (g_pMainFrame && !g_pMainFrame->isMaximized() && BTN_Max->property("Max").toBool()) SetMaxState(false);
    return true;
  }
  return QWidget::event(event);
}

void CVLTitleBarPanel::mousePressEvent(QMouseEvent* event) {
  // Any new press ends a pending drag, so a right press during a left drag stops it.
  m_drag.Cancel();
  if (HitTest(event->pos(), size()) == kHitTransparent) {
    event->ignore();  // the resize border below
    return;
  }
  // A full-screen window must not be dragged, so the left press then goes to the base class
  // without arming the drag.
  if (event->button() == Qt::LeftButton && !(g_pMainFrame && g_pMainFrame->isFullScreen())) {
    m_drag.Press(event);
    // QWidget's handler ignores the event, so accept() has to come after it.
    QWidget::mousePressEvent(event);
    event->accept();  // keep the moves that may become the drag
    return;
  }
  if (event->button() == Qt::RightButton) ShowProgramMenu(event->globalPos());
  QWidget::mousePressEvent(event);
}

void CVLTitleBarPanel::mouseMoveEvent(QMouseEvent* event) {
  // The bar drags the main window (the layer follows it).
  m_drag.Move(g_pMainFrame ? static_cast<QWidget*>(g_pMainFrame) : window(), event);
  QWidget::mouseMoveEvent(event);
}

void CVLTitleBarPanel::mouseReleaseEvent(QMouseEvent* event) {
  m_drag.Cancel();
  QWidget::mouseReleaseEvent(event);
}

void CVLTitleBarPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends the double click in place of the second press, so the drag state is cleared here as
  // well before the window changes size.
  m_drag.Cancel();
  if (event->button() == Qt::LeftButton) OnBnClickedBtnMaxNormal();
  QWidget::mouseDoubleClickEvent(event);
}

// Moving onto a child button sends the panel no leave event, so the flag holds for the whole
// strip, buttons included.
void CVLTitleBarPanel::enterEvent(QEvent* event) {
  m_bMouseIn = true;
  QWidget::enterEvent(event);
}

void CVLTitleBarPanel::leaveEvent(QEvent* event) {
  m_bMouseIn = false;
  QWidget::leaveEvent(event);
}

void CVLTitleBarPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Posted rather than checked at once, so event() reads the window state after this resize
  // handler has returned. The event queue deletes the event, so it must come from new.
  if (g_pMainFrame)
    QCoreApplication::postEvent(this, new velor::WindowMessageEvent({0, kMaxStateCheckMessage, 0, 0}));
}

// A plain QWidget subclass does not draw its style sheet background by itself.
void CVLTitleBarPanel::paintEvent(QPaintEvent* /*event*/) { paint_style_sheet_background(this); }
