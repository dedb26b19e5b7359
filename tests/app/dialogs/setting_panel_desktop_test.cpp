// The settings panel as a person uses it on the test display: boxes clicked
// take effect at once (store, autostart entry, associations) with the saved
// notice, hot keys captured by pressing them (order, conflict, Esc, arrows a
// read-only edit would keep), the reset, and every setting in "Config" after
// the program that changed it exits.
#include "app/dialogs/setting_panel.h"

#include "app/dialogs/msg_box.h"
#include "app/settings/setting_cfg.h"
#include "platform/window/hot_key.h"
#include "platform/window/message_sink.h"
#include "services/autostart.h"
#include "services/reg_edit.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"
#include "tests/support/temp_folder.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace {

using velor_test::click_at;
using velor_test::qt_eventually;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A click where a person clicks a check box or radio button: its indicator.
bool click_box(QWidget* box) { return click_at(box->mapToGlobal(QPoint(8, box->height() / 2))); }
// For buttons and edits. The centre of a wide check box can lie beyond its text, where Qt does not
// take a click, so boxes go through click_box.
bool click(QWidget* w) { return click_at(w->mapToGlobal(w->rect().center())); }
// A true result means that the keys were sent, not that the panel has handled them, so callers
// poll for the effect.
bool keys(const QString& chords) { return velor_test::xdotool({"key", "--clearmodifiers", chords}); }

// Each test drives a real panel with mouse and keys and reads the outcome from three sides: the
// shared settings object, the panel's widgets, and the files or registry entries in folders of its
// own.
class SettingPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // One settings object serves the whole process, so hot keys changed by one test would still be
    // there in the next.
    CVLSettingCfg& cfg = CVLSettingCfg::instance();
    cfg.SetDefaultHotKeys();
    // Cleared so that a value left by an earlier test cannot satisfy the checks on the boss key.
    cfg.HotKeyBossValue = 0;
    owner_.setGeometry(100, 100, 640, 480);
    owner_.show();
    panel_ = new CVLSettingPanel(&owner_);
    panel_->move(150, 120);
    panel_->show();
    // The window handle is null until the native window exists, so it is tested first. Clicks make
    // sense only once the panel is exposed.
    ASSERT_TRUE(qt_eventually([&] { return panel_->windowHandle() && panel_->windowHandle()->isExposed(); }));
  }
  // Deleting the panel takes it out of owner_'s children, so it is not deleted twice. It goes
  // while the folders and environment of the test still stand, and a null pointer does no harm if
  // SetUp stopped early.
  void TearDown() override { delete panel_; }

  template <class T>
  T* child(const char* name) {
    // A function that returns a value cannot use ASSERT, so a wrong name is only reported here and
    // the null pointer goes back to the caller.
    T* w = panel_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  bool notice_shown() { return child<QLabel>("Label_SetSaved")->isVisible(); }
  // Clicks the edit, presses the chord and waits until the key press went by.
  void press_in(const char* edit, const QString& chord) {
    ASSERT_TRUE(click(child<QLineEdit>(edit)));
    // Without the focus in the edit the chord would go to another widget.
    ASSERT_TRUE(qt_eventually([&] { return child<QLineEdit>(edit)->hasFocus(); }));
    ASSERT_TRUE(keys(chord));
  }

  // The order of the members counts: the application comes before owner_, which is a widget, and
  // dir_ before the variables that point into it. They are destroyed the other way round.
  QApplication& app_ = velor_test::qt_widget_app();
  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Env data_{"XDG_DATA_HOME", dir_ / "data"};
  velor_test::Scoped_Env config_{"XDG_CONFIG_HOME", dir_ / "config"};
  velor_test::Scoped_Env registry_{"VELOR_REGISTRY_DIR", dir_ / "registry"};
  QWidget owner_;
  CVLSettingPanel* panel_ = nullptr;
};

