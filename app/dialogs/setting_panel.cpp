/*
 * Shows the player's settings and writes changes to them into the shared CVLSettingCfg instance,
 * which also fills the controls. Init fills them before the constructor connects the slots; after
 * that a change goes from control to slot to store, and on to autostart, file associations or the
 * boss key where it concerns them. Key presses in a hot-key edit pass through eventFilter to
 * keyPressEvent, which names the key, compares it with the other edits and stores it.
 * HotKeyEdit::rows ties each edit to its store string; display, capture and storing all walk that
 * table.
 */
#include "app/dialogs/setting_panel.h"

#include "app/controls/restyle.h"
#include "app/controls/style_sheet_paint.h"
#include "app/controls/window_drag.h"
#include "app/dialogs/msg_box.h"
#include "app/settings/key_name_table.h"
#include "app/settings/setting_cfg.h"
#include "platform/window/virtual_key.h"
#include "services/autostart.h"
#include "services/file_associations.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace {

constexpr int kSavedNoticeMs = 2000;
// Virtual-key numbers, the numbering HotKeyCaptureText is given, not Qt::Key values; keyPressEvent
// tests the same three keys by their Qt names.
constexpr int kShift = 16, kCtrl = 17, kAlt = 18;

// Each hot-key edit and the store string it shows.
struct hot_key_row {
  // Both are pointers to members, so the table holds no panel and no store: a row is applied with
  // this->*row.edit and cfg.*row.stored.
  QLineEdit* CVLSettingPanel::*edit;
  std::string CVLSettingCfg::*stored;
};

}  // namespace

// The fixed order of the prefixes makes equal combinations equal strings, which HotKeyTextsDiffer
// relies on: Alt then Shift with a key named A gives "Shift+Alt+A", whichever was pressed first.
// Modifiers other than these three leave no trace in the text.
QString HotKeyCaptureText(Qt::KeyboardModifiers modifiers, int virtual_key) {
  if (virtual_key == kShift || virtual_key == kCtrl || virtual_key == kAlt) return QString();
  QString text;
  if (modifiers & Qt::ShiftModifier) text += "Shift+";
  if (modifiers & Qt::ControlModifier) text += "Ctrl+";
  if (modifiers & Qt::AltModifier) text += "Alt+";
  return text + KeyNameTable::NameOf(virtual_key);
}

// A set drops repeats, so its size falls below the list's as soon as two texts match: eight texts
// with one pair make a set of 7, and the result is false. The comparison is of exact strings,
// upper and lower case being different.
bool HotKeyTextsDiffer(const QStringList& texts) {
  return std::set<QString>(texts.begin(), texts.end()).size() == static_cast<size_t>(texts.size());
}

// A nested struct, because the edits are private members and only code belonging to the class may
// name them. A further hot key needs a row here as well as one in SetupUi's hot_keys: without it
// the edit would get no event filter, show no stored key and be left out of the conflict test.
struct CVLSettingPanel::HotKeyEdit {
  static const std::vector<hot_key_row>& rows() {
    static const std::vector<hot_key_row> table = {
        {&CVLSettingPanel::Edit_HotKey_Pause, &CVLSettingCfg::HotKeyPause},
        {&CVLSettingPanel::Edit_HotKey_Forward, &CVLSettingCfg::HotKeyForward},
        {&CVLSettingPanel::Edit_HotKey_Backward, &CVLSettingCfg::HotKeyBackward},
        {&CVLSettingPanel::Edit_HotKey_VolumeAdd, &CVLSettingCfg::HotKeyVolumeAdd},
        {&CVLSettingPanel::Edit_HotKey_VolumeDec, &CVLSettingCfg::HotKeyVolumeDec},
        {&CVLSettingPanel::Edit_HotKey_PreVideo, &CVLSettingCfg::HotKeyPreVideo},
        {&CVLSettingPanel::Edit_HotKey_NextVideo, &CVLSettingCfg::HotKeyNextVideo},
        {&CVLSettingPanel::Edit_HotKey_Boss, &CVLSettingCfg::HotKeyBoss},
    };
    return table;
  }
};

