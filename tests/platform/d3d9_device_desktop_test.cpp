// The software Direct3D 9 device and the GDI stand-ins draw into real X windows.
#include "platform/d3d9/d3d9_device.h"
#include "platform/gdi/gdi.h"
#include "platform/ximage/x_connection.h"
#include "platform/ximage/x_image.h"
#include "tests/platform/support/x_test_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace platform;
using velor_test::x_test_window;

namespace {

// Goes the way a caller of the real library would: load by name, look up the entry point, create
// the object. A failure at any step gives null, which the tests check before going on.
d3d9_ptr open_d3d() {
  d3d9_library* lib = d3d9_load_library("d3d9.dll");
  if (!lib) return nullptr;
  d3d9_create_fn create = d3d9_get_proc_address(lib, "Direct3DCreate9");
  return create ? create(d3d_sdk_version) : nullptr;
}

// Makes a windowed device whose back buffer may differ in size from the window. Gives null on
// failure, so a test can also expect creation to fail.
d3d9_device_ptr make_device(d3d9& d3d, uint64_t window, unsigned w, unsigned h) {
  d3d_present_parameters pp;
  pp.back_buffer_width = w;
  pp.back_buffer_height = h;
  pp.back_buffer_format = d3dfmt_x8r8g8b8;
  pp.back_buffer_count = 1;
  pp.swap_effect = d3dswapeffect_copy;
  pp.device_window = window;
  pp.windowed = true;
  pp.flags = d3dpresentflag_video;
  pp.presentation_interval = d3dpresent_interval_one;
  d3d9_device_ptr dev;
  if (d3d_failed(d3d.create_device(0, d3ddevtype_hal, window,
                                   d3dcreate_software_vertexprocessing | d3dcreate_fpu_preserve,
                                   pp, dev)))
    return nullptr;
  return dev;
}

// Fills a 4:2:0 surface (YV12 or I420) with one Y, U, V colour.
void fill_yuv(d3d9_surface& s, uint8_t y, uint8_t u, uint8_t v) {
  d3d_locked_rect lr;
  // ASSERT_EQ leaves only this helper when it fails; the calling test goes on.
  ASSERT_EQ(s.lock_rect(lr), d3d_ok);
  const d3d_surface_layout& l = s.layout();
  // YV12 stores V before U and I420 the other way round. offset[1] and offset[2] are where the
  // second and third planes start, so each fill runs to the start of the next plane and covers row
  // padding as well.
  const bool vu = s.format() == d3dfmt_yv12;
  std::memset(lr.bits, y, l.offset[1]);
  std::memset(lr.bits + l.offset[1], vu ? v : u, l.offset[2] - l.offset[1]);
  std::memset(lr.bits + l.offset[2], vu ? u : v, l.size - l.offset[2]);
  // Needed before drawing, because stretch_rect refuses a locked surface.
  ASSERT_EQ(s.unlock_rect(), d3d_ok);
}

// Runs each drawing test twice, with shared-memory image transfer and without it. The switch
// outlives a test, so TearDown turns sharing on again for the tests that follow.
class D3d9Device : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { x_disable_shm(GetParam()); }
  void TearDown() override { x_disable_shm(false); }
};

}  // namespace

TEST(D3d9Library, LoadsByNameAndFindsItsEntryPoint) {
  EXPECT_NE(d3d9_load_library("d3d9.dll"), nullptr);
  // The library name is matched without regard to case.
  EXPECT_NE(d3d9_load_library("D3D9.DLL"), nullptr);
  EXPECT_EQ(d3d9_load_library("d3d8.dll"), nullptr);
  EXPECT_EQ(d3d9_get_proc_address(d3d9_load_library("d3d9.dll"), "Direct3DCreate8"), nullptr);
  // An SDK version other than the expected one gives no object.
  EXPECT_EQ(direct3d_create9(31), nullptr);
  d3d9_switches().fail_load = true;
  EXPECT_EQ(d3d9_load_library("d3d9.dll"), nullptr);
  // The switches are shared by the whole process; left on, this one would make later tests fail to
  // load the library.
  d3d9_switches().fail_load = false;
}

