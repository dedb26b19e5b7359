#pragma once
// The player's main window: a frameless dialog holding the video panel with
// the start page and the error page over it, and the floating layer kept
// exactly over it. It is moved from anywhere in it and resized by its 5-pixel
// border; a single click on the video pauses once the double-click interval
// has passed, a double click toggles full screen; files and folders dropped
// on it are added to the play list and the first one plays.
#include "app/controls/un_dot_line_style.h"
#include "app/controls/window_drag_gesture.h"
#include "app/messages/copy_data_receiver.h"
#include "app/messages/window_message_sink.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <string>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QHBoxLayout;
class CVideoPlayPanel;
class CVLMainFloatLayer;
namespace velor {
class WindowMessageEvent;
}

class CVLMainFrame : public QDialog {
  Q_OBJECT
  // The title bar's program menu runs the main window's menu slots.
  friend class CVLTitleBarPanel;

 public:
  static constexpr int kDefaultWidth = 680;
  static constexpr int kDefaultHeight = 380;
  // Pages: the start page, the error page, or neither while playing.
  static constexpr int kPageIdle = 1;
  static constexpr int kPageError = 2;
  static constexpr int kPagePlaying = 0;

  // `first_file` (none when empty): the file the start plays. Its play
  // begins as soon as the window's form is made, and opens the file while
  // the rest of the window is built; Start's PlayFile of it goes on with
  // that play.
  explicit CVLMainFrame(QWidget* parent = nullptr, const QString& first_file = QString());
  ~CVLMainFrame() override;

  // A way of starting play, as the play road takes it (OpenPlay); each way
  // sets what differs from the plain "add, stop, play the first".
  struct PlayRequest {
    QStringList rows;              // join the play list at its end, in order
    std::vector<QString> folders;  // then the media files the folder-add dialog finds in these
    QString path;                  // what plays; empty: the first row given or found
    bool stop_first = true;        // the play before ends first (StopPlay)
    bool only_when_idle = false;   // something playing plays on; the rows only join the list
    bool forget_failures = true;   // see PlayFile
  };
  // The play road's one way in: the rows join the list, the play before
  // ends, the path plays. False when nothing went to PlayFile (nothing to
  // play, or something plays on); then nothing is stopped.
  bool OpenPlay(const PlayRequest& request);
  // The open-file dialog over `parent`: the chosen files join the play list
  // and the first plays.
  void OpenMediaFiles(QWidget* parent);
  // The play step every way of starting play ends in; false when the file
  // does not exist (the play then ends as a failed one). `forget_failures`:
  // a play the user asked for, after which the rows that failed may be
  // tried again; not when the road moves on by itself.
  bool PlayFile(const QString& path, bool forget_failures = true);
  // Every way of ending a play ends here; nothing is posted for it. Always true.
  bool StopPlay();
  // Shows the window and opens `file` (OpenStartPath), or starts hidden (the
  // tray icon stays; minimised without a tray) and plays nothing.
  void Start(bool hidden, const QString& file);
  // A file or folder named on a command line, a first start's or a later
  // one's: a file joins the play list and plays; a folder's media files join
  // it as "打开文件夹" adds them, and the first plays. The answer a later
  // start gets (services/single_instance.h): opened, or why nothing was.
  uint8_t OpenStartPath(const QString& path);
  // Reads an engine status text: the position and the duration move the control bar.
  void ParseMediaInfo(const std::string& text);
  // The close button and the window's close: hide to the tray or exit, as
  // the settings say.
  void HandleCloseRequest();
  // The orderly exit: the play list and settings are saved, the engine and
  // the reports end, the event loop quits. `offer_upgrade`: the day's
  // upgrade notice first (not for a log-out or a termination signal).
  void Exit(bool offer_upgrade);
  // Shows the window (and its layer) wherever it was: hidden, minimised or behind others.
  void BringToFront();
  // The error page with the message and key of a play error code.
  void ShowPlayError(int code);

  bool ToggleFullScreen();
  bool ToggleMaximized();
  void UpdateFloatLayerGeometry();
  bool IsFloatLayerVisible() const;
  static void CloseModalChildren(QWidget* widget);
  void ShowPage(int page);
  void SetPauseClickTimer(bool start);
  bool IsMouseOverPanels() const;
  // The video's context menu is open (the floating layer keeps its bars).
  bool IsContextMenuVisible() const;

  CVLMainFloatLayer* FloatLayer() const { return m_pFloatLayer; }
  CVideoPlayPanel* VideoPanel() const { return m_pVideoPanel; }
  bool IsDefaultSize() const { return m_bDefaultSize; }
  bool IsPauseClickPending() const;
  // The page that shows (kPageIdle, kPageError or kPagePlaying).
  int CurrentPage() const;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Esc must not hide the main window.
  void reject() override {}

