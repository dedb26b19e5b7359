#pragma once
// The settings panel: a page of basic settings (autostart, what closing does,
// pause when hidden, clearing the play list at exit, file associations) and a
// page of the eight hot keys, each captured by pressing it in its edit. Every
// change takes effect at once (the store, autostart, associations, the boss
// key's registration) and shows the "saved" notice for two seconds; the
// store reaches its file at exit. The floating layer makes one panel per run
// and shows it on request; closing only hides it.
#include "app/controls/un_dot_line_style.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <string>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

class CVLSettingPanel : public QDialog {
  Q_OBJECT

 public:
  explicit CVLSettingPanel(QWidget* parent = nullptr);
  ~CVLSettingPanel() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // Hot-key capture in the focused edit (see HotKeyCaptureText).
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // A read-only edit would keep the arrows, Home, End and Ctrl+C for itself:
  // every key pressed in a hot-key edit goes to the capture instead.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void OnSavedTimer();
  void OnBnClickedBtnClose();
  void OnBnClickedBtnBasicSet();
  void OnBnClickedBtnHotKey();
  void OnBnClickedBtnResetDefault();
  void OnStateChangedChkBoxSelfStart(int iState);
  void OnBnClickedBtnHideOnClose();
  void OnBnClickedBtnExitPro();
  void OnStateChangedChkBoxPauseOnClose(int iState);
  void OnStateChangedChkBoxClearPlayList(int iState);
  void OnStateChangedChkBoxAssociate(int iState);

 private:
  struct HotKeyEdit;

  void SetupUi();
  void Init();
  void ShowSavedNotice();
  void ShowPage(int page);
  void ShowHotKeys();
  void SetBoxesFromStore();
  void RegisterBossKey();

  QVBoxLayout* verticalLayout_2;
  QWidget* TitleBarSetPanel_Widget;
  QLabel* Label_Setting;
  QPushButton* BTN_Close;
  QFrame* Line_SetPanelHorizSeparator;
  QHBoxLayout* horizontalLayout_3;
  QWidget* OptionSetPanel_Widget;
  QPushButton* BTN_BasicSet;
  QPushButton* BTN_HotKey;
  QFrame* Line_SetPanelVertSeparator;
  QVBoxLayout* verticalLayout;
  QStackedWidget* stackedWidget;
  QWidget* BasicSetPanel_Widget;
  QLabel* Label_Start;
  QCheckBox* ChkBox_Self_Start;
  QLabel* Label_CloseMainWnd;
  QButtonGroup* buttonGroup;
  QRadioButton* RadioBtn_HideOnClose;
  QRadioButton* RadioBtn_ExitPro;
  QCheckBox* ChkBox_PauseOnClose;
  QLabel* Label_Exit;
  QCheckBox* ChkBox_ClearPlayList;
  QLabel* Label_Associate;
  QCheckBox* ChkBox_Associate;
  QWidget* HotKeySetPanel_Widget;
  QLabel* Label_HotKey_Pause;
  QLineEdit* Edit_HotKey_Pause;
  QLabel* Label_HotKey_Forward;
  QLineEdit* Edit_HotKey_Forward;
  QLabel* Label_HotKey_Backward;
  QLineEdit* Edit_HotKey_Backward;
  QLabel* Label_HotKey_VolumeAdd;
  QLineEdit* Edit_HotKey_VolumeAdd;
  QLabel* Label_HotKey_VolumeDec;
  QLineEdit* Edit_HotKey_VolumeDec;
  QLabel* Label_HotKey_PreVideo;
  QLineEdit* Edit_HotKey_PreVideo;
  QLabel* Label_HotKey_NextVideo;
  QLineEdit* Edit_HotKey_NextVideo;
  QLabel* Label_HotKey_Boss;
  QLineEdit* Edit_HotKey_Boss;
  QWidget* SetReSetPanel_Widget;
  QHBoxLayout* horizontalLayout_2;
  QLabel* Label_SetSaved;
  QPushButton* BTN_ResetDefault;
  QTimer* m_pSavedTimer = nullptr;
  // Made after the form, as the dialog's last child: it outlives every
  // widget that draws with it, also when the dialog dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;
};

// The text a key press records: "Shift+", "Ctrl+", "Alt+" for the modifiers
// held, always in that order, then the key's name (nothing when the key has
// none). Shift, Ctrl and Alt alone record nothing: empty.
QString HotKeyCaptureText(Qt::KeyboardModifiers modifiers, int virtual_key);

// True when the eight hot-key texts are all different; two empty texts are
// equal too.
bool HotKeyTextsDiffer(const QStringList& texts);