TEST(D3d9Object, DisplayModeIsTheScreenAndConversionsFollowTheTable) {
  d3d9_ptr d3d = open_d3d();
  ASSERT_NE(d3d, nullptr);
  d3d_display_mode mode;
  ASSERT_EQ(d3d->get_adapter_display_mode(0, mode), d3d_ok);
  // The mode comes from the X screen, so this test needs a display of 1280 by 720.
  EXPECT_EQ(mode.width, 1280u);
  EXPECT_EQ(mode.height, 720u);
  EXPECT_EQ(mode.format, d3dfmt_x8r8g8b8);
  d3d_caps caps;
  EXPECT_EQ(d3d->get_device_caps(0, d3ddevtype_hal, caps), d3d_ok);

  // Each of these source formats can be converted to the screen's format. The two checks after the
  // loop show the limits: a source outside the list fails, and so does a listed source with
  // another target.
  for (uint32_t f : {d3dfmt_yv12, d3dfmt_i420, d3dfmt_iyuv, d3dfmt_yvu9, d3dfmt_yuy2, d3dfmt_uyvy,
                     d3dfmt_x8r8g8b8, d3dfmt_x8b8g8r8, d3dfmt_r8g8b8, d3dfmt_r5g6b5,
                     d3dfmt_x1r5g5b5})
    EXPECT_EQ(d3d->check_device_format_conversion(0, d3ddevtype_hal, f, mode.format), d3d_ok) << f;
  EXPECT_TRUE(d3d_failed(d3d->check_device_format_conversion(
      0, d3ddevtype_hal, make_fourcc('N', 'V', '1', '2'), mode.format)));
  EXPECT_TRUE(d3d_failed(d3d->check_device_format_conversion(0, d3ddevtype_hal, d3dfmt_yv12,
                                                             d3dfmt_r5g6b5)));
}

TEST_P(D3d9Device, StretchesAYuvSurfaceIntoTheRectangleAndPresents) {
  x_test_window win(320, 240);
  ASSERT_TRUE(win.ok());
  d3d9_ptr d3d = open_d3d();
  ASSERT_NE(d3d, nullptr);
  // The back buffer is larger than the window on purpose.
  d3d9_device_ptr dev = make_device(*d3d, win.id(), 400, 300);
  ASSERT_NE(dev, nullptr);
  d3d9_surface_ptr off, back;
  ASSERT_EQ(dev->create_offscreen_plain_surface(64, 48, d3dfmt_yv12, d3dpool_default, off), d3d_ok);
  ASSERT_EQ(dev->get_back_buffer(0, 0, back), d3d_ok);
  EXPECT_EQ(back->width(), 400);

  // Limited-range BT.601: Y 81, U 90, V 240 is pure red.
  fill_yuv(*off, 81, 90, 240);
  ASSERT_EQ(dev->begin_scene(), d3d_ok);
  ASSERT_EQ(dev->clear(d3dclear_target, 0), d3d_ok);
  // Right and bottom are exclusive: the picture covers x 40 to 279 and y 20 to 219.
  d3d_rect dst{40, 20, 280, 220};
  ASSERT_EQ(dev->stretch_rect(*off, nullptr, *back, &dst, d3dtexf_linear), d3d_ok);
  ASSERT_EQ(dev->end_scene(), d3d_ok);
  // A source rectangle of the window's size is shown without scaling, so window pixels and back
  // buffer pixels have the same coordinates.
  d3d_rect src{0, 0, 320, 240};
  ASSERT_EQ(dev->present(&src), d3d_ok);

  EXPECT_EQ(win.pixel(10, 10), 0u);      // cleared
  EXPECT_EQ(win.pixel(300, 230), 0u);
  // Leaves some room for rounding in the colour conversion and the scaling.
  auto red = [](uint32_t p) {
    return velor_test::red(p) >= 240 && velor_test::green(p) <= 8 && velor_test::blue(p) <= 8;
  };
  // The centre and two opposite corners are red, and the pixels just outside the left and right
  // edges are still black, so the rectangle is neither shifted nor one pixel too large.
  EXPECT_TRUE(red(win.pixel(160, 120))) << std::hex << win.pixel(160, 120);
  EXPECT_TRUE(red(win.pixel(40, 20)));
  EXPECT_TRUE(red(win.pixel(279, 219)));
  EXPECT_EQ(win.pixel(39, 20), 0u);
  EXPECT_EQ(win.pixel(280, 120), 0u);
}

