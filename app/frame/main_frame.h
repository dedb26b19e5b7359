#pragma once
// The player's main window.
#include <QDialog>
#include <QString>
#include <QSystemTrayIcon>

class CVLMainFrame : public QDialog {
  Q_OBJECT

 public:
  explicit CVLMainFrame(QWidget* parent = nullptr);
  ~CVLMainFrame() override;

  // The one play operation every way of starting play ends in.
  void PlayFile(const QString& path);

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

// The one main window, set while it exists.
extern CVLMainFrame* g_pMainFrame;
