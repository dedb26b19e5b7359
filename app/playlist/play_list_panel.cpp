/*
 * Keeps the play list: its rows in order, the mark of the playing row, the failed paths and the
 * answer to what plays next. Rows are light list items; full row widgets are laid only over those
 * near the screen and follow scrolling, resizing and model changes. A map by case-folded path
 * serves look-ups and must change together with the list, the byte total and the marked rows. The
 * next item is chosen by the play-order functions from facts gathered here. Loading and saving
 * pass through the play-list file functions.
 */
#include "app/playlist/play_list_panel.h"

#include "app/controls/style_sheet_paint.h"
#include "app/dialogs/msg_box.h"
#include "app/dialogs/open_media_files.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/main_frame.h"
#include "app/media/media_info_data.h"
#include "app/playlist/list_ctrl_widget.h"
#include "app/playlist/play_list_file.h"
#include "app/playlist/play_list_item.h"
#include "app/playlist/play_list_json.h"
#include "app/playlist/play_order.h"
#include "PlayCore/play_codes.h"
#include "app/settings/setting_cfg.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidgetItem>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <ctime>
#include <random>

CVLPlayListPanel* g_pPlayListPanel = nullptr;

namespace {

constexpr int row_height = 35;
// Row widgets are built for the rows on screen and this many around them,
// and dropped beyond twice as many.
constexpr int rows_built_around = 3;
// Hidden row widgets held for reuse by BuildRowWidget; DropRowWidget deletes what comes beyond
// them.
constexpr size_t max_spare_rows = 8;

// Indexed by the play mode, 0 to 4. The menu's mode_slots, the numbers passed to SetPlayMode and
// the bound of 5 in the code below follow the same order, so a new mode has to be added to each.
const char* const play_mode_texts[] = {"顺序播放", "循环播放", "随机播放", "单个播放", "单个循环"};

// One row of the list: what it keeps whether or not it has a row widget now.
// Plain members, not item data: a long list is filled and read quickly.
class play_list_row : public QListWidgetItem {
 public:
  explicit play_list_row(const QString& row_path, bool row_error) : path(row_path), error(row_error) {}

  QVariant data(int role) const override {
    // Every row is as high as its widget; the text is the widget's to show.
    if (role == Qt::SizeHintRole) return QSize(0, row_height);
    return QListWidgetItem::data(role);
  }

  // Constant because the map key and the row's share of m_listBytes are both derived from it;
  // RemoveItem computes them again from this text.
  const QString path;  // with '/' separators
  // The mark that is shown and saved. It is separate from m_failedPaths: ForgetFailures empties
  // that set and leaves this mark alone.
  bool error;
  int state = CVLPlayListItem::StateNone;
};

// The casts rest on AddItem, which puts only play_list_row items into the list.
play_list_row* row_of(QListWidgetItem* item) { return static_cast<play_list_row*>(item); }
const play_list_row* row_of(const QListWidgetItem* item) { return static_cast<const play_list_row*>(item); }
const QString& item_path(const QListWidgetItem* item) { return row_of(item)->path; }

// Seeded once from the time in seconds, as the random mode's draws are.
unsigned random_draw() {
  static std::minstd_rand generator(static_cast<unsigned>(std::time(nullptr)));
  return static_cast<unsigned>(generator());
}

// The play mode lives in the settings store, the current path in the media
// record; the panel keeps no copy of either.
int video_play_mode() { return CVLSettingCfg::instance().VideoPlayMode; }
QString current_media_path() { return CMediaInfoData::instance().path; }

}  // namespace

// The order matters: Init loads the saved rows into the list that SetupUi made, and the
// connections come last, so loading does not set off the row-widget updates.
CVLPlayListPanel::CVLPlayListPanel(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
  SetupUi();
  Init();
  InitConnect();
}

CVLPlayListPanel::~CVLPlayListPanel() {
  // The global may point to another panel by now, whose entry must stay.
  if (g_pPlayListPanel == this) g_pPlayListPanel = nullptr;
  // The list dies after this part of the panel: its last signals and events
  // must not reach it.
  m_pListWidget->viewport()->removeEventFilter(this);
  m_pListWidget->model()->disconnect(this);
  m_pListWidget->verticalScrollBar()->disconnect(this);
}

