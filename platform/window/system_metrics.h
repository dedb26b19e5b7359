#pragma once
// Screen metrics (stands for GetSystemMetrics with SM_CXSCREEN and
// SM_CYSCREEN): the size in pixels of the display's default screen.
namespace platform {

constexpr int sm_cx_screen = 0;
constexpr int sm_cy_screen = 1;

// 0 for another index, or when there is no display to ask.
int get_system_metrics(int index);

}  // namespace platform
