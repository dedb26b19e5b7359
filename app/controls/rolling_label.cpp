#include "app/controls/rolling_label.h"

CVLQLabel::CVLQLabel(QWidget* parent) : QLabel(parent) {}

CVLQLabel::~CVLQLabel() = default;

void CVLQLabel::OnRollingTimer() {}
