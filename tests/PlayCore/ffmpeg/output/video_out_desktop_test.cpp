// The "direct3d" and "wingdi" outputs draw real pictures into X windows.
#include "PlayCore/ffmpeg/output/video_out.h"
#include "commons/log_manager.h"
#include "PlayCore/ffmpeg/output/video_out_d3d.h"
#include "PlayCore/ffmpeg/output/video_out_gdi.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/debug/debug_output.h"
#include "platform/window/window.h"
#include "tests/PlayCore/ffmpeg/support/test_picture.h"
#include "tests/platform/support/x_test_window.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace zorvi;
using velor_test::test_picture;
using velor_test::x_test_window;

namespace {

constexpr uint32_t black = 0x000000;

// Limited-range white (235, 128, 128) goes through a YUV to RGB conversion that may round, so each
// channel may fall up to five short of 255 and still count as white. Black is compared exactly
// instead.
bool whitish(uint32_t p) {
  return velor_test::red(p) >= 250 && velor_test::green(p) >= 250 && velor_test::blue(p) >= 250;
}

// Captures the debug channel while alive.
struct debug_capture {
  std::vector<std::string> texts;
  debug_capture() {
    // The handler holds this object's address, so a capture must stay where it was built until its
    // destructor clears the handler. Clearing sets null and does not bring back an earlier
    // handler, so two captures must not overlap.
    platform::set_debug_handler(
        [this](const platform::debug_origin&, const std::string& text) { texts.push_back(text); });
  }
  ~debug_capture() { platform::set_debug_handler(nullptr); }
  // Matches a whole message, trailing newline included; a fragment of a message is not found.
  bool saw(const std::string& text) const {
    for (const auto& t : texts)
      if (t == text) return true;
    return false;
  }
};

// Draws one picture through an output set up as the render thread does.
int show(video_out& vo, uint64_t window, VideoPicture& pic) {
  // The set-up codes -10 to -12 tell which step refused, apart from the outputs' own -1. A
  // positive result of render_frame is no error: the Direct3D output returns 1 after drawing, the
  // GDI one 0, and both go on to flip_page, whose result is what callers compare with 0.
  if (vo.preinit(window) != 0) return -10;
  if (!vo.query_format(pic.format)) return -11;
  if (vo.config(pic.width, pic.height, pic.width, pic.height) != 0) return -12;
  int r = vo.render_frame(&pic);
  if (r < 0) return r;
  return vo.flip_page();
}

}  // namespace

// The height limits the fit: 450 rows at 4:3 need 600 columns, and the 200 left over are split
// into 100 on either side, giving 100 to 700. The capture is declared before the output, so it
// also outlives it.
TEST(VideoOutD3d, FourByThreePictureIsPillarboxedInAWideWindow) {
  debug_capture debug;
  x_test_window win(800, 450);
  ASSERT_TRUE(win.ok());
  test_picture p(AV_PIX_FMT_YUV420P, 640, 480);
  p.fill_yuv(235, 128, 128);  // white
  video_out_d3d vo;
  ASSERT_EQ(show(vo, win.id(), p.pic), 0);
  const video_rect& d = vo.state().dst;
  EXPECT_EQ(d.left, 100);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.right, 700);
  EXPECT_EQ(d.bottom, 450);
  EXPECT_EQ(vo.state().movie_format, platform::d3dfmt_yv12);
  EXPECT_TRUE(debug.saw("<vo_direct3d>Accepted image format: 0\n"));
  EXPECT_TRUE(debug.saw("<vo_direct3d>Setting backbuffer dimensions to (1280x720).\n"));
  EXPECT_TRUE(debug.saw("configure_d3d: vo_dwidth 800, vo_dheight 450\n"));

  // The first, middle and last rows are sampled. Columns 99 and 100, then 699 and 700, straddle
  // the picture's edges, since the right edge of the rectangle is exclusive; an error of one pixel
  // fails here.
  for (int y : {0, 225, 449}) {
    EXPECT_EQ(win.pixel(0, y), black);
    EXPECT_EQ(win.pixel(99, y), black);
    EXPECT_TRUE(whitish(win.pixel(100, y))) << std::hex << win.pixel(100, y);
    EXPECT_TRUE(whitish(win.pixel(400, y)));
    EXPECT_TRUE(whitish(win.pixel(699, y)));
    EXPECT_EQ(win.pixel(700, y), black);
    EXPECT_EQ(win.pixel(799, y), black);
  }
}

