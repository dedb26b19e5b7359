#pragma once
// Paints a plain widget's style-sheet background (a QWidget subclass draws
// none of its own).
class QWidget;

void paint_style_sheet_background(QWidget* widget);
