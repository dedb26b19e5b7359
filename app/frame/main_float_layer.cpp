/*
 * Lays the title bar, control bar, play list and a short prompt over the video, and slides them in
 * and out as the mouse moves or rests. A timer gathers the pointer and play state,
 * DecideMouseCheck judges them, and the answer starts slides or changes the pointer. Each slide
 * animates a panel's geometry, and its end handler hides the panel if it finished outside the
 * layer. The event filter sees those changes and renews the window's mask and input shape, so
 * panel geometry is the one source for both. With nothing playing and the bars at rest the timer
 * stops, and WakeMouseCheck must start it again.
 */
#include "app/frame/main_float_layer.h"

#include "app/dialogs/search_panel.h"
#include "app/dialogs/setting_panel.h"
#include "app/frame/float_layer_policy.h"
#include "app/frame/main_frame.h"
#include "app/frame/play_ctrl_panel.h"
#include "app/frame/title_bar_panel.h"
#include "app/playlist/play_list_panel.h"
#include "PlayCore/play_core_model.h"
#include "platform/window/input_shape.h"
#include "platform/window/desktop.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWindow>

CVLMainFloatLayer* g_pMainFloatLayer = nullptr;

using namespace velor::layer;

namespace {

// Monotonic milliseconds for the rest timing.
int64_t NowMs() {
  // The clock starts on the first call, so the values mean something only as differences from one
  // another.
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

bool IsStopped(const QPropertyAnimation* animation) { return animation->state() == QAbstractAnimation::Stopped; }

}  // namespace

CVLMainFloatLayer::CVLMainFloatLayer(QWidget* parent) : QDialog(parent) {
  // A native child window of the main window, above its video panel, rather
  // than a top-level of its own: X then stacks, moves, hides, minimises and
  // shows it in full screen with the main window, and no window manager can
  // raise the main window over it.
  setWindowFlags(Qt::Widget);
  setAttribute(Qt::WA_NativeWindow);
  // SetupUi comes first because Init hides the prompt label made there and sizes the panels from
  // the layer's first size.
  SetupUi();
  Init();
}

CVLMainFloatLayer::~CVLMainFloatLayer() {
  // The filter sits on the application while the search panel is open. Removing one that is not
  // installed does nothing, so no test is needed.
  qApp->removeEventFilter(this);
  // A slide still running stops when its animation goes, and its end handler
  // would find the panels gone: the animations go first, unheard.
  for (QPropertyAnimation* animation : {m_pTitleAnimation, m_pCtrlAnimation, m_pListAnimation}) {
    animation->disconnect(this);
    delete animation;
  }
  // The panels are children and die after this body, in the base destructors, so the globals are
  // cleared while they still point to live objects. The comparison leaves a global alone if it
  // already points elsewhere.
  if (g_pTitleBarPanel == m_pTitleBar) g_pTitleBarPanel = nullptr;
  if (g_pPlayCtrlPanel == m_pCtrlBar) g_pPlayCtrlPanel = nullptr;
  if (g_pPlayListPanel == m_pListPanel) g_pPlayListPanel = nullptr;
  if (g_pMainFloatLayer == this) g_pMainFloatLayer = nullptr;
}

void CVLMainFloatLayer::SetupUi() {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("VLMainFloatLayerWnd"));
  setWindowTitle(QStringLiteral("VLMainFloatLayer"));
  resize(400, 300);
  m_pPromptMsg = new QLabel(this);
  m_pPromptMsg->setObjectName(QStringLiteral("Label_PromptMsg"));
  m_pPromptMsg->setGeometry(30, 30, 80, 32);
}