// Here the width limits the fit: 800 columns at 16:9 need 450 rows, and the remaining 350 are
// split into 175 above and below, so the picture covers rows 175 to 624.
TEST(VideoOutD3d, WidePictureIsLetterboxedInASquareWindow) {
  x_test_window win(800, 800);  // the screen is 720 high: rows below it are not readable
  ASSERT_TRUE(win.ok());
  test_picture p(AV_PIX_FMT_YUV420P, 1920, 1080);
  p.fill_yuv(235, 128, 128);
  video_out_d3d vo;
  ASSERT_EQ(show(vo, win.id(), p.pic), 0);
  const video_rect& d = vo.state().dst;
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.top, 175);
  EXPECT_EQ(d.right, 800);
  EXPECT_EQ(d.bottom, 625);
  EXPECT_EQ(vo.state().backbuf_height, 800);  // grown to the window
  for (int x : {0, 400, 799}) {
    EXPECT_EQ(win.pixel(x, 0), black);
    EXPECT_EQ(win.pixel(x, 174), black);
    EXPECT_TRUE(whitish(win.pixel(x, 175)));
    EXPECT_TRUE(whitish(win.pixel(x, 624)));
    EXPECT_EQ(win.pixel(x, 625), black);
    // Row 719 is the last one on the 720-row screen, so the lower bar is checked as far down as it
    // can be read.
    EXPECT_EQ(win.pixel(x, 719), black);
  }
}

TEST(VideoOutD3d, PlanarPicturesShowWithTheirChromaInPlaceStraightOrThroughTheSurface) {
  x_test_window win(320, 240);
  ASSERT_TRUE(win.ok());
  struct {
    AVPixelFormat format;
    uint32_t surface_format;
    int chroma_div;
  } cases[] = {{AV_PIX_FMT_YUV420P, platform::d3dfmt_yv12, 2},
               {AV_PIX_FMT_YUV410P, platform::d3dfmt_yvu9, 4}};
  for (const auto& c : cases) {
    // V well above U: red on screen; swapped chroma would show blue.
    test_picture p(c.format, 64, 48);
    // With V at 200 and U at 50 the red channel must lead blue by more than 100. A wide margin is
    // used because the exact RGB values depend on the conversion.
    p.fill_yuv(100, 50, 200);
    video_out_d3d vo;
    ASSERT_EQ(show(vo, win.id(), p.pic), 0);
    EXPECT_EQ(vo.state().movie_format, c.surface_format);
    uint32_t px = win.pixel(160, 120);
    EXPECT_GT(velor_test::red(px), velor_test::blue(px) + 100) << std::hex << px;

    // A picture smaller than the surface goes through it: V right after the
    // luma rows, then U, each region full.
    test_picture small(c.format, 64, 40);
    small.fill_yuv(100, 200, 50);  // now blue
    // The output stays configured for 64x48, so this 40-row picture does not fill the surface. The
    // luma and chroma regions can then be told apart from the picture's own size.
    ASSERT_EQ(vo.render_frame(&small.pic), 1);
    ASSERT_EQ(vo.flip_page(), 0);
    platform::d3d9_surface& s = *vo.state().offscreen;
    const auto& l = s.layout();
    // The pitch of a chroma plane is the luma pitch divided by 2 for YV12 and by 4 for YVU9; the
    // offsets checked below build on this.
    ASSERT_EQ(l.pitch[1], l.pitch[0] / c.chroma_div);
    EXPECT_EQ(s.bits()[0], 100);
    // For 64x40 this gives 32x20 chroma samples with a divisor of 2, and 16x10 with a divisor of
    // 4.
    const int chroma_w = 64 / c.chroma_div, chroma_h = 40 / c.chroma_div;
    // V begins after the surface's 48 luma rows, not after the picture's 40. Using the picture
    // height here would put the chroma 8 rows too early.
    EXPECT_EQ(l.offset[1], static_cast<size_t>(l.pitch[0]) * 48);
    EXPECT_EQ(s.bits()[l.offset[1]], 50);
    // This is the last sample of the last V row, for YV12 row 19, column 31. Together with the
    // first sample it shows that the copy used the right pitch and reached the end of the region.
    EXPECT_EQ(s.bits()[l.offset[1] + (chroma_h - 1) * l.pitch[1] + chroma_w - 1], 50);
    EXPECT_EQ(s.bits()[l.offset[2]], 200);
    EXPECT_EQ(s.bits()[l.offset[2] + (chroma_h - 1) * l.pitch[2] + chroma_w - 1], 200);
    px = win.pixel(160, 120);
    EXPECT_GT(velor_test::blue(px), velor_test::red(px) + 100) << std::hex << px;
  }
}

