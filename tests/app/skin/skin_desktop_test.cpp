// The skin seen on widgets: dynamic properties switch a button's picture strip
// once the button is re-polished, the play-list rows' name colours follow
// their "state" and "hover", and every menu draws a disabled item dimmer.
#include "app/skin/skin.h"

#include "tests/app/support/qt_app.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SkinOnWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    velor_test::qt_widget_app();
    velor::skin::RegisterResources();
    velor::skin::SubstituteFonts();
    qApp->setStyleSheet(velor::skin::JoinSheets(velor::skin::SheetPaths()));
  }
  void TearDown() override { qApp->setStyleSheet(QString()); }

  static void SetAndRepolish(QWidget* w, const char* name, const QVariant& value) {
    w->setProperty(name, value);
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
  }
  static QImage Look(QWidget* w) { return w->grab().toImage(); }
};

TEST_F(SkinOnWidgets, PauseSwitchesThePlayButtonsStripAndBack) {
  QWidget panel;
  panel.setObjectName("VLPlayCtrlPanelWnd");
  auto* button = new QPushButton(&panel);
  button->setObjectName("BTN_PlayPause");
  panel.show();
  ASSERT_EQ(button->size(), QSize(48, 48));  // the sheet fixes the size
  const QImage play = Look(button);
  SetAndRepolish(button, "Pause", true);
  const QImage pause = Look(button);
  EXPECT_NE(play, pause);
  SetAndRepolish(button, "Pause", false);
  EXPECT_EQ(Look(button), play);
}

TEST_F(SkinOnWidgets, VolumeShowsFourDifferentStrips) {
  QWidget panel;
  panel.setObjectName("VLPlayCtrlPanelWnd");
  auto* button = new QPushButton(&panel);
  button->setObjectName("BTN_Volume");
  panel.show();
  QList<QImage> looks;
  for (const char* value : {"0", "1", "2", "3"}) {
    SetAndRepolish(button, "Volume", QString(value));
    const QImage look = Look(button);
    for (const QImage& earlier : looks) EXPECT_NE(look, earlier) << "Volume " << value;
    looks << look;
  }
}

// The settings panel's options on its dark face: an unchecked box or button
// must show (a clear one drew nothing at all there), and differ from a checked one.
TEST_F(SkinOnWidgets, SettingsOptionsShowTheirMarkCheckedOrNot) {
  QDialog dialog;
  dialog.setObjectName("VLSettingPanel");
  auto* layout = new QVBoxLayout(&dialog);
  auto* box = new QCheckBox(&dialog);
  auto* radio = new QRadioButton(&dialog);
  layout->addWidget(box);
  layout->addWidget(radio);
  dialog.show();
  const QColor face(0x09, 0x0d, 0x12);
  // Pixels of the option (a mark and no text) that are not the panel's face.
  const auto marked = [&](QAbstractButton* b) {
    const QImage look = Look(b);
    int count = 0;
    for (int y = 0; y < look.height(); ++y)
      for (int x = 0; x < look.width(); ++x)
        if (qAbs(look.pixelColor(x, y).lightness() - face.lightness()) > 40) ++count;
    return count;
  };
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(box), static_cast<QAbstractButton*>(radio)}) {
    b->setChecked(false);
    const QImage unchecked = Look(b);
    EXPECT_GT(marked(b), 8) << b->metaObject()->className() << " unchecked shows no mark";
    b->setChecked(true);
    EXPECT_GT(marked(b), 8) << b->metaObject()->className();
    EXPECT_NE(Look(b), unchecked) << b->metaObject()->className();
  }
}

TEST_F(SkinOnWidgets, RowNameColourFollowsStateAndHover) {
  QWidget row;
  row.setObjectName("VLPlayListItemWnd");
  auto* name = new QLabel("clip", &row);
  name->setObjectName("Label_Item_Name");
  row.show();
  const QColor grey(179, 179, 179), blue(0, 167, 228), dark(89, 89, 89);
  struct step {
    QString state;
    QString hover;
    QColor colour;
  } steps[] = {
      {"none", "false", grey}, {"playing", "false", blue}, {"stop", "false", blue},
      {"none", "true", blue},  {"inexist", "false", dark},
  };
  for (const step& s : steps) {
    name->setProperty("state", s.state);
    SetAndRepolish(name, "hover", s.hover);
    EXPECT_EQ(name->palette().color(name->foregroundRole()), s.colour)
        << s.state.toStdString() << "/" << s.hover.toStdString();
  }
}

// The menus' items drawn: the brightest pixel of a disabled item's text is
// well below the enabled items' and still above the background.
TEST_F(SkinOnWidgets, EveryMenuDrawsADisabledItemDimmer) {
  for (const char* name : {"player_mouserbtn_menu", "player_menu_playOrder", "taskbar_menu", "player_start_menu",
                           "player_playOrder_menu"}) {
    SCOPED_TRACE(name);
    QMenu menu;
    menu.setObjectName(name);
    QAction* enabled = menu.addAction("默认窗口");
    QAction* disabled = menu.addAction("全屏");
    disabled->setEnabled(false);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(menu.isVisible());
    const QImage look = Look(&menu);
    const auto brightest = [&](QAction* a) {
      int most = 0;
      const QRect r = menu.actionGeometry(a) & look.rect();
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) most = std::max(most, qGray(look.pixel(x, y)));
      return most;
    };
    EXPECT_GE(brightest(enabled), 150);
    EXPECT_LE(brightest(disabled), 100);
    EXPECT_GE(brightest(disabled), 60) << "the text must still be seen";
    menu.hide();
  }
}

}  // namespace