void CVLMainFloatLayer::Init() {
  setMouseTracking(true);
  // What it does not cover is cut away by its shape; a see-through visual of
  // its own would not match the main window's.
  setAttribute(Qt::WA_NoSystemBackground);
  m_pPromptMsg->hide();
  // Without the filter, showing the prompt would not renew the shape and the mask would cut the
  // label away.
  m_pPromptMsg->installEventFilter(this);

  // The first size is 400 x 300, so the control bar starts at y = 195 and the list is 270 x 177 at
  // x = 130, y = 40.
  const QSize layer = size();
  m_pTitleBar = new CVLTitleBarPanel(this);
  g_pTitleBarPanel = m_pTitleBar;
  m_pTitleBar->setGeometry(TitleBarRect(layer, QSize(layer.width(), kTitleBarHeight), true));
  m_pTitleBar->show();

  m_pCtrlBar = new CVLPlayCtrlPanel(this);
  g_pPlayCtrlPanel = m_pCtrlBar;
  m_pCtrlBar->setGeometry(CtrlBarRect(layer, QSize(layer.width(), kCtrlBarHeight), true));
  m_pCtrlBar->show();

  m_pListPanel = new CVLPlayListPanel(this);
  g_pPlayListPanel = m_pListPanel;
  m_pListPanel->setGeometry(ListPanelRect(layer, ListPanelSize(layer), true));
  m_pListPanel->hide();

  // Every move, resize, show and hide of a panel renews the layer's shape.
  for (QWidget* panel : {static_cast<QWidget*>(m_pTitleBar), static_cast<QWidget*>(m_pCtrlBar),
                         static_cast<QWidget*>(m_pListPanel)})
    panel->installEventFilter(this);

  // The animations need their panels as targets, so they are made after them. They belong to the
  // layer, not to the panels, which lets the destructor delete them first.
  m_pTitleAnimation = MakeAnimation(m_pTitleBar);
  m_pCtrlAnimation = MakeAnimation(m_pCtrlBar);
  m_pListAnimation = MakeAnimation(m_pListPanel);
  connect(m_pTitleAnimation, &QAbstractAnimation::stateChanged, this,
          &CVLMainFloatLayer::TitlePanelAnimationstateChanged);
  connect(m_pCtrlAnimation, &QAbstractAnimation::stateChanged, this, &CVLMainFloatLayer::CtrlPanelAnimationstateChanged);
  connect(m_pListAnimation, &QAbstractAnimation::stateChanged, this, &CVLMainFloatLayer::ListPanelAnimationstateChanged);

  m_pMouseTimer = new QTimer(this);
  connect(m_pMouseTimer, &QTimer::timeout, this, &CVLMainFloatLayer::OnMousePosCheckTimer);
  m_pMouseTimer->start(kMouseCheckMs);
  m_pPromptTimer = new QTimer(this);
  connect(m_pPromptTimer, &QTimer::timeout, this, &CVLMainFloatLayer::OnPromptMsgTimer);
  // The filters were installed after the panels were placed, so the first shape has to be set by
  // hand.
  UpdateShape();
}

QPropertyAnimation* CVLMainFloatLayer::MakeAnimation(QWidget* panel) {
  // "visible" is a dynamic property that remembers the direction of the latest slide: true for in,
  // false for out. Slide writes it and RetargetAnimation reads it when the layer is resized.
  auto* animation = new QPropertyAnimation(panel, "geometry", this);
  animation->setProperty("visible", false);
  return animation;
}

// ---- slides ----------------------------------------------------------------

void CVLMainFloatLayer::Slide(QPropertyAnimation* animation, QWidget* panel, const QRect& shown, const QRect& hidden,
                              bool in) {
  // A panel sliding in must be shown before it moves. One sliding out stays shown until the end
  // handler finds it outside the layer.
  if (in) panel->show();
  animation->setProperty("visible", in);
  animation->setDuration(kSlideMs);
  animation->setStartValue(in ? hidden : shown);
  animation->setEndValue(in ? shown : hidden);
  animation->start();
}

void CVLMainFloatLayer::SlideTitleBar(bool in) {
  const QSize panel = m_pTitleBar->size();
  Slide(m_pTitleAnimation, m_pTitleBar, TitleBarRect(size(), panel, true), TitleBarRect(size(), panel, false), in);
}

void CVLMainFloatLayer::SlideCtrlBar(bool in) {
  const QSize panel = m_pCtrlBar->size();
  Slide(m_pCtrlAnimation, m_pCtrlBar, CtrlBarRect(size(), panel, true), CtrlBarRect(size(), panel, false), in);
}