TEST(VideoOutD3d, ContrastReachesThePictureOnScreen) {
  // Luma 128 at contrast 100 shows exactly as luma 129 unadjusted.
  x_test_window a(64, 64, 0, 0), b(64, 64, 100, 0);
  ASSERT_TRUE(a.ok() && b.ok());
  test_picture pa(AV_PIX_FMT_YUV420P, 64, 64), pb(AV_PIX_FMT_YUV420P, 64, 64);
  pa.fill_yuv(128, 128, 128);
  pb.fill_yuv(129, 128, 128);
  video_out_d3d va, vb;
  va.set_contrast(100);
  ASSERT_EQ(show(va, a.id(), pa.pic), 0);
  ASSERT_EQ(show(vb, b.id(), pb.pic), 0);
  // Contrast 100 doubles the distance from the middle, 127.5: 128 lies 0.5 above it, moves to
  // 128.5 and is stored as 129. The adjusted plane is checked first, so a mismatch on screen
  // points to the drawing step.
  EXPECT_EQ(pa.pic.eq_data[0][0], 129);
  EXPECT_EQ(a.pixel(32, 32), b.pixel(32, 32));

  test_picture pc(AV_PIX_FMT_YUV420P, 64, 64);
  pc.fill_yuv(128, 128, 128);
  video_out_d3d vc;
  // Draws plain luma 128 over the 129 picture in the second window. The pixels must now differ,
  // which proves that a single luma step is visible and that the equality above was not a matter
  // of rounding.
  ASSERT_EQ(show(vc, b.id(), pc.pic), 0);
  EXPECT_NE(a.pixel(32, 32), b.pixel(32, 32));
}

TEST(VideoOutD3d, PackedPicturesAreCopiedRowByRow) {
  x_test_window win(64, 48);
  ASSERT_TRUE(win.ok());
  test_picture p(AV_PIX_FMT_BGRA, 64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Rows are reached through linesize, which may exceed 64 * 4 bytes. The bytes run blue,
      // green, red, alpha: the upper 24 rows become green and the lower 24 red, so misplaced rows
      // or swapped channels show up in the two pixels read below.
      uint8_t* px = p.pic.data[0] + y * p.pic.linesize[0] + x * 4;
      px[0] = 0;
      px[1] = y < 24 ? 255 : 0;
      px[2] = y < 24 ? 0 : 255;
      px[3] = 255;
    }
  video_out_d3d vo;
  ASSERT_EQ(show(vo, win.id(), p.pic), 0);
  EXPECT_EQ(vo.state().movie_format, platform::d3dfmt_x8r8g8b8);
  EXPECT_EQ(win.pixel(10, 5), 0x00FF00u);
  EXPECT_EQ(win.pixel(10, 40), 0xFF0000u);
}

TEST(VideoOutD3d, UnsupportedFormatFallsBackToGdi) {
  debug_capture debug;
  x_test_window win(400, 240);
  ASSERT_TRUE(win.ok());
  test_picture p(AV_PIX_FMT_YUV422P, 64, 48);
  p.fill_yuv(235, 128, 128);

  // The play context's order: the first output that takes the picture wins.
  std::unique_ptr<video_out> chosen;
  std::string chosen_name;
  std::istringstream names(default_video_out_names);
  for (std::string name; names >> name;) {
    // The candidate lives for one pass of the loop, so an output that refuses is destroyed before
    // the next one is set up on the same window. The condition stops at the first refusal, which
    // keeps the order preinit, query_format, config.
    std::unique_ptr<video_out> vo = create_video_out(name.c_str());
    if (vo && vo->preinit(win.id()) == 0 && vo->query_format(p.pic.format) &&
        vo->config(64, 48, 0, 0) == 0) {
      chosen = std::move(vo);
      chosen_name = name;
      break;
    }
  }
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen_name, "wingdi");
  // The GDI output returns 0 from render_frame even when it draws; the white pixel below is the
  // proof of drawing.
  EXPECT_EQ(chosen->render_frame(&p.pic), 0);
  EXPECT_EQ(chosen->flip_page(), 0);
  EXPECT_TRUE(whitish(win.pixel(200, 120)));
  // 4:3 in 400x240 is 320 columns wide, which leaves bars of 40, so column 0 is black.
  EXPECT_EQ(win.pixel(0, 120), black);
}