void CVLPlayListPanel::SetupUi() {
  setObjectName("VLPlayListPanelWnd");
  resize(270, 431);
  setMinimumSize(270, 0);
  setMaximumSize(270, 16777215);
  setStyleSheet("");
  verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(1, 10, 1, 1);

  PlayListPanel_ListWidget = new CVLListCtrlWidget(this);
  PlayListPanel_ListWidget->setObjectName("PlayListPanel_ListWidget");
  PlayListPanel_ListWidget->setFocusPolicy(Qt::NoFocus);
  PlayListPanel_ListWidget->setStyleSheet("");
  PlayListPanel_ListWidget->setFrameShape(QFrame::NoFrame);
  PlayListPanel_ListWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  PlayListPanel_ListWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PlayListPanel_ListWidget->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
  PlayListPanel_ListWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PlayListPanel_ListWidget->setDragEnabled(true);
  PlayListPanel_ListWidget->setDragDropOverwriteMode(false);
  // The order of the rows lives in the list widget alone, so a drag needs no bookkeeping here;
  // SavePlayList writes the rows in the order it finds.
  PlayListPanel_ListWidget->setDragDropMode(QAbstractItemView::InternalMove);
  PlayListPanel_ListWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Every row has the same height: the view lays out long lists at once.
  PlayListPanel_ListWidget->setUniformItemSizes(true);
  verticalLayout->addWidget(PlayListPanel_ListWidget);

  horizontalLayout = new QHBoxLayout();
  horizontalLayout->setObjectName("horizontalLayout");
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(0, -1, -1, -1);
  BTN_AddFile = new QPushButton(this);
  BTN_AddFile->setObjectName("BTN_AddFile");
  BTN_AddFile->setFixedSize(75, 41);
  BTN_AddFile->setFlat(true);
  horizontalLayout->addWidget(BTN_AddFile);
  BTN_Fileclear = new QPushButton(this);
  BTN_Fileclear->setObjectName("BTN_Fileclear");
  BTN_Fileclear->setFixedSize(75, 41);
  BTN_Fileclear->setFlat(true);
  horizontalLayout->addWidget(BTN_Fileclear);
  BTN_Playmodel = new QPushButton(this);
  BTN_Playmodel->setObjectName("BTN_Playmodel");
  BTN_Playmodel->setFixedSize(118, 41);
  BTN_Playmodel->setAutoDefault(true);
  BTN_Playmodel->setFlat(true);
  horizontalLayout->addWidget(BTN_Playmodel);
  horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  verticalLayout->addLayout(horizontalLayout);

  RetranslateUi();
  QMetaObject::connectSlotsByName(this);
}

void CVLPlayListPanel::RetranslateUi() {
  setWindowTitle("VLPlayListPanel");
  BTN_Playmodel->setText("顺序播放");
}

void CVLPlayListPanel::Init() {
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(BTN_AddFile),
                     static_cast<QWidget*>(BTN_Fileclear), static_cast<QWidget*>(PlayListPanel_ListWidget)})
    w->setMouseTracking(true);
  m_pListWidget = PlayListPanel_ListWidget;
  m_pListWidget->setContextMenuPolicy(Qt::CustomContextMenu);
  // Needs m_pListWidget, set just above: without it LoadPlayList and AddItem return false and the
  // list stays empty.
  LoadPlayList();
  UpdatePlayModeText();
  m_pStyle = new CVLUnDotLineStyle();
  m_pStyle->setParent(this);
  for (QPushButton* button : {BTN_AddFile, BTN_Fileclear, BTN_Playmodel}) button->setStyle(m_pStyle);
}

