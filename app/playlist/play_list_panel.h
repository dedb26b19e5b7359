#pragma once
// The play list: one row per media path in play order, the playing and error
// marks, adding without duplicates, deleting, reordering by dragging, the
// play-mode button and menu, the choice of the next item, and the play-list
// file.
//
// Each row is a QListWidgetItem that keeps the row's path, error mark and
// state; the row widget (CVLPlayListItem) over it is built only while the row
// is on screen, so a list of tens of thousands of rows stays light and quick.
#include "app/controls/un_dot_line_style.h"
#include "app/playlist/play_order.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <vector>

class CVLListCtrlWidget;
class CVLPlayListItem;
class QHBoxLayout;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QVBoxLayout;

class CVLPlayListPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CVLPlayListPanel(QWidget* parent = nullptr);
  ~CVLPlayListPanel() override;

  // Appends `path` (separators made '/') unless it is empty (false) or
  // already listed without regard to letter case (true, nothing added). A
  // row that would carry the list's saved text past the bound the play-list
  // file reads back (kMaxPlayListBytes) is not added (false), and a message
  // says so once the work that added rows is done.
  bool AddItem(const QString& path, bool error);
  bool Contains(const QString& path) const;
  void ClearList();
  int GetCount() const;
  QString GetFirstItem() const;
  QString GetLastItem() const;
  // The rows next to the first row holding the current media path; empty
  // when there is none.
  QString GetNextOfCurrent() const;
  QString GetPrevOfCurrent() const;
  int GetCurrentIndex() const;
  QString GetItemPath(int index) const;
  // The path to play after the current one ends, by the play mode; empty for
  // none.
  QString GetNextItem();
  // The path the play button starts while nothing plays: the one the media
  // record still holds, else the play mode's row, else the first row; empty
  // for none (choose_stopped_play).
  QString GetStartItem();
  // A PlayState: marks the current path's row while it plays or pauses.
  void UpdateItemStates(int play_state);
  // Sets the error mark of every row holding `path`. A mark set means its
  // play failed, and the play road passes over the path (GetNextItem) until
  // the list changes or ForgetFailures; a mark cleared means a play of that
  // path opened.
  void SetItemError(const QString& path, bool error);
  // A play the user started: the failures so far no longer steer the road;
  // the marks stay.
  void ForgetFailures();
  bool IsItemError(int index) const;
  int GetItemState(int index) const;
  void UpdatePlayModeText();
  bool IsMouseIn() const { return m_bMouseIn; }
  bool IsPlayModeMenuVisible() const;
  void ShowPlayModeMenu(const QPoint& global_pos);

  // The play-list file: read once at construction, written at exit.
  bool LoadPlayList();
  void SavePlayList();
  // The row widget of a row on screen; null for a row off screen.
  CVLPlayListItem* GetItemWidget(int index) const;

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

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

 private:
  void SetupUi();
  void RetranslateUi();
  void Init();
  void InitConnect();
  void SetPlayMode(int mode);
  QListWidgetItem* FindItem(const QString& path) const;
  // What the play order is decided from, and the path a decision names.
  next_item_facts NextItemFacts() const;
  QString PathOf(const next_item& item) const;
  void RemoveItem(QListWidgetItem* item);
  void SetItemState(QListWidgetItem* item, int state);
  // Builds the widgets of the rows on screen and drops those far off it.
  void UpdateRowWidgets();
  void ScheduleRowWidgets();
  CVLPlayListItem* BuildRowWidget(QListWidgetItem* item);
  // The message that the list is full, once per turn of the event loop.
  void NoteListFull();
  void DropRowWidget(CVLPlayListItem* row);

  QVBoxLayout* verticalLayout;
  CVLListCtrlWidget* PlayListPanel_ListWidget;
  QHBoxLayout* horizontalLayout;
  QPushButton* BTN_AddFile;
  QPushButton* BTN_Fileclear;
  QPushButton* BTN_Playmodel;

  CVLListCtrlWidget* m_pListWidget = nullptr;
  bool m_bMouseIn = false;
  QMenu* m_pPlayModeMenu = nullptr;
  // Made after the form, as the panel's last child: it outlives every widget
  // that draws with it, also when the panel dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;

  // The rows by case-folded path: the duplicate test of AddItem, and the one
  // row a path can have (no two rows differ in letter case only).
  QHash<QString, QListWidgetItem*> m_rowsByFoldedPath;
  // Paths whose play failed since the list last changed or the user last
  // started a play (each until a play of it opens), and how many rows hold
  // one of them.
  QSet<QString> m_failedPaths;
  int m_failedRows = 0;
  // The rows in another state than "none" (the current one, at most a few).
  QSet<QListWidgetItem*> m_markedRows;
  // The bytes the rows take in the play-list file at most.
  size_t m_listBytes = 0;
  bool m_bFullNoticePending = false;
  // The rows that have a row widget now, and their widgets.
  QHash<QListWidgetItem*, CVLPlayListItem*> m_rowWidgets;
  // Hidden row widgets of rows that left the screen, for the next to come.
  std::vector<CVLPlayListItem*> m_spareRows;
  bool m_bRowWidgetsPending = false;
};

extern CVLPlayListPanel* g_pPlayListPanel;
