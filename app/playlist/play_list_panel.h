#pragma once
// The play list panel with its rows and play modes.
#include <QString>
#include <QWidget>

class QListWidgetItem;

class CVLPlayListPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CVLPlayListPanel(QWidget* parent = nullptr);
  ~CVLPlayListPanel() override;

  // Stand-ins until the panel is built (p2-playlist).
  bool IsMouseIn() const { return false; }
  bool IsPlayModeMenuVisible() const { return false; }

 private slots:
  void OnShowContextMenu();
  void OnBnClickedBtnAddFile();
  void OnBnClickedBtnPlaymodel();
  void OnPlayListItemClicked(QListWidgetItem* pItem);
  void OnPlayListItemDoubleClicked(QListWidgetItem* pItem);
  void OnBnClickedBtnDelItem(QString szPath);
  void OnMenuOrderPlay();
  void OnMenuListPlay();
  void OnMenuRandomPlay();
  void OnMenuSinglePlay();
  void OnMenuSingleLoop();
};

// The one play list, set while it exists.
extern CVLPlayListPanel* g_pPlayListPanel;
