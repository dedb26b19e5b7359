// The play list at the scale a user reaches, one measurement per process so
// that each starts cold, as the player does (driven by playlist_bench.py):
//   tree <work> <media files>  a nested folder tree of empty media files (and
//                              some other and hidden files), and the
//                              "playlist" of those files;
//   add <work>                 the folder add as the main window runs it: the
//                              dialog scans on its worker, then every file
//                              found is appended to a list in use and drawn;
//   list <work>                the "playlist" loaded by a new panel, drawn,
//                              paged through, and its memory over an empty one;
//   eager <work>               the same list with every row widget built at
//                              once (the straightforward list), for comparison.
// Each mode prints one line of "key=value" figures (milliseconds, KiB).
#include "app/playlist/dir_add_progress_dlg.h"
#include "app/playlist/list_ctrl_widget.h"
#include "app/playlist/play_list_file.h"
#include "app/playlist/play_list_item.h"
#include "app/playlist/play_list_panel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

double ms_since(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

long rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
  return 0;
}

void settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The longest pause of the event loop: a 5 ms timer notes the longest gap
// between its ticks.
class loop_watch {
 public:
  loop_watch() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    last_.start();
    timer_.start(5);
  }
  double stop() {
    tick();
    timer_.stop();
    return worst_;
  }

 private:
  void tick() {
    worst_ = std::max(worst_, ms_since(last_));
    last_.restart();
  }
  QTimer timer_;
  QElapsedTimer last_;
  double worst_ = 0;
};

// 20 folders of 10 subfolders; besides the media files one file in ten is
// not media and one in fifty is hidden.
void make_tree(const QString& work, int media) {
  const char* extensions[] = {"mp4", "mkv", "avi", "flv", "rmvb", "mp3", "ts", "webm"};
  std::vector<play_list_entry> entries;
  for (int i = 0, made = 0; made < media; ++i) {
    const QString folder = QString("%1/tree/d%2/s%3").arg(work).arg(i % 20).arg((i / 20) % 10);
    if (i < 200) QDir().mkpath(folder);
    QString name = QString("clip %1 第%2集.").arg(i).arg(i % 97);
    if (i % 10 == 9) {
      name += "txt";
    } else if (i % 50 == 7) {
      name = "." + name + "mp4";
    } else {
      name += extensions[i % 8];
      entries.push_back({folder + "/" + name, i % 100 == 3});
      ++made;
    }
    QFile(folder + "/" + name).open(QIODevice::WriteOnly);
  }
  write_play_list_file(play_list_file_path(), entries);
}

void add_folder(const QString& work) {
  CVLPlayListPanel panel;
  panel.ClearList();
  panel.resize(270, 700);
  panel.show();
  // A list in use: some rows with their widgets on screen.
  for (int i = 0; i < 30; ++i) panel.AddItem(QString("/before/%1.mp4").arg(i), false);
  settle();
  loop_watch watch;
  QElapsedTimer t;
  t.start();
  CVLDirAddProgressDlg dialog({work + "/tree"});
  dialog.exec();
  const double scan = ms_since(t);
  for (const QString& file : dialog.GetFiles()) panel.AddItem(file, false);
  const double appended = ms_since(t);
  settle();
  std::printf("scan_ms=%.1f append_ms=%.1f total_ms=%.1f pause_ms=%.1f rows=%d\n", scan, appended - scan,
              ms_since(t), watch.stop(), panel.GetCount() - 30);
}

// Pages through the list top to bottom, each page drawn at once.
void page_through(QListWidget* list, std::vector<double>& steps) {
  QScrollBar* bar = list->verticalScrollBar();
  bar->setValue(0);
  settle();
  const int step = std::max(1, bar->pageStep());
  for (int value = step; value <= bar->maximum(); value += step) {
    QElapsedTimer t;
    t.start();
    bar->setValue(value);
    settle();
    list->viewport()->repaint();
    steps.push_back(ms_since(t));
  }
  std::sort(steps.begin(), steps.end());
}

void print_list(double load, long memory, int rows, std::vector<double>& steps) {
  double sum = 0;
  for (double s : steps) sum += s;
  std::printf("load_ms=%.1f memory_kib=%ld rows=%d pages=%zu page_mean_ms=%.2f page_p95_ms=%.2f page_max_ms=%.2f\n",
              load, memory, rows, steps.size(), sum / steps.size(), steps[steps.size() * 95 / 100], steps.back());
}

void load_list(const QString& work) {
  // An empty panel first: the figure is what the rows add.
  const QString file = play_list_file_path();
  QFile::rename(file, work + "/aside");
  auto empty = std::make_unique<CVLPlayListPanel>();
  empty->resize(270, 700);
  empty->show();
  settle();
  QFile::rename(work + "/aside", file);
  const long before = rss_kib();
  QElapsedTimer t;
  t.start();
  CVLPlayListPanel panel;
  panel.resize(270, 700);
  panel.show();
  settle();
  const double load = ms_since(t);
  const long memory = rss_kib() - before;
  std::vector<double> steps;
  page_through(panel.findChild<CVLListCtrlWidget*>(), steps);
  print_list(load, memory, panel.GetCount(), steps);
}

void load_eager() {
  std::vector<play_list_entry> entries;
  read_play_list_file(play_list_file_path(), entries);
  QListWidget empty;
  empty.resize(268, 700);
  empty.show();
  settle();
  const long before = rss_kib();
  QElapsedTimer t;
  t.start();
  QListWidget list;
  list.setUniformItemSizes(true);
  list.resize(268, 700);
  for (const play_list_entry& e : entries) {
    auto* item = new QListWidgetItem(&list);
    item->setSizeHint(QSize(0, 35));
    auto* row = new CVLPlayListItem(e.name);
    row->SetError(e.error);
    list.setItemWidget(item, row);
  }
  list.show();
  settle();
  const double load = ms_since(t);
  const long memory = rss_kib() - before;
  std::vector<double> steps;
  page_through(&list, steps);
  print_list(load, memory, list.count(), steps);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  const QString mode = argc > 2 ? argv[1] : "";
  const QString work = argc > 2 ? argv[2] : "";
  if (mode == "tree" && argc > 3) {
    make_tree(work, std::atoi(argv[3]));
  } else if (mode == "add") {
    add_folder(work);
  } else if (mode == "list") {
    load_list(work);
  } else if (mode == "eager") {
    load_eager();
  } else {
    std::fprintf(stderr, "usage: playlist_bench tree|add|list|eager <work folder> [media files]\n");
    return 2;
  }
  return 0;
}
