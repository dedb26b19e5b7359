/*
 * Runs a recursive folder search on a worker thread while a frameless dialog shows a bar driven by
 * a timer. Showing the dialog starts the search; the worker gathers paths in a shared state block
 * and, unless stopped, queues a call that ends the dialog with the files. Cancel, the close button
 * and Esc mark the state closed, ask the worker to stop and end the dialog without files.
 */
#include "app/playlist/dir_add_progress_dlg.h"

#include "app/controls/style_sheet_paint.h"
#include "app/controls/window_drag.h"
#include "app/media/file_names.h"
#include "services/folder_scan.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int progress_tick_ms = 1000;
constexpr unsigned worker_wait_ms = 1000;

CVLDirAddProgressDlg::folder_search& folder_search_function() {
  static CVLDirAddProgressDlg::folder_search search;
  return search;
}


}  // namespace

struct CVLDirAddProgressDlg::search_state {
  std::vector<QString> dirs;
  folder_search search;
  std::vector<QString> files;  // the worker's until it ends
  // User-interface thread only.
  QPointer<CVLDirAddProgressDlg> dialog;
  bool closed = false;
};

void CVLDirAddProgressDlg::SetFolderSearch(folder_search search) { folder_search_function() = std::move(search); }

CVLDirAddProgressDlg::CVLDirAddProgressDlg(const std::vector<QString>& dirs, QWidget* parent)
    : QDialog(parent), m_vecDirs(dirs) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetupUi();
  m_pProgressSlider = DirAddProgress_Slider;
  m_pStyle = new CVLUnDotLineStyle();
  // setStyle does not take ownership, so the dialog becomes the parent that deletes the style.
  m_pStyle->setParent(this);
  for (QWidget* w : {static_cast<QWidget*>(Label_AddProgress), static_cast<QWidget*>(BTN_Close),
                     static_cast<QWidget*>(BTN_Cancel), static_cast<QWidget*>(m_pProgressSlider)})
    w->setStyle(m_pStyle);
  m_pProgressSlider->setRange(0, 100);
  m_pProgressSlider->setEnabled(false);
  m_pProgressSlider->raise();
  m_pTimer = new QTimer(this);
  connect(m_pTimer, &QTimer::timeout, this, &CVLDirAddProgressDlg::OnDirAddProgressTimer);
  connect(BTN_Cancel, &QPushButton::clicked, this, &CVLDirAddProgressDlg::OnBnClickedBtnClose);
  connect(BTN_Close, &QPushButton::clicked, this, &CVLDirAddProgressDlg::OnBnClickedBtnClose);
}

CVLDirAddProgressDlg::~CVLDirAddProgressDlg() {
  // Set before the stop, so that a completion call already in the queue finds the state closed.
  if (m_search) m_search->closed = true;
  StopWorker();
}