TEST(VideoOutD3d, WithoutTheLibraryPreinitFails) {
  debug_capture debug;
  x_test_window win(64, 64);
  // The switches are shared state outside the output, so they are set just before preinit, which
  // does the loading, and put back right after it. Left on, they would make later Direct3D tests
  // fail.
  platform::d3d9_switches().fail_load = true;
  video_out_d3d vo;
  EXPECT_EQ(vo.preinit(win.id()), -1);
  platform::d3d9_switches().fail_load = false;
  EXPECT_TRUE(debug.saw("<vo_direct3d>Unable to dynamically load d3d9.dll\n"));

  // Loading works again here, so preinit gets one step further and fails at creation. The distinct
  // message tells the two failures apart, as both return -1.
  platform::d3d9_switches().fail_create = true;
  video_out_d3d vo2;
  EXPECT_EQ(vo2.preinit(win.id()), -1);
  platform::d3d9_switches().fail_create = false;
  EXPECT_TRUE(debug.saw("<vo_direct3d>Initializing Direct3D failed.\n"));
}

TEST(VideoOutD3d, AFailedPresentReinitialisesAndAGoneWindowFailsForGood) {
  debug_capture debug;
  x_test_window win(320, 240);
  ASSERT_TRUE(win.ok());
  test_picture p(AV_PIX_FMT_YUV420P, 64, 48);
  p.fill_yuv(235, 128, 128);
  video_out_d3d vo;
  ASSERT_EQ(show(vo, win.id(), p.pic), 0);

  platform::d3d9_switches().fail_present = true;
  // A result of 1 means that the present failed but the device was rebuilt; the frame was not
  // shown and has to be drawn again.
  EXPECT_EQ(vo.flip_page(), 1);
  platform::d3d9_switches().fail_present = false;
  EXPECT_EQ(vo.state().present_failures, 1);
  EXPECT_EQ(vo.state().present_state, -1);
  EXPECT_TRUE(debug.saw(
      "<vo_direct3d>Trying to reinitialize uncooperative video adapter. hr = 0x88760868\n"));
  EXPECT_TRUE(debug.saw("<vo_direct3d>Video adapter reinitialized.\n"));
  // The render thread draws and flips once more after a 1.
  EXPECT_EQ(vo.render_frame(&p.pic), 1);
  EXPECT_EQ(vo.flip_page(), 0);
  // A successful present sets the failure count back to 0, so it counts consecutive failures.
  EXPECT_EQ(vo.state().present_failures, 0);
  EXPECT_TRUE(whitish(win.pixel(160, 120)));

  // Presenting is no longer forced to fail, but a device cannot be created for a window that is
  // gone. The rebuild fails as well, and flip_page returns -1 instead of 1.
  win.destroy();
  EXPECT_EQ(vo.flip_page(), -1);
  EXPECT_EQ(vo.state().present_failures, 1);
  EXPECT_TRUE(debug.saw("<vo_direct3d>Creating Direct3D device failed.\n"));
  EXPECT_TRUE(debug.saw("<vo_direct3d>Reinitialization failed.\n"));
  EXPECT_EQ(vo.render_frame(&p.pic), 1);  // no device: nothing drawn
  // Another flip without a device fails again and raises the count to 2.
  EXPECT_EQ(vo.flip_page(), -1);
  EXPECT_EQ(vo.state().present_failures, 2);
}