CVLSettingPanel::CVLSettingPanel(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetupUi();
  m_pStyle = new CVLUnDotLineStyle();
  m_pStyle->setParent(this);
  // Init must run after SetupUi and after m_pStyle is made, since it uses both, and before the
  // connects below. Setting a box emits stateChanged, so with the slots already connected, merely
  // making the panel would set autostart or associations again.
  Init();
  connect(BTN_Close, &QPushButton::clicked, this, &QDialog::close);
  connect(BTN_BasicSet, &QPushButton::clicked, this, &CVLSettingPanel::OnBnClickedBtnBasicSet);
  connect(BTN_HotKey, &QPushButton::clicked, this, &CVLSettingPanel::OnBnClickedBtnHotKey);
  connect(BTN_ResetDefault, &QPushButton::clicked, this, &CVLSettingPanel::OnBnClickedBtnResetDefault);
  // stateChanged also comes when code changes a box, while a radio button's clicked comes from a
  // click and not from setChecked. So SetBoxesFromStore can run the check-box slots but not the
  // two radio slots.
  connect(ChkBox_Self_Start, &QCheckBox::stateChanged, this, &CVLSettingPanel::OnStateChangedChkBoxSelfStart);
  connect(RadioBtn_HideOnClose, &QRadioButton::clicked, this, &CVLSettingPanel::OnBnClickedBtnHideOnClose);
  connect(RadioBtn_ExitPro, &QRadioButton::clicked, this, &CVLSettingPanel::OnBnClickedBtnExitPro);
  connect(ChkBox_PauseOnClose, &QCheckBox::stateChanged, this, &CVLSettingPanel::OnStateChangedChkBoxPauseOnClose);
  connect(ChkBox_ClearPlayList, &QCheckBox::stateChanged, this, &CVLSettingPanel::OnStateChangedChkBoxClearPlayList);
  connect(ChkBox_Associate, &QCheckBox::stateChanged, this, &CVLSettingPanel::OnStateChangedChkBoxAssociate);
}

CVLSettingPanel::~CVLSettingPanel() = default;