TEST_F(SettingPanel, BasicSettingsTakeEffectAtOnceWithTheSavedNotice) {
  CVLSettingCfg& cfg = CVLSettingCfg::instance();
  const std::string autostart_entry = dir_ / "config/autostart/VelorTesmo.desktop";
  EXPECT_FALSE(notice_shown());

  ASSERT_TRUE(click_box(child<QCheckBox>("ChkBox_Self_Start")));
  // The click travels through the display, so the flag is polled. The autostart entry must already
  // be there when the flag is seen.
  ASSERT_TRUE(qt_eventually([&] { return cfg.AutoRun; }));
  EXPECT_TRUE(exists(autostart_entry));
  EXPECT_FALSE(autostart_command().empty());
  EXPECT_TRUE(notice_shown());

  ASSERT_TRUE(click_box(child<QRadioButton>("RadioBtn_HideOnClose")));
  ASSERT_TRUE(qt_eventually([&] { return cfg.HideOnClose; }));
  ASSERT_TRUE(click_box(child<QCheckBox>("ChkBox_PauseOnClose")));
  ASSERT_TRUE(qt_eventually([&] { return cfg.PauseOnClose; }));
  ASSERT_TRUE(click_box(child<QCheckBox>("ChkBox_ClearPlayList")));
  ASSERT_TRUE(qt_eventually([&] { return cfg.ClearListOnClose; }));
  ASSERT_TRUE(click_box(child<QCheckBox>("ChkBox_Associate")));
  ASSERT_TRUE(qt_eventually([&] { return cfg.FileAssociate; }));
  // Asked for in capitals and answered in lower case: the lookup of the extension must not depend
  // on case. The empty name stands for the key's default value.
  EXPECT_EQ(ReadRegEdit(platform::reg_classes_root, L".RMVB").GetString(L""), L"VudedUvizi.rmvb");
  EXPECT_TRUE(exists(dir_ / "data/applications/VudedUvizi.mkv.desktop"));

  // The other button of the pair turns HideOnClose off again, so both directions are covered, as
  // they are for autostart and the associations.
  ASSERT_TRUE(click_box(child<QRadioButton>("RadioBtn_ExitPro")));
  ASSERT_TRUE(qt_eventually([&] { return !cfg.HideOnClose; }));
  ASSERT_TRUE(click_box(child<QCheckBox>("ChkBox_Self_Start")));
  ASSERT_TRUE(qt_eventually([&] { return !cfg.AutoRun; }));
  EXPECT_FALSE(exists(autostart_entry));
  ASSERT_TRUE(click_box(child<QCheckBox>("ChkBox_Associate")));
  ASSERT_TRUE(qt_eventually([&] { return !cfg.FileAssociate; }));
  EXPECT_EQ(ReadRegEdit(platform::reg_classes_root, L".RMVB").GetString(L""), L"");
  // Checked once more after this call, so the result does not rest on the flag that the click has
  // just set.
  cfg.ReadAssociationState();
  EXPECT_FALSE(cfg.FileAssociate);

  // The notice goes two seconds after the last change.
  EXPECT_TRUE(notice_shown());
  // The limit of 4000 ms is twice the notice's two seconds, which leaves room for a slow machine.
  EXPECT_TRUE(qt_eventually([&] { return !notice_shown(); }, 4000));
}

TEST_F(SettingPanel, HotKeysAreCapturedInTheirEditsAndConflictsRefused) {
  CVLSettingCfg& cfg = CVLSettingCfg::instance();
  auto* pages = child<QStackedWidget>("stackedWidget");
  auto* basic = child<QPushButton>("BTN_BasicSet");
  auto* hot = child<QPushButton>("BTN_HotKey");
  ASSERT_TRUE(click(basic));  // already there: nothing changes
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_TRUE(basic->property("Selected").toBool());
  ASSERT_TRUE(click(hot));
  ASSERT_TRUE(qt_eventually([&] { return pages->currentIndex() == 1; }));
  EXPECT_TRUE(hot->property("Selected").toBool());
  EXPECT_FALSE(basic->property("Selected").toBool());
  EXPECT_EQ(child<QLineEdit>("Edit_HotKey_Pause")->text(), "Space");
  EXPECT_EQ(child<QLineEdit>("Edit_HotKey_NextVideo")->text(), "Alt+→");

  auto* forward = child<QLineEdit>("Edit_HotKey_Forward");
  press_in("Edit_HotKey_Forward", "ctrl+shift+F5");
  // Modifiers are stored in a fixed order and not as they were pressed: ctrl+shift+F5 becomes 16
  // for Shift, 17 for Ctrl, then 116 for F5. The text in the edit follows the same order.
  ASSERT_TRUE(qt_eventually([&] { return cfg.HotKeyForward == "16+17+116"; }));
  EXPECT_EQ(forward->text(), "Shift+Ctrl+F5");
  EXPECT_TRUE(notice_shown());

  // Alt alone records nothing; a shifted digit is still its key.
  ASSERT_TRUE(keys("alt"));
  ASSERT_TRUE(keys("shift+1"));
  // The code 49 is the key 1 itself, whatever character Shift makes of it. Had the Alt press
  // before it been recorded, it would have been overwritten here, so this waits for the final
  // value.
  ASSERT_TRUE(qt_eventually([&] { return cfg.HotKeyForward == "16+49"; }));
  EXPECT_EQ(forward->text(), "Shift+1");

  // Space is the pause key: one press, one conflict message, and nothing
  // changes.
  QString message;
  int messages = 0;
  // Set while the watcher clicks. Should the timer fire again before the click is done, the same
  // box is not counted or clicked twice.
  bool clicking = false;
  QTimer watcher;
  // The message box waits for an answer while the test is still polling, so a timer has to find
  // it, note its text and confirm it. It looks through all top-level windows because the test has
  // no pointer to the box.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<CVLMsgBox*>(w);
      if (!box || !box->isVisible() || !box->windowHandle()->isExposed() || clicking) continue;
      message = box->findChild<QLabel*>("Label_MsgContent")->text();
      ++messages;
      clicking = true;
      click(box->findChild<QPushButton*>("BTN_YES"));
      clicking = false;
    }
  });
  watcher.start(50);
  ASSERT_TRUE(keys("space"));
  // Also waits for the watcher to finish its click, so the next keys do not meet a box that is
  // still being closed.
  ASSERT_TRUE(qt_eventually([&] { return !message.isEmpty() && !clicking; }));
  EXPECT_EQ(message, "快捷键有冲突，请修改!");
  EXPECT_EQ(forward->text(), "Shift+1");
  EXPECT_EQ(cfg.HotKeyForward, "16+49");
  EXPECT_EQ(cfg.HotKeyPause, "32");
  // The press is handled once the next one is: a second message would be
  // up by then.
  ASSERT_TRUE(keys("shift+2"));
  // That 16+50 arrives also shows that the edit goes on capturing after a refused key.
  ASSERT_TRUE(qt_eventually([&] { return cfg.HotKeyForward == "16+50" && !clicking; }));
  watcher.stop();
  EXPECT_EQ(messages, 1);

  // An arrow reaches the capture although the edit is read-only.
  press_in("Edit_HotKey_Pause", "Right");
  // The plain arrow is accepted although Alt+→ is the key for the next video: a conflict needs the
  // same modifiers too.
  ASSERT_TRUE(qt_eventually([&] { return cfg.HotKeyPause == "39"; }));
  EXPECT_EQ(child<QLineEdit>("Edit_HotKey_Pause")->text(), "→");
}

