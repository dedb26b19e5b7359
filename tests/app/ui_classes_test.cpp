// Every class of the user interface carries exactly its own signals and slots,
// in order (connections by name and the invocation index depend on them),
// over exactly its base class.
#include "app/controls/play_point_tip_panel.h"
#include "app/controls/play_time_slider.h"
#include "app/controls/rolling_label.h"
#include "app/controls/un_dot_line_style.h"
#include "app/controls/volume_slider.h"
#include "app/dialogs/about_wnd.h"
#include "app/dialogs/feedback_dlg.h"
#include "app/dialogs/msg_box.h"
#include "app/dialogs/search_panel.h"
#include "app/dialogs/setting_panel.h"
#include "app/dialogs/upgrade_panel.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/main_frame.h"
#include "app/frame/play_ctrl_panel.h"
#include "app/frame/title_bar_panel.h"
#include "app/playlist/dir_add_progress_dlg.h"
#include "app/playlist/list_ctrl_widget.h"
#include "app/playlist/play_list_item.h"
#include "app/playlist/play_list_panel.h"
#include "app/video/video_play_panel.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected row of the table below. The two lists have a trailing underscore because Qt's
// headers define the plain words signals and slots as macros, which would rewrite the field names.
struct ui_class {
  const QMetaObject* meta;
  // Compared as text with the name in the meta-object, and used to label failures with the row
  // they came from.
  const char* name;
  // The nearest ancestor that has a meta-object of its own: a base without Q_OBJECT would not show
  // up here, its own parent would.
  const char* base;
  // Must match the text declaration() builds, character for character: one space after each comma,
  // and the type alone when the parameter has no name, as in "delete_item(QString)".
  std::vector<std::string> signals_;  // as declared: "name(Type parameter, ...)"
  std::vector<std::string> slots_;
};

// Rows hold only addresses of static meta-objects, so no widget is created and the test needs no
// display. A class is checked only through its row here. An empty list is a check too: it demands
// that the class adds none. Adding, renaming or reordering a signal or slot means the same edit at
// the same position here.
const ui_class ui_classes[] = {
    {&CVLAboutWnd::staticMetaObject, "CVLAboutWnd", "QDialog", {},
     {"OnBnClickedBtnClose()"}},
    {&CVLDirAddProgressDlg::staticMetaObject, "CVLDirAddProgressDlg", "QDialog", {},
     {"OnDirAddProgressTimer()", "OnBnClickedBtnClose()", "OnBnClickedBtnOK()", "OnNMThemeChangedDirAddProgressSlider(int iValue)"}},
    {&CVLFeedbackDlg::staticMetaObject, "CVLFeedbackDlg", "QDialog", {},
     {"OnBnClickedBtnSubmit()", "OnBnClickedBtnClose()", "OnEditTextChangedFeedback()"}},
    {&CVLListCtrlWidget::staticMetaObject, "CVLListCtrlWidget", "QListWidget", {},
     {}},
    {&CVLMainFloatLayer::staticMetaObject, "CVLMainFloatLayer", "QDialog", {},
     {"OnMousePosCheckTimer()", "OnPromptMsgTimer()", "TitlePanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)", "CtrlPanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)", "ListPanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)"}},
    {&CVLMainFrame::staticMetaObject, "CVLMainFrame", "QDialog", {},
     {"OnMenuOpenFile()", "OnMenuOpenFolder()", "OnMenuExit()", "OnMenuSet()", "OnMenuAbort()", "OnMenuFullScreen()", "OnMenuDefaultWin()", "OnMenuWinTopmost()", "OnMenuOrderPlay()", "OnMenuListPlay()", "OnMenuRandomPlay()", "OnMenuSinglePlay()", "OnMenuSingleLoop()", "OnMenuLeftRevolve()", "OnMenuRightRevolve()", "OnMenuShowMainWnd()", "OnPauseClickTimer()", "OnBnClickedBtnErrorReturn()", "iconIsActived(QSystemTrayIcon::ActivationReason reason)"}},
    {&CVLMsgBox::staticMetaObject, "CVLMsgBox", "QDialog", {},
     {"OnBnClickedBtnClose()", "OnBnClickedBtnYes()", "OnBnClickedBtnNo()"}},
    {&CVLPlayCtrlPanel::staticMetaObject, "CVLPlayCtrlPanel", "QWidget", {},
     {"OnBnClickedBtnPlayPause()", "OnBnClickedBtnStop()", "OnBnClickedBtnPlayPre()", "OnBnClickedBtnPlayNext()", "OnBnClickedBtnVolume()", "OnBnClickedBtnFullScreen()", "OnBnClickedBtnPlaylist()"}},
    {&CVLPlayListItem::staticMetaObject, "CVLPlayListItem", "QWidget", {"delete_item(QString)"},
     {}},
    {&CVLPlayListPanel::staticMetaObject, "CVLPlayListPanel", "QWidget", {},
     {"OnShowContextMenu()", "OnBnClickedBtnAddFile()", "OnBnClickedBtnPlaymodel()", "OnPlayListItemClicked(QListWidgetItem* pItem)", "OnPlayListItemDoubleClicked(QListWidgetItem* pItem)", "OnBnClickedBtnDelItem(QString szPath)", "OnMenuOrderPlay()", "OnMenuListPlay()", "OnMenuRandomPlay()", "OnMenuSinglePlay()", "OnMenuSingleLoop()"}},
    {&CVLPlayPointTipPanel::staticMetaObject, "CVLPlayPointTipPanel", "QWidget", {},
     {}},
    {&CVLPlayTimeSlider::staticMetaObject, "CVLPlayTimeSlider", "QSlider", {"signalChangedSeek(int value)"},
     {}},
    {&CVLQLabel::staticMetaObject, "CVLQLabel", "QLabel", {},
     {"OnRollingTimer()"}},
    {&CVLSearchPanel::staticMetaObject, "CVLSearchPanel", "QDialog", {},
     {"OnBnClickedBtnContentSearch()"}},
    {&CVLSettingPanel::staticMetaObject, "CVLSettingPanel", "QDialog", {},
     {"OnSavedTimer()", "OnBnClickedBtnClose()", "OnBnClickedBtnBasicSet()", "OnBnClickedBtnHotKey()", "OnBnClickedBtnResetDefault()", "OnStateChangedChkBoxSelfStart(int iState)", "OnBnClickedBtnHideOnClose()", "OnBnClickedBtnExitPro()", "OnStateChangedChkBoxPauseOnClose(int iState)", "OnStateChangedChkBoxClearPlayList(int iState)", "OnStateChangedChkBoxAssociate(int iState)"}},
    {&CVLTitleBarPanel::staticMetaObject, "CVLTitleBarPanel", "QWidget", {},
     {"OnBnClickedBtnClose()", "OnBnClickedBtnMaxNormal()", "OnBnClickedBtnMin()", "OnBnClickedBtnProMenu()", "OnBnClickedBtnSearch()", "OnMenuOpenFile()", "OnMenuOpenFolder()", "OnMenuOnlineUpGrade()", "OnMenuFeedBack()", "OnMenuSet()", "OnMenuAbort()", "OnMenuExit()"}},
    {&CVLUnDotLineStyle::staticMetaObject, "CVLUnDotLineStyle", "QProxyStyle", {},
     {}},
    {&CVLUpgradePanel::staticMetaObject, "CVLUpgradePanel", "QDialog", {},
     {"OnBnClickedBtnClose()", "OnBnClickedBtnUpgrade()"}},
    {&CVLVolumeSlider::staticMetaObject, "CVLVolumeSlider", "QSlider", {"signalChangedSeek(int value)", "signalChangingSeek(int value)"},
     {}},
    {&CVideoPlayPanel::staticMetaObject, "CVideoPlayPanel", "QWidget", {},
     {}},
};