void CVLMainFloatLayer::SlideListPanel(bool in) {
  if (in) {
    // The size is set before it is read below, so the slide uses the list size for the present
    // layer.
    m_pListPanel->setGeometry(ListPanelRect(size(), ListPanelSize(size()), true));
    m_pListPanel->show();
    m_pListPanel->raise();
  }
  const QSize panel = m_pListPanel->size();
  Slide(m_pListAnimation, m_pListPanel, ListPanelRect(size(), panel, true), ListPanelRect(size(), panel, false), in);
}

void CVLMainFloatLayer::TitlePanelAnimationstateChanged(QAbstractAnimation::State newState,
                                                        QAbstractAnimation::State /*oldState*/) {
  if (newState != QAbstractAnimation::Stopped) return;
  // The place tells how the slide ended, whatever its direction: a 50-pixel bar that is out has y
  // = -50, so the sum is 0 and it is hidden. A slide stopped halfway leaves its bar visible.
  m_pTitleBar->setVisible(m_pTitleBar->y() + m_pTitleBar->height() != 0);
}

void CVLMainFloatLayer::CtrlPanelAnimationstateChanged(QAbstractAnimation::State newState,
                                                       QAbstractAnimation::State /*oldState*/) {
  if (newState != QAbstractAnimation::Stopped) return;
  // Compared with the layer's present height, so a resize during a slide must also move the
  // slide's end. If the layer grew from 600 to 700 and the bar still stopped at 600, it would not
  // count as out.
  m_pCtrlBar->setVisible(m_pCtrlBar->y() != height());
}

void CVLMainFloatLayer::ListPanelAnimationstateChanged(QAbstractAnimation::State newState,
                                                       QAbstractAnimation::State /*oldState*/) {
  if (newState != QAbstractAnimation::Stopped) return;
  if (m_pListPanel->x() == width()) {
    m_pListPanel->hide();
  } else {
    m_pListPanel->show();
    m_pListPanel->raise();
  }
}

void CVLMainFloatLayer::ShowBars(bool show) {
  const std::pair<QWidget*, QPropertyAnimation*> bars[] = {{m_pTitleBar, m_pTitleAnimation},
                                                           {m_pCtrlBar, m_pCtrlAnimation}};
  for (const auto& [panel, animation] : bars) {
    // A bar on its way is left to finish. start() does nothing on a running animation, so a new
    // slide would only swap its ends midway. A later check sees where the bar came to rest.
    if (!IsStopped(animation)) continue;
    if (show && panel->isHidden()) {
      panel == m_pTitleBar ? SlideTitleBar(true) : SlideCtrlBar(true);
    } else if (!show && panel->isVisible()) {
      panel == m_pTitleBar ? SlideTitleBar(false) : SlideCtrlBar(false);
    }
  }
}

// Sliding the list away here leaves m_bListWanted as it was, so a list the user opened comes back
// with the bars and one the user closed stays away.
void CVLMainFloatLayer::ShowListIfWanted(bool show) {
  if (!IsStopped(m_pListAnimation)) return;
  if (show && m_pListPanel->isHidden() && m_bListWanted) SlideListPanel(true);
  if (!show && m_pListPanel->isVisible()) SlideListPanel(false);
}

bool CVLMainFloatLayer::ToggleListPanel() {
  // Decided by what is on screen, not by the old wish: if the mouse check had slid a wanted list
  // away, the toggle brings it back.
  m_bListWanted = m_pListPanel->isHidden();
  SlideListPanel(m_bListWanted);
  return m_bListWanted;
}

// ---- the mouse check -------------------------------------------------------

bool CVLMainFloatLayer::IsHeldOpen() const {
  // The cast gives null when the parent is not a CVLMainFrame; its context menu then counts as
  // closed.
  const CVLMainFrame* frame = qobject_cast<const CVLMainFrame*>(parentWidget());
  return m_pTitleBar->IsMenuVisible() || (frame && frame->IsContextMenuVisible()) ||
         m_pListPanel->IsPlayModeMenuVisible() || IsSearchPanelVisible() || m_pCtrlBar->IsMouseInside() ||
         m_pTitleBar->IsMouseInside() || m_pListPanel->IsMouseIn();
}

