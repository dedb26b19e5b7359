// The upgrade notice (top-most, its text shown as text, the download address
// handed to the desktop's opener: web addresses only, once per click) and
// the about window (the version line).
#include "app/dialogs/about_wnd.h"
#include "app/dialogs/upgrade_panel.h"

#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"
#include "tests/support/temp_folder.h"

#include <QDesktopServices>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using velor_test::qt_eventually;

// Stands for the desktop's opener: records what it is asked to open.
class url_recorder : public QObject {
  Q_OBJECT

 public:
  // Requests are kept in call order and repeats are not merged, so a test can compare both how
  // often the opener was asked and with which address.
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened << url; }
};

// The centre is turned into screen coordinates, which hold only once the window is on the screen,
// so callers wait for the window to be exposed first.
bool click(QWidget* w) { return velor_test::click_at(w->mapToGlobal(w->rect().center())); }

// The state is asked of the X server through xprop and not of Qt, so it is what the server holds
// for the window. If xprop cannot be started the text is empty, and the caller's search for a
// state in it fails.
QString window_state(QWidget* w) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(w->winId()), "_NET_WM_STATE"});
  xprop.waitForFinished(5000);
  return QString::fromUtf8(xprop.readAllStandardOutput());
}

class UpgradePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // "file" is taken over as well, so that a file address handed to the opener would be recorded
    // here and start no program. The slot is given by name, which is why url_recorder is a QObject
    // with a declared slot.
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::setUrlHandler(scheme, &opener_, "open");
  }
  void TearDown() override {
    // Handlers belong to the whole process while opener_ lives for one test, so they are taken
    // back before the fixture goes.
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }

  // Runs the notice modally, as the exit handling does, clicking the upgrade
  // button `clicks` times and then the close button.
  void run(const std::string& url, const std::string& description, int clicks) {
    CVLUpgradePanel panel(nullptr, url, description);
    // Queued before exec(), because exec() blocks: the steps run inside the dialog's own event
    // loop, and the click on BTN_Close at their end is what lets run() return.
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(qt_eventually([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
      state_ = window_state(&panel);
      content_ = panel.findChild<QLabel*>("Label_UpgradeContent");
      // The text and its format are copied now, since the label belongs to the panel and is gone
      // once run() returns.
      text_ = content_->text();
      plain_ = content_->textFormat() == Qt::PlainText;
      auto* upgrade = panel.findChild<QPushButton*>("BTN_Upgrade");
      for (int i = 0; i < clicks; ++i) {
        const int before = opener_.opened.size();
        ASSERT_TRUE(click(upgrade));
        // The result is left unused, as the tests compare the recorded list themselves. An address
        // that starts with "http" gets up to 10 s to arrive; for others, such as "" or
        // "/usr/bin/xterm", 300 ms are given in which a wrong opening would show.
        qt_eventually([&] { return opener_.opened.size() > before; }, url.rfind("http", 0) == 0 ? 10000 : 300);
        EXPECT_TRUE(panel.isVisible());
      }
      ASSERT_TRUE(click(panel.findChild<QPushButton*>("BTN_Close")));
    });
    panel.exec();
  }

  QApplication& app_ = velor_test::qt_widget_app();
  url_recorder opener_;
  QString state_, text_;
  QLabel* content_ = nullptr;
  bool plain_ = false;
};

TEST_F(UpgradePanel, StaysOnTopAndOpensTheAddressOnEveryClick) {
  run("http://download.velor.example/VelorPlayer-1.0.deb", "<b>新版本</b>\n修复若干问题", 2);
  EXPECT_TRUE(state_.contains("_NET_WM_STATE_ABOVE")) << state_.toStdString();
  EXPECT_EQ(text_, "<b>新版本</b>\n修复若干问题");
  EXPECT_TRUE(plain_);
  // The whole list is compared: two clicks must give exactly two entries, both with the address
  // unchanged.
  EXPECT_EQ(opener_.opened, (QList<QUrl>{QUrl("http://download.velor.example/VelorPlayer-1.0.deb"),
                                         QUrl("http://download.velor.example/VelorPlayer-1.0.deb")}));
}

TEST_F(UpgradePanel, OnlyWebAddressesAreOpened) {
  // A new panel is made for each address but opener_ stays the same, so the one check after the
  // loop covers all four.
  for (const char* url : {"", "file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)"}) run(url, "", 1);
  EXPECT_TRUE(opener_.opened.isEmpty());
}

TEST(AboutWnd, ShowsTheVersionAndTheNotice) {
  velor_test::qt_widget_app();
  // Set before the window is built; the notice is expected behind the version with one space
  // between.
  velor_test::Scoped_Env notice("VELOR_ABOUT_NOTICE", "测试声明");
  CVLAboutWnd about;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(qt_eventually([&] { return about.windowHandle() && about.windowHandle()->isExposed(); }));
    EXPECT_EQ(about.size(), QSize(430, 190));
    EXPECT_EQ(about.findChild<QLabel*>("Label_SoftVersion")->text(), "0.9.0.1070 测试声明");
    // Asked while the window is shown, because a child of a window not yet shown counts as
    // invisible whatever its own state.
    EXPECT_FALSE(about.findChild<QLabel*>("Label_ACCVersion")->isVisible());
    EXPECT_FALSE(about.findChild<QLabel*>("label_4")->isVisible());
    ASSERT_TRUE(click(about.findChild<QPushButton*>("BTN_Close")));
  });
  about.exec();
  EXPECT_FALSE(about.isVisible());
}

}  // namespace

#include "upgrade_about_desktop_test.moc"
