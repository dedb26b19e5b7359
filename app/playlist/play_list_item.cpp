#include "app/playlist/play_list_item.h"

CVLPlayListItem::CVLPlayListItem(QWidget* parent) : QWidget(parent) {}

CVLPlayListItem::~CVLPlayListItem() = default;