TEST_P(D3d9Device, StretchesTheCallersPlanesWhileTheSurfaceShowsThem) {
  x_test_window win(64, 48);
  ASSERT_TRUE(win.ok());
  d3d9_ptr d3d = open_d3d();
  ASSERT_NE(d3d, nullptr);
  d3d9_device_ptr dev = make_device(*d3d, win.id(), 64, 48);
  ASSERT_NE(dev, nullptr);
  d3d9_surface_ptr off, back;
  ASSERT_EQ(dev->create_offscreen_plain_surface(64, 48, d3dfmt_yv12, d3dpool_default, off), d3d_ok);
  ASSERT_EQ(dev->get_back_buffer(0, 0, back), d3d_ok);
  // Y, U, V planes of the caller with strides wider than the surface's:
  // blue (Y 41, U 240, V 110).
  std::vector<uint8_t> y(80 * 48, 41), u(48 * 24, 240), v(48 * 24, 110);
  // The order is Y, U, V here, although the YV12 surface itself stores V before U.
  const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  // The picture is 64 wide with chroma rows of 32, so 80 and 48 leave unused bytes at each row's
  // end. Code that took the surface's own strides would read the wrong places.
  const int strides[3] = {80, 48, 48};
  // Draws the surface over the whole back buffer, presents it and returns the middle pixel of the
  // window.
  const auto show = [&] {
    EXPECT_EQ(dev->stretch_rect(*off, nullptr, *back, nullptr, d3dtexf_linear), d3d_ok);
    d3d_rect all{0, 0, 64, 48};
    EXPECT_EQ(dev->present(&all), d3d_ok);
    return win.pixel(32, 24);
  };
  // The surface's own memory is made when first needed: shown planes
  // first, then the surface's memory, never written, then locked.
  ASSERT_TRUE(off->show_planes(planes, strides));
  uint32_t px = show();
  EXPECT_TRUE(velor_test::blue(px) >= 240 && velor_test::red(px) <= 8) << std::hex << px;
  off->release_planes();
  px = show();  // clear memory: Y, U and V of 0 are green
  // With Y, U and V at 0, BT.601 puts green near 135 and red and blue below 0, where they are cut
  // to 0; hence the limit of 120.
  EXPECT_TRUE(velor_test::green(px) >= 120 && velor_test::red(px) <= 8 && velor_test::blue(px) <= 8)
      << std::hex << px;
  d3d_locked_rect clear;
  ASSERT_EQ(off->lock_rect(clear), d3d_ok);
  ASSERT_NE(clear.bits, nullptr);
  EXPECT_EQ(clear.pitch, off->layout().pitch[0]);
  // Memory that was never written has to read as zeros over the full size, padding included.
  EXPECT_EQ(std::count(clear.bits, clear.bits + off->layout().size, 0), static_cast<long>(off->layout().size));
  ASSERT_EQ(off->unlock_rect(), d3d_ok);
  fill_yuv(*off, 81, 90, 240);  // the surface's own memory: red
  ASSERT_TRUE(off->show_planes(planes, strides));
  px = show();
  EXPECT_TRUE(velor_test::blue(px) >= 240 && velor_test::red(px) <= 8) << std::hex << px;
  // Showing planes hides the surface's own memory without overwriting it, so the red filled in
  // before comes back.
  off->release_planes();
  px = show();
  EXPECT_TRUE(velor_test::red(px) >= 240 && velor_test::blue(px) <= 8) << std::hex << px;
  // A lock means the caller writes the surface's own memory again.
  ASSERT_TRUE(off->show_planes(planes, strides));
  d3d_locked_rect lr;
  ASSERT_EQ(off->lock_rect(lr), d3d_ok);
  // The lock itself ended the showing, without a call to release_planes.
  EXPECT_FALSE(off->shows_planes());
  EXPECT_FALSE(off->show_planes(planes, strides));  // not while locked
  ASSERT_EQ(off->unlock_rect(), d3d_ok);
}

// The parameter goes to x_disable_shm, so false runs with shared memory and true with plain
// transfer.
INSTANTIATE_TEST_SUITE_P(SharedAndPlainPut, D3d9Device, ::testing::Values(false, true));

TEST(D3d9DeviceErrors, ACallOutOfOrderOrAGoneWindowFails) {
  x_test_window win(100, 100);
  ASSERT_TRUE(win.ok());
  d3d9_ptr d3d = open_d3d();
  ASSERT_NE(d3d, nullptr);
  d3d9_device_ptr dev = make_device(*d3d, win.id(), 100, 100);
  ASSERT_NE(dev, nullptr);
  d3d9_surface_ptr off, back;
  ASSERT_EQ(dev->create_offscreen_plain_surface(16, 16, d3dfmt_x8r8g8b8, d3dpool_default, off), d3d_ok);
  ASSERT_EQ(dev->get_back_buffer(0, 0, back), d3d_ok);
  d3d_locked_rect lr;
  ASSERT_EQ(off->lock_rect(lr), d3d_ok);
  // Locks do not nest: a second lock fails, and so does an unlock without a lock.
  EXPECT_EQ(off->lock_rect(lr), d3derr_invalidcall);
  EXPECT_EQ(dev->stretch_rect(*off, nullptr, *back, nullptr, d3dtexf_linear), d3derr_invalidcall);
  ASSERT_EQ(off->unlock_rect(), d3d_ok);
  EXPECT_EQ(off->unlock_rect(), d3derr_invalidcall);
  // One column wider than the 16-pixel surface; a source rectangle that sticks out is refused and
  // not clipped.
  d3d_rect outside{0, 0, 17, 16};
  EXPECT_EQ(dev->stretch_rect(*off, &outside, *back, nullptr, d3dtexf_linear), d3derr_invalidcall);
  EXPECT_EQ(dev->present(nullptr), d3d_ok);

  win.destroy();
  // Once the window is gone, present and reset report a lost device, and a new device for the same
  // window id cannot be made either.
  EXPECT_EQ(dev->present(nullptr), d3derr_devicelost);
  d3d9_device_ptr again = make_device(*d3d, win.id(), 100, 100);
  EXPECT_EQ(again, nullptr);
  d3d_present_parameters pp = dev->parameters();
  EXPECT_EQ(dev->reset(pp), d3derr_devicelost);
}