// "name(Type parameter, ...)" of a method, from its meta-object.
std::string declaration(const QMetaMethod& m) {
  // The bare name is the start because Qt's ready-made signature leaves out parameter names, which
  // the table includes.
  std::string text = m.name().toStdString() + "(";
  // Types come in Qt's normalised form, where a const reference reads as the plain type: QString
  // stands for both QString and const QString&.
  const QList<QByteArray> types = m.parameterTypes();
  const QList<QByteArray> names = m.parameterNames();
  // Both lists have one entry per parameter, an unnamed one being an empty string, so one index
  // serves both. With types {int} and names {iState} the result ends in "(int iState)"; without
  // parameters the loop is skipped and "()" remains.
  for (int i = 0; i < types.size(); ++i) {
    if (i) text += ", ";
    text += types[i].toStdString();
    if (!names[i].isEmpty()) text += " " + names[i].toStdString();
  }
  return text + ")";
}

// Rebuilds both lists from each meta-object and compares them with the row.
TEST(UserInterfaceClasses, CarryExactlyTheirSignalsAndSlotsInOrder) {
  for (const ui_class& c : ui_classes) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.meta->className(), c.name);
    // Fatal, unlike the other checks, because the next line dereferences the pointer; a failure
    // here also leaves the remaining rows unchecked.
    ASSERT_NE(c.meta->superClass(), nullptr);
    EXPECT_STREQ(c.meta->superClass()->className(), c.base);
    std::vector<std::string> signals_, slots_;
    // Indices below methodOffset() belong to the base classes. If those had 30 methods and the
    // class added 3, the loop would visit 30, 31 and 32.
    for (int i = c.meta->methodOffset(); i < c.meta->methodCount(); ++i) {
      const QMetaMethod m = c.meta->method(i);
      if (m.methodType() == QMetaMethod::Signal) {
        // Holds as long as no slot has been collected yet, so a signal listed after a slot fails
        // even when both lists match.
        EXPECT_TRUE(slots_.empty()) << "signals come first";
        EXPECT_EQ(m.access(), QMetaMethod::Public);
        signals_.push_back(declaration(m));
      } else {
        // An invokable method that is neither signal nor slot fails here, and is still collected
        // below so that it also appears in the list comparison.
        EXPECT_EQ(m.methodType(), QMetaMethod::Slot) << declaration(m);
        // The text in the table carries no access level, so a slot made public is caught only
        // here.
        EXPECT_EQ(m.access(), QMetaMethod::Private) << declaration(m);
        slots_.push_back(declaration(m));
      }
    }
    // Vector equality covers count, order and spelling together. Being non-fatal, a mismatch still
    // lets the slots and the later rows be compared.
    EXPECT_EQ(signals_, c.signals_);
    EXPECT_EQ(slots_, c.slots_);
  }
}

}  // namespace
