#include "app/frame/main_frame.h"

#include "app/controls/window_drag.h"
#include "app/frame/float_layer_policy.h"
#include "app/frame/frame_zones.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/play_ctrl_panel.h"
#include "app/frame/play_error.h"
#include "app/frame/title_bar_panel.h"
#include "app/media/file_names.h"
#include "app/media/media_info_data.h"
#include "app/messages/window_message_event.h"
#include "app/playlist/play_list_panel.h"
#include "app/settings/hot_key_app.h"
#include "app/settings/setting_cfg.h"
#include "app/skin/skin.h"
#include "app/video/video_play_panel.h"
#include "PlayCore/play_core_model.h"
#include "services/folder_scan.h"
#include "services/log_thread_app.h"
#include "services/single_instance.h"
#include "platform/window/desktop.h"
#include "platform/window/hot_key.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <algorithm>
#include <utility>

CVLMainFrame* g_pMainFrame = nullptr;

namespace {

QPushButton* MakeFlatButton(QWidget* parent, const char* name, const QSize& size) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setFixedSize(size);
  button->setFlat(true);
  return button;
}

QVBoxLayout* MakePage(const char* name, QWidget* top, QWidget* bottom) {
  auto* page = new QVBoxLayout;
  page->setObjectName(QLatin1String(name));
  page->setSpacing(0);
  page->setContentsMargins(0, 0, 0, 0);
  page->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  page->addWidget(top, 0, Qt::AlignHCenter);
  page->addWidget(bottom, 0, Qt::AlignHCenter);
  page->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  return page;
}

}  // namespace

CVLMainFrame::CVLMainFrame(QWidget* parent, const QString& first_file) : QDialog(parent) {
  g_pMainFrame = this;
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
  SetupUi();
  if (!first_file.isEmpty()) BeginFirstPlay(first_file);
  RetranslateUi();
  InitSkin();
  Init();
  ConnectSignals();
  CVLSettingCfg::instance().RegisterHotKeys(winId());
}