// A play's render thread may still draw while the process ends: the shared
// connection outlives the static destructors (it was freed by them, and a
// call after them read it freed and freed it again).
TEST(XConnectionDeathTest, TheDrawingConnectionStaysUsableWhileTheProcessEnds) {
  // The threadsafe style starts the test program afresh for the child, so no earlier test has
  // opened the connection and the handler below really is registered before its first use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Registered before the connection's first use: runs after its
        // static state would have been destroyed.
        std::atexit([] {
          // Exit handlers run in reverse order of registration, so this one comes after those
          // registered later. It ends with 0 if the connection still works and 2 if not; 3 means
          // no connection could be opened, and 1 would mean the handler did not end the process.
          const std::shared_ptr<x_connection> x = x_draw_connection();
          std::_Exit(x && !x->broken() ? 0 : 2);
        });
        if (!x_draw_connection()) std::_Exit(3);
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(XImageDesktop, ANewSharedImageIsClearWhateverTheScreenShows) {
  // The server writes a new shared image once (a copy of the screen) so that
  // its pages are mapped before the first put: the copy must not stay.
  x_test_window win(64, 32);
  ASSERT_TRUE(win.ok());
  // The window starts out magenta, so a copy of the screen left in the image would show up as
  // bytes other than 0.
  ASSERT_EQ(win.pixel(10, 10), 0xFF00FFu);
  std::unique_ptr<x_image> img = x_image::create(x_draw_connection(), 64, 32);
  ASSERT_NE(img, nullptr);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64 * 4; ++x) ASSERT_EQ(img->bits()[y * img->pitch() + x], 0) << x / 4 << "," << y;
}

TEST(GdiDesktop, BitBltCopiesTheBitmapIntoTheWindow) {
  x_test_window win(64, 32);
  ASSERT_TRUE(win.ok());
  device_context* wdc = get_dc(win.id());
  ASSERT_NE(wdc, nullptr);
  device_context* mem = create_compatible_dc(wdc);
  ASSERT_NE(mem, nullptr);
  // The memory context stays usable after the window context it was made from has been released.
  EXPECT_EQ(release_dc(win.id(), wdc), 1);

  bitmap_info_header h;
  h.width = 63;  // odd width: padded rows
  // A negative height puts row 0 at the top, so rows in memory and rows in the window run the same
  // way.
  h.height = -32;
  h.planes = 1;
  h.bit_count = 24;
  uint8_t* bits = nullptr;
  gdi_bitmap* dib = create_dib_section(mem, h, dib_rgb_colors, &bits);
  ASSERT_NE(dib, nullptr);
  gdi_bitmap* old = select_object(mem, dib);
  EXPECT_EQ(old, nullptr);
  // Left half blue, right half green; row 0 white.
  const int row = dib_row_bytes(63, 24);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 63; ++x) {
      // The three bytes of a pixel are blue, green, red.
      uint8_t* p = bits + y * row + x * 3;
      p[0] = y == 0 ? 255 : (x < 32 ? 255 : 0);
      p[1] = y == 0 ? 255 : (x < 32 ? 0 : 255);
      p[2] = y == 0 ? 255 : 0;
    }
  wdc = get_dc(win.id());
  ASSERT_TRUE(bit_blt(wdc, 0, 0, 63, 32, mem, 0, 0, srccopy));
  release_dc(win.id(), wdc);
  EXPECT_EQ(win.pixel(5, 0), 0xFFFFFFu);
  EXPECT_EQ(win.pixel(5, 10), 0x0000FFu);
  EXPECT_EQ(win.pixel(62, 31), 0x00FF00u);
  EXPECT_EQ(win.pixel(63, 10), 0xFF00FFu);  // beyond the bitmap: untouched

  // A bitmap cannot be deleted while a context holds it. Selecting the earlier value, null here,
  // takes it out and returns it, and then the delete succeeds.
  EXPECT_FALSE(delete_object(dib));  // still selected
  EXPECT_EQ(select_object(mem, old), dib);
  EXPECT_TRUE(delete_object(dib));
  EXPECT_TRUE(delete_dc(mem));

  win.destroy();
  // A destroyed window gives no context, even though its old id is still at hand.
  EXPECT_EQ(get_dc(win.id()), nullptr);
}