void CVLSettingPanel::SetupUi() {
  setObjectName("VLSettingPanel");
  setWindowTitle("VLSettingPanel");
  resize(556, 422);
  const auto label = [](QWidget* parent, const char* name, const QRect& at, const QString& text, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    // An empty alignment leaves QLabel's default in place; Label_Associate is made that way.
    if (align) l->setAlignment(align);
    return l;
  };
  const auto button = [](QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    return b;
  };
  const auto line = [](QWidget* parent, const char* name, const QRect& at, QFrame::Shape shape) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setGeometry(at);
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    f->setStyleSheet(QString());
    return f;
  };

  // The title bar's 52 pixels lie on top; below it a column 121 wide stands beside the pages and
  // the 38 pixel bar under them. At the initial height of 422 that leaves 332 for a page, and the
  // controls on the pages have fixed coordinates that must stay within it.
  verticalLayout_2 = new QVBoxLayout(this);
  verticalLayout_2->setObjectName("verticalLayout_2");
  verticalLayout_2->setSpacing(0);
  verticalLayout_2->setContentsMargins(0, 0, 0, 0);

  TitleBarSetPanel_Widget = new QWidget(this);
  TitleBarSetPanel_Widget->setObjectName("TitleBarSetPanel_Widget");
  TitleBarSetPanel_Widget->setFixedHeight(52);
  Label_Setting = label(TitleBarSetPanel_Widget, "Label_Setting", {20, 14, 78, 24}, QString(), Qt::AlignCenter);
  Label_Setting->setFixedSize(78, 24);
  BTN_Close = button(TitleBarSetPanel_Widget, "BTN_Close");
  BTN_Close->setGeometry(518, 19, 15, 14);
  BTN_Close->setFixedSize(15, 14);
  Line_SetPanelHorizSeparator =
      line(TitleBarSetPanel_Widget, "Line_SetPanelHorizSeparator", {1, 51, 554, 3}, QFrame::HLine);
  verticalLayout_2->addWidget(TitleBarSetPanel_Widget);

  horizontalLayout_3 = new QHBoxLayout();
  horizontalLayout_3->setObjectName("horizontalLayout_3");
  horizontalLayout_3->setSpacing(0);
  OptionSetPanel_Widget = new QWidget(this);
  OptionSetPanel_Widget->setObjectName("OptionSetPanel_Widget");
  OptionSetPanel_Widget->setFixedWidth(121);
  BTN_BasicSet = button(OptionSetPanel_Widget, "BTN_BasicSet");
  BTN_BasicSet->setGeometry(0, 10, 119, 38);
  BTN_BasicSet->setFixedSize(119, 38);
  BTN_BasicSet->setStyleSheet(QString());
  BTN_HotKey = button(OptionSetPanel_Widget, "BTN_HotKey");
  BTN_HotKey->setGeometry(0, 48, 119, 38);
  BTN_HotKey->setFixedSize(119, 38);
  BTN_HotKey->setStyleSheet("border:none;");
  Line_SetPanelVertSeparator = line(OptionSetPanel_Widget, "Line_SetPanelVertSeparator", {120, 0, 3, 350}, QFrame::VLine);
  horizontalLayout_3->addWidget(OptionSetPanel_Widget);

  verticalLayout = new QVBoxLayout();
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setSpacing(0);
  stackedWidget = new QStackedWidget(this);
  stackedWidget->setObjectName("stackedWidget");

  // Made without a parent: addWidget hands the page to the stack, which then owns it. The order of
  // the addWidget calls gives the page numbers, 0 for this page and 1 for the hot keys, and
  // ShowPage and Init depend on them.
  BasicSetPanel_Widget = new QWidget();
  BasicSetPanel_Widget->setObjectName("BasicSetPanel_Widget");
  const Qt::Alignment left_middle = Qt::AlignLeft | Qt::AlignVCenter;
  Label_Start = label(BasicSetPanel_Widget, "Label_Start", {25, 15, 70, 18}, "系统启动时", left_middle);
  ChkBox_Self_Start = new QCheckBox("开机自动运行 VelorTesmo", BasicSetPanel_Widget);
  ChkBox_Self_Start->setObjectName("ChkBox_Self_Start");
  ChkBox_Self_Start->setGeometry(50, 40, 191, 18);
  Label_CloseMainWnd = label(BasicSetPanel_Widget, "Label_CloseMainWnd", {25, 70, 70, 18}, "关闭软件后", left_middle);
  // The group makes the two radio buttons exclusive, so checking one clears the other;
  // SetBoxesFromStore needs to check only one.
  buttonGroup = new QButtonGroup(this);
  buttonGroup->setObjectName("buttonGroup");
  RadioBtn_HideOnClose = new QRadioButton("最小化到托盘", BasicSetPanel_Widget);
  RadioBtn_HideOnClose->setObjectName("RadioBtn_HideOnClose");
  RadioBtn_HideOnClose->setGeometry(50, 95, 200, 18);
  buttonGroup->addButton(RadioBtn_HideOnClose);
  RadioBtn_ExitPro = new QRadioButton("退出程序", BasicSetPanel_Widget);
  RadioBtn_ExitPro->setObjectName("RadioBtn_ExitPro");
  RadioBtn_ExitPro->setGeometry(50, 125, 200, 18);
  buttonGroup->addButton(RadioBtn_ExitPro);
  ChkBox_PauseOnClose = new QCheckBox("最小化时暂停播放", BasicSetPanel_Widget);
  ChkBox_PauseOnClose->setObjectName("ChkBox_PauseOnClose");
  ChkBox_PauseOnClose->setGeometry(50, 156, 201, 18);
  Label_Exit = label(BasicSetPanel_Widget, "Label_Exit", {25, 192, 70, 18}, "退出软件后", left_middle);
  ChkBox_ClearPlayList = new QCheckBox("清空播放列表", BasicSetPanel_Widget);
  ChkBox_ClearPlayList->setObjectName("ChkBox_ClearPlayList");
  ChkBox_ClearPlayList->setGeometry(50, 222, 221, 18);
  Label_Associate = label(BasicSetPanel_Widget, "Label_Associate", {25, 252, 80, 18}, "文件关联", Qt::Alignment());
  ChkBox_Associate = new QCheckBox("关联全部视频类文件", BasicSetPanel_Widget);
  ChkBox_Associate->setObjectName("ChkBox_Associate");
  ChkBox_Associate->setGeometry(50, 280, 221, 18);
  stackedWidget->addWidget(BasicSetPanel_Widget);

  HotKeySetPanel_Widget = new QWidget();
  HotKeySetPanel_Widget->setObjectName("HotKeySetPanel_Widget");
  // label and edit are addresses of the panel's own pointers, so the loop below fills the members
  // through them. The edit_text values last only until Init, where ShowHotKeys puts the stored
  // keys in their place.
  struct {
    QLabel** label;
    QLineEdit** edit;
    const char* label_name;
    const char* edit_name;
    const char* label_text;
    const char* edit_text;
  } const hot_keys[] = {
      {&Label_HotKey_Pause, &Edit_HotKey_Pause, "Label_HotKey_Pause", "Edit_HotKey_Pause", "播放/暂停", "空格"},
      {&Label_HotKey_Forward, &Edit_HotKey_Forward, "Label_HotKey_Forward", "Edit_HotKey_Forward", "快进", "→"},
      {&Label_HotKey_Backward, &Edit_HotKey_Backward, "Label_HotKey_Backward", "Edit_HotKey_Backward", "快退", "←"},
      {&Label_HotKey_VolumeAdd, &Edit_HotKey_VolumeAdd, "Label_HotKey_VolumeAdd", "Edit_HotKey_VolumeAdd", "音量加", "↑"},
      {&Label_HotKey_VolumeDec, &Edit_HotKey_VolumeDec, "Label_HotKey_VolumeDec", "Edit_HotKey_VolumeDec", "音量减", "↓"},
      {&Label_HotKey_PreVideo, &Edit_HotKey_PreVideo, "Label_HotKey_PreVideo", "Edit_HotKey_PreVideo", "上一集", "Alt+←"},
      {&Label_HotKey_NextVideo, &Edit_HotKey_NextVideo, "Label_HotKey_NextVideo", "Edit_HotKey_NextVideo", "下一集", "Alt+→"},
      {&Label_HotKey_Boss, &Edit_HotKey_Boss, "Label_HotKey_Boss", "Edit_HotKey_Boss", "老板键", "Alt+A"},
  };
  // Rows start at 20 and lie 40 apart, so the eighth is at 300 and its edit ends at 321, inside
  // the page. An edit is 24 high and a label 18; starting the edit 3 higher puts both on the same
  // centre line.
  int y = 20;
  for (const auto& k : hot_keys) {
    *k.label = label(HotKeySetPanel_Widget, k.label_name, {22, y, 70, 18}, k.label_text, Qt::AlignRight | Qt::AlignVCenter);
    *k.edit = new QLineEdit(k.edit_text, HotKeySetPanel_Widget);
    (*k.edit)->setObjectName(k.edit_name);
    (*k.edit)->setGeometry(118, y - 3, 260, 24);
    (*k.edit)->setReadOnly(true);
    y += 40;
  }
  stackedWidget->addWidget(HotKeySetPanel_Widget);
  verticalLayout->addWidget(stackedWidget);

  SetReSetPanel_Widget = new QWidget(this);
  SetReSetPanel_Widget->setObjectName("SetReSetPanel_Widget");
  SetReSetPanel_Widget->setFixedHeight(38);
  horizontalLayout_2 = new QHBoxLayout(SetReSetPanel_Widget);
  horizontalLayout_2->setObjectName("horizontalLayout_2");
  horizontalLayout_2->setSpacing(0);
  horizontalLayout_2->setContentsMargins(0, 0, 21, 0);
  // This spacer takes up the free width and holds the label and button at the right. When
  // Label_SetSaved hides, its width goes to the spacer, so the button does not move as the notice
  // comes and goes.
  horizontalLayout_2->addItem(new QSpacerItem(311, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  Label_SetSaved = new QLabel(SetReSetPanel_Widget);
  Label_SetSaved->setObjectName("Label_SetSaved");
  Label_SetSaved->setFixedSize(116, 29);
  horizontalLayout_2->addWidget(Label_SetSaved);
  horizontalLayout_2->addItem(new QSpacerItem(15, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  BTN_ResetDefault = button(SetReSetPanel_Widget, "BTN_ResetDefault");
  BTN_ResetDefault->setFixedSize(94, 25);
  horizontalLayout_2->addWidget(BTN_ResetDefault);
  verticalLayout->addWidget(SetReSetPanel_Widget);
  horizontalLayout_3->addLayout(verticalLayout);
  verticalLayout_2->addLayout(horizontalLayout_3);
  QMetaObject::connectSlotsByName(this);
}

void CVLSettingPanel::Init() {
  CVLSettingCfg& cfg = CVLSettingCfg::instance();
  // Runs ahead of SetBoxesFromStore, which shows what the store holds at that moment.
  cfg.ReadAssociationState();
  stackedWidget->setCurrentIndex(0);
  Label_SetSaved->hide();
  // Set by hand, not through ShowPage(0): the stack is already on page 0, and ShowPage would
  // return before marking either button.
  set_style_property(BTN_BasicSet, "Selected", true);
  set_style_property(BTN_HotKey, "Selected", false);
  SetBoxesFromStore();
  ShowHotKeys();
  // Until here m_pSavedTimer is null, and ShowSavedNotice uses it unchecked. Filling the boxes
  // above does not reach it only because their slots are not connected yet.
  m_pSavedTimer = new QTimer(this);
  connect(m_pSavedTimer, &QTimer::timeout, this, &CVLSettingPanel::OnSavedTimer);
  // setStyle does not take ownership: the one style object is shared by these widgets and belongs
  // to the panel through setParent.
  for (QWidget* w : std::initializer_list<QWidget*>{
           Label_Setting, BTN_Close, BTN_BasicSet, BTN_HotKey, ChkBox_Self_Start, RadioBtn_ExitPro,
           RadioBtn_HideOnClose, ChkBox_PauseOnClose, ChkBox_ClearPlayList, BTN_ResetDefault, Edit_HotKey_Boss,
           ChkBox_Associate})
    w->setStyle(m_pStyle);
  for (const hot_key_row& row : HotKeyEdit::rows()) (this->*row.edit)->installEventFilter(this);
}

// Copies the store into the controls. stateChanged is emitted only for a box whose state really
// changes, and its slot then writes the same value back into the store, so the fields still to be
// read are not disturbed.
void CVLSettingPanel::SetBoxesFromStore() {
  const CVLSettingCfg& cfg = CVLSettingCfg::instance();
  (cfg.HideOnClose ? RadioBtn_HideOnClose : RadioBtn_ExitPro)->setChecked(true);
  ChkBox_Self_Start->setCheckState(cfg.AutoRun ? Qt::Checked : Qt::Unchecked);
  ChkBox_PauseOnClose->setCheckState(cfg.PauseOnClose ? Qt::Checked : Qt::Unchecked);
  ChkBox_ClearPlayList->setCheckState(cfg.ClearListOnClose ? Qt::Checked : Qt::Unchecked);
  ChkBox_Associate->setCheckState(cfg.FileAssociate ? Qt::Checked : Qt::Unchecked);
}

void CVLSettingPanel::ShowHotKeys() {
  const CVLSettingCfg& cfg = CVLSettingCfg::instance();
  for (const hot_key_row& row : HotKeyEdit::rows()) (this->*row.edit)->setText(HotKeyDisplayText(cfg.*row.stored));
}

void CVLSettingPanel::ShowSavedNotice() {
  Label_SetSaved->show();
  // Starting over makes the time count from the latest change: changes at 0 and 1.5 seconds hide
  // the notice at 3.5 seconds, not at 2.
  m_pSavedTimer->stop();
  m_pSavedTimer->start(kSavedNoticeMs);
}

void CVLSettingPanel::OnSavedTimer() {
  // The timer is not single-shot; without this stop it would fire again every two seconds.
  m_pSavedTimer->stop();
  Label_SetSaved->hide();
}

void CVLSettingPanel::OnBnClickedBtnClose() { close(); }

void CVLSettingPanel::ShowPage(int page) {
  // Clicking the button of the page already shown changes nothing, and neither button is restyled.
  if (stackedWidget->currentIndex() == page) return;
  stackedWidget->setCurrentIndex(page);
  set_style_property(BTN_BasicSet, "Selected", page == 0);
  set_style_property(BTN_HotKey, "Selected", page == 1);
}

void CVLSettingPanel::OnBnClickedBtnBasicSet() { ShowPage(0); }

void CVLSettingPanel::OnBnClickedBtnHotKey() { ShowPage(1); }

void CVLSettingPanel::OnStateChangedChkBoxSelfStart(int iState) {
  CVLSettingCfg& cfg = CVLSettingCfg::instance();
  // iState is a Qt::CheckState, 0 for unchecked and 2 for checked, hence the test against 0 here
  // and in the other check-box slots.
  cfg.AutoRun = iState != 0;
  set_autostart(cfg.AutoRun);
  ShowSavedNotice();
}

// clicked is emitted also for a radio button that is already checked, so a repeated click stores
// the same value and shows the notice again.
void CVLSettingPanel::OnBnClickedBtnHideOnClose() {
  CVLSettingCfg::instance().HideOnClose = true;
  ShowSavedNotice();
}

void CVLSettingPanel::OnBnClickedBtnExitPro() {
  CVLSettingCfg::instance().HideOnClose = false;
  ShowSavedNotice();
}

void CVLSettingPanel::OnStateChangedChkBoxPauseOnClose(int iState) {
  CVLSettingCfg::instance().PauseOnClose = iState != 0;
  ShowSavedNotice();
}

void CVLSettingPanel::OnStateChangedChkBoxClearPlayList(int iState) {
  CVLSettingCfg::instance().ClearListOnClose = iState != 0;
  ShowSavedNotice();
}

void CVLSettingPanel::OnStateChangedChkBoxAssociate(int iState) {
  CVLSettingCfg& cfg = CVLSettingCfg::instance();
  // The store changes first, then the associations follow in the direction of the new state:
  // checking the box makes them, clearing it removes them.
  cfg.FileAssociate = iState != 0;
  if (cfg.FileAssociate)
    associate_file_types(L"");
  else
    remove_file_associations(false);
  ShowSavedNotice();
}

void CVLSettingPanel::OnBnClickedBtnResetDefault() {
  CVLSettingCfg::instance().SetDefaultHotKeys();
  ShowHotKeys();
  // The store's boss key may just have changed, so it is registered anew; this has to come after
  // SetDefaultHotKeys, as RegisterBossKey takes the key from the store.
  RegisterBossKey();
  // A box that changes here runs its slot: autostart and associations are
  // taken back, and the notice shows.
  SetBoxesFromStore();
}

void CVLSettingPanel::RegisterBossKey() {
  // The main window is the panel's outermost owner (panel, floating layer,
  // main window).
  QWidget* main = this;
  while (main->parentWidget()) main = main->parentWidget();
  // Without an owner the loop ends at the panel itself, and 0 is passed in place of a window.
  CVLSettingCfg::instance().RegisterHotKeys(main == this ? 0 : main->winId());
}

bool CVLSettingPanel::eventFilter(QObject* watched, QEvent* event) {
  // Tab still moves between the edits.
  const auto* key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride
                        ? static_cast<QKeyEvent*>(event)
                        : nullptr;
  // key is null for any event other than a key press or shortcut override; those events and both
  // Tab directions get the default handling, and all other keys go to the capture.
  if (!key || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return QDialog::eventFilter(watched, event);
  // Qt sends ShortcutOverride ahead of the key press; accepting it makes the key arrive as an
  // ordinary KeyPress, which the branch below then captures.
  if (event->type() == QEvent::ShortcutOverride) {
    // No shortcut of the application takes a key meant for the capture.
    event->accept();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    // Handled, the dialog's default handling included: an event left
    // unaccepted would go on to the edit's parents, the panel among them,
    // and be captured a second time.
    event->accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Reached from eventFilter for a hot-key edit, or directly when the panel gets the key. The edit
// is found by focus, not passed in; with no line edit focused, or for Shift, Ctrl or Alt alone,
// nothing is captured.
void CVLSettingPanel::keyPressEvent(QKeyEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(focusWidget());
  const int key = event->key();
  if (!edit || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt) {
    QDialog::keyPressEvent(event);
    return;
  }
  // The key as the keyboard has it, unshifted: Shift+1 is Shift and 1.
  const int virtual_key = static_cast<int>(platform::virtual_key_from_keycode(static_cast<uint8_t>(event->nativeScanCode())));
  const QString text = HotKeyCaptureText(event->modifiers(), virtual_key);
  // The new text and those of the other seven edits make the eight to compare. The edit's own old
  // text is left out, so pressing the key it already shows is no conflict.
  QStringList texts{text};
  for (const hot_key_row& row : HotKeyEdit::rows())
    if (this->*row.edit != edit) texts << (this->*row.edit)->text();
  if (!HotKeyTextsDiffer(texts)) {
    // On a conflict neither the edit nor the store has been touched, so the old key stays in force
    // and no saved notice appears.
    CVLMsgBox box(this);
    box.ShowMsg(this, "快捷键有冲突，请修改!", CVLMsgBox::TypeOk);
  } else {
    edit->setText(text);
    for (const hot_key_row& row : HotKeyEdit::rows()) {
      if (this->*row.edit != edit) continue;
      // The store must have the key before RegisterBossKey runs, because that call passes on only
      // a window. Of the eight keys, the boss key alone is registered here; for the others the
      // change ends in the store.
      CVLSettingCfg::instance().*row.stored = HotKeyFromText(text);
      if (edit == Edit_HotKey_Boss) RegisterBossKey();
    }
    ShowSavedNotice();
  }
  // The dialog's own handling follows a capture too, so Escape still closes the panel.
  QDialog::keyPressEvent(event);
}

void CVLSettingPanel::mousePressEvent(QMouseEvent* event) {
  // The window is frameless and has no system title bar to drag it by, so a left press on the
  // panel serves for moving it.
  drag_on_left_press(this, event);
  QDialog::mousePressEvent(event);
}

void CVLSettingPanel::paintEvent(QPaintEvent*) { paint_style_sheet_background(this); }
