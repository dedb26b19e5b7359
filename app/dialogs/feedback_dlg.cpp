#include "app/dialogs/feedback_dlg.h"

CVLFeedbackDlg::CVLFeedbackDlg(QWidget* parent) : QDialog(parent) {}

CVLFeedbackDlg::~CVLFeedbackDlg() = default;

void CVLFeedbackDlg::OnBnClickedBtnSubmit() {}

void CVLFeedbackDlg::OnBnClickedBtnClose() {}

void CVLFeedbackDlg::OnEditTextChangedFeedback() {}
