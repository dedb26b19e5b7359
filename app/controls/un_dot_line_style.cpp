#include "app/controls/un_dot_line_style.h"

CVLUnDotLineStyle::CVLUnDotLineStyle(QStyle* style) : QProxyStyle(style) {}

CVLUnDotLineStyle::~CVLUnDotLineStyle() = default;
