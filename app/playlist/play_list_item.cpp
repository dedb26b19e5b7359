/*
 * Builds and updates the widget of one play-list row. The constructor lays out the form, then Init
 * checks the file, sets the first look and connects the delete button, whose click emits the row's
 * path. State, hover and selection become dynamic properties for the style sheet to match. A new
 * path or a new width runs through ShowElidedName, which fits the name to its label.
 */
#include "app/playlist/play_list_item.h"

#include "app/controls/restyle.h"
#include "app/controls/style_sheet_paint.h"
#include "app/media/file_names.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

const char* state_name(int state) {
  switch (state) {
    case CVLPlayListItem::StatePlaying:
      return "playing";
    case CVLPlayListItem::StateStop:
      return "stop";
    case CVLPlayListItem::StateInexist:
      return "inexist";
    default:
      return "none";
  }
}

}  // namespace

// The readable name is for display; m_szPath keeps the path as given, because delete_item sends it
// and the panel looks its row up by the exact text.
CVLPlayListItem::CVLPlayListItem(const QString& path, QWidget* parent)
    : QWidget(parent), m_szFileName(velor::ReadableName(QFileInfo(path).fileName())), m_szPath(path) {
  setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
  SetupUi();
  Init();
}

void CVLPlayListItem::SetupUi() {
  setObjectName("VLPlayListItemWnd");
  resize(400, 35);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The height of 35 equals row_height in the panel, which sizes the list rows; change the two
  // together.
  setMinimumSize(0, 35);
  setMaximumSize(16777215, 35);
  horizontalLayout = new QHBoxLayout(this);
  horizontalLayout->setObjectName("horizontalLayout");
  horizontalLayout->setSpacing(4);
  horizontalLayout->setContentsMargins(14, 0, 10, 0);
  Label_Item_Playing = new QLabel(this);
  Label_Item_Playing->setObjectName("Label_Item_Playing");
  Label_Item_Playing->setFixedSize(8, 10);
  horizontalLayout->addWidget(Label_Item_Playing);
  horizontalLayout->addItem(new QSpacerItem(12, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  Label_Item_Name = new QLabel(this);
  Label_Item_Name->setObjectName("Label_Item_Name");
  // The name is elided to the room it gets; it never widens the row.
  Label_Item_Name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  horizontalLayout->addWidget(Label_Item_Name);
  Label_Item_Error = new QLabel(this);
  Label_Item_Error->setObjectName("Label_Item_Error");
  Label_Item_Error->setFixedSize(31, 17);
  Label_Item_Error->setAlignment(Qt::AlignCenter);
  horizontalLayout->addWidget(Label_Item_Error);
  BTN_Item_Delete = new QPushButton(this);
  BTN_Item_Delete->setObjectName("BTN_Item_Delete");
  BTN_Item_Delete->setFixedSize(11, 11);
  BTN_Item_Delete->setStyleSheet("");
  BTN_Item_Delete->setAutoDefault(true);
  BTN_Item_Delete->setFlat(true);
  horizontalLayout->addWidget(BTN_Item_Delete);
  setWindowTitle("VLPlayListItem");
  QMetaObject::connectSlotsByName(this);
}

void CVLPlayListItem::Init() {
  // Without tracking, moves arrive only while a button is held. The children need it too, since
  // the pointer is mostly over one of them, and a move that a label ignores goes on to the row.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(BTN_Item_Delete),
                     static_cast<QWidget*>(Label_Item_Name), static_cast<QWidget*>(Label_Item_Playing),
                     static_cast<QWidget*>(Label_Item_Error)})
    w->setMouseTracking(true);
  m_bExist = QFile::exists(m_szPath);
  Label_Item_Playing->setEnabled(false);
  BTN_Item_Delete->setEnabled(false);
  Label_Item_Error->hide();
  Label_Item_Error->setPixmap(QPixmap(":/skin/playitem_error.png"));
  m_pStyle = new CVLUnDotLineStyle();
  m_pStyle->setParent(this);
  for (QWidget* w : {static_cast<QWidget*>(BTN_Item_Delete), static_cast<QWidget*>(Label_Item_Playing),
                     static_cast<QWidget*>(Label_Item_Name), static_cast<QWidget*>(Label_Item_Error)})
    w->setStyle(m_pStyle);
  // The path is read at the click, so a reused widget sends its new path over the same connection.
  connect(BTN_Item_Delete, &QPushButton::clicked, this, [this] { emit delete_item(m_szPath); });
  ShowElidedName();
}

// StateInexist also clears m_bExist, which stays false until Reuse checks a file again. After it,
// SetState(StateNone) gives the row the state "none" while the name label stays "inexist".
void CVLPlayListItem::SetState(int state) {
  const bool changed = state != m_nState;
  m_nState = state;
  Label_Item_Playing->setEnabled(state == StatePlaying || state == StateInexist);
  if (state == StateInexist) m_bExist = false;
  const char* name = state_name(state);
  if (state != StateInexist) Label_Item_Name->setProperty("state", name);
  setProperty("state", name);
  // A row whose file was missing keeps the missing look whatever its state.
  if (!m_bExist) Label_Item_Name->setProperty("state", "inexist");
  if (changed) {
    restyle(Label_Item_Name);
    restyle(this);
  }
}

void CVLPlayListItem::SetError(bool error) { Label_Item_Error->setVisible(error); }

// isHidden tells whether the label itself was hidden; isVisible would be false for a marked row
// whose list is not on screen.
bool CVLPlayListItem::IsError() const { return !Label_Item_Error->isHidden(); }

void CVLPlayListItem::SetHover(bool hover) {
  BTN_Item_Delete->setEnabled(hover);
  // Every mouse move lands here: restyle only when the look changes.
  if (Label_Item_Name->property("hover") != QVariant(hover)) set_style_property(Label_Item_Name, "hover", hover);
}

void CVLPlayListItem::SetSelected(bool selected) { set_style_property(this, "selected", selected); }

void CVLPlayListItem::SetPath(const QString& path) {
  m_szPath = path;
  m_szFileName = velor::ReadableName(QFileInfo(path).fileName());
  ShowElidedName();
}

// m_bExist has to be set before SetState, which reads it to choose the look of the name; the old
// value would carry the previous file's look over.
void CVLPlayListItem::Reuse(const QString& path) {
  m_bExist = QFile::exists(path);
  SetPath(path);
  SetState(StateNone);
  SetError(false);
  SetHover(false);
}

void CVLPlayListItem::enterEvent(QEvent* event) {
  QWidget::enterEvent(event);
  SetHover(true);
}

void CVLPlayListItem::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  SetHover(false);
}

void CVLPlayListItem::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  SetHover(true);
}

void CVLPlayListItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ShowElidedName();
}

// Cuts the name at its right end to the label's present width. When the whole name fits, the two
// texts are equal and the empty string removes the tool tip.
void CVLPlayListItem::ShowElidedName() {
  const QString shown = fontMetrics().elidedText(m_szFileName, Qt::ElideRight, Label_Item_Name->width());
  Label_Item_Name->setText(shown);
  setToolTip(shown != m_szFileName ? m_szFileName : QString());
}

void CVLPlayListItem::paintEvent(QPaintEvent*) { paint_style_sheet_background(this); }