TEST_F(SettingPanel, EscAsTheBossKeyIsRegisteredAndClosesThePanel) {
  CVLSettingCfg& cfg = CVLSettingCfg::instance();
  std::vector<uintptr_t> hot_keys;
  // Asking for the id creates the native window if there is none yet. Hot key messages are
  // delivered to this window, not to the panel.
  const platform::window_id main_window = owner_.winId();
  ASSERT_TRUE(platform::register_message_sink(main_window, [&](const platform::message& m) {
    if (m.id == platform::wm::hot_key) hot_keys.push_back(m.wparam);
  }));
  ASSERT_TRUE(click(child<QPushButton>("BTN_HotKey")));
  press_in("Edit_HotKey_Boss", "Escape");
  ASSERT_TRUE(qt_eventually([&] { return cfg.HotKeyBoss == "27"; }));
  EXPECT_EQ(child<QLineEdit>("Edit_HotKey_Boss")->text(), "Esc");
  // The value is 0x1100 plus the key's code, without the modifiers: Esc gives 0x111B, Alt+A in the
  // reset test 0x1141, and Ctrl+B in the child test 0x1142.
  EXPECT_EQ(cfg.HotKeyBossValue, 0x1100 + 27);
  EXPECT_TRUE(qt_eventually([&] { return !panel_->isVisible(); }));
  // Esc now reaches the main window from anywhere.
  ASSERT_TRUE(keys("Escape"));
  EXPECT_TRUE(qt_eventually([&] { return !hot_keys.empty(); }));
  // A registered hot key takes its key from the whole display, so it must not outlast the test.
  platform::unregister_hot_key(main_window, cfg.HotKeyBossValue);
  // The sink writes to the local vector and has to go before that does.
  platform::unregister_message_sink(main_window);
}

