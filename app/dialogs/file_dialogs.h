#pragma once
// The player's file and folder dialogs: Qt's own dialog (not the desktop's),
// in Chinese, over a model that keeps every name the folder holds.
//
// Qt's file-system model drops names whose bytes are not UTF-8 (in the
// player's paths, lone surrogates: app/media/file_names.h) wherever it
// filters by name: its name filters are regular expressions that never match
// such a text. The dialogs' model therefore lists every name and this proxy
// filters by the same patterns on the readable form of each name, shows that
// form (U+FFFD for each stray byte, as the play list does), and gives back
// the paths byte for byte. Sizes and dates are shown in the application's
// locale (the model uses the machine's).
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <vector>

class QFileDialog;
class QFileSystemModel;
class QRegularExpression;
class QWidget;

class ReadableFileNamesModel : public QSortFilterProxyModel {
 public:
  explicit ReadableFileNamesModel(QObject* parent = nullptr);
  ~ReadableFileNamesModel() override;

  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The file-system model sorts: by size and date as numbers, folders first.
  void sort(int column, Qt::SortOrder order) override;
  // The name filters changed.
  void Refilter();

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  QFileSystemModel* FileSystem() const;
  bool PassesNameFilters(const QModelIndex& source_index) const;

  // The source's name filters as expressions, made when the filters change.
  mutable QStringList m_patterns;
  mutable Qt::CaseSensitivity m_case = Qt::CaseInsensitive;
  mutable std::vector<QRegularExpression> m_expressions;
};

// Makes `dialog` the player's: Qt's own widgets over ReadableFileNamesModel,
// the details' columns within the dialog's width (names take what the
// others leave).
void PrepareFileDialog(QFileDialog& dialog);

// The existing files chosen in a dialog with `caption`, starting in `folder`,
// offering `filter`; empty when cancelled.
QStringList ChooseFiles(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
// The existing folder chosen in a dialog with `caption`, starting in `folder`;
// empty when cancelled.
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder = QString());
