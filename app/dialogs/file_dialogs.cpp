#include "app/dialogs/file_dialogs.h"

#include "app/media/file_names.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTreeView>

namespace {

// The file-system model's columns.
enum column { column_name = 0, column_size = 1, column_date = 3 };

}  // namespace

ReadableFileNamesModel::ReadableFileNamesModel(QObject* parent) : QSortFilterProxyModel(parent) {}

ReadableFileNamesModel::~ReadableFileNamesModel() = default;

QFileSystemModel* ReadableFileNamesModel::FileSystem() const { return qobject_cast<QFileSystemModel*>(sourceModel()); }

QVariant ReadableFileNamesModel::data(const QModelIndex& index, int role) const {
  QFileSystemModel* fs = FileSystem();
  if (!fs || !index.isValid() || role != Qt::DisplayRole) return QSortFilterProxyModel::data(index, role);
  const QModelIndex source = mapToSource(index);
  switch (index.column()) {
    case column_name:
      // The edit role (the completer's) keeps the name as it is.
      return velor::ReadableName(fs->data(source, role).toString());
    case column_size:
      if (!fs->isDir(source)) return QLocale().formattedDataSize(fs->size(source));
      break;
    case column_date: {
      const QDateTime date = fs->lastModified(source);
      return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
    }
    default:
      break;
  }
  return QSortFilterProxyModel::data(index, role);
}

Qt::ItemFlags ReadableFileNamesModel::flags(const QModelIndex& index) const {
  // The file-system model greys out every name its own filters miss; the
  // names shown here passed this model's.
  Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
  if (index.isValid()) f |= Qt::ItemIsEnabled;
  return f;
}

void ReadableFileNamesModel::sort(int column, Qt::SortOrder order) {
  if (QFileSystemModel* fs = FileSystem()) fs->sort(column, order);
}

void ReadableFileNamesModel::Refilter() {
  // After the dialog has given the model its new filters.
  QMetaObject::invokeMethod(this, [this] { invalidateFilter(); }, Qt::QueuedConnection);
}

bool ReadableFileNamesModel::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  QFileSystemModel* fs = FileSystem();
  if (!fs) return true;
  const QModelIndex index = fs->index(source_row, column_name, source_parent);
  // The folders down to the one shown stay, whatever their names.
  const QString path = fs->filePath(index);
  const QString root = fs->rootPath();
  if (root == path || root.startsWith(path.endsWith('/') ? path : path + '/')) return true;
  return PassesNameFilters(index);
}

bool ReadableFileNamesModel::PassesNameFilters(const QModelIndex& index) const {
  QFileSystemModel* fs = FileSystem();
  const QStringList patterns = fs->nameFilters();
  if (patterns.isEmpty()) return true;
  // As the file-system model has it: AllDirs shows every folder.
  if ((fs->filter() & QDir::AllDirs) && fs->isDir(index)) return true;
  const Qt::CaseSensitivity cs = (fs->filter() & QDir::CaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (patterns != m_patterns || cs != m_case) {
    m_patterns = patterns;
    m_case = cs;
    m_expressions.clear();
    for (const QString& pattern : patterns)
      m_expressions.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                                 cs == Qt::CaseSensitive ? QRegularExpression::NoPatternOption
                                                         : QRegularExpression::CaseInsensitiveOption);
  }
  // A name that is not UTF-8 is matched in its readable form: the expression
  // matches no text holding lone surrogates.
  const QString name = velor::ReadableName(fs->fileName(index));
  for (const QRegularExpression& e : m_expressions)
    if (e.match(name).hasMatch()) return true;
  return false;
}

void PrepareFileDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* names = new ReadableFileNamesModel(&dialog);
  dialog.setProxyModel(names);
  if (auto* fs = qobject_cast<QFileSystemModel*>(names->sourceModel())) {
    // Every name reaches this model, which filters by name itself.
    fs->setNameFilterDisables(true);
    names->Refilter();
    // The name box's completer offers a folder's names once the folder is
    // read, as it does over the file-system model itself (it hid its list
    // when the folder typed had nothing yet).
    if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) {
      QObject::connect(fs, &QFileSystemModel::directoryLoaded, edit, [edit](const QString& folder) {
        QCompleter* completer = edit->completer();
        if (!completer || !edit->hasFocus() || completer->popup()->isVisible()) return;
        const QString prefix = completer->completionPrefix();
        if (!prefix.startsWith(folder) || prefix == folder + '/' || edit->text() != prefix) return;
        completer->setCompletionPrefix(prefix);
        completer->complete();
      });
    }
  }
  QObject::connect(&dialog, &QFileDialog::filterSelected, names, &ReadableFileNamesModel::Refilter);
  // The details fit the dialog's width: size, type and date as wide as
  // their texts, the names in the rest (the dates were cut at the right).
  if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(column_name, QHeaderView::Stretch);
  }
}

QStringList ChooseFiles(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
  QFileDialog dialog(parent);
  PrepareFileDialog(dialog);
  dialog.setWindowTitle(caption);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setDirectory(folder);
  dialog.setNameFilter(filter);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) {
  QFileDialog dialog(parent);
  PrepareFileDialog(dialog);
  dialog.setWindowTitle(caption);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}
