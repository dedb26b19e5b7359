// The feedback dialog against a loopback feedback service: empty fields are
// refused before anything is sent, a good submission arrives once with its
// record, and a silent service gets its four tries and the failure
// message while the window stays responsive; closing abandons a submission.
#include "app/dialogs/feedback_dlg.h"

#include "app/dialogs/feedback_request.h"
#include "app/dialogs/msg_box.h"
#include "app/settings/setting_cfg.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"
#include "tests/support/fake_service.h"
#include "tests/support/temp_folder.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using velor_test::fake_reply;
using velor_test::qt_eventually;

const char kPath[] = "/v2/feedback/receive.json";

bool click(QWidget* w) { return velor_test::click_at(w->mapToGlobal(w->rect().center())); }

class FeedbackDlg : public ::testing::Test {
 protected:
  // Shows the dialog, fills the two fields, clicks submit and records the
  // message boxes (each closed with its button) until `finished` holds.
  void submit(const QString& feedback, const QString& contact, const std::function<bool()>& finished) {
    dialog_ = std::make_unique<CVLFeedbackDlg>();
    dialog_->show();
    ASSERT_TRUE(qt_eventually([&] { return dialog_->windowHandle()->isExposed(); }));
    dialog_->findChild<QTextEdit*>("Edit_Feedback")->setPlainText(feedback);
    dialog_->findChild<QTextEdit*>("Edit_ContactWay")->setPlainText(contact);
    auto* submit = dialog_->findChild<QPushButton*>("BTN_Submit");
    ASSERT_TRUE(submit->isEnabled());
    QTimer watcher;
    bool clicking = false;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      ++ticks_;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<CVLMsgBox*>(w);
        if (!box || !box->isVisible() || !box->windowHandle()->isExposed() || clicking) continue;
        messages_ << box->findChild<QLabel*>("Label_MsgContent")->text();
        clicking = true;
        click(box->findChild<QPushButton*>("BTN_YES"));
        clicking = false;
      }
    });
    watcher.start(50);
    ASSERT_TRUE(click(submit));
    ASSERT_TRUE(qt_eventually(finished, 20000));
  }
  std::vector<velor_test::fake_request> posts() const {
    std::vector<velor_test::fake_request> out;
    for (const auto& r : fake_.requests())
      if (r.path == kPath) out.push_back(r);
    return out;
  }

  QApplication& app_ = velor_test::qt_widget_app();
  velor_test::fake_service fake_;
  velor_test::Scoped_Env host_{"VELOR_FEEDBACK_HOST", fake_.host()};
  velor_test::Scoped_Env timeout_{"VELOR_HTTP_RECEIVE_TIMEOUT_MS", "300"};
  std::unique_ptr<CVLFeedbackDlg> dialog_;
  QStringList messages_;
  int ticks_ = 0;
};

TEST_F(FeedbackDlg, EmptyFieldsAreRefusedAndNothingIsSent) {
  fake_.on("POST", kPath, {{200, "{}"}});
  // Blanks enable the button, but count as empty.
  submit("  \n ", "13800000000", [&] { return messages_.size() == 1; });
  EXPECT_EQ(messages_, QStringList{CVLFeedbackDlg::kEmptyFeedback});
  messages_.clear();
  submit("画面卡顿", " \t", [&] { return messages_.size() == 1; });
  EXPECT_EQ(messages_, QStringList{CVLFeedbackDlg::kEmptyContact});
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(fake_.request_count(), 0u);
  // An empty feedback text leaves the button disabled.
  dialog_->findChild<QTextEdit*>("Edit_Feedback")->clear();
  EXPECT_FALSE(dialog_->findChild<QPushButton*>("BTN_Submit")->isEnabled());
}

TEST_F(FeedbackDlg, AGoodSubmissionArrivesOnceAndClosesTheDialog) {
  fake_.on("POST", kPath, {{200, "{\"code\":0}"}});
  submit(" 画面卡顿 & 声音=无 ", " qq:10001 ", [&] { return !dialog_->isVisible(); });
  EXPECT_EQ(messages_, QStringList{CVLFeedbackDlg::kSucceeded});
  const auto sent = posts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
  const std::string prefix = "client_id=" + feedback_client_id() + "&data=";
  ASSERT_EQ(sent[0].body.rfind(prefix, 0), 0u) << sent[0].body;
  EXPECT_EQ(feedback_client_id().size(), 16u);
  const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(sent[0].body.substr(prefix.size()))).object();
  EXPECT_EQ(record.value("description").toString(), "画面卡顿 & 声音=无");
  EXPECT_EQ(record.value("userphone").toString(), "qq:10001");
  EXPECT_EQ(record.value("versioninfo").toString(), "0.9.0.1070");
  const QString id = record.value("questionid").toString();
  EXPECT_TRUE(id.startsWith(CVLSettingCfg::instance().PeerId + "-")) << id.toStdString();
  EXPECT_TRUE(QDateTime::fromString(id.mid(41), "yyyyMMddHHmmss").isValid()) << id.toStdString();
}

TEST_F(FeedbackDlg, ASilentServiceGetsFourTriesWhileTheWindowStaysResponsive) {
  fake_reply silent;
  silent.silent = true;
  fake_.on("POST", kPath, {silent});
  QElapsedTimer clock;
  clock.start();
  submit("画面卡顿", "13800000000", [&] { return messages_.size() == 1; });
  // Four tries of 0.3 s each and four pauses of a second.
  EXPECT_GE(clock.elapsed(), 4 * 1000);
  EXPECT_EQ(messages_, QStringList{CVLFeedbackDlg::kFailed});
  EXPECT_EQ(posts().size(), 4u);
  // The event loop ran all along (a blocked window would have seen none).
  EXPECT_GE(ticks_, 40);
  // The dialog stays, with its texts, ready to submit again.
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(dialog_->findChild<QTextEdit*>("Edit_Feedback")->toPlainText(), "画面卡顿");
  EXPECT_TRUE(dialog_->findChild<QPushButton*>("BTN_Submit")->isEnabled());
}

TEST_F(FeedbackDlg, ClosingAbandonsASubmission) {
  velor_test::Scoped_Env long_timeout{"VELOR_HTTP_RECEIVE_TIMEOUT_MS", "30000"};
  fake_reply silent;
  silent.silent = true;
  fake_.on("POST", kPath, {silent});
  submit("画面卡顿", "13800000000", [&] { return fake_.request_count() == 1; });
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(click(dialog_->findChild<QPushButton*>("BTN_Cancel")));
  ASSERT_TRUE(qt_eventually([&] { return !dialog_->isVisible(); }));
  EXPECT_LT(clock.elapsed(), 1500);
  dialog_.reset();
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(posts().size(), 1u);
}

}  // namespace