 private slots:
  void OnMenuOpenFile();
  void OnMenuOpenFolder();
  void OnMenuExit();
  void OnMenuSet();
  void OnMenuAbort();
  void OnMenuFullScreen();
  void OnMenuDefaultWin();
  void OnMenuWinTopmost();
  void OnMenuOrderPlay();
  void OnMenuListPlay();
  void OnMenuRandomPlay();
  void OnMenuSinglePlay();
  void OnMenuSingleLoop();
  void OnMenuLeftRevolve();
  void OnMenuRightRevolve();
  void OnMenuShowMainWnd();
  void OnPauseClickTimer();
  void OnBnClickedBtnErrorReturn();
  void iconIsActived(QSystemTrayIcon::ActivationReason reason);

 private:
  void SetupUi();
  void RetranslateUi();
  void InitSkin();
  void Init();
  void ConnectSignals();
  void InitTrayIcon();
  // The engine's side of PlayFile for the start's file, from the
  // constructor.
  void BeginFirstPlay(const QString& path);
  // The one entry to the engine: `path` plays in the video panel with the
  // control bar's volume (before the bar is made, the one it will show).
  bool EnterEngine(const QString& path);
  // The page, the title bar, the control bar and the list's rows, together:
  // playing, or stopped (PlayFile and StopPlay alone move them).
  void ShowPlaying(bool playing);
  // True when `path` is the start's file and its play begun by the
  // constructor still runs: PlayFile then does not start it again.
  bool TakeFirstPlay(const QString& path);
  void HandleWindowMessage(const velor::WindowMessageEvent& message);
  // WM_PLAY_FINISHED of the current play: stop, mark a failure, go on by the play mode.
  void OnPlayFinished(int code);
  // A later start's command line, read as a first start reads its own: the
  // window comes to the front (not with "-min") and opens the path it names.
  // Returns the answer the later start gets.
  uint8_t OnCopyData(const platform::copy_data_struct& record);
  void OnBossKey();
  // A play report (type 1) about the current media path.
  void PostPlayReport(int event, double duration);
  // The day's upgrade notices, at most once a day.
  void OfferUpgrade();
  void ShowVideoContextMenu(const QPoint& global_pos);
  void SetPlayMode(int mode);
  // Dropped files join the play list in order, then the media files found in
  // the dropped folders; the first of them plays.
  void AddDroppedPaths(const QStringList& paths);
  // Hidden with the tray icon left to bring it back; without a tray,
  // minimised instead. False when the window stays in view (no tray and no
  // window manager to minimise it).
  bool HideToTray();
  // A hidden window pauses (PauseOnClose) or stops its play.
  void PauseOrStopWhenHidden();
  bool CanResizeByBorder() const;
  void SetWindowMode(Qt::WindowState mode);
  void TellCtrlPanelFullScreen();
  // The 1-pixel frame around the video, none in full screen.
  void ApplyFrameStyle();
  int FrameWidth() const;
  void SyncPositionWithDisplay();
  // Asks for the stacking "Topmost" names, keeping the native window.
  void ApplyTopmost();
  // Qt made the native window anew: messages and the boss key follow it.
  void FollowNativeWindow();

  // The form.
  QVBoxLayout* verticalLayout = nullptr;
  CVideoPlayPanel* m_pVideoPanel = nullptr;
  QHBoxLayout* m_pPagesLayout = nullptr;
  QPushButton* BTN_OpenFile = nullptr;
  QPushButton* BTN_OpenFolder = nullptr;
  QLabel* Label_PlayError = nullptr;
  QPushButton* BTN_ErrorReturn = nullptr;

  CVLMainFloatLayer* m_pFloatLayer = nullptr;
  QTimer* m_pPauseClickTimer = nullptr;
  QSystemTrayIcon* m_pTrayIcon = nullptr;
  bool m_bDefaultSize = true;
  // Made after the form, as the window's last child: it outlives every widget
  // that draws with it, also when the window dies while shown.
  CVLUnDotLineStyle* m_pLineStyle = nullptr;
  velor::WindowMessageSink m_sink;
  velor::CopyDataReceiver m_copyData;
  QPointer<QMenu> m_pContextMenu;  // the video's context menu while it is open
  bool m_bExiting = false;
  QString m_firstPlayPath;  // the start's file while its play begun early is not yet taken
  uint32_t m_firstPlaySerial = 0;
  WindowDragGesture m_drag;
  QRect m_normalGeometry;  // kept while full screen or maximised without a window manager
  int m_frameStyle = -1;    // the frame width the style was last set for
  bool m_bPlaced = false;   // shown at least once: it has a place to come back to
};

// The one main window, set while it exists.
extern CVLMainFrame* g_pMainFrame;