void CVLDirAddProgressDlg::SetupUi() {
  setObjectName("VLDirAddProgressDlg");
  setFixedSize(300, 110);
  verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 0, 0, 0);

  TitleDirAddPanel_Widget = new QWidget(this);
  TitleDirAddPanel_Widget->setObjectName("TitleDirAddPanel_Widget");
  TitleDirAddPanel_Widget->setFixedHeight(30);
  horizontalLayout = new QHBoxLayout(TitleDirAddPanel_Widget);
  horizontalLayout->setObjectName("horizontalLayout");
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(10, 0, 10, 0);
  Label_AddProgress = new QLabel(TitleDirAddPanel_Widget);
  Label_AddProgress->setObjectName("Label_AddProgress");
  Label_AddProgress->setFixedWidth(60);
  horizontalLayout->addWidget(Label_AddProgress);
  horizontalLayout->addItem(new QSpacerItem(197, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  BTN_Close = new QPushButton(TitleDirAddPanel_Widget);
  BTN_Close->setObjectName("BTN_Close");
  BTN_Close->setFixedSize(20, 20);
  BTN_Close->setFlat(true);
  horizontalLayout->addWidget(BTN_Close);
  verticalLayout->addWidget(TitleDirAddPanel_Widget);

  DirAddProgressPanel_Widget = new QWidget(this);
  DirAddProgressPanel_Widget->setObjectName("DirAddProgressPanel_Widget");
  DirAddProgress_Slider = new QSlider(Qt::Horizontal, DirAddProgressPanel_Widget);
  DirAddProgress_Slider->setObjectName("DirAddProgress_Slider");
  DirAddProgress_Slider->setGeometry(10, 15, 280, 25);
  BTN_Cancel = new QPushButton(DirAddProgressPanel_Widget);
  BTN_Cancel->setObjectName("BTN_Cancel");
  BTN_Cancel->setGeometry(210, 50, 75, 23);
  BTN_Cancel->setFlat(true);
  verticalLayout->addWidget(DirAddProgressPanel_Widget);

  RetranslateUi();
  QMetaObject::connectSlotsByName(this);
}

void CVLDirAddProgressDlg::RetranslateUi() {
  setWindowTitle("VLDirAddProgressDlg");
  Label_AddProgress->setText("正在添加");
}

std::vector<QString> CVLDirAddProgressDlg::GetFiles() const { return m_vecFiles; }

// Copies the folders and the search function into the shared state before the thread starts, so
// the worker reads no dialog member. A later SetFolderSearch therefore affects the next dialog's
// search, not this one.
bool CVLDirAddProgressDlg::StartScan() {
  if (m_hThread) return false;
  m_search = std::make_shared<search_state>();
  m_search->dirs = m_vecDirs;
  m_search->search = folder_search_function();
  if (!m_search->search) m_search->search = scan_folder;
  m_search->dialog = this;
  m_hThread = std::make_unique<worker_thread>([search = m_search](const std::atomic<bool>& stop) {
    for (const QString& dir : search->dirs) {
      if (stop) return;
      if (dir.isEmpty()) continue;
      std::vector<std::wstring> found;
      // The return value is not used: whatever is in `found` afterwards is taken, and the next
      // folder follows. The stop flag goes along so that a search can end inside a folder too.
      search->search(velor::PathToWide(dir), media_file_patterns, true, found, &stop);
      for (const std::wstring& path : found) search->files.push_back(velor::PathFromWide(path));
    }
    if (stop) return;
    // Runs on the user-interface thread, and only while the dialog waits.
    QMetaObject::invokeMethod(
        qApp,
        [search] {
          // Both tests count: `dialog` turns null when the dialog is destroyed, while `closed`
          // covers one that has finished but still exists.
          if (search->dialog && !search->closed) search->dialog->OnBnClickedBtnOK();
        },
        Qt::QueuedConnection);
  });
  return true;
}

void CVLDirAddProgressDlg::StopWorker() {
  if (!m_hThread) return;
  m_hThread->request_stop();
  stop_thread(m_hThread, worker_wait_ms);
}

void CVLDirAddProgressDlg::showEvent(QShowEvent* event) {
  // StartScan may have been called before the dialog is shown; that search then goes on, and just
  // the bar starts again from 0.
  if (!m_hThread) StartScan();
  m_pProgressSlider->setRange(0, 100);
  m_pProgressSlider->setValue(0);
  if (!m_pTimer->isActive()) m_pTimer->start(progress_tick_ms);
  QDialog::showEvent(event);
}

void CVLDirAddProgressDlg::OnDirAddProgressTimer() {
  // The bar shows elapsed time (one step a second), not the work done.
  if (m_pProgressSlider->value() < 100) m_pProgressSlider->setValue(m_pProgressSlider->value() + 1);
  // At one step a second the bar is full after 100 seconds; a longer search goes on behind the
  // full bar.
  if (m_pProgressSlider->value() >= 100) m_pTimer->stop();
}

// Reached through the worker's queued call, so m_search exists, and posting that call was the
// worker's last step, which keeps the wait short. The files are moved out only when wait_for
// returns true, because until then the vector belongs to the worker; otherwise m_vecFiles stays
// empty.
void CVLDirAddProgressDlg::OnBnClickedBtnOK() {
  m_pTimer->stop();
  m_search->closed = true;
  if (m_hThread && m_hThread->wait_for(std::chrono::milliseconds(worker_wait_ms)))
    m_vecFiles = std::move(m_search->files);
  stop_thread(m_hThread, 0);
  done(ResultDone);
}

// Both buttons and reject() end here. It finishes with done() and not with QDialog's usual
// reject(), which this class overrides to call this very method.
void CVLDirAddProgressDlg::OnBnClickedBtnClose() {
  m_pTimer->stop();
  if (m_search) m_search->closed = true;
  StopWorker();
  m_vecFiles.clear();
  done(ResultClosed);
}

void CVLDirAddProgressDlg::OnNMThemeChangedDirAddProgressSlider(int) {}

void CVLDirAddProgressDlg::reject() { OnBnClickedBtnClose(); }

void CVLDirAddProgressDlg::mousePressEvent(QMouseEvent* event) {
  drag_on_left_press(this, event);
  QDialog::mousePressEvent(event);
}

void CVLDirAddProgressDlg::paintEvent(QPaintEvent*) { paint_style_sheet_background(this); }
