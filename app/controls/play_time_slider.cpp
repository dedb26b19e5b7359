#include "app/controls/play_time_slider.h"

CVLPlayTimeSlider::CVLPlayTimeSlider(QWidget* parent) : QSlider(parent) {}

CVLPlayTimeSlider::~CVLPlayTimeSlider() = default;
