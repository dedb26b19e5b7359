#include "app/dialogs/msg_box.h"

CVLMsgBox::CVLMsgBox(QWidget* parent) : QDialog(parent) {}

CVLMsgBox::~CVLMsgBox() = default;

void CVLMsgBox::OnBnClickedBtnClose() {}

void CVLMsgBox::OnBnClickedBtnYes() {}

void CVLMsgBox::OnBnClickedBtnNo() {}
