/*
 * Translates between X keysyms and virtual-key codes. Both directions compute letters, digits,
 * keypad digits and F1 to F12 as an offset within their run, then search one shared table for the
 * other keys, and return 0 for a key found in neither. A keycode is first turned into a keysym by
 * the X connection, and gives 0 without one.
 */
#include "platform/window/virtual_key.h"

#include "platform/window/x_connection.h"

#include <X11/keysym.h>

namespace platform {

namespace {

struct key_pair {
  uint32_t keysym;
  uint32_t vk;
};

// Keys outside the letter, digit, keypad-digit and function-key runs. The
// first row of a virtual key is its keysym for keysym_from_virtual_key.
constexpr key_pair named_keys[] = {
    {XK_BackSpace, 8},  {XK_Tab, 9},          {XK_ISO_Left_Tab, 9}, {XK_Return, 13},
    {XK_KP_Enter, 13},  {XK_Shift_L, 16},     {XK_Shift_R, 16},     {XK_Control_L, 17},
    {XK_Control_R, 17}, {XK_Alt_L, 18},       {XK_Alt_R, 18},       {XK_Meta_L, 18},
    {XK_Meta_R, 18},    {XK_Caps_Lock, 20},   {XK_Escape, 27},      {XK_space, 32},
    {XK_Prior, 33},     {XK_KP_Prior, 33},    {XK_Next, 34},        {XK_KP_Next, 34},
    {XK_End, 35},       {XK_KP_End, 35},      {XK_Home, 36},        {XK_KP_Home, 36},
    {XK_Left, 37},      {XK_KP_Left, 37},     {XK_Up, 38},          {XK_KP_Up, 38},
    {XK_Right, 39},     {XK_KP_Right, 39},    {XK_Down, 40},        {XK_KP_Down, 40},
    {XK_Insert, 45},    {XK_KP_Insert, 45},   {XK_Delete, 46},      {XK_KP_Delete, 46},
    {XK_KP_Multiply, 106}, {XK_KP_Add, 107},  {XK_KP_Subtract, 109}, {XK_KP_Decimal, 110},
    {XK_KP_Divide, 111},   {XK_semicolon, 186}, {XK_equal, 187},    {XK_comma, 188},
    {XK_minus, 189},    {XK_period, 190},     {XK_slash, 191},      {XK_grave, 192},
    {XK_bracketleft, 219}, {XK_backslash, 220}, {XK_bracketright, 221}, {XK_apostrophe, 222},
};

}  // namespace

uint32_t virtual_key_from_keysym(uint32_t keysym) {
  // Both letter cases lead to one virtual key: XK_c and XK_C each give 65 + 2 = 67.
  if (keysym >= XK_a && keysym <= XK_z) return 'A' + (keysym - XK_a);
  if (keysym >= XK_A && keysym <= XK_Z) return 'A' + (keysym - XK_A);
  if (keysym >= XK_0 && keysym <= XK_9) return '0' + (keysym - XK_0);
  // Keypad digits keep codes apart from the main row: XK_KP_5 gives 96 + 5 = 101, while XK_5 gives
  // 53.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return 96 + (keysym - XK_KP_0);
  if (keysym >= XK_F1 && keysym <= XK_F12) return 112 + (keysym - XK_F1);
  for (const auto& k : named_keys)
    if (k.keysym == keysym) return k.vk;
  return 0;
}

uint32_t keysym_from_virtual_key(uint32_t vk) {
  // Picks the lower-case keysym, so XK_A turned into a virtual key and back comes out as XK_a.
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 96 && vk <= 105) return XK_KP_0 + (vk - 96);
  if (vk >= 112 && vk <= 123) return XK_F1 + (vk - 112);
  // Several keysyms share a code, so the way back can differ: XK_KP_Enter becomes 13, and 13
  // becomes XK_Return.
  for (const auto& k : named_keys)
    if (k.vk == vk) return k.keysym;
  return 0;
}

uint32_t virtual_key_from_keycode(uint8_t keycode) {
  const auto x = window_detail::x_connection::get();
  return x ? virtual_key_from_keysym(x->keysym(keycode)) : 0;
}

}  // namespace platform
