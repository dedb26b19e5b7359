#include "app/controls/play_point_tip_panel.h"

CVLPlayPointTipPanel::CVLPlayPointTipPanel(QWidget* parent) : QWidget(parent) {}

CVLPlayPointTipPanel::~CVLPlayPointTipPanel() = default;