void CVLPlayListPanel::InitConnect() {
  connect(BTN_AddFile, &QPushButton::clicked, this, &CVLPlayListPanel::OnBnClickedBtnAddFile);
  connect(BTN_Fileclear, &QPushButton::clicked, this, &CVLPlayListPanel::ClearList);
  connect(BTN_Playmodel, &QPushButton::clicked, this, &CVLPlayListPanel::OnBnClickedBtnPlaymodel);
  connect(m_pListWidget, &QListWidget::itemClicked, this, &CVLPlayListPanel::OnPlayListItemClicked);
  connect(m_pListWidget, &QListWidget::itemDoubleClicked, this, &CVLPlayListPanel::OnPlayListItemDoubleClicked);
  connect(m_pListWidget, &QWidget::customContextMenuRequested, this, &CVLPlayListPanel::OnShowContextMenu);

  // Row widgets follow what is on screen.
  connect(m_pListWidget->verticalScrollBar(), &QScrollBar::valueChanged, this, &CVLPlayListPanel::UpdateRowWidgets);
  // Model changes go through the deferred update, which runs once the change is complete.
  // Scrolling, connected above, updates at once so that rows coming on screen have their widgets.
  QAbstractItemModel* model = m_pListWidget->model();
  connect(model, &QAbstractItemModel::rowsInserted, this, &CVLPlayListPanel::ScheduleRowWidgets);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &CVLPlayListPanel::ScheduleRowWidgets);
  connect(model, &QAbstractItemModel::rowsMoved, this, &CVLPlayListPanel::ScheduleRowWidgets);
  connect(model, &QAbstractItemModel::layoutChanged, this, &CVLPlayListPanel::ScheduleRowWidgets);
  connect(model, &QAbstractItemModel::modelReset, this, &CVLPlayListPanel::ScheduleRowWidgets);
  // The viewport's first Show and Resize events also bring up the widgets of the rows that were
  // loaded before these connections existed.
  m_pListWidget->viewport()->installEventFilter(this);
}

