/*
 * Supplies the list view's constructor and destructor, which add nothing to QListWidget.
 */
#include "app/playlist/list_ctrl_widget.h"

CVLListCtrlWidget::CVLListCtrlWidget(QWidget* parent) : QListWidget(parent) {}

CVLListCtrlWidget::~CVLListCtrlWidget() = default;