TEST(VideoOutD3d, TheBackBufferFollowsTheWindowDownAndUp) {
  debug_capture debug;
  x_test_window win(640, 360);
  ASSERT_TRUE(win.ok());
  test_picture p(AV_PIX_FMT_YUV420P, 64, 36);
  p.fill_yuv(235, 128, 128);
  video_out_d3d vo;
  ASSERT_EQ(show(vo, win.id(), p.pic), 0);
  // Made at the window's size, not the screen's (1280 x 720).
  EXPECT_EQ(vo.state().backbuf_width, 640);
  EXPECT_EQ(vo.state().backbuffer->width(), 640);

  // The first size is wider than the 1280-column screen, the second shrinks the buffer, and the
  // third returns to the starting size, so both growing and shrinking are covered.
  struct {
    int w, h;
  } sizes[] = {{1400, 700}, {200, 100}, {640, 360}};
  for (const auto& s : sizes) {
    win.resize(s.w, s.h);
    // The resize is followed by onsize before anything is drawn, since that call remakes the
    // buffer; the next render then fits the picture to the new size.
    EXPECT_EQ(vo.onsize(), 0);
    const std::string text = "<vo_direct3d>New backbuffer (" + std::to_string(s.w) + "x" + std::to_string(s.h) +
                             "), VO (" + std::to_string(s.w) + "x" + std::to_string(s.h) + ")\n";
    EXPECT_TRUE(debug.saw(text)) << text;
    EXPECT_EQ(vo.state().backbuf_width, s.w);
    EXPECT_EQ(vo.state().backbuf_height, s.h);
    // The device's buffer itself is remade at that size, so no larger
    // shared image stays behind.
    ASSERT_NE(vo.state().backbuffer, nullptr);
    EXPECT_EQ(vo.state().backbuffer->width(), s.w);
    EXPECT_EQ(vo.state().backbuffer->height(), s.h);
    EXPECT_EQ(vo.render_frame(&p.pic), 1);
    EXPECT_EQ(vo.flip_page(), 0);
    const video_rect& d = vo.state().dst;
    const int y = s.h / 2;
    EXPECT_TRUE(whitish(win.pixel(d.left, y))) << s.w << "x" << s.h;
    // At 640x360 the 16:9 picture fills the window and left is 0, so there is no bar column to
    // read. At 200x100 left is 11 and column 10 must be black.
    if (d.left > 0) {
      EXPECT_EQ(win.pixel(d.left - 1, y), black) << s.w << "x" << s.h;
    }
  }
  // Remaking the buffer writes a message, so an unchanged message count shows that the second
  // onsize did no work.
  const size_t messages = debug.texts.size();
  EXPECT_EQ(vo.onsize(), 0);  // unchanged size: nothing remade
  EXPECT_EQ(debug.texts.size(), messages);

  win.resize(200, 100);
  EXPECT_EQ(vo.onsize(), 0);
  EXPECT_EQ(vo.render_frame(&p.pic), 1);
  EXPECT_EQ(vo.flip_page(), 0);
  EXPECT_TRUE(whitish(win.pixel(100, 50)));
  EXPECT_EQ(win.pixel(5, 50), black);  // 16:9 in 200 x 100: columns 11 to 188
  EXPECT_EQ(win.pixel(199, 50), black);
  std::ostringstream dump;
  // The dump shows the new brightness although no picture was drawn since it was set.
  vo.set_brightness(-5);
  vo.dump(dump);
  EXPECT_EQ(dump.str(), "\tcbb 200x100\n\tsfs 64x36\n\tdfs 200x100\n\tbn -5 ct 0 sn 0\n");
}

TEST(VideoOutD3d, RenderBeforeTheDeviceExistsDrawsNothing) {
  video_out_d3d vo;
  test_picture p(AV_PIX_FMT_YUV420P, 64, 48);
  // Both calls return 0 and need neither preinit nor config first. A lost device is different:
  // once a rectangle is known, render_frame returns 1 even though nothing is drawn.
  EXPECT_EQ(vo.render_frame(nullptr), 0);
  EXPECT_EQ(vo.render_frame(&p.pic), 0);  // no rectangle yet
}

TEST(VideoOutGdi, WhitePictureGetsBlackColumnsInAWideWindow) {
  x_test_window win(1280, 480);
  ASSERT_TRUE(win.ok());
  test_picture p(AV_PIX_FMT_YUV420P, 640, 480);
  p.fill_yuv(235, 128, 128);
  video_out_gdi vo;
  ASSERT_EQ(show(vo, win.id(), p.pic), 0);
  EXPECT_EQ(vo.state().dst.left, 320);
  EXPECT_EQ(vo.state().dst.right, 960);
  // 480 rows at 4:3 take 640 of the 1280 columns, leaving 320 on either side. The whole row is
  // read at once and checked with ASSERT, so the first wrong column ends the test instead of
  // producing hundreds of reports.
  const std::vector<uint32_t> row = win.row(240, 0, 1280);
  ASSERT_EQ(row.size(), 1280u);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(row[x], black) << x;
  for (int x = 320; x < 960; ++x) ASSERT_TRUE(whitish(row[x])) << x;
  for (int x = 960; x < 1280; ++x) ASSERT_EQ(row[x], black) << x;

  std::ostringstream dump;
  vo.dump(dump);
  EXPECT_EQ(dump.str(), "\tsfs 640x480\n\tdfs 1280x480\n\tbn 0 ct 0 sn 0\n");
}

