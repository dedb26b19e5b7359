/*
 * Checks a problem description and a contact, posts them from a worker thread and reports the
 * outcome in a message box. The submit slot builds the request on the user-interface thread and
 * starts the worker, whose result returns there as a queued call to OnSubmitted. A set m_sender
 * means a submission is under way: it refuses a second one and keeps the submit button disabled.
 * OnSubmitted, done and the destructor end the worker through StopSending.
 */
#include "app/dialogs/feedback_dlg.h"

#include "app/controls/style_sheet_paint.h"
#include "app/controls/window_drag.h"
#include "app/dialogs/feedback_request.h"
#include "app/dialogs/msg_box.h"
#include "commons/service_config.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

const char CVLFeedbackDlg::kEmptyFeedback[] = "反馈内容不能为空，请重新输入!";
const char CVLFeedbackDlg::kEmptyContact[] = "请输入联系方式，以方便我们与您取得联系!";
const char CVLFeedbackDlg::kFailed[] = "反馈失败，请查看网络是否连接正常或者数据是否填写正确！";
const char CVLFeedbackDlg::kSucceeded[] = "反馈成功，我们会尽快与您取得联系，帮您解决问题！";

namespace {

// Abandoning a submission waits this long for the worker at most.
constexpr unsigned kStopWaitMs = 2000;

// Blocks until the user closes the box, since ShowMsg runs it modally.
void show_message(QWidget* parent, const char* text) {
  CVLMsgBox box(parent);
  box.ShowMsg(parent, QString::fromUtf8(text), CVLMsgBox::TypeOk);
}

}  // namespace

CVLFeedbackDlg::CVLFeedbackDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetupUi();
  m_pStyle = new CVLUnDotLineStyle();
  // QWidget::setStyle takes no ownership, so the dialog must be the parent that deletes the style.
  m_pStyle->setParent(this);
  // The text starts empty and textChanged fires only on an edit, so the button's first state is
  // set by hand.
  BTN_Submit->setEnabled(false);
  Edit_Feedback->setAcceptDrops(false);
  Edit_ContactWay->setAcceptDrops(false);
  for (QWidget* w : std::initializer_list<QWidget*>{Label_Feedback, BTN_Close, BTN_Submit, BTN_Cancel})
    w->setStyle(m_pStyle);
  connect(BTN_Submit, &QPushButton::clicked, this, &CVLFeedbackDlg::OnBnClickedBtnSubmit);
  connect(BTN_Close, &QPushButton::clicked, this, &QDialog::close);
  connect(BTN_Cancel, &QPushButton::clicked, this, &QDialog::close);
  connect(Edit_Feedback, &QTextEdit::textChanged, this, &CVLFeedbackDlg::OnEditTextChangedFeedback);
}

// Covers a dialog destroyed without passing through done(); after done() there is normally nothing
// left to stop.
CVLFeedbackDlg::~CVLFeedbackDlg() { StopSending(); }

void CVLFeedbackDlg::SetupUi() {
  setObjectName("VLFeedbackDlg");
  setWindowTitle("VLFeedbackDlg");
  setFixedSize(432, 410);
  // `fixed` also pins the size to the rectangle; the other widgets just get their geometry, as no
  // layout manages this form.
  const auto place = [](QWidget* w, const char* name, const QRect& at, bool fixed) {
    w->setObjectName(name);
    w->setGeometry(at);
    if (fixed) w->setFixedSize(at.size());
  };
  const auto text_label = [&](QWidget* parent, const char* name, const QRect& at, const QString& text, bool fixed) {
    auto* l = new QLabel(text, parent);
    place(l, name, at, fixed);
    return l;
  };
  const auto flat_button = [&](QWidget* parent, const char* name, const QRect& at) {
    auto* b = new QPushButton(parent);
    place(b, name, at, true);
    b->setFlat(true);
    return b;
  };

  TitleFeedbackPanel_Widget = new QWidget(this);
  place(TitleFeedbackPanel_Widget, "TitleFeedbackPanel_Widget", {0, 0, 432, 52}, true);
  Label_Feedback = text_label(TitleFeedbackPanel_Widget, "Label_Feedback", {20, 14, 110, 24}, QString(), true);
  BTN_Close = flat_button(TitleFeedbackPanel_Widget, "BTN_Close", {394, 19, 15, 14});
  Line_FeedBackHorizSeparator = new QFrame(this);
  place(Line_FeedBackHorizSeparator, "Line_FeedBackHorizSeparator", {1, 51, 430, 3}, false);
  Line_FeedBackHorizSeparator->setFrameShape(QFrame::HLine);
  Line_FeedBackHorizSeparator->setFrameShadow(QFrame::Sunken);
  Line_FeedBackHorizSeparator->setStyleSheet(QString());
  label_2 = text_label(this, "label_2", {18, 65, 111, 16}, "遇到了什么问题", false);
  Edit_Feedback = new QTextEdit(this);
  place(Edit_Feedback, "Edit_Feedback", {11, 90, 410, 90}, true);
  Edit_Feedback->setAcceptRichText(false);
  label_3 = text_label(this, "label_3", {18, 190, 41, 16}, "请输入", false);
  label_8 = text_label(this, "label_8", {62, 190, 120, 16}, "QQ\\电话号码\\邮箱", false);
  label_13 = text_label(this, "label_13", {190, 190, 121, 16}, "以便与您取得联系", false);
  Edit_ContactWay = new QTextEdit(this);
  place(Edit_ContactWay, "Edit_ContactWay", {11, 215, 410, 56}, true);
  Edit_ContactWay->setAcceptRichText(false);
  BTN_Submit = flat_button(this, "BTN_Submit", {244, 285, 85, 32});
  BTN_Cancel = flat_button(this, "BTN_Cancel", {335, 285, 85, 32});
  label = text_label(this, "label", {10, 334, 60, 16}, "反馈QQ群", true);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const auto value = [](const char* key) { return QString::fromStdString(qel::utils::service_value(key)); };
  label_4 = text_label(this, "label_4", {80, 334, 191, 16}, value("feedback_chat_group"), false);
  label_5 = text_label(this, "label_5", {10, 356, 60, 16}, "客服热线", true);
  label_5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label_6 = text_label(this, "label_6", {80, 356, 241, 16}, value("service_phone_free") + "(免费业务) 7*24小时", false);
  label_7 = text_label(this, "label_7", {80, 378, 221, 16}, value("service_phone_member") + "(会员业务) 7*24小时", false);
  // Raised in creation order, so the later of two overlapping siblings is on top: the separator
  // starts at y 51, over the last row of the 52 pixel high title panel.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->raise();
  QMetaObject::connectSlotsByName(this);
}

