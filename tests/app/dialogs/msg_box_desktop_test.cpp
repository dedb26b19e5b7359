// The message box as a person uses it: the buttons of each type, clicked on
// the test display.
#include "app/dialogs/msg_box.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

using velor_test::qt_eventually;

// What the box looked like while it was open. The tests check it after ShowMsg has returned, so
// the values are copied out of the widgets just before the click. The order of the first five
// fields matters, since they are filled by position.
struct shown_box {
  QString yes_text, no_text, title;
  bool no_visible = false;
  QSize size;
  int wrapped_height = 0;  // the text's height at the label's width
  int room = 0;            // the label's height
  int line = 0;
};

// Runs ShowMsg and clicks `button` once the box is on screen.
int show_and_click(int type, const QString& text, const char* button, shown_box* shown = nullptr) {
  // Qt needs the application object before the first widget is built.
  velor_test::qt_widget_app();
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  // Declared after its owner, so it is destroyed first and leaves the owner's list of children;
  // the owner would otherwise delete an object on the stack.
  CVLMsgBox box(&owner);
  // ShowMsg returns only once the box is answered. The timer is therefore set before the call and
  // fires in the event loop that runs inside it.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(qt_eventually([&] { return box.isVisible() && box.windowHandle()->isExposed(); }));
    auto* target = box.findChild<QPushButton*>(button);
    ASSERT_NE(target, nullptr);
    if (shown) {
      *shown = {box.findChild<QPushButton*>("BTN_YES")->text(), box.findChild<QPushButton*>("BTN_No")->text(),
                box.findChild<QLabel*>("Label_MsgTitle")->text(), box.findChild<QPushButton*>("BTN_No")->isVisible(),
                box.size()};
      const QLabel* content = box.findChild<QLabel*>("Label_MsgContent");
      // The height that the text needs when wrapped at the label's present width; the label's real
      // height is taken next, to compare the two.
      shown->wrapped_height = content->heightForWidth(content->width());
      shown->room = content->height();
      shown->line = content->fontMetrics().height();
    }
    EXPECT_TRUE(velor_test::click_at(target->mapToGlobal(target->rect().center())));
  });
  return box.ShowMsg(&owner, text, type);
}

TEST(MsgBoxTest, ButtonSetsByTypeAndTheirResults) {
  const struct {
    int type;
    const char* click;
    // What ShowMsg returns: 16384 for BTN_YES, 65536 for BTN_No. BTN_Close gives 65536 too, so
    // closing the box counts as a no.
    int result;
    const char* yes;
    const char* no;
    bool no_visible;
  } cases[] = {
      {0, "BTN_YES", 16384, "确定", "No", false},
      {0, "BTN_Close", 65536, "确定", "No", false},
      {1, "BTN_No", 65536, "确定", "取消", true},
      {4, "BTN_YES", 16384, "是", "否", true},
      {2, "BTN_No", 65536, "Yes", "No", true},
      {3, "BTN_YES", 16384, "Yes", "No", true},
  };
  for (const auto& c : cases) {
    shown_box shown;
    EXPECT_EQ(show_and_click(c.type, "反馈成功", c.click, &shown), c.result) << c.type << c.click;
    EXPECT_EQ(shown.yes_text, c.yes) << c.type;
    EXPECT_EQ(shown.no_visible, c.no_visible) << c.type;
    // In the rows with one button the text of the hidden one is not compared.
    if (c.no_visible) {
      EXPECT_EQ(shown.no_text, c.no) << c.type;
    }
    EXPECT_EQ(shown.title, "信息提示");
  }
}

TEST(MsgBoxTest, ALongTextWrapsInsideTheFixedBox) {
  shown_box shown;
  const QString text = "反馈失败，请查看网络是否连接正常或者数据是否填写正确！反馈失败，请查看网络是否连接正常或者数据是否填写正确！";
  EXPECT_EQ(show_and_click(0, text, "BTN_YES", &shown), 16384);
  EXPECT_EQ(shown.size, QSize(316, 126));
  // Without this, the check that the text fits would also pass for a text that never wrapped.
  EXPECT_GE(shown.wrapped_height, 2 * shown.line);  // more than one line
  EXPECT_LE(shown.wrapped_height, shown.room);
}

}  // namespace

namespace {

TEST(MsgBoxTest, TheFramelessBoxIsDraggedByItsTitle) {
  velor_test::qt_widget_app();
  CVLMsgBox box;
  box.move(200, 200);
  box.show();
  // The window manager places the window in its own time. The drag starts only from the known
  // position, as the end is checked against it.
  ASSERT_TRUE(qt_eventually([&] { return box.windowHandle()->isExposed() && box.pos() == QPoint(200, 200); }));
  const QPoint from = box.findChild<QLabel*>("Label_MsgTitle")->mapToGlobal(QPoint(5, 5));
  const QPoint to = from + QPoint(60, 40);
  ASSERT_TRUE(velor_test::xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}));
  ASSERT_TRUE(velor_test::xdotool({"mousedown", "1"}));
  // The pointer moves in four steps of 15 by 10 pixels, up to 60 by 40, so the box gets moves with
  // the button held, as in a real drag. From 200,200 it must end at 260,240.
  for (int step = 1; step <= 4; ++step) {
    const QPoint p = from + (to - from) * step / 4;
    ASSERT_TRUE(velor_test::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}));
  }
  ASSERT_TRUE(velor_test::xdotool({"mouseup", "1"}));
  EXPECT_TRUE(qt_eventually([&] { return box.pos() == QPoint(260, 240); })) << box.pos().x() << "," << box.pos().y();
}

// The window that owns a box may go while the box waits for its answer (the
// program is told to quit): the box goes with it, drawn by the skin's sheets.
TEST(MsgBoxTest, AnOwnerClosedUnderAWaitingBoxTakesItAlong) {
  QApplication& app = velor_test::qt_widget_app();
  app.setStyleSheet("QPushButton { border: none; }");
  // Owner and box are both on the heap: deleting the owner deletes the box as its child, which
  // must not happen to an object on the stack.
  auto* owner = new QWidget;
  owner->resize(400, 300);
  owner->show();
  auto* box = new CVLMsgBox(owner);
  // A QPointer turns null when its object is destroyed, so it can be asked after the box is gone.
  QPointer<CVLMsgBox> watch(box);
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(qt_eventually([&] { return box->isVisible() && box->windowHandle()->isExposed(); }));
    box->activateWindow();
    ASSERT_TRUE(qt_eventually([&] { return box->isActiveWindow(); }));
    // This runs inside ShowMsg's own event loop, so the call has to come back although its box no
    // longer exists.
    delete owner;
  });
  box->ShowMsg(owner, "是否退出?", CVLMsgBox::TypeYesNo);
  EXPECT_TRUE(watch.isNull());
  // The application is shared with the other tests, which must not inherit the sheet.
  app.setStyleSheet(QString());
}

}  // namespace