bool CVLMainFloatLayer::IsForeignWindowUnderCursor() const {
  // 0 means no top-level window was found, which is not treated as foreign.
  const platform::window_id under = platform::top_level_at_cursor();
  if (under == 0) return false;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    // handle() is tested before winId(), because winId() would create a native window for a
    // QWindow that has none. The application's own menus and dialogs are in this list too, so they
    // do not count as foreign.
    if (window->isVisible() && window->handle() && platform::top_level_of(window->winId()) == under) return false;
  }
  return true;
}

void CVLMainFloatLayer::OnMousePosCheckTimer() {
  QWidget* frame = parentWidget();
  // While the main window is hidden or minimised nothing is looked up, and the timer is simply
  // started again at the end.
  MouseCheckInput in;
  in.window_shown = frame && frame->isVisible() && !frame->isMinimized();
  if (in.window_shown) {
    // Where the display has the layer now: Qt's idea of the window's place
    // can lag behind a window manager's placement.
    int x = 0, y = 0;
    const QPoint cursor = platform::get_cursor_pos_in(winId(), x, y) ? QPoint(x, y) : mapFromGlobal(QCursor::pos());
    in.foreign_window = IsForeignWindowUnderCursor();
    in.playing = CVLPlayCoreModel::instance().GetPlayState() != kPlayStateStopped;
    in.inside = rect().contains(cursor);
    // Compared with the last noted point, which changes only when note_move is set. Movement
    // outside the layer or with nothing playing is not noted, so the first check over the video
    // after it usually counts as a move.
    in.moved = cursor != m_lastMousePoint;
    in.held_open = IsHeldOpen();
    // -1 stands for no noted move and keeps the pointer from being blanked. With a move noted at
    // 1900 and the clock at 5000 the result is 3100, above kRestMs, so the bars and the pointer
    // go.
    in.since_move_ms = m_lastMouseMoveMs < 0 ? -1 : NowMs() - m_lastMouseMoveMs;
    const MouseCheckAction act = DecideMouseCheck(in);
    // The pointer is the main window's; the video panel and the engine's
    // window inside it show the same one.
    auto* video = frame->findChild<QWidget*>(QStringLiteral("VideoPlayPanel_Widget"));
    // Just a blank pointer is replaced, so another shape set on the main window, such as a resize
    // arrow, survives the check.
    if (act.restore_pointer && frame->cursor().shape() == Qt::BlankCursor) {
      frame->setCursor(Qt::ArrowCursor);
      if (video) video->unsetCursor();
    }
    if (act.blank_pointer) {
      frame->setCursor(Qt::BlankCursor);
      if (video) video->setCursor(Qt::BlankCursor);
    }
    if (act.bars != Bars::keep) {
      ShowBars(act.bars == Bars::show);
      ShowListIfWanted(act.bars == Bars::show);
    }
    // Noted after the decision, which needed the old point and time.
    if (act.note_move) {
      m_lastMouseMoveMs = NowMs();
      m_lastMousePoint = cursor;
    }
    // If a bar was hidden, ShowBars has just started its slide, so this fails until the 200 ms
    // slide is over and a later check stops the timer.
    if (!in.playing && AreBarsUpAndStill()) {
      // The bars are up and the pointer is the arrow: until a play begins
      // (PlayFile wakes the check) there is nothing to watch, and an idle
      // program is not woken ten times a second. A bar still sliding away
      // (the play stopped as they went) is brought back on the next check.
      m_pMouseTimer->stop();
      return;
    }
  }
  m_pMouseTimer->start(kMouseCheckMs);
}

bool CVLMainFloatLayer::AreBarsUpAndStill() const {
  // The list may be hidden or shown, but its slide must be over as well.
  return !m_pTitleBar->isHidden() && !m_pCtrlBar->isHidden() && IsStopped(m_pTitleAnimation) &&
         IsStopped(m_pCtrlAnimation) && IsStopped(m_pListAnimation);
}

bool CVLMainFloatLayer::IsMouseCheckRunning() const { return m_pMouseTimer->isActive(); }

