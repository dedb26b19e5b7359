#include "app/dialogs/search_panel.h"

CVLSearchPanel::CVLSearchPanel(QWidget* parent) : QDialog(parent) {}

CVLSearchPanel::~CVLSearchPanel() = default;

void CVLSearchPanel::OnBnClickedBtnContentSearch() {}
