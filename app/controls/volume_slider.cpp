#include "app/controls/volume_slider.h"

CVLVolumeSlider::CVLVolumeSlider(QWidget* parent) : QSlider(parent) {}

CVLVolumeSlider::~CVLVolumeSlider() = default;