TEST_F(SettingPanel, ResetRestoresTheDefaultsAndTakesAutostartBack) {
  CVLSettingCfg& cfg = CVLSettingCfg::instance();
  ASSERT_TRUE(click_box(child<QCheckBox>("ChkBox_Self_Start")));
  ASSERT_TRUE(click_box(child<QRadioButton>("RadioBtn_HideOnClose")));
  // Both changes are awaited together; until they are in force, the reset would have nothing to
  // undo.
  ASSERT_TRUE(qt_eventually([&] { return cfg.AutoRun && cfg.HideOnClose; }));
  ASSERT_TRUE(click(child<QPushButton>("BTN_HotKey")));
  press_in("Edit_HotKey_VolumeAdd", "ctrl+Up");
  ASSERT_TRUE(qt_eventually([&] { return cfg.HotKeyVolumeAdd == "17+38"; }));
  // Let the notice go, to see the reset bring it back.
  ASSERT_TRUE(qt_eventually([&] { return !notice_shown(); }, 4000));

  ASSERT_TRUE(click(child<QPushButton>("BTN_ResetDefault")));
  // Once autostart is off the reset has run, and the remaining values are checked without another
  // wait.
  ASSERT_TRUE(qt_eventually([&] { return !cfg.AutoRun; }));
  EXPECT_FALSE(cfg.HideOnClose);
  EXPECT_TRUE(autostart_command().empty());
  EXPECT_FALSE(exists(dir_ / "config/autostart/VelorTesmo.desktop"));
  // Back from 17+38, Ctrl with the up arrow, to the arrow alone.
  EXPECT_EQ(cfg.HotKeyVolumeAdd, "38");
  EXPECT_EQ(child<QLineEdit>("Edit_HotKey_VolumeAdd")->text(), "↑");
  EXPECT_TRUE(child<QRadioButton>("RadioBtn_ExitPro")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("ChkBox_Self_Start")->isChecked());
  EXPECT_EQ(cfg.HotKeyBossValue, 0x1141);  // Alt+A registered again
  EXPECT_TRUE(notice_shown());
  platform::unregister_hot_key(owner_.winId(), cfg.HotKeyBossValue);
}

// Run by the next test in a process of its own: a person changes every
// setting, and the program ends normally.
TEST_F(SettingPanel, ChildChangesEverySetting) {
  // In an ordinary run of all tests this one is skipped; only the process started by the next test
  // sets the variable.
  if (qgetenv("VELOR_SETTING_PANEL_CHILD") != "1") GTEST_SKIP() << "run by EverySettingIsInConfigAfterExit";
  for (const char* box : {"ChkBox_Self_Start", "ChkBox_PauseOnClose", "ChkBox_ClearPlayList", "ChkBox_Associate"})
    ASSERT_TRUE(click_box(child<QCheckBox>(box)));
  ASSERT_TRUE(click_box(child<QRadioButton>("RadioBtn_HideOnClose")));
  ASSERT_TRUE(click(child<QPushButton>("BTN_HotKey")));
  press_in("Edit_HotKey_Boss", "ctrl+b");
  // The clicks before are not awaited one by one. Input is handled in the order it was sent, so
  // once the last chord has been recorded the boxes have had their turn.
  ASSERT_TRUE(qt_eventually([&] { return CVLSettingCfg::instance().HotKeyBoss == "17+66"; }));
  platform::unregister_hot_key(owner_.winId(), CVLSettingCfg::instance().HotKeyBossValue);
}

TEST_F(SettingPanel, EverySettingIsInConfigAfterExit) {
  QProcess child;
  // The child starts from a copy of this environment, so it keeps the display and the rest, and
  // only the variables below differ.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString home = QString::fromStdString(dir_ / "child");
  env.insert("VELOR_SETTING_PANEL_CHILD", "1");
  // While its test runs, the child's fixture puts folders of its own in force. The ones given here
  // hold again when that fixture is gone, and Config is looked for under them, so what is checked
  // is the saving at the program's exit.
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("VELOR_REGISTRY_DIR", home + "/registry");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  // The same test program is started again, limited to one test.
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SettingPanel.ChildChangesEverySetting"});
  ASSERT_TRUE(child.waitForFinished(60000));
  // A skipped test ends with 0 as well, so the exit code alone does not prove that the settings
  // were changed; the checks on the file do.
  ASSERT_EQ(child.exitCode(), 0);

  QFile file(home + "/data/vudeduvizi/Config");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QJsonObject saved;
  // Config is an array of objects with one setting each, such as {"AutoRun": true}. They are
  // gathered into a single object, so that the checks can ask by key.
  for (const QJsonValue element : QJsonDocument::fromJson(file.readAll()).object().value("Config").toArray()) {
    const QJsonObject one = element.toObject();
    saved.insert(one.begin().key(), one.begin().value());
  }
  // A key missing from the file reads as false and fails the check, just like a setting that was
  // saved as off.
  for (const char* key : {"AutoRun", "HideOnClose", "PauseOnClose", "ClearListOnClose", "FileAssociate"})
    EXPECT_TRUE(saved.value(key).toBool()) << key;
  EXPECT_EQ(saved.value("HotKeyBoss").toString(), "17+66");
  EXPECT_EQ(saved.value("HotKeyBossValue").toInt(), 0x1100 + 66);
  // The child never touched this key: settings left at their defaults are written as well.
  EXPECT_EQ(saved.value("HotKeyPause").toString(), "32");
}

}  // namespace
