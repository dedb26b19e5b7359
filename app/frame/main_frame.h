#pragma once
// The player's main window.
#include <QDialog>
#include <QSystemTrayIcon>

class CVLMainFrame : public QDialog {
  Q_OBJECT
  // The title bar's program menu runs the main window's menu slots.
  friend class CVLTitleBarPanel;

 public:
  explicit CVLMainFrame(QWidget* parent = nullptr);
  ~CVLMainFrame() override;

  // Full screen on or off; returns the new state.
  bool ToggleFullScreen();
  // Maximised or normal (leaving full screen first); returns whether the
  // window is maximised now.
  bool ToggleMaximized();
  // Every way of starting a play ends here: the media record, the bridge and
  // the panels move together. False when nothing exists at the path.
  bool PlayFile(const QString& path);
  // Every way of ending a play ends here. Always true.
  bool StopPlay();
  // The close button and the window's close: hide to the tray or exit, as
  // the settings say.
  void HandleCloseRequest();
  // Whether the window's context menu is open (the shortcuts rest meanwhile).
  bool IsContextMenuVisible() const;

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
};

// The one main window, while it exists.
extern CVLMainFrame* g_pMainFrame;
