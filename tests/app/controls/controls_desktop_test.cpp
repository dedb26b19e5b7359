// The rolling label and the focus-free style, on the test display.
#include "app/controls/rolling_label.h"
#include "app/controls/un_dot_line_style.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>
#include <QTimer>

#include <memory>

namespace {

using velor_test::qt_eventually;

class RollingLabelTest : public testing::Test {
 protected:
  void SetUp() override {
    velor_test::qt_widget_app();
    label_ = std::make_unique<CVLQLabel>();
    label_->resize(120, 20);
    label_->show();
  }
  bool rolling() const { return label_->findChild<QTimer*>()->isActive(); }

  std::unique_ptr<CVLQLabel> label_;
  const QString long_text_ = "一个很长的文件名称_that_does_not_fit_in_the_label.mkv";
};

TEST_F(RollingLabelTest, AShortTextIsShownWholeAndNeverRolls) {
  label_->SetShowText("short.mp4", 20);
  EXPECT_EQ(label_->text(), "short.mp4");
  EXPECT_FALSE(rolling());
  EXPECT_LT(label_->TextWidth("short.mp4"), label_->TextWidth(long_text_));
}

TEST_F(RollingLabelTest, ALongTextStepsOneCharacterAtATimeThenStartsOver) {
  label_->SetShowText(long_text_, 10);
  EXPECT_EQ(label_->text(), long_text_);
  EXPECT_TRUE(rolling());
  // Watch the shown texts after every step of the label's timer (a poll
  // misses steps when the machine is slow): each step drops one more leading
  // character, until the tail fits and the whole text comes back.
  QStringList seen{long_text_};
  QObject::connect(label_->findChild<QTimer*>(), &QTimer::timeout, label_.get(), [&] {
    if (label_->text() != seen.last()) seen << label_->text();
  });
  ASSERT_TRUE(qt_eventually([&] { return seen.size() > 2 && seen.last() == long_text_; }));
  for (int i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], long_text_.mid(i)) << i;
  EXPECT_GT(seen.size(), 10);
  // The last tail shown fits in the label.
  EXPECT_LT(label_->TextWidth(seen[seen.size() - 2]) + 5, label_->width());
}

TEST_F(RollingLabelTest, WideningStopsTheRollingWithTheWholeTextAndAnEmptyTextStopsIt) {
  label_->SetShowText(long_text_, 10);
  ASSERT_TRUE(qt_eventually([&] { return label_->text() != long_text_; }));
  label_->resize(label_->TextWidth(long_text_) + 40, 20);
  ASSERT_TRUE(qt_eventually([&] { return !rolling(); }));
  EXPECT_EQ(label_->text(), long_text_);

  label_->resize(120, 20);
  EXPECT_TRUE(rolling());
  label_->SetShowText("", 0);
  EXPECT_FALSE(rolling());
  EXPECT_EQ(label_->text(), "");
}

TEST(UnDotLineStyleTest, NoFocusFrameIsDrawnEverythingElseIs) {
  velor_test::qt_widget_app();
  // The Windows style draws the dotted focus frame the player must not show.
  CVLUnDotLineStyle undotted(QStyleFactory::create("Windows"));
  std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
  ASSERT_TRUE(windows);

  auto draw = [](QStyle* style, QStyle::PrimitiveElement element) {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionFocusRect option;
    option.rect = image.rect();
    option.state = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    style->drawPrimitive(element, &option, &painter);
    return image;
  };
  QImage blank(40, 20, QImage::Format_ARGB32);
  blank.fill(Qt::transparent);
  EXPECT_NE(draw(windows.get(), QStyle::PE_FrameFocusRect), blank);
  EXPECT_EQ(draw(&undotted, QStyle::PE_FrameFocusRect), blank);
  EXPECT_EQ(draw(&undotted, QStyle::PE_FrameButtonBevel), draw(windows.get(), QStyle::PE_FrameButtonBevel));

  // A button reached with the keyboard looks as it does without the focus.
  QPushButton button("确定");
  button.setStyle(&undotted);
  button.resize(80, 30);
  button.show();
  const QImage unfocused = button.grab().toImage();
  button.activateWindow();
  button.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(qt_eventually([&] { return button.hasFocus(); }));
  EXPECT_EQ(button.grab().toImage(), unfocused);
}

}  // namespace
