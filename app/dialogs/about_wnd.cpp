#include "app/dialogs/about_wnd.h"

CVLAboutWnd::CVLAboutWnd(QWidget* parent) : QDialog(parent) {}

CVLAboutWnd::~CVLAboutWnd() = default;

void CVLAboutWnd::OnBnClickedBtnClose() {}
