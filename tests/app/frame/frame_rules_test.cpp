// The main window's pure rules: its border zones, the manual resize, and the
// play-error page's key and message.
#include "app/frame/frame_zones.h"
#include "app/frame/play_error.h"
#include "app/controls/window_drag.h"

#include <gtest/gtest.h>

namespace {

using namespace velor;

// On the left and top, 5 still belongs to the band and 6 does not; on the right and bottom the
// band starts at 680 - 5 = 675 and 380 - 5 = 375. A corner is only where two bands meet: (0, 374)
// is still the left side and (0, 375) the bottom left corner.
TEST(FrameZones, FivePixelBandResizesEachSideAndCorner) {
  const QSize size(680, 380);
  struct row {
    int x, y;
    FrameZone zone;
  } rows[] = {
      {0, 0, kZoneTopLeft},     {5, 5, kZoneTopLeft},      {5, 200, kZoneLeft},      {0, 374, kZoneLeft},
      {0, 375, kZoneBottomLeft}, {6, 0, kZoneTop},         {674, 3, kZoneTop},       {675, 5, kZoneTopRight},
      {679, 0, kZoneTopRight},  {679, 200, kZoneRight},    {675, 374, kZoneRight},   {675, 375, kZoneBottomRight},
      {679, 379, kZoneBottomRight}, {300, 375, kZoneBottom}, {6, 379, kZoneBottom},  {6, 6, kZoneInside},
      {674, 374, kZoneInside},  {340, 190, kZoneInside},
  };
  for (const row& r : rows) EXPECT_EQ(FrameZoneAt(QPoint(r.x, r.y), size), r.zone) << r.x << "," << r.y;

  EXPECT_EQ(FrameZoneEdges(kZoneTopLeft), Qt::TopEdge | Qt::LeftEdge);
  EXPECT_EQ(FrameZoneEdges(kZoneBottomRight), Qt::BottomEdge | Qt::RightEdge);
  // A single edge is wrapped so that both sides of the comparison are flag sets; two edges joined
  // by '|' are one already.
  EXPECT_EQ(FrameZoneEdges(kZoneRight), Qt::Edges(Qt::RightEdge));
  EXPECT_EQ(FrameZoneEdges(kZoneInside), Qt::Edges());
  EXPECT_EQ(FrameZoneCursor(kZoneTopRight), Qt::SizeBDiagCursor);
  EXPECT_EQ(FrameZoneCursor(kZoneBottom), Qt::SizeVerCursor);
  EXPECT_EQ(FrameZoneCursor(kZoneInside), Qt::ArrowCursor);
}

// The delta is added to the rectangle the drag began with, and a part of it that no grabbed edge
// can follow is ignored: the right edge with (50, 30) grows by 50 in width only. For the left edge
// and 400 the width would be 280, so it stops at 492, and x becomes 780 - 492 = 288 with the right
// side still at 780.
TEST(WindowDrag, ManualResizeMovesOnlyTheGrabbedEdgesAndKeepsTheMinimum) {
  const QRect start(100, 100, 680, 380);
  const QSize minimum(492, 332);
  struct row {
    Qt::Edges edges;
    QPoint delta;
    QRect expected;
  } rows[] = {
      {Qt::RightEdge, {50, 30}, QRect(100, 100, 730, 380)},
      {Qt::BottomEdge | Qt::RightEdge, {50, 30}, QRect(100, 100, 730, 410)},
      {Qt::LeftEdge, {40, 0}, QRect(140, 100, 640, 380)},
      {Qt::TopEdge | Qt::LeftEdge, {-20, -10}, QRect(80, 90, 700, 390)},
      {Qt::LeftEdge, {400, 0}, QRect(288, 100, 492, 380)},   // stops at the minimum, the right edge stays
      {Qt::BottomEdge, {0, -200}, QRect(100, 100, 680, 332)},
  };
  for (const row& r : rows) EXPECT_EQ(resized_geometry(start, r.edges, r.delta, minimum), r.expected);
}

// With a top byte of 0xFF the key is the low 16 bits in decimal, followed by '-' and bits 16 to 23
// unless these are 0xFF: 0xFFFF0B55 gives 0x0B55 = 2901 alone, 0xFF1403E8 gives 1000-20. Any other
// top byte gives "2905-0x" and the whole code in eight lowercase hex digits.
TEST(PlayError, KeyFromTheCodesBytes) {
  struct row {
    uint32_t code;
    const char* key;
  } rows[] = {
      {0xFFFF0B55u, "2901"},             // -62635: the file is missing
      {0xFF0303E8u, "1000-3"},           // low 16 bits 1000, bits 16..23 = 3
      {0xFF1403E8u, "1000-20"},
      {0xFFFF4E23u, "20003"},            // -45533: open or buffering time-out
      {0xFF034E27u, "20007-3"},          // an audio-output failure
      {0xFFFFFFFFu, "65535"},
      {5, "2905-0x00000005"},            // top byte not 0xFF
      {0, "2905-0x00000000"},
      {0x7FFFFFFFu, "2905-0x7fffffff"},
      {0xFE000001u, "2905-0xfe000001"},
  };
  // The table holds the codes unsigned so that their bytes can be read; the cast gives the
  // negative numbers the function takes, such as -62635 for 0xFFFF0B55.
  for (const row& r : rows) EXPECT_EQ(PlayErrorKey(static_cast<int>(r.code)), r.key) << std::hex << r.code;
}

// Except for the "2905-" prefix, a key must match in full: "20007" has a message, but "20007-3"
// and "2901 " with its space have none.
TEST(PlayError, MessageByKeyAndTheLabelText) {
  struct row {
    const char* key;
    const char* message;
  } rows[] = {
      {"2901", "该视频不存在或文件路径已更换，观看其它视频试试。"},
      {"2903", "文件尚未下载完成，请下载完成后再观看。"},
      {"2905-0x00000005", "播放进程异常关闭，请重新播放试试。"},
      {"2905-", "播放进程异常关闭，请重新播放试试。"},  // compared on its first five characters
      {"1000-8", "抱歉，此视频只限于中国内地播放，观看其它视频试试。"},
      {"1000-41", "抱歉，因版权原因无法观看此视频！"},
      {"1000-61", "参数错误"},
      {"20007", "声音输出设备创建失败，请检查声卡驱动是否正常"},
      {"20007-3", ""},  // keys are exact texts
      {"2901 ", ""},
      {"65535", ""},
  };
  for (const row& r : rows) EXPECT_EQ(PlayErrorMessage(r.key), QString::fromUtf8(r.message)) << r.key;

  // Both steps in one: the code gives the key, the key the message, and the key is shown again on
  // the second line. -62635 becomes 2901, and 5, whose top byte is 0, becomes 2905-0x00000005.
  EXPECT_EQ(PlayErrorText(-62635), QStringLiteral("该视频不存在或文件路径已更换，观看其它视频试试。\n错误代码:2901"));
  EXPECT_EQ(PlayErrorText(5), QStringLiteral("播放进程异常关闭，请重新播放试试。\n错误代码:2905-0x00000005"));
  EXPECT_EQ(PlayErrorText(-1), QStringLiteral("\n错误代码:65535"));  // an unknown key: an empty message line
}

}  // namespace
