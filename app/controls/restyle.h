#pragma once
// Sets a dynamic property the skin selects on and applies the style again
// (unpolish, polish, update), as every property change of the skin needs.
#include <QVariant>

class QWidget;

void restyle(QWidget* widget);
void set_style_property(QWidget* widget, const char* name, const QVariant& value);
