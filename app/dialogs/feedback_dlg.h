#pragma once
// The feedback dialog: the user describes a problem and a way to be
// contacted; both go to the maker's feedback service (feedback_request.h),
// and a message box tells the outcome. Empty fields are refused before
// anything is sent. The sending runs on a worker thread while the dialog
// waits with its submit button disabled, so the window stays responsive
// however long the network takes; closing the dialog abandons it.
#include "app/controls/un_dot_line_style.h"
#include "services/worker_thread.h"

#include <QDialog>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

namespace platform {
class inet_cancel;
}

class CVLFeedbackDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CVLFeedbackDlg(QWidget* parent = nullptr);
  ~CVLFeedbackDlg() override;

  // Closing the dialog abandons a submission under way.
  void done(int result) override;

  // Messages, each shown in a message box with one button.
  static const char kEmptyFeedback[];
  static const char kEmptyContact[];
  static const char kFailed[];
  static const char kSucceeded[];

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void OnBnClickedBtnSubmit();
  void OnBnClickedBtnClose();
  void OnEditTextChangedFeedback();

 private:
  void SetupUi();
  // The end of a submission, on the user-interface thread.
  void OnSubmitted(bool sent);
  void StopSending();

  QWidget* TitleFeedbackPanel_Widget;
  QLabel* Label_Feedback;
  QPushButton* BTN_Close;
  QFrame* Line_FeedBackHorizSeparator;
  QLabel* label_2;
  QTextEdit* Edit_Feedback;
  QLabel* label_3;
  QLabel* label_8;
  QLabel* label_13;
  QTextEdit* Edit_ContactWay;
  QPushButton* BTN_Submit;
  QPushButton* BTN_Cancel;
  QLabel* label;
  QLabel* label_4;
  QLabel* label_5;
  QLabel* label_6;
  QLabel* label_7;
  thread_handle m_sender;
  std::shared_ptr<platform::inet_cancel> m_cancel;
  // Made after the form, as the dialog's last child (see the other dialogs).
  CVLUnDotLineStyle* m_pStyle = nullptr;
};
