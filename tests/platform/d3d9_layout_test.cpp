// Memory layout of the software Direct3D surfaces and of GDI bitmaps.
#include "platform/d3d9/d3d9_surface.h"
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(D3d9Layout, PlanarFormatsPutChromaAfterLumaAtAFractionOfThePitch) {
  d3d_surface_layout l;
  // At 640x480 luma takes 307200 bytes and each 320x240 chroma plane 76800, so the third plane
  // starts at 384000 and the total is 460800.
  ASSERT_TRUE(d3d_layout_for(d3dfmt_yv12, 640, 480, l));
  EXPECT_EQ(l.planes, 3);
  EXPECT_EQ(l.pitch[0], 640);
  EXPECT_EQ(l.pitch[1], 320);
  EXPECT_EQ(l.offset[1], 640u * 480);
  EXPECT_EQ(l.offset[2], 640u * 480 + 320 * 240);
  EXPECT_EQ(l.size, 640u * 480 * 3 / 2);

  // Chroma is quartered both ways here: 160 x 120 is 19200 bytes, which puts the third plane at
  // 326400.
  ASSERT_TRUE(d3d_layout_for(d3dfmt_yvu9, 640, 480, l));
  EXPECT_EQ(l.pitch[1], 160);
  EXPECT_EQ(l.rows[1], 120);
  EXPECT_EQ(l.offset[2], 640u * 480 + 160 * 120);

  // Odd sizes: whole chroma rows and columns, pitch aligned to 16 bytes.
  ASSERT_TRUE(d3d_layout_for(d3dfmt_i420, 17, 9, l));
  // A 17-pixel row rounds up to 32 bytes, and 9 luma rows need 5 chroma rows. The last check asks
  // for at least 9 chroma bytes per row, since 8 would lose the 17th column.
  EXPECT_EQ(l.pitch[0], 32);
  EXPECT_EQ(l.rows[1], 5);
  EXPECT_GE(l.pitch[1] * 2, 18);
}

TEST(D3d9Layout, PackedFormatsHaveOnePlaneOfAlignedRows) {
  // Each pitch is width times bytes per pixel, rounded up to 16: 100 pixels of three bytes make
  // 300, hence 304, while 100 of four make 400 and stay.
  struct { uint32_t format; int width; int pitch; } cases[] = {
      {d3dfmt_yuy2, 100, 208}, {d3dfmt_uyvy, 7, 16},     {d3dfmt_x8r8g8b8, 100, 400},
      {d3dfmt_x8b8g8r8, 3, 16}, {d3dfmt_r8g8b8, 100, 304}, {d3dfmt_r5g6b5, 100, 208},
      {d3dfmt_x1r5g5b5, 8, 16},
  };
  for (const auto& c : cases) {
    d3d_surface_layout l;
    ASSERT_TRUE(d3d_layout_for(c.format, c.width, 10, l)) << c.format;
    EXPECT_EQ(l.planes, 1);
    EXPECT_EQ(l.pitch[0], c.pitch) << c.format;
    EXPECT_EQ(l.size, static_cast<size_t>(c.pitch) * 10);
  }
  d3d_surface_layout l;
  // An unsupported format and a zero width are both reported through the return value.
  EXPECT_FALSE(d3d_layout_for(make_fourcc('N', 'V', '1', '2'), 64, 64, l));
  EXPECT_FALSE(d3d_layout_for(d3dfmt_yv12, 0, 64, l));
}

TEST(GdiBitmap, RowsAreDwordAlignedAndTopDownWhenHeightIsNegative) {
  // Rows round up to 4 bytes, not 16 as surfaces do: one 24-bit pixel takes 3 bytes and gets 4,
  // five take 15 and get 16.
  EXPECT_EQ(dib_row_bytes(1, 24), 4);
  EXPECT_EQ(dib_row_bytes(5, 24), 16);
  EXPECT_EQ(dib_row_bytes(640, 24), 1920);
  EXPECT_EQ(dib_row_bytes(3, 32), 12);

  bitmap_info_header h;
  h.width = 5;
  h.height = -3;
  h.planes = 1;
  h.bit_count = 24;
  uint8_t* bits = nullptr;
  gdi_bitmap* bmp = create_dib_section(nullptr, h, dib_rgb_colors, &bits);
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(bits, nullptr);
  bitmap_desc d;
  ASSERT_GT(get_object(bmp, d), 0);
  EXPECT_EQ(d.width, 5);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.width_bytes, 16);
  EXPECT_EQ(d.bits_pixel, 24);
  EXPECT_EQ(d.bits, bits);
  EXPECT_TRUE(delete_object(bmp));

  // The pointer still holds the deleted bitmap's address here, so the null check below proves that
  // a refused depth clears the output.
  h.bit_count = 16;
  EXPECT_EQ(create_dib_section(nullptr, h, dib_rgb_colors, &bits), nullptr);
  EXPECT_EQ(bits, nullptr);
}