CVLMainFrame::~CVLMainFrame() {
  // The engine's window lives inside the video panel: the play ends first.
  CVLPlayCoreModel::instance().Stop();
  CVLPlayCoreModel::instance().WaitForStoppedPlays();
  // The boss key's grab would otherwise keep the keys from every other program.
  platform::unregister_hot_key(winId(), CVLSettingCfg::instance().HotKeyBossValue);
  m_sink.Close();
  delete m_pFloatLayer;
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

void CVLMainFrame::SetupUi() {
  setObjectName(QStringLiteral("ZUDereziMainDlg"));
  resize(kDefaultWidth, kDefaultHeight);
  setMinimumSize(492, 332);
  verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(1, 1, 1, 1);

  m_pVideoPanel = new CVideoPlayPanel(this);
  m_pVideoPanel->setObjectName(QStringLiteral("VideoPlayPanel_Widget"));
  verticalLayout->addWidget(m_pVideoPanel);

  BTN_OpenFile = MakeFlatButton(m_pVideoPanel, "BTN_OpenFile", QSize(173, 88));
  BTN_OpenFolder = MakeFlatButton(m_pVideoPanel, "BTN_OpenFolder", QSize(173, 85));
  Label_PlayError = new QLabel(m_pVideoPanel);
  Label_PlayError->setObjectName(QStringLiteral("Label_PlayError"));
  Label_PlayError->setFixedSize(200, 40);
  Label_PlayError->setWordWrap(true);
  Label_PlayError->setAlignment(Qt::AlignCenter);
  BTN_ErrorReturn = MakeFlatButton(m_pVideoPanel, "BTN_ErrorReturn", QSize(80, 30));

  m_pPagesLayout = new QHBoxLayout(m_pVideoPanel);
  m_pPagesLayout->setSpacing(0);
  // The pages are centred between the layer's bars, never under them.
  m_pPagesLayout->setContentsMargins(0, velor::layer::kTitleBarHeight, 0, velor::layer::kCtrlBarHeight);
  m_pPagesLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  m_pPagesLayout->addLayout(MakePage("StartPanel_VerLayout", BTN_OpenFile, BTN_OpenFolder));
  m_pPagesLayout->addLayout(MakePage("ErrorPanel_VerLayout", Label_PlayError, BTN_ErrorReturn));
  m_pPagesLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void CVLMainFrame::RetranslateUi() {
  setWindowTitle(QCoreApplication::translate("ZUDereziMainDlg", "ZUDerezi"));
  BTN_ErrorReturn->setText(QStringLiteral("返回"));
}

void CVLMainFrame::InitSkin() {
  velor::skin::RegisterResources();
  velor::skin::SubstituteFonts();
  qApp->setStyleSheet(velor::skin::JoinSheets(velor::skin::SheetPaths()));
}

void CVLMainFrame::Init() {
  setWindowTitle(QString::fromUtf8(kMainWindowTitle));
  setMouseTracking(true);
  m_pLineStyle = new CVLUnDotLineStyle();
  m_pLineStyle->setParent(this);
  for (QWidget* w : {static_cast<QWidget*>(m_pVideoPanel), static_cast<QWidget*>(BTN_OpenFile),
                     static_cast<QWidget*>(BTN_OpenFolder), static_cast<QWidget*>(Label_PlayError),
                     static_cast<QWidget*>(BTN_ErrorReturn)}) {
    w->setMouseTracking(true);
    w->setStyle(m_pLineStyle);
  }
  // The layer lies over the window's inside.
  m_pFloatLayer = new CVLMainFloatLayer(this);
  g_pMainFloatLayer = m_pFloatLayer;
  m_pFloatLayer->setMouseTracking(true);
  m_pFloatLayer->setModal(false);
  UpdateFloatLayerGeometry();
  m_pFloatLayer->show();
  m_pFloatLayer->raise();

  m_pPauseClickTimer = new QTimer(this);
  // Never early: a coarse timer may fire up to 5 % before the double-click
  // interval, and a click that came after the pause it made would then still
  // count as the second of a double click (full screen).
  m_pPauseClickTimer->setTimerType(Qt::PreciseTimer);
  connect(m_pPauseClickTimer, &QTimer::timeout, this, &CVLMainFrame::OnPauseClickTimer);

  ShowPage(kPageIdle);
  setFocus();
  setAcceptDrops(true);
  // The engine, the play thread and the boss key post to the window's native id.
  m_sink.Open(this, winId());
  // A later start hands its command line to the window of this title, hidden or not.
  m_copyData.Open(QString::fromUtf8(kMainWindowTitle),
                  [this](const platform::copy_data_struct& record) { return OnCopyData(record); });
  InitTrayIcon();

  // The report thread, with the start-up report.
  const CVLSettingCfg& cfg = CVLSettingCfg::instance();
  CLogThreadApp& reports = CLogThreadApp::Instance();
  reports.SetIdentity({cfg.Partner.toStdString(), cfg.PeerId.toStdString(), cfg.Version.toStdString()});
  reports.Start();
  reports.PostReport(2, 0, 0, std::string(), 0, 0);
  CVLHotKeyApp::instance().Install();
}

void CVLMainFrame::BeginFirstPlay(const QString& path) {
  // A missing file takes PlayFile's failed road, once the window is up; a
  // folder's files are found by Start.
  const QFileInfo file(path);
  if (!file.exists() || file.isDir()) return;
  // The video panel takes its place in the window before the native windows
  // are made: the engine's window inside it takes the panel's size as the
  // display has it, so the display is given both first. The panel fills the
  // window inside the layout's margins, where the layout puts it when the
  // window shows (activating the layout here would measure every text of
  // the window first).
  m_pVideoPanel->setGeometry(rect().marginsRemoved(verticalLayout->contentsMargins()));
  // The engine's messages come from the start of the play on.
  m_sink.Open(this, winId());
  // The panel's native window is made here, and the display knows both
  // before the play thread uses them.
  m_pVideoPanel->winId();
  QGuiApplication::sync();
  if (!EnterEngine(path)) return;
  m_firstPlayPath = path;
  m_firstPlaySerial = CVLPlayCoreModel::instance().PlaySerial();
}

bool CVLMainFrame::TakeFirstPlay(const QString& path) {
  const QString first = std::exchange(m_firstPlayPath, QString());
  // Once ended (its end already handled) or replaced, a play is started anew.
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  return !first.isEmpty() && path == first && core.PlaySerial() == m_firstPlaySerial &&
         core.GetPlayState() != kPlayStateStopped;
}

void CVLMainFrame::ConnectSignals() {
  connect(BTN_OpenFile, &QPushButton::clicked, this, &CVLMainFrame::OnMenuOpenFile);
  connect(BTN_OpenFolder, &QPushButton::clicked, this, &CVLMainFrame::OnMenuOpenFolder);
  connect(BTN_ErrorReturn, &QPushButton::clicked, this, &CVLMainFrame::OnBnClickedBtnErrorReturn);
}

void CVLMainFrame::BringToFront() {
  if (isMinimized()) {
    const QPoint corner = pos();
    showNormal();
    move(corner);
  } else if (isVisible()) {
    raise();
  } else if (m_bPlaced) {
    const QPoint corner = pos();
    show();
    move(corner);
  } else {
    // Never shown (a "-min" start): placed where a first show puts it.
    show();
  }
  activateWindow();
  m_pFloatLayer->show();
}

bool CVLMainFrame::event(QEvent* event) {
  if (event->type() == velor::WindowMessageEvent::EventType()) {
    HandleWindowMessage(*static_cast<const velor::WindowMessageEvent*>(event));
    return true;
  }
  if (event->type() == QEvent::WinIdChange) FollowNativeWindow();
  return QDialog::event(event);
}

// ---- pages -----------------------------------------------------------------

void CVLMainFrame::ShowPage(int page) {
  BTN_OpenFile->setVisible(page == kPageIdle);
  BTN_OpenFolder->setVisible(page == kPageIdle);
  Label_PlayError->setVisible(page == kPageError);
  BTN_ErrorReturn->setVisible(page == kPageError);
}

int CVLMainFrame::CurrentPage() const {
  if (!BTN_OpenFile->isHidden()) return kPageIdle;
  if (!Label_PlayError->isHidden()) return kPageError;
  return kPagePlaying;
}

void CVLMainFrame::ShowPlayError(int code) {
  ShowPage(kPageError);
  const QString text = velor::PlayErrorText(code);
  Label_PlayError->setText(text);
  // Sized to the whole text, message and code line, so the code always shows.
  const QRect bounds = Label_PlayError->fontMetrics().boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignCenter, text);
  Label_PlayError->setFixedSize(bounds.width(), std::max(bounds.height(), Label_PlayError->heightForWidth(bounds.width())));
}

void CVLMainFrame::OnBnClickedBtnErrorReturn() { ShowPage(kPageIdle); }

// ---- window states ---------------------------------------------------------

bool CVLMainFrame::ToggleFullScreen() {
  SetWindowMode(isFullScreen() ? Qt::WindowNoState : Qt::WindowFullScreen);
  return isFullScreen();
}

bool CVLMainFrame::ToggleMaximized() {
  if (isFullScreen()) SetWindowMode(Qt::WindowNoState);
  SetWindowMode(isMaximized() ? Qt::WindowNoState : Qt::WindowMaximized);
  return isMaximized();
}

void CVLMainFrame::SetWindowMode(Qt::WindowState mode) {
  const bool was_normal = !isFullScreen() && !isMaximized();
  if (platform::window_manager_running()) {
    if (mode == Qt::WindowFullScreen)
      showFullScreen();
    else if (mode == Qt::WindowMaximized)
      showMaximized();
    else
      showNormal();
    return;
  }
  // Without a window manager nobody acts on these states: the window takes
  // the area itself (before the state is set: a new geometry drops it), and
  // records the state in its window list as a manager would (Qt reads the
  // list back and would otherwise drop the state again).
  if (was_normal && mode != Qt::WindowNoState) m_normalGeometry = geometry();
  if (mode == Qt::WindowFullScreen) {
    setGeometry(screen()->geometry());
    showFullScreen();
  } else if (mode == Qt::WindowMaximized) {
    setGeometry(screen()->availableGeometry());
    showMaximized();
  } else {
    showNormal();
    if (!was_normal && m_normalGeometry.isValid()) setGeometry(m_normalGeometry);
  }
  const platform::window_id self = winId();
  platform::set_window_state_property(self, "_NET_WM_STATE_FULLSCREEN", mode == Qt::WindowFullScreen);
  platform::set_window_state_property(self, "_NET_WM_STATE_MAXIMIZED_VERT", mode == Qt::WindowMaximized);
  platform::set_window_state_property(self, "_NET_WM_STATE_MAXIMIZED_HORZ", mode == Qt::WindowMaximized);
  raise();
}

void CVLMainFrame::TellCtrlPanelFullScreen() {
  if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->SetFullScreenState(isFullScreen());
}

void CVLMainFrame::OnMenuFullScreen() {
  if (CVLPlayCoreModel::instance().GetPlayState() == kPlayStateStopped) return;
  ToggleFullScreen();
}

void CVLMainFrame::OnMenuDefaultWin() {
  if (isFullScreen()) SetWindowMode(Qt::WindowNoState);
  resize(kDefaultWidth, kDefaultHeight);
  m_bDefaultSize = true;
}

void CVLMainFrame::OnMenuWinTopmost() {
  setProperty("Topmost", !property("Topmost").toBool());
  ApplyTopmost();
}

void CVLMainFrame::ApplyTopmost() {
  // Not through Qt's stay-on-top flag: Qt makes the window anew at its next
  // show after that flag changed, and the video panel's window, which holds
  // the engine's, dies with the old one.
  platform::set_window_topmost(winId(), property("Topmost").toBool());
}

bool CVLMainFrame::nativeEvent(const QByteArray& eventType, void* message, long* result) {
  // A window manager forgets the stacking wish of a window it stops managing
  // (hidden): it is asked again each time the window is mapped.
  if (eventType == "xcb_generic_event_t" && property("Topmost").toBool()) {
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY &&
        reinterpret_cast<const xcb_map_notify_event_t*>(e)->window == internalWinId())
      ApplyTopmost();
  }
  return QDialog::nativeEvent(eventType, message, result);
}

