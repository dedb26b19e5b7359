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
