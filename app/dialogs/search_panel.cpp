/*
 * Sends a search typed in the player to another program. A click takes the text from the edit,
 * ClientSearchAddress wraps it into one address, LaunchClientSearch starts the client with it, and
 * the panel goes out of sight. ShowPanel places and empties the panel at each showing, so no text
 * is carried over from one search to the next.
 */
#include "app/dialogs/search_panel.h"

#include "app/controls/style_sheet_paint.h"
#include "app/frame/main_frame.h"
#include "services/sibling_products.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

QString ClientSearchAddress(const QString& text) { return "ezo://|search|" + text + "|"; }

bool LaunchClientSearch(const QString& text) {
  const QString path = QString::fromStdWString(read_client_install_path());
  if (path.isEmpty()) return false;
  // The folder is the path up to its last '\', else its last '/'.
  int cut = path.lastIndexOf('\\');
  if (cut < 0) cut = path.lastIndexOf('/');
  // A cut of 0, as in "/client", still names a folder; only -1 means that neither separator was
  // found.
  if (cut < 0) return false;
  // cut + 1 keeps the separator: for "C:\App\x.exe" cut is 6 and the working folder is "C:\App\".
  return QProcess::startDetached(path, {ClientSearchAddress(text)}, path.left(cut + 1));
}

CVLSearchPanel::CVLSearchPanel(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  SetupUi();
  m_pStyle = new CVLUnDotLineStyle();
  m_pStyle->setParent(this);
  // Replaces the width of 372 from SetupUi: 8 + 254 + 92 + 8 makes 362, the two controls between
  // their side margins.
  resize(362, 58);
  for (QWidget* w : std::initializer_list<QWidget*>{this, Edit_ContentSearch, BTN_ContentSearch})
    w->setMouseTracking(true);
  Edit_ContentSearch->setStyle(m_pStyle);
  BTN_ContentSearch->setStyle(m_pStyle);
  connect(BTN_ContentSearch, &QPushButton::clicked, this, &CVLSearchPanel::OnBnClickedBtnContentSearch);
}

CVLSearchPanel::~CVLSearchPanel() = default;

void CVLSearchPanel::SetupUi() {
  setObjectName("VLSearchPanelWnd");
  setWindowTitle("VLSearchPanel");
  resize(372, 58);
  horizontalLayout = new QHBoxLayout(this);
  horizontalLayout->setObjectName("horizontalLayout");
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(8, 11, 8, 8);
  Edit_ContentSearch = new QLineEdit(this);
  Edit_ContentSearch->setObjectName("Edit_ContentSearch");
  Edit_ContentSearch->setFixedWidth(254);
  Edit_ContentSearch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  horizontalLayout->addWidget(Edit_ContentSearch);
  BTN_ContentSearch = new QPushButton(this);
  BTN_ContentSearch->setObjectName("BTN_ContentSearch");
  BTN_ContentSearch->setFixedSize(92, 39);
  BTN_ContentSearch->setFlat(true);
  BTN_ContentSearch->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
  horizontalLayout->addWidget(BTN_ContentSearch);
  QMetaObject::connectSlotsByName(this);
}

void CVLSearchPanel::ShowPanel(bool show) {
  if (!show) {
    hide();
    return;
  }
  const QWidget* main = g_pMainFrame ? static_cast<const QWidget*>(g_pMainFrame)
                                     : parentWidget() ? parentWidget()->window() : nullptr;
  if (main) {
    const QRect frame = main->geometry();
    // The panel is 362 wide, so 375 leaves 13 pixels at the right: in a frame at x 100, 1000 wide,
    // it runs from 725 to 1087.
    move(frame.x() + frame.width() - 375, frame.y() + 35);
  }
  Edit_ContentSearch->clear();
  this->show();
  raise();
}

void CVLSearchPanel::OnBnClickedBtnContentSearch() {
  const QString text = Edit_ContentSearch->text();
  // Only a text without any character counts as empty; spaces are sent.
  if (text.isEmpty()) {
    Edit_ContentSearch->setFocus();
    return;
  }
  LaunchClientSearch(text);
  ShowPanel(false);
}

void CVLSearchPanel::paintEvent(QPaintEvent*) { paint_style_sheet_background(this); }