void CVLMainFrame::FollowNativeWindow() {
  const platform::window_id before = m_sink.window(), now = internalWinId();
  if (before == 0 || now == 0 || now == before) return;
  CVLSettingCfg& cfg = CVLSettingCfg::instance();
  platform::unregister_hot_key(before, cfg.HotKeyBossValue);
  m_sink.Close();
  m_sink.Open(this, now);
  cfg.RegisterHotKeys(now);
}

void CVLMainFrame::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_bPlaced = true;
}

int CVLMainFrame::FrameWidth() const { return isFullScreen() ? 0 : 1; }

void CVLMainFrame::UpdateFloatLayerGeometry() {
  const int frame = FrameWidth();
  if (m_pFloatLayer) m_pFloatLayer->setGeometry(frame, frame, width() - 2 * frame, height() - 2 * frame);
}

bool CVLMainFrame::IsFloatLayerVisible() const { return m_pFloatLayer && m_pFloatLayer->isVisible(); }

void CVLMainFrame::CloseModalChildren(QWidget* widget) {
  for (QObject* child : widget->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w) continue;
    CloseModalChildren(w);
    if (w->isModal()) w->close();
  }
}

bool CVLMainFrame::IsMouseOverPanels() const {
  return (g_pPlayListPanel && g_pPlayListPanel->IsMouseIn()) ||
         (g_pPlayCtrlPanel && g_pPlayCtrlPanel->IsMouseInside()) ||
         (g_pTitleBarPanel && g_pTitleBarPanel->IsMouseInside());
}