TEST(VideoOutGdi, MinimisedWindowDrawsNothingAndSameSizeMakesNoNewBitmap) {
  x_test_window win(320, 240);
  ASSERT_TRUE(win.ok());
  test_picture p(AV_PIX_FMT_RGB24, 32, 24);
  p.fill(0, 255);
  video_out_gdi vo;
  ASSERT_EQ(vo.preinit(win.id()), 0);
  EXPECT_EQ(vo.query_format(AV_PIX_FMT_RGB24), 1);
  EXPECT_EQ(vo.query_format(AV_PIX_FMT_NV12), 1);
  ASSERT_EQ(vo.config(32, 24, 0, 0), 0);
  // The pointer is kept to compare identity: after an onsize at the same size the very same bitmap
  // must still be in place.
  const auto* dib = vo.state().dib;
  EXPECT_EQ(vo.onsize(), 0);
  EXPECT_EQ(vo.state().dib, dib);

  win.destroy();  // reads as a 0 x 0 client area
  EXPECT_EQ(vo.onsize(), 0);
  // An empty client area is not treated as an error: render_frame, onsize and flip_page return 0,
  // and the display rectangle becomes empty.
  EXPECT_EQ(vo.render_frame(&p.pic), 0);
  EXPECT_TRUE(vo.state().dst.empty());
  EXPECT_EQ(vo.flip_page(), 0);
}

TEST(VideoOutD3d, DrawsIntoAChildWindowOfTheWindowLayer) {
  // As the engine's video window: a layer window inside a host window.
  x_test_window host(400, 300);
  ASSERT_TRUE(host.ok());
  // The class must be registered before a window can name it. Teardown runs the other way round:
  // output, window, class.
  ASSERT_TRUE(platform::register_window_class("VideoOutTestChild", platform::default_window_proc));
  platform::window_options o;
  o.class_name = "VideoOutTestChild";
  o.parent = host.id();
  o.width = 400;
  o.height = 300;
  o.visible = true;
  o.accepts_input = false;
  const platform::window_id child = platform::create_window(o);
  ASSERT_NE(child, 0u);
  test_picture p(AV_PIX_FMT_YUV420P, 1280, 720);
  p.fill_yuv(235, 128, 128);
  {
    // The inner scope destroys the output while its child window still exists. The pixels are read
    // through the host, whose area the child covers completely.
    video_out_d3d vo;
    ASSERT_EQ(show(vo, child, p.pic), 0);
    // 16:9 in 400 x 300: rows 37 to 262.
    EXPECT_EQ(host.pixel(200, 10), black);
    EXPECT_TRUE(whitish(host.pixel(200, 150)));
    EXPECT_EQ(host.pixel(200, 290), black);
  }
  EXPECT_TRUE(platform::destroy_window(child));
  EXPECT_TRUE(platform::unregister_window_class("VideoOutTestChild"));
}

TEST(VideoOutGdi, ABitmapThatCannotBeMadeIsAnErrorRecordOfTheEngineLog) {
  auto& log = *qel::common::Singleton<qel::common::Log_Manager>::instance();
  // The log is one shared instance. Its target is set to memory before init so that the records
  // can be read back as text below.
  log.targets = qel::common::LOG_MEMORY;
  log.level_mask = 0xFF;
  log.prefix_flags = 0;
  log.init(0, nullptr);
  x_test_window win(64, 64);
  ASSERT_TRUE(win.ok());
  video_out_gdi vo;
  ASSERT_EQ(vo.preinit(win.id()), 0);
  // Destroying the window between preinit and config makes the client area read as 0x0, which is
  // where the "0,0" in the expected record comes from. Config still returns 0, so the null bitmap
  // and the log record are the signs of the failure.
  win.destroy();
  EXPECT_EQ(vo.config(32, 24, 0, 0), 0);
  EXPECT_EQ(vo.state().dib, nullptr);
  EXPECT_NE(log.memory_text().find("<vo_wingdi>CreateDIBSection failed: 0,0.\n"),
            std::string::npos)
      << log.memory_text();
}
