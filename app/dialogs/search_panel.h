#pragma once
// The search panel: one edit and one search button under the main window's
// title bar. The player does not search itself: it starts the maker's desktop
// client with the search as an "ezo://|search|<text>|" address.
#include "app/controls/un_dot_line_style.h"

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

class CVLSearchPanel : public QDialog {
  Q_OBJECT

 public:
  explicit CVLSearchPanel(QWidget* parent = nullptr);
  ~CVLSearchPanel() override;

  // true: under the main window's title bar (its right edge - 375, its top +
  // 35), the edit cleared, shown and raised; false: hidden.
  void ShowPanel(bool show);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private slots:
  // An empty edit only takes the focus; otherwise the client is started with
  // the text and the panel hides.
  void OnBnClickedBtnContentSearch();

 private:
  void SetupUi();

  QHBoxLayout* horizontalLayout;
  QLineEdit* Edit_ContentSearch;
  QPushButton* BTN_ContentSearch;
  // Made after the form, as the dialog's last child: it outlives every
  // widget that draws with it, also when the dialog dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;
};

// The desktop client's address for a search.
QString ClientSearchAddress(const QString& text);

// Starts the desktop client (its path read from the registry store) in its
// own folder with the one argument ClientSearchAddress(text). The text is
// never seen by a shell, and no length limit cuts it. Nothing happens when the
// client is not installed or its path names no folder; a failed start is not
// reported. True when the client was started.
bool LaunchClientSearch(const QString& text);
