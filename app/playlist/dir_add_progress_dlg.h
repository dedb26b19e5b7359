#pragma once
// The modal folder-add dialog: searches folders and their subfolders for media
// files on a worker thread behind a progress bar and closes itself when the
// search ends (1024) or when the user closes it (4194304, no files).
//
// The worker shares only `dir_add_search` with the dialog, so a worker still
// running after the dialog is gone writes nothing freed; the end of the
// search reaches the dialog as a queued call that a closed or destroyed
// dialog never receives.
#include "app/controls/un_dot_line_style.h"
#include "services/worker_thread.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;

class CVLDirAddProgressDlg : public QDialog {
  Q_OBJECT

 public:
  enum { ResultDone = 1024, ResultClosed = 4194304 };

  CVLDirAddProgressDlg(const std::vector<QString>& dirs, QWidget* parent = nullptr);
  ~CVLDirAddProgressDlg() override;

  // The media files found, in the order found; empty until the search ended.
  std::vector<QString> GetFiles() const;
  // Starts the search unless it was started; true when this call started it.
  bool StartScan();

  // The search of one folder; empty: scan_folder. Tests replace it to hold
  // a worker past the dialog's life.
  using folder_search = std::function<bool(const std::wstring& folder, const std::wstring& filter, bool recurse,
                                           std::vector<std::wstring>& out, const std::atomic<bool>* stop)>;
  static void SetFolderSearch(folder_search search);

 protected:
  void showEvent(QShowEvent* event) override;
  // Esc and the window manager's close act as the close button.
  void reject() override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void OnDirAddProgressTimer();
  void OnBnClickedBtnClose();
  void OnBnClickedBtnOK();
  void OnNMThemeChangedDirAddProgressSlider(int iValue);

 private:
  void SetupUi();
  void RetranslateUi();
  void StopWorker();

  QVBoxLayout* verticalLayout;
  QWidget* TitleDirAddPanel_Widget;
  QHBoxLayout* horizontalLayout;
  QLabel* Label_AddProgress;
  QPushButton* BTN_Close;
  QWidget* DirAddProgressPanel_Widget;
  QSlider* DirAddProgress_Slider;
  QPushButton* BTN_Cancel;

  QSlider* m_pProgressSlider = nullptr;
  thread_handle m_hThread;
  std::vector<QString> m_vecDirs;
  // What the worker writes; the dialog reads it only after the worker ended.
  struct search_state;
  std::shared_ptr<search_state> m_search;
  std::vector<QString> m_vecFiles;
  // Made after the form, as the dialog's last child: it outlives every widget
  // that draws with it, also when the dialog dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;
  QTimer* m_pTimer;
};