// Editing during a submission leaves the button disabled because m_sender is set; OnSubmitted
// calls this again to bring it back if there is text.
void CVLFeedbackDlg::OnEditTextChangedFeedback() {
  // Blanks count as text here; the submission refuses them.
  BTN_Submit->setEnabled(!Edit_Feedback->toPlainText().isEmpty() && !m_sender);
}

void CVLFeedbackDlg::OnBnClickedBtnClose() { close(); }

void CVLFeedbackDlg::OnBnClickedBtnSubmit() {
  if (m_sender) return;
  const QString description = Edit_Feedback->toPlainText().trimmed();
  if (description.isEmpty()) return show_message(this, kEmptyFeedback);
  const QString contact = Edit_ContactWay->toPlainText().trimmed();
  if (contact.isEmpty()) return show_message(this, kEmptyContact);

  // Body and address are made here, before the thread starts, so the worker needs neither the
  // widgets nor the settings.
  const QByteArray body = FeedbackBody(description, contact, QDateTime::currentDateTime());
  const std::string url = FeedbackUrl();
  m_cancel = std::make_shared<platform::inet_cancel>();
  BTN_Submit->setEnabled(false);
  setCursor(Qt::BusyCursor);
  // The queued call may run after the dialog is gone; the QPointer is null by then and the result
  // is dropped.
  const QPointer<CVLFeedbackDlg> self(this);
  // The worker's own reference keeps the cancel object alive after StopSending has reset m_cancel.
  const std::shared_ptr<platform::inet_cancel> cancel = m_cancel;
  m_sender = std::make_unique<worker_thread>([self, url, body, cancel](const std::atomic<bool>& stop) {
    const bool sent = SendFeedback(url, body, stop, cancel);
    // A stop seen here means the submission was abandoned, so no result is posted.
    if (stop) return;
    // Widgets may be touched only on the user-interface thread, so the result is queued to the
    // application object, which lives there.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, sent] {
      if (self) self->OnSubmitted(sent);
    }, Qt::QueuedConnection);
  });
}

void CVLFeedbackDlg::OnSubmitted(bool sent) {
  // The worker is ended first, because OnEditTextChangedFeedback keeps the button disabled as long
  // as m_sender is set.
  StopSending();
  unsetCursor();
  OnEditTextChangedFeedback();
  // After a failure the dialog stays open with both texts, so the user can submit again; success
  // closes it once the box is dismissed.
  if (!sent) return show_message(this, kFailed);
  show_message(this, kSucceeded);
  close();
}

// The stop flag is set before the cancel: a post broken off by the cancel then finds the flag in
// SendFeedback's loop and is not tried again. Without a worker this does nothing, so repeated
// calls are fine.
void CVLFeedbackDlg::StopSending() {
  if (!m_sender) return;
  m_sender->request_stop();
  if (m_cancel) m_cancel->cancel();
  stop_thread(m_sender, kStopWaitMs);
  m_cancel.reset();
}

// Both close buttons and the Escape key arrive here, as QDialog turns them into reject(), which
// calls done().
void CVLFeedbackDlg::done(int result) {
  StopSending();
  unsetCursor();
  QDialog::done(result);
}

void CVLFeedbackDlg::mousePressEvent(QMouseEvent* event) {
  // The frameless window has no system title bar, so a left press on the dialog itself starts the
  // move.
  drag_on_left_press(this, event);
  QDialog::mousePressEvent(event);
}

void CVLFeedbackDlg::paintEvent(QPaintEvent*) { paint_style_sheet_background(this); }