void CVLMainFloatLayer::EnableMouseCheck(bool on) {
  // Remembered apart from the timer's state, so WakeMouseCheck can tell a check that went idle
  // from one switched off, and leaves the latter alone.
  m_bMouseCheckOn = on;
  m_pMouseTimer->stop();
  if (on) m_pMouseTimer->start(kMouseCheckMs);
}

void CVLMainFloatLayer::WakeMouseCheck() {
  // A running timer is not restarted: calls closer together than 100 ms would otherwise keep
  // putting the next check off.
  if (m_bMouseCheckOn && !m_pMouseTimer->isActive()) m_pMouseTimer->start(kMouseCheckMs);
}

// ---- prompt ----------------------------------------------------------------

void CVLMainFloatLayer::ShowPromptMsg(const QString& text) {
  // An empty text leaves the prompt on screen and its remaining time untouched.
  if (text.isEmpty()) return;
  m_pPromptMsg->setText(text);
  m_pPromptMsg->repaint();
  // Starting again resets the time: a second message 1500 ms after the first keeps the prompt up
  // until 3500 ms.
  m_pPromptTimer->start(kPromptMs);
  if (m_pPromptMsg->isHidden()) {
    m_pPromptMsg->resize(150, 32);
    m_pPromptMsg->move(20, 50);
    m_pPromptMsg->show();
  }
}

QString CVLMainFloatLayer::PromptText() const { return m_pPromptMsg->text(); }

bool CVLMainFloatLayer::IsPromptVisible() const { return m_pPromptMsg->isVisible(); }

void CVLMainFloatLayer::OnPromptMsgTimer() {
  // The timer repeats by default, so it is stopped here and runs again only when a prompt needs
  // it.
  m_pPromptTimer->stop();
  m_pPromptMsg->hide();
}

void CVLMainFloatLayer::EnablePromptTimer(bool on) {
  // Switching off keeps a visible prompt up with no time limit; switching on gives it a full
  // kPromptMs from now.
  m_pPromptTimer->stop();
  if (on) m_pPromptTimer->start(kPromptMs);
}

// ---- settings and search ---------------------------------------------------

void CVLMainFloatLayer::ShowSettingPanel() {
  if (!m_pSettingPanel) m_pSettingPanel = new CVLSettingPanel(this);
  m_pSettingPanel->show();
  m_pSettingPanel->raise();
}

void CVLMainFloatLayer::ShowSearchPanel(bool show) {
  // Made on the first call, even one that hides it, and kept for later. Repeated calls with true
  // are harmless, since Qt keeps one entry per filter object and a single removal undoes them.
  if (!m_pSearchPanel) m_pSearchPanel = new CVLSearchPanel(this);
  m_pSearchPanel->ShowPanel(show);  // placed under the title bar, its edit cleared
  // While it shows, a press anywhere on the layer or the main window (but on
  // the search button) closes it.
  if (show)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

bool CVLMainFloatLayer::IsSearchPanelVisible() const { return m_pSearchPanel && m_pSearchPanel->isVisible(); }

// ---- shape, geometry and events ----------------------------------------------

QRegion CVLMainFloatLayer::Shape() const {
  QVector<QRect> visible;
  for (QWidget* w : {static_cast<QWidget*>(m_pTitleBar), static_cast<QWidget*>(m_pCtrlBar),
                     static_cast<QWidget*>(m_pListPanel), static_cast<QWidget*>(m_pPromptMsg)}) {
    // isHidden rather than isVisible: before the layer itself is shown its panels are not visible,
    // yet they must be part of the first shape. A title bar halfway in at y = -30 adds just rows 0
    // to 19, as LayerShape clips it.
    if (w && !w->isHidden()) visible << w->geometry();
  }
  return LayerShape(size(), visible);
}

void CVLMainFloatLayer::UpdateShape() {
  const QRegion shape = Shape();
  // Panel events come often and many change nothing, so an equal mask ends the work unless the
  // input shape still has to be set.
  if (mask() == shape && !m_bInputShapeStale) return;
  setMask(shape);
  // Asking for winId() now would force the native window into being. The stale flag makes the call
  // from showEvent go on even though the mask is equal by then.
  if (!testAttribute(Qt::WA_WState_Created)) {
    m_bInputShapeStale = true;  // set once the native window exists
    return;
  }
  std::vector<platform::window_rect> input;
  // QRect's right() and bottom() are the last pixels inside, so 1 is added to get the edge just
  // past them: x = 0 with width 800 gives 0 and 800.
  for (const QRect& r : LayerInputShape(size(), shape)) input.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  // A failed call leaves the flag set, and the next UpdateShape tries again.
  m_bInputShapeStale = !platform::set_input_shape(winId(), input);
}

bool CVLMainFloatLayer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      // While the filter is on the application, events of unrelated objects pass here too; the
      // parent test keeps to the layer's children. A panel event that arrives through both filters
      // costs little, as the second finds the mask equal.
      if (watched->parent() == this) UpdateShape();
      break;
    case QEvent::MouseButtonPress:
      // The application filter also sees presses sent to QWindow objects, so the type is tested
      // before the cast.
      if (IsSearchPanelVisible() && watched->isWidgetType()) {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if ((window == this || window == parentWidget()) && !m_pTitleBar->IsCursorOnSearchButton())
          ShowSearchPanel(false);
      }
      break;
    default:
      break;
  }
  // The press is not swallowed: the click that closes the search panel still reaches the widget
  // under it.
  return QDialog::eventFilter(watched, event);
}

