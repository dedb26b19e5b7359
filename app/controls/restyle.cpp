/*
 * Makes the style match its rules against a widget again after a change it would not notice
 * itself.
 */
#include "app/controls/restyle.h"

#include <QStyle>
#include <QWidget>

void restyle(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

void set_style_property(QWidget* widget, const char* name, const QVariant& value) {
  widget->setProperty(name, value);
  restyle(widget);
}