// ---- window events ---------------------------------------------------------

void CVLMainFrame::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  UpdateFloatLayerGeometry();
  CVLPlayCoreModel::instance().ResizeVideoWindow();
  if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->ShowSideButtons(width() > 378);
  m_bDefaultSize = width() == kDefaultWidth && height() == kDefaultHeight;
  ApplyFrameStyle();
}

void CVLMainFrame::ApplyFrameStyle() {
  const int frame = FrameWidth();
  if (frame == m_frameStyle) return;
  m_frameStyle = frame;
  setStyleSheet(frame == 0
                    ? QStringLiteral("QDialog#ZUDereziMainDlg{border:none; padding:0; margin:0; background:black;}")
                    : QStringLiteral("QDialog#ZUDereziMainDlg{border:none; padding:0; margin:1px; background:#373737;}"));
  style()->unpolish(this);
  style()->polish(this);
  // The video and the layer reach the screen's edges in full screen; the
  // engine's window follows the video panel at once.
  verticalLayout->setContentsMargins(frame, frame, frame, frame);
  verticalLayout->activate();
  UpdateFloatLayerGeometry();
  CVLPlayCoreModel::instance().ResizeVideoWindow();
}

void CVLMainFrame::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) SyncPositionWithDisplay();
  if (event->type() == QEvent::WindowStateChange) {
    // Whoever changed the state (a double click, a menu, the window
    // manager), the frame and the control bar's full-screen button follow.
    ApplyFrameStyle();
    TellCtrlPanelFullScreen();
  }
}

void CVLMainFrame::SyncPositionWithDisplay() {
  // A window manager that puts the window in its frame and then moves the
  // frame need not tell Qt where the window went; Qt then maps points to and
  // from the screen wrongly (menus open elsewhere). Asking for the place it
  // has makes the manager confirm it.
  int x = 0, y = 0;
  if (!platform::get_window_origin(winId(), x, y)) return;
  if (QPoint(x, y) != geometry().topLeft()) move(x, y);
}

void CVLMainFrame::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (m_pPauseClickTimer->isActive()) m_pPauseClickTimer->stop();
  UpdateFloatLayerGeometry();
}