bool CVLPlayListPanel::eventFilter(QObject* watched, QEvent* event) {
  if (m_pListWidget && watched == m_pListWidget->viewport() &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    ScheduleRowWidgets();
  return QWidget::eventFilter(watched, event);
}

// ---- rows

bool CVLPlayListPanel::AddItem(const QString& path, bool error) {
  if (!m_pListWidget || path.isEmpty()) return false;
  // Only the native separator is turned to '/': on Linux a '\' belongs to
  // the name.
  const QString stored = QDir::fromNativeSeparators(path);
  const QString folded = stored.toCaseFolded();
  // A path already listed counts as success, and its row keeps its place and error mark. The key
  // ignores case: with "/v/A.mkv" in the list, adding "/v/a.mkv" returns true and adds no row.
  if (m_rowsByFoldedPath.contains(folded)) return true;
  // The list is saved at the exit: it must read back whole at the next start.
  const size_t bytes = play_list_row_bytes(stored);
  // Tested before the row is made, so a refusal leaves the list, the map and the total as they
  // were. A sum of exactly 33,554,432 bytes (32 << 20) still fits.
  if (play_list_base_bytes() + m_listBytes + bytes > kMaxPlayListBytes) {
    NoteListFull();
    return false;
  }
  auto* item = new play_list_row(stored, error);
  m_pListWidget->addItem(item);
  // The map borrows the pointer, while the list widget owns the item. RemoveItem takes out this
  // entry and the bytes added below by the same folding and the same count; if they differed, the
  // map would keep a pointer to a deleted item.
  m_rowsByFoldedPath.insert(folded, item);
  m_listBytes += bytes;
  // A new row may play where the others failed.
  ForgetFailures();
  return true;
}

// Answers by the folded key as AddItem does, so it is also true for a path that differs only in
// case, for which FindItem returns null.
bool CVLPlayListPanel::Contains(const QString& path) const {
  return m_pListWidget && m_rowsByFoldedPath.contains(path.toCaseFolded());
}

void CVLPlayListPanel::ClearList() {
  if (!m_pListWidget) return;
  // clear() deletes the items but not the row widgets, which are children of the viewport and
  // would stay on screen. The containers that hold item pointers are emptied here as well, so none
  // of them points to a deleted item.
  for (CVLPlayListItem* row : qAsConst(m_rowWidgets)) DropRowWidget(row);
  m_rowWidgets.clear();
  m_pListWidget->clear();
  m_rowsByFoldedPath.clear();
  m_markedRows.clear();
  m_listBytes = 0;
  ForgetFailures();
}

int CVLPlayListPanel::GetCount() const { return m_pListWidget ? m_pListWidget->count() : 0; }

// An index out of range gives an empty string, and the callers lean on that: GetLastItem of an
// empty list asks for -1, and the row after the last one is asked for in the same way.
QString CVLPlayListPanel::GetItemPath(int index) const {
  if (!m_pListWidget || index < 0 || index >= m_pListWidget->count()) return QString();
  return item_path(m_pListWidget->item(index));
}

QString CVLPlayListPanel::GetFirstItem() const { return GetItemPath(0); }

QString CVLPlayListPanel::GetLastItem() const { return GetItemPath(GetCount() - 1); }

// Gives -1 when the current media has no row in the list, or when there is no current media.
int CVLPlayListPanel::GetCurrentIndex() const {
  const QListWidgetItem* item = FindItem(current_media_path());
  return item ? m_pListWidget->row(item) : -1;
}

QString CVLPlayListPanel::GetNextOfCurrent() const {
  const int current = GetCurrentIndex();
  // Without this test a file outside the list would get row -1 + 1 = 0, the first row, as its
  // next. On the last of five rows, 4 + 1 = 5 is out of range and gives an empty path.
  return current < 0 ? QString() : GetItemPath(current + 1);
}

QString CVLPlayListPanel::GetPrevOfCurrent() const {
  const int current = GetCurrentIndex();
  return current < 0 ? QString() : GetItemPath(current - 1);
}

next_item_facts CVLPlayListPanel::NextItemFacts() const {
  next_item_facts facts;
  facts.mode = video_play_mode();
  facts.row_count = GetCount();
  facts.current_row = GetCurrentIndex();
  facts.current_failed = m_failedPaths.contains(current_media_path());
  // Compares a running count instead of walking the rows. The first test keeps an empty list from
  // counting as failed, since 0 >= 0 holds.
  facts.every_row_failed = facts.row_count > 0 && m_failedRows >= facts.row_count;
  // Looks the row up when it is asked, through this panel, so the facts must be used before the
  // list changes or the panel goes.
  facts.row_failed = [this](int row) { return m_failedPaths.contains(GetItemPath(row)); };
  return facts;
}

QString CVLPlayListPanel::PathOf(const next_item& item) const {
  switch (item.what) {
    case next_item::list_row:
      return GetItemPath(item.row);
    // The current media need not have a row, so its path comes from the media record and not from
    // the list.
    case next_item::current_path:
      return current_media_path();
    default:
      return QString();
  }
}

QString CVLPlayListPanel::GetNextItem() {
  if (!m_pListWidget) return QString();
  return PathOf(choose_next_item(NextItemFacts(), random_draw));
}

QString CVLPlayListPanel::GetStartItem() {
  return PathOf(choose_stopped_play(!current_media_path().isEmpty(), NextItemFacts(), random_draw));
}

// Only the rows marked before and the current row change: a step of the
// play road costs the same in a list of any length.
void CVLPlayListPanel::UpdateItemStates(int play_state) {
  if (!m_pListWidget) return;
  // Rows are stored with '/' separators and FindItem compares the exact text, so the path is
  // brought to that form first.
  const QString current = QDir::fromNativeSeparators(current_media_path());
  QListWidgetItem* current_item = play_state != kPlayStateStopped ? FindItem(current) : nullptr;
  // values() makes a copy. SetItemState removes items from m_markedRows, which would otherwise
  // change under the loop.
  for (QListWidgetItem* item : m_markedRows.values())
    if (item != current_item) SetItemState(item, CVLPlayListItem::StateNone);
  if (!current_item) return;
  if (m_pListWidget->isVisible()) m_pListWidget->scrollToItem(current_item, QAbstractItemView::EnsureVisible);
  // The file is checked at each update, so one deleted since it was added gets the missing look
  // when its turn comes.
  SetItemState(current_item, QFile::exists(current) ? CVLPlayListItem::StatePlaying : CVLPlayListItem::StateInexist);
}

void CVLPlayListPanel::SetItemState(QListWidgetItem* item, int state) {
  if (row_of(item)->state == state && state == CVLPlayListItem::StateNone) return;
  row_of(item)->state = state;
  // Keeps m_markedRows equal to the rows whose state is not StateNone. UpdateItemStates finds the
  // old marks through this set alone, so a state written past this method would stay on its row.
  if (state == CVLPlayListItem::StateNone)
    m_markedRows.remove(item);
  else
    m_markedRows.insert(item);
  // A row away from the screen has no widget; BuildRowWidget hands it the stored state when it
  // gets one.
  if (CVLPlayListItem* row = m_rowWidgets.value(item)) row->SetState(state);
}

void CVLPlayListPanel::SetItemError(const QString& path, bool error) {
  if (!m_pListWidget) return;
  // A failure is remembered until the list changes or the user starts a
  // play, so that the road passes over the rows that failed (a list of
  // missing files is not walked again after every good play); a play that
  // opened clears its own path only.
  QListWidgetItem* item = FindItem(path);
  // m_failedRows counts the failed paths that have a row. The remove and contains tests make a
  // path count once: if one of two rows fails twice the count is 1, and only the failure of the
  // other makes it 2 and every_row_failed true.
  if (!error) {
    if (m_failedPaths.remove(path) && item) --m_failedRows;
  } else if (!m_failedPaths.contains(path)) {
    m_failedPaths.insert(path);
    if (item) ++m_failedRows;
  }
  // A path without a row has no mark to change, but its failure stays remembered above, where
  // current_failed reads it.
  if (!item) return;
  row_of(item)->error = error;
  if (CVLPlayListItem* row = m_rowWidgets.value(item)) row->SetError(error);
}

// The set and the count are cleared together, as one is counted from the other. The error marks on
// the rows stay, so the user still sees what failed.
void CVLPlayListPanel::ForgetFailures() {
  m_failedPaths.clear();
  m_failedRows = 0;
}

bool CVLPlayListPanel::IsItemError(int index) const {
  if (!m_pListWidget || index < 0 || index >= GetCount()) return false;
  return row_of(m_pListWidget->item(index))->error;
}

int CVLPlayListPanel::GetItemState(int index) const {
  if (!m_pListWidget || index < 0 || index >= GetCount()) return CVLPlayListItem::StateNone;
  return row_of(m_pListWidget->item(index))->state;
}

// Null also for a valid row that is too far from the screen to have a widget, so callers must test
// the result.
CVLPlayListItem* CVLPlayListPanel::GetItemWidget(int index) const {
  if (!m_pListWidget || index < 0 || index >= GetCount()) return nullptr;
  return m_rowWidgets.value(m_pListWidget->item(index));
}

QListWidgetItem* CVLPlayListPanel::FindItem(const QString& path) const {
  QListWidgetItem* item = m_rowsByFoldedPath.value(path.toCaseFolded());
  // The key finds a row whatever the case, but only the exact path is accepted: with "/v/A.mkv"
  // stored, "/v/a.mkv" gives null.
  return item && item_path(item) == path ? item : nullptr;
}

void CVLPlayListPanel::RemoveItem(QListWidgetItem* item) {
  if (CVLPlayListItem* row = m_rowWidgets.take(item)) DropRowWidget(row);
  m_rowsByFoldedPath.remove(item_path(item).toCaseFolded());
  m_listBytes -= play_list_row_bytes(item_path(item));
  m_markedRows.remove(item);
  // Deleting the item also takes its row out of the list widget. It comes after the lines above
  // because item_path returns a reference into the item and the containers are searched by its
  // pointer or path.
  delete item;
  // The removed row may be among those counted in m_failedRows, so the count starts afresh with
  // the shorter list.
  ForgetFailures();
}

void CVLPlayListPanel::NoteListFull() {
  // A run of refused files gives one notice: the flag stays set from the first refusal until the
  // message has been answered.
  if (m_bFullNoticePending) return;
  m_bFullNoticePending = true;
  // After the adding: a folder's files, or a later start's file, may be
  // refused row by row.
  QTimer::singleShot(0, this, [this] {
    QWidget* owner = g_pMainFrame ? static_cast<QWidget*>(g_pMainFrame) : this;
    // The panel may be gone when ShowMsg returns; the guarded pointer is then null and the flag is
    // not written.
    const QPointer<CVLPlayListPanel> self(this);
    CVLMsgBox box(owner);
    box.ShowMsg(owner, QStringLiteral("播放列表已满，其余文件没有加入播放列表。"), CVLMsgBox::TypeOk);
    if (self) m_bFullNoticePending = false;
  });
}

// ---- row widgets

void CVLPlayListPanel::ScheduleRowWidgets() {
  // Adding a folder sends one insert signal for each file, and all of them merge into one update.
  // The zero timer runs it when control is back in the event loop.
  if (m_bRowWidgetsPending) return;
  m_bRowWidgetsPending = true;
  QTimer::singleShot(0, this, &CVLPlayListPanel::UpdateRowWidgets);
}

void CVLPlayListPanel::UpdateRowWidgets() {
  // Cleared first, so that a change arriving from here on can schedule another update.
  m_bRowWidgetsPending = false;
  const int count = GetCount();
  // The code below needs row 0. No widget is left behind, since ClearList and RemoveItem drop the
  // widgets along with their rows.
  if (count == 0) return;
  // The row rectangles settle the view's pending layout before indexAt.
  const int height = std::max(1, m_pListWidget->visualItemRect(m_pListWidget->item(0)).height());
  // The row at the upper left corner of the viewport is the first on screen; if no row lies there,
  // row 0 is taken.
  const QModelIndex top = m_pListWidget->indexAt(QPoint(1, 1));
  const int first = top.isValid() ? top.row() : 0;
  const int last = std::min(count - 1, first + m_pListWidget->viewport()->height() / height + 1);
  // In a list of 100 rows, with row 20 on top and a viewport 350 high, last is 20 + 350 / 35 + 1 =
  // 31. Widgets are then built for rows 17 to 34 and kept for rows 11 to 40.
  const int build_from = std::max(0, first - rows_built_around);
  const int build_to = std::min(count - 1, last + rows_built_around);

  // The kept range is wider than the built one, so that small scrolls back and forth do not drop
  // and rebuild the same widgets.
  const int keep_from = build_from - 2 * rows_built_around;
  const int keep_to = build_to + 2 * rows_built_around;
  for (auto it = m_rowWidgets.begin(); it != m_rowWidgets.end();) {
    const int row = m_pListWidget->row(it.key());
    if (row >= keep_from && row <= keep_to) {
      // Kept widgets are placed anew as well, because an insertion, a removal or a drag may have
      // moved their rows.
      it.value()->setGeometry(m_pListWidget->visualItemRect(it.key()));
      ++it;
      continue;
    }
    DropRowWidget(it.value());
    it = m_rowWidgets.erase(it);
  }
  // Building comes after dropping, so the widgets just let go can serve the rows that need one
  // now.
  for (int row = build_from; row <= build_to; ++row) {
    QListWidgetItem* item = m_pListWidget->item(row);
    if (!m_rowWidgets.contains(item)) m_rowWidgets.insert(item, BuildRowWidget(item));
  }
}

// Does not touch m_rowWidgets: each caller takes the entry out itself, or a widget held as a spare
// would still pass for the widget of its old row.
void CVLPlayListPanel::DropRowWidget(CVLPlayListItem* row) {
  row->hide();
  // A few are kept for rows coming on screen; every child of the viewport
  // moves with each scroll step, so not many.
  if (m_spareRows.size() < max_spare_rows) {
    m_spareRows.push_back(row);
    return;
  }
  // Later: it may be the sender of the signal being handled (its delete
  // button).
  row->deleteLater();
}

// The row widget lies over its row in the list's viewport. It is not the
// view's index widget: the view would lay out every row again for each row
// added while index widgets exist.
CVLPlayListItem* CVLPlayListPanel::BuildRowWidget(QListWidgetItem* item) {
  CVLPlayListItem* row = nullptr;
  // A spare already has its parent and its delete_item connection, so it only takes the new path;
  // connecting it again would send each delete twice.
  if (!m_spareRows.empty()) {
    row = m_spareRows.back();
    m_spareRows.pop_back();
    row->Reuse(item_path(item));
  } else {
    row = new CVLPlayListItem(item_path(item), m_pListWidget->viewport());
    connect(row, &CVLPlayListItem::delete_item, this, &CVLPlayListPanel::OnBnClickedBtnDelItem);
  }
  // Set after Reuse, which clears both. The item is the lasting record, the widget only shows it.
  row->SetError(row_of(item)->error);
  row->SetState(row_of(item)->state);
  row->setGeometry(m_pListWidget->visualItemRect(item));
  row->show();
  return row;
}

// ---- play mode

void CVLPlayListPanel::UpdatePlayModeText() {
  const int mode = video_play_mode();
  // A stored mode outside 0 to 4 leaves the text the button has, which after SetupUi is that of
  // mode 0.
  if (mode >= 0 && mode < 5) BTN_Playmodel->setText(play_mode_texts[mode]);
}

// The mode must be 0 to 4, as the menu slots pass it, since it indexes the texts without a test.
// NextItemFacts reads the setting afresh, so the change holds from the next choice on.
void CVLPlayListPanel::SetPlayMode(int mode) {
  CVLSettingCfg::instance().VideoPlayMode = mode;
  BTN_Playmodel->setText(play_mode_texts[mode]);
}

bool CVLPlayListPanel::IsPlayModeMenuVisible() const { return m_pPlayModeMenu && m_pPlayModeMenu->isVisible(); }

void CVLPlayListPanel::ShowPlayModeMenu(const QPoint& global_pos) {
  // The menu is made at its first use and kept as a child of the panel; later calls only renew the
  // check marks and show it.
  if (!m_pPlayModeMenu) {
    m_pPlayModeMenu = new QMenu(this);
    m_pPlayModeMenu->setMouseTracking(true);
    m_pPlayModeMenu->setWindowOpacity(0.9);
    m_pPlayModeMenu->setObjectName("player_playOrder_menu");
    void (CVLPlayListPanel::*const mode_slots[])() = {&CVLPlayListPanel::OnMenuOrderPlay, &CVLPlayListPanel::OnMenuListPlay,
                                                  &CVLPlayListPanel::OnMenuRandomPlay, &CVLPlayListPanel::OnMenuSinglePlay,
                                                  &CVLPlayListPanel::OnMenuSingleLoop};
    for (int mode = 0; mode < 5; ++mode) {
      QAction* action = m_pPlayModeMenu->addAction(play_mode_texts[mode]);
      action->setCheckable(true);
      action->setData(mode);
      connect(action, &QAction::triggered, this, mode_slots[mode]);
    }
  }
  const int mode = video_play_mode();
  // Set at each showing, because a checkable action toggles itself when clicked: choosing the
  // present mode again would leave it unchecked.
  for (QAction* action : m_pPlayModeMenu->actions()) action->setChecked(action->data().toInt() == mode);
  // exec returns when the menu closes.
  m_pPlayModeMenu->exec(global_pos);
}

// ---- slots

void CVLPlayListPanel::OnShowContextMenu() {
  if (m_pListWidget) m_pListWidget->selectionModel()->selectedIndexes();
}

void CVLPlayListPanel::OnBnClickedBtnAddFile() {
  // Added in the dialog's order; nothing is played.
  for (const QString& file : choose_media_files(g_pMainFloatLayer)) AddItem(file, false);
}

void CVLPlayListPanel::OnBnClickedBtnPlaymodel() {
  ShowPlayModeMenu(BTN_Playmodel->mapToGlobal(BTN_Playmodel->rect().bottomLeft()));
}

void CVLPlayListPanel::OnPlayListItemClicked(QListWidgetItem*) {}

void CVLPlayListPanel::OnPlayListItemDoubleClicked(QListWidgetItem* pItem) {
  if (pItem && m_rowWidgets.contains(pItem) && g_pMainFrame) g_pMainFrame->PlayFile(item_path(pItem));
}

// Takes the path by value, so it stays whole while the row widget that sent it is hidden and
// perhaps given to another row.
void CVLPlayListPanel::OnBnClickedBtnDelItem(QString szPath) {
  if (QListWidgetItem* item = FindItem(szPath)) RemoveItem(item);
}

void CVLPlayListPanel::OnMenuOrderPlay() { SetPlayMode(0); }
void CVLPlayListPanel::OnMenuListPlay() { SetPlayMode(1); }
void CVLPlayListPanel::OnMenuRandomPlay() { SetPlayMode(2); }
void CVLPlayListPanel::OnMenuSinglePlay() { SetPlayMode(3); }
void CVLPlayListPanel::OnMenuSingleLoop() { SetPlayMode(4); }

// ---- events

void CVLPlayListPanel::enterEvent(QEvent* event) {
  QWidget::enterEvent(event);
  m_bMouseIn = true;
}

void CVLPlayListPanel::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  m_bMouseIn = false;
}

void CVLPlayListPanel::paintEvent(QPaintEvent*) { paint_style_sheet_background(this); }

// ---- the play-list file

bool CVLPlayListPanel::LoadPlayList() {
  if (!m_pListWidget) return false;
  std::vector<play_list_entry> entries;
  if (!read_play_list_file(play_list_file_path(), entries)) return false;
  // Going through AddItem drops empty and repeated names and applies the size bound. The error
  // flag brings back only the mark: m_failedPaths stays empty, so the choice of the next item does
  // not pass over a row for having failed in an earlier run.
  for (const play_list_entry& entry : entries) AddItem(entry.name, entry.error);
  return true;
}

void CVLPlayListPanel::SavePlayList() {
  if (!m_pListWidget) return;
  std::vector<play_list_entry> entries;
  entries.reserve(size_t(GetCount()));
  // Reads the items and not the row widgets, so rows away from the screen are saved with their
  // marks too.
  for (int i = 0; i < GetCount(); ++i) {
    const QListWidgetItem* item = m_pListWidget->item(i);
    entries.push_back({item_path(item), row_of(item)->error});
  }
  write_play_list_file(play_list_file_path(), entries);
}