void CVLMainFloatLayer::RetargetAnimation(QPropertyAnimation* animation, const QRect& shown, const QRect& hidden) {
  // Keeps the direction and replaces both ends. This matters for a slide under way, since Slide
  // sets the ends anew before each start.
  const bool in = animation->property("visible").toBool();
  animation->setStartValue(in ? hidden : shown);
  animation->setEndValue(in ? shown : hidden);
}

void CVLMainFloatLayer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const QSize layer = size();
  // Hidden panels take the new size too, so that they slide back in at it.
  const QSize title(layer.width(), kTitleBarHeight), ctrl(layer.width(), kCtrlBarHeight), list = ListPanelSize(layer);
  // For a layer of 800 x 600 the bars become 800 wide, the control bar goes to y = 495 and the
  // list is 270 x 477 at x = 530.
  if (m_pTitleBar->isHidden())
    m_pTitleBar->resize(title);
  else
    m_pTitleBar->setGeometry(TitleBarRect(layer, title, true));
  if (m_pCtrlBar->isHidden())
    m_pCtrlBar->resize(ctrl);
  else
    m_pCtrlBar->setGeometry(CtrlBarRect(layer, ctrl, true));
  if (m_pListPanel->isHidden()) {
    m_pListPanel->resize(list);
  } else {
    m_pListPanel->setGeometry(ListPanelRect(layer, list, true));
    m_pListPanel->raise();
  }
  // Done after the panels are placed, so a running slide has the last word on where its panel is.
  RetargetAnimation(m_pTitleAnimation, TitleBarRect(layer, title, true), TitleBarRect(layer, title, false));
  RetargetAnimation(m_pCtrlAnimation, CtrlBarRect(layer, ctrl, true), CtrlBarRect(layer, ctrl, false));
  RetargetAnimation(m_pListAnimation, ListPanelRect(layer, list, true), ListPanelRect(layer, list, false));
  UpdateShape();
}

void CVLMainFloatLayer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The native window exists by now, so an input shape put off earlier can be set.
  UpdateShape();
}

void CVLMainFloatLayer::closeEvent(QCloseEvent* event) {
  if (m_pSettingPanel) m_pSettingPanel->close();
  // Closed through ShowSearchPanel so that the application-wide filter goes with it.
  if (IsSearchPanelVisible()) ShowSearchPanel(false);
  QDialog::closeEvent(event);
}

void CVLMainFloatLayer::hideEvent(QHideEvent* event) {
  // The layer can be hidden without being closed, so the same clean-up is done here. After a close
  // the second pass finds the panels already closed and changes nothing.
  if (m_pSettingPanel) m_pSettingPanel->close();
  if (IsSearchPanelVisible()) ShowSearchPanel(false);
  QDialog::hideEvent(event);
}