bool CVLMainFrame::CanResizeByBorder() const { return !isMaximized() && !isFullScreen(); }

void CVLMainFrame::mousePressEvent(QMouseEvent* event) {
  const bool left = event->button() == Qt::LeftButton;
  // The border: the window manager's resize (the Windows hit test's role).
  const velor::FrameZone zone = velor::FrameZoneAt(event->pos(), size());
  if (left && CanResizeByBorder() && zone != velor::kZoneInside) {
    start_window_resize(this, event, velor::FrameZoneEdges(zone));
    return;
  }
  const bool on_video = m_pVideoPanel->geometry().contains(event->pos());
  // A press the layer's bars let through (the title bar's own menu) is not one on the video.
  if (event->button() == Qt::RightButton && on_video && !IsMouseOverPanels()) {
    ShowVideoContextMenu(event->globalPos());
    return;
  }
  if (left && on_video && CVLPlayCoreModel::instance().GetPlayState() != kPlayStateStopped) SetPauseClickTimer(true);
  if (left && !isFullScreen()) {
    // Dragged from anywhere, once the mouse moves with the button held (a
    // window manager's move would take the second click of a double click).
    m_drag.Press(event);
    event->ignore();
    return;
  }
  QDialog::mousePressEvent(event);
}

void CVLMainFrame::mouseMoveEvent(QMouseEvent* event) {
  if (m_drag.Move(this, event)) {
    // A press that became a move of the window is not a click on the video
    // (a window manager's move never lets the release through).
    SetPauseClickTimer(false);
    return;
  }
  // The pointer shows the resize direction over the border (the blank
  // pointer of a resting video stays).
  if (cursor().shape() != Qt::BlankCursor) {
    const velor::FrameZone zone = CanResizeByBorder() ? velor::FrameZoneAt(event->pos(), size()) : velor::kZoneInside;
    const Qt::CursorShape shape = velor::FrameZoneCursor(zone);
    if (cursor().shape() != shape) setCursor(shape);
  }
  QDialog::mouseMoveEvent(event);
}

void CVLMainFrame::mouseReleaseEvent(QMouseEvent* event) {
  m_drag.Cancel();
  QDialog::mouseReleaseEvent(event);
}

void CVLMainFrame::SetPauseClickTimer(bool start) {
  if (start) {
    if (!m_pPauseClickTimer->isActive())
      m_pPauseClickTimer->start(QApplication::doubleClickInterval());
    else
      m_pPauseClickTimer->stop();
  } else if (m_pPauseClickTimer->isActive()) {
    m_pPauseClickTimer->stop();
  }
}

bool CVLMainFrame::IsPauseClickPending() const { return m_pPauseClickTimer->isActive(); }

void CVLMainFrame::OnPauseClickTimer() {
  // No second click came in time: a single click pauses or resumes.
  if (g_pPlayCtrlPanel) g_pPlayCtrlPanel->OnBnClickedBtnPlayPause();
  m_pPauseClickTimer->stop();
}

void CVLMainFrame::mouseDoubleClickEvent(QMouseEvent* event) {
  SetPauseClickTimer(false);
  if (event->button() == Qt::LeftButton && m_pVideoPanel->geometry().contains(event->pos())) {
    if (!isFullScreen() && CVLPlayCoreModel::instance().GetPlayState() == kPlayStateStopped) {
      ToggleMaximized();
    } else {
      ToggleFullScreen();
    }
  }
}

// ---- drag and drop ---------------------------------------------------------

void CVLMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->proposedAction() == Qt::CopyAction) event->acceptProposedAction();
}

void CVLMainFrame::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (event->dropAction() != Qt::CopyAction || urls.isEmpty()) return;
  QStringList paths;
  for (const QUrl& url : urls) paths << velor::LocalFileOfUrl(url);
  event->acceptProposedAction();
  // After the drop has ended: a folder scan runs a modal dialog, and the
  // program the files came from waits for the drop's end.
  QTimer::singleShot(0, this, [this, paths] { AddDroppedPaths(paths); });
}

void CVLMainFrame::AddDroppedPaths(const QStringList& paths) {
  PlayRequest play;
  for (const QString& path : paths) {
    if (path.isEmpty()) continue;  // not a local file
    if (is_directory(velor::PathToWide(path)))
      play.folders.push_back(path);
    else if (folder_of_path_exists(velor::PathToWide(path)))
      play.rows << path;
  }
  OpenPlay(play);
}

void CVLMainFrame::OnMenuSet() {
  if (m_pFloatLayer) m_pFloatLayer->ShowSettingPanel();
}
