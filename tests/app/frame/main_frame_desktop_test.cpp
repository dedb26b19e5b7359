// The main window and its floating layer on a display without a window
// manager: the skinned window and its pages (between the bars), the error
// page, full screen without a frame and back, windows made anew followed by
// the play and the boss key, the layer kept
// over the window and shaped to its visible panels (the video shows and the
// clicks reach the window everywhere else), single and double clicks on the
// video, dragging and the border resize done by the window itself, the bars
// going at rest, and Esc.
#include "app/frame/play_ctrl_panel.h"
#include "app/frame/title_bar_panel.h"
#include "app/media/file_names.h"
#include "app/media/media_info_data.h"
#include "app/playlist/play_list_panel.h"
#include "tests/app/frame/main_frame_fixture.h"

#include "platform/window/hot_key.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QWindow>

#include <sys/stat.h>

namespace {

using velor_test::qt_eventually;
using velor_test::xdotool;

class MainFrameDesktop : public velor_test::MainFrameFixture {
 protected:
  void SetUp() override { Open(); }
  QLabel* ErrorLabel() const { return frame_->findChild<QLabel*>("Label_PlayError"); }
  QPushButton* Button(const char* name) const { return frame_->findChild<QPushButton*>(name); }
};

TEST_F(MainFrameDesktop, SkinnedWindowWithItsStartPageAndTheLayerOverIt) {
  EXPECT_EQ(frame_->objectName(), "ZUDereziMainDlg");
  EXPECT_EQ(frame_->windowTitle(), QString::fromUtf8("VelorTesmo播放器"));
  EXPECT_EQ(frame_->size(), QSize(680, 380));
  EXPECT_EQ(frame_->minimumSize(), QSize(492, 332));
  EXPECT_EQ(frame_->VideoPanel()->objectName(), "VideoPlayPanel_Widget");
  EXPECT_EQ(frame_->VideoPanel()->geometry(), QRect(1, 1, 678, 378));
  EXPECT_EQ(frame_->CurrentPage(), CVLMainFrame::kPageIdle);
  EXPECT_EQ(Button("BTN_OpenFile")->size(), QSize(173, 88));
  EXPECT_EQ(Button("BTN_OpenFolder")->size(), QSize(173, 85));
  EXPECT_EQ(layer()->objectName(), "VLMainFloatLayerWnd");
  EXPECT_EQ(XGeometry(Native(layer())), frame_->geometry().adjusted(1, 1, -1, -1));

  // Colours where the sheets set them: the frame, the black video panel,
  // and the start page's picture in the middle.
  const QRect frame = frame_->geometry();
  EXPECT_EQ(ScreenPixel(frame.topLeft()), 0x373737u);
  EXPECT_EQ(ScreenPixel(frame.bottomRight()), 0x373737u);
  EXPECT_EQ(ScreenPixel(Global(QPoint(60, 190))), 0x000000u) << "the video panel between the bars";
  const QImage start = Screen(QRect(Global(Button("BTN_OpenFile")->mapTo(frame_.get(), QPoint(0, 0))), QSize(173, 88)));
  EXPECT_NE(start, Screen(QRect(Global(QPoint(10, 150)), QSize(173, 88)))) << "the start button's picture";

  // The layer shows its bars only; between them the window shows through.
  const QRegion shape = layer()->Shape();
  EXPECT_TRUE(shape.contains(QRect(0, 0, 678, 50)));
  EXPECT_TRUE(shape.contains(QRect(0, 273, 678, 105)));
  EXPECT_FALSE(shape.intersects(QRect(0, 51, 678, 221)));

  // The start page lies between the bars, at the default size and the smallest.
  for (const QSize& size : {QSize(680, 380), QSize(492, 332)}) {
    frame_->resize(size);
    ASSERT_TRUE(qt_eventually([&] { return layer()->CtrlBar()->geometry().bottom() == size.height() - 3; }));
    const auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    EXPECT_FALSE(global(Button("BTN_OpenFolder")).intersects(global(layer()->CtrlBar()))) << size.height();
    EXPECT_FALSE(global(Button("BTN_OpenFile")).intersects(global(layer()->TitleBar()))) << size.height();
  }
}

TEST_F(MainFrameDesktop, ErrorPageShowsTheMessageAndTheKey) {
  frame_->ShowPlayError(-62635);
  EXPECT_EQ(frame_->CurrentPage(), CVLMainFrame::kPageError);
  QLabel* label = ErrorLabel();
  EXPECT_EQ(label->text(), QString::fromUtf8("该视频不存在或文件路径已更换，观看其它视频试试。\n错误代码:2901"));
  // The label holds both lines: the code is never cut off.
  EXPECT_LE(label->heightForWidth(label->width()), label->height());
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(QString::fromUtf8("该视频不存在或文件路径已更换，观看其它视频试试。")));
  Settle(200);
  // The text is drawn in the sheet's grey.
  const QImage shown = Screen(QRect(label->mapToGlobal(QPoint(0, 0)), label->size()));
  int grey = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) grey += (shown.pixel(x, y) & 0xFFFFFF) == 0x8a8a8a;
  EXPECT_GT(grey, 20) << "no #8a8a8a text";

  frame_->ShowPlayError(5);
  EXPECT_TRUE(label->text().endsWith(QString::fromUtf8("\n错误代码:2905-0x00000005")));
  EXPECT_TRUE(label->text().startsWith(QString::fromUtf8("播放进程异常关闭")));

  // The return button, clicked as a person does, leads back to the start page.
  QPushButton* back = Button("BTN_ErrorReturn");
  ASSERT_TRUE(velor_test::click_at(back->mapToGlobal(back->rect().center())));
  EXPECT_TRUE(qt_eventually([&] { return frame_->CurrentPage() == CVLMainFrame::kPageIdle; }));
}

TEST_F(MainFrameDesktop, LayerFollowsMovesAndResizes) {
  for (const QRect& r : {QRect(40, 30, 680, 380), QRect(200, 100, 900, 500), QRect(10, 10, 492, 332)}) {
    frame_->setGeometry(r);
    ASSERT_TRUE(qt_eventually([&] { return XGeometry(Native(layer())) == r.adjusted(1, 1, -1, -1); }))
        << "layer " << XGeometry(Native(layer())).x() << "," << XGeometry(Native(layer())).y();
    EXPECT_EQ(layer()->CtrlBar()->geometry(), QRect(0, r.height() - 2 - 105, r.width() - 2, 105));
    EXPECT_EQ(layer()->TitleBar()->width(), r.width() - 2);
    EXPECT_TRUE(layer()->Shape().contains(layer()->CtrlBar()->geometry()));
  }
}

TEST_F(MainFrameDesktop, PlaysUnderTheLayerThenReturnsToTheStartPage) {
  PlayUntilPictureMoves("short.mp4");
  EXPECT_EQ(frame_->CurrentPage(), CVLMainFrame::kPagePlaying);
  EXPECT_EQ(XGeometry(EngineWindows()[0]).size(), frame_->VideoPanel()->size());
  ASSERT_TRUE(qt_eventually([&] { return CVLPlayCoreModel::instance().GetPlayState() == 0; }, 30000));
  EXPECT_TRUE(qt_eventually([&] { return frame_->CurrentPage() == CVLMainFrame::kPageIdle; }));
  EXPECT_TRUE(EngineWindows().empty()) << "the engine's window went with the play";

  // A missing file takes the road of a failed play: nothing plays.
  EXPECT_FALSE(frame_->PlayFile(Clip("no such clip.mp4")));
  EXPECT_EQ(CMediaInfoData::instance().path, Clip("no such clip.mp4"));
  Settle(300);
  EXPECT_EQ(CVLPlayCoreModel::instance().GetPlayState(), 0);
  EXPECT_EQ(frame_->CurrentPage(), CVLMainFrame::kPageIdle);
}

TEST_F(MainFrameDesktop, SingleClickThroughTheLayerWaitsForTheDoubleClickInterval) {
  PlayUntilPictureMoves("long.mp4");
  ASSERT_TRUE(velor_test::click_at(Centre() + QPoint(-150, 40)));  // the video, beside the start page's place
  ASSERT_TRUE(qt_eventually([&] { return frame_->IsPauseClickPending(); }, 2000))
      << "the click did not reach the main window through the layer";
  QElapsedTimer pending;
  pending.start();
  ASSERT_TRUE(qt_eventually([&] { return !frame_->IsPauseClickPending(); }, 5000));
  // Seen pending late by up to a few event-loop turns: at least half the interval remains.
  EXPECT_GE(pending.elapsed(), QApplication::doubleClickInterval() / 2) << "acted before the double-click interval";
  EXPECT_TRUE(qt_eventually([] { return CVLPlayCoreModel::instance().GetPlayState() == 2; })) << "no pause";
  ASSERT_TRUE(velor_test::click_at(Centre() + QPoint(-150, 40)));
  EXPECT_TRUE(qt_eventually([] { return CVLPlayCoreModel::instance().GetPlayState() == 1; })) << "no resume";
}

TEST_F(MainFrameDesktop, DoubleClickEntersAndLeavesFullScreenWithoutPausing) {
  PlayUntilPictureMoves("long.mp4");
  const QRect normal = frame_->geometry();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_TRUE(velor_test::click_at(Centre(), 2));
  ASSERT_TRUE(qt_eventually([&] { return frame_->isFullScreen() && frame_->geometry() == screen; }))
      << frame_->isFullScreen() << " " << frame_->geometry().width() << "x" << frame_->geometry().height();
  QPushButton* full = layer()->CtrlBar()->findChild<QPushButton*>("BTN_FullScreen");
  EXPECT_TRUE(full->property("fullscreen").toBool()) << "the control bar was told";
  // No frame: the video and the layer reach the screen's edges.
  EXPECT_TRUE(qt_eventually([&] {
    return XGeometry(Native(layer())) == screen && XGeometry(Native(frame_->VideoPanel())) == screen &&
           XGeometry(EngineWindows()[0]) == screen;
  }));
  const auto edges_grey = [&] {
    const QPoint mid = screen.center();
    int grey = 0;
    for (const QPoint& p : {QPoint(0, mid.y()), QPoint(screen.right(), mid.y()), QPoint(mid.x(), 0),
                            QPoint(mid.x(), screen.bottom())})
      grey += ScreenPixel(p) == 0x373737u;
    return grey;
  };
  Settle(200);
  EXPECT_EQ(edges_grey(), 0) << "a frame at the screen's edges";

  ASSERT_TRUE(velor_test::click_at(Centre(), 2));
  ASSERT_TRUE(qt_eventually([&] { return !frame_->isFullScreen() && frame_->geometry() == normal; }));
  EXPECT_FALSE(full->property("fullscreen").toBool());
  EXPECT_TRUE(qt_eventually([&] { return XGeometry(Native(layer())) == normal.adjusted(1, 1, -1, -1); }));
  EXPECT_EQ(XGeometry(Native(frame_->VideoPanel())), normal.adjusted(1, 1, -1, -1)) << "the frame is back";
  Settle(QApplication::doubleClickInterval() + 200);
  EXPECT_FALSE(frame_->IsPauseClickPending());
  EXPECT_EQ(CVLPlayCoreModel::instance().GetPlayState(), 1) << "a double click does not also pause";
}

TEST_F(MainFrameDesktop, DraggedFromAnywhereAndResizedByItsBorder) {
  frame_->setGeometry(100, 100, 680, 380);
  ASSERT_TRUE(qt_eventually([&] { return XGeometry(Native(frame_.get())) == QRect(100, 100, 680, 380); }));
  // On the video between the bars, beside the start page's buttons.
  ASSERT_TRUE(Drag(QPoint(200, 250), QPoint(260, 290)));
  EXPECT_TRUE(qt_eventually([&] { return frame_->geometry() == QRect(160, 140, 680, 380); }));
  EXPECT_TRUE(qt_eventually([&] { return XGeometry(Native(layer())) == QRect(161, 141, 678, 378); }));

  struct edge {
    QPoint grab;  // in the window
    QPoint delta;
    QRect expected;
  } edges[] = {
      {{678, 190}, {50, 0}, QRect(160, 140, 730, 380)},          // right border, over the video panel's edge
      {{729, 380 - 2}, {-20, 30}, QRect(160, 140, 710, 410)},    // bottom-right corner, over the control bar
      {{2, 200}, {40, 0}, QRect(200, 140, 670, 410)},            // left border
      {{300, 2}, {0, -40}, QRect(200, 100, 670, 450)},           // top border, over the title bar's place
  };
  for (const edge& e : edges) {
    const QPoint from = Global(e.grab);
    ASSERT_TRUE(Drag(from, from + e.delta));
    EXPECT_TRUE(qt_eventually([&] { return frame_->geometry() == e.expected; }))
        << frame_->geometry().x() << "," << frame_->geometry().y() << " " << frame_->geometry().width() << "x"
        << frame_->geometry().height();
    EXPECT_TRUE(qt_eventually([&] { return XGeometry(Native(layer())) == frame_->geometry().adjusted(1, 1, -1, -1); }));
  }
}

// Names whose bytes are not UTF-8 (GBK here) among them: kept byte for byte
// from the drop and from the folder's scan, and played.
TEST_F(MainFrameDesktop, DroppedFilesJoinTheListBeforeTheFolderAndTheFirstPlays) {
  velor_test::Temp_Folder drop;
  ASSERT_EQ(mkdir((drop / "folder").c_str(), 0700), 0);
  const std::string a_bytes = drop / "\xB2\xE2\xCA\xD4 a.mp4";
  const QString a = velor::PathFromBytes(a_bytes), b = QString::fromStdString(drop / "b.mp4"),
                inside = velor::PathFromBytes(drop / "folder/c\xB2\xE2.mp4");
  for (const QString& copy : {a, b, inside}) ASSERT_TRUE(QFile::copy(Clip("long.mp4"), copy));
  CVLPlayListPanel* list = layer()->ListPanel();
  const int before = list->GetCount();

  // A file manager sends the name's bytes percent-encoded.
  QMimeData data;
  data.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(a_bytes).toPercentEncoding("/")),
                QUrl::fromLocalFile(QString::fromStdString(drop / "folder")), QUrl::fromLocalFile(b),
                QUrl("http://example.invalid/d.mp4")});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragEnterEvent move_only(QPoint(100, 100), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &move_only);
  EXPECT_FALSE(move_only.isAccepted()) << "only copies are taken";

  QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &dropped);
  ASSERT_TRUE(qt_eventually([&] { return list->GetCount() == before + 3; }, 20000));
  EXPECT_EQ(list->GetItemPath(before), a);
  EXPECT_EQ(list->GetItemPath(before + 1), b);
  EXPECT_EQ(list->GetItemPath(before + 2), inside) << "the folder's files after the dropped files";
  EXPECT_TRUE(qt_eventually([&] { return EnginePlaying() && CMediaInfoData::instance().path == a; }, 20000));
  for (int row = before; row < before + 3; ++row) EXPECT_FALSE(list->IsItemError(row)) << row;
}

TEST_F(MainFrameDesktop, WindowsMadeAnewAreFollowedByThePlayItsEndAndTheBossKey) {
  // As Qt does when it re-creates a window: the natives go and come anew.
  struct remaker : CVLMainFrame {
    using QWidget::destroy;
  };
  const xcb_window_t old_window = Native(frame_.get()), old_video = Native(frame_->VideoPanel());
  frame_->hide();
  (frame_.get()->*(&remaker::destroy))(true, true);
  frame_->show();
  ASSERT_TRUE(qt_eventually([&] { return x_.mapped(Native(frame_.get())); }));
  ASSERT_NE(Native(frame_.get()), old_window);
  ASSERT_NE(Native(frame_->VideoPanel()), old_video);

  PlayUntilPictureMoves("short.mp4");
  EXPECT_TRUE(qt_eventually([&] { return frame_->CurrentPage() == CVLMainFrame::kPageIdle; }, 30000))
      << "the end of the play did not reach the window";
  ASSERT_TRUE(xdotool({"key", "alt+a"}));
  EXPECT_TRUE(qt_eventually([&] { return frame_->isHidden(); })) << "the boss key did not reach the window";
}

TEST_F(MainFrameDesktop, TheWindowsEndReleasesTheBossKey) {
  frame_.reset();
  const platform::window_id other = (platform::window_id{0x5F} << 48) | 1;
  EXPECT_TRUE(platform::register_hot_key(other, 1, platform::mod_alt, 'A')) << "released with the window";
  platform::unregister_hot_key(other, 1);
}

TEST_F(MainFrameDesktop, EscapeKeepsTheWindowAndTheLayer) {
  frame_->activateWindow();
  frame_->setFocus();
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  Settle(300);
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_TRUE(layer()->isVisible());
  layer()->activateWindow();
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  Settle(300);
  EXPECT_TRUE(layer()->isVisible());
}

TEST_F(MainFrameDesktop, BarsAndPointerGoAtRestAndComeBackOnMove) {
  PlayUntilPictureMoves("long.mp4");
  // The bars up and at rest (a move while they slide away is not seen again).
  const auto bars_up = [&] {
    return layer()->TitleBar()->isVisible() && layer()->TitleBar()->y() == 0 && layer()->CtrlBar()->isVisible() &&
           layer()->CtrlBar()->geometry().bottom() == layer()->height() - 1;
  };
  // A move to where the pointer already is makes no event: start from a
  // point none of the steps goes to (an earlier test may have left it there).
  ASSERT_TRUE(xdotool({"mousemove", QString::number(Centre().x() - 15), QString::number(Centre().y())}));
  QElapsedTimer rest;  // from the last move
  for (int step = 1; step <= 3; ++step) {
    rest.start();
    ASSERT_TRUE(xdotool({"mousemove", QString::number(Centre().x() + 10 * step), QString::number(Centre().y())}));
    if (qt_eventually(bars_up, 1000)) break;
  }
  ASSERT_TRUE(bars_up());
  ASSERT_TRUE(qt_eventually([&] { return layer()->TitleBar()->isHidden() && layer()->CtrlBar()->isHidden(); }, 8000));
  EXPECT_GE(rest.elapsed(), 3000) << "the bars left before three seconds of rest";
  EXPECT_EQ(frame_->cursor().shape(), Qt::BlankCursor);
  EXPECT_FALSE(layer()->Shape().intersects(QRect(QPoint(0, 0), layer()->size()))) << "nothing of the layer shows";
  // The picture shows where the title bar was.
  const QRect top(Global(QPoint(100, 10)), QSize(200, 30));
  const QImage before = Screen(top);
  EXPECT_TRUE(qt_eventually([&] { return Screen(top) != before; }));

  // Left of every point the bars were raised from: a move to where the pointer already is moves nothing.
  ASSERT_TRUE(xdotool({"mousemove", QString::number(Centre().x() - 20), QString::number(Centre().y())}));
  EXPECT_TRUE(qt_eventually([&] { return layer()->TitleBar()->isVisible() && layer()->CtrlBar()->isVisible(); }));
  EXPECT_EQ(frame_->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(qt_eventually([&] { return layer()->Shape().contains(QRect(0, 0, layer()->width(), 50)); }));

  // Over another program's window the bars go at once.
  velor_test::x_client stranger;
  const xcb_window_t other = stranger.create_window(200, 200);
  const uint32_t corner[] = {static_cast<uint32_t>(Centre().x() - 100), static_cast<uint32_t>(Centre().y() - 100)};
  xcb_configure_window(stranger.c(), other, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
  stranger.sync();
  ASSERT_TRUE(xdotool({"mousemove", QString::number(Centre().x()), QString::number(Centre().y())}));
  rest.restart();
  EXPECT_TRUE(qt_eventually([&] { return layer()->TitleBar()->isHidden(); }, 2000));
  EXPECT_LT(rest.elapsed(), 1500) << "the bars waited for the rest over another program's window";
}

TEST_F(MainFrameDesktop, NothingPlayingTheBarsStay) {
  ASSERT_TRUE(xdotool({"mousemove", QString::number(Centre().x()), QString::number(Centre().y())}));
  Settle(3600);
  EXPECT_TRUE(layer()->TitleBar()->isVisible());
  EXPECT_TRUE(layer()->CtrlBar()->isVisible());
  EXPECT_FALSE(layer()->IsMouseCheckRunning()) << "an idle window is woken by the mouse check";
}

TEST_F(MainFrameDesktop, APlayWakesTheMouseCheckAndItsEndBringsTheBarsBackBeforeItSleeps) {
  ASSERT_TRUE(qt_eventually([&] { return !layer()->IsMouseCheckRunning(); }));
  ASSERT_TRUE(xdotool({"mousemove", QString::number(Centre().x()), QString::number(Centre().y())}));
  PlayUntilPictureMoves("long.mp4");
  EXPECT_TRUE(layer()->IsMouseCheckRunning());
  // At rest over the playing video the bars and the pointer go ...
  ASSERT_TRUE(qt_eventually([&] { return layer()->TitleBar()->isHidden() && layer()->CtrlBar()->isHidden(); }, 8000));
  ASSERT_EQ(frame_->cursor().shape(), Qt::BlankCursor);
  // ... and come back when the play stops, before the check goes to sleep.
  frame_->StopPlay();
  EXPECT_TRUE(qt_eventually([&] { return !layer()->IsMouseCheckRunning(); }, 2000));
  EXPECT_TRUE(qt_eventually([&] { return layer()->TitleBar()->isVisible() && layer()->CtrlBar()->isVisible(); }));
  EXPECT_EQ(frame_->cursor().shape(), Qt::ArrowCursor);
  // The next play wakes it again.
  PlayUntilPictureMoves("long.mp4");
  EXPECT_TRUE(layer()->IsMouseCheckRunning());

  // A stop while the bars slide away: they come back before the check sleeps.
  layer()->ShowBars(false);
  frame_->StopPlay();
  ASSERT_TRUE(qt_eventually([&] { return !layer()->IsMouseCheckRunning(); }, 2000));
  Settle(500);  // longer than a slide
  EXPECT_TRUE(layer()->TitleBar()->isVisible() && layer()->CtrlBar()->isVisible()) << "an idle window without bars";

  // Switched off, it stays off through the next play: the bars stay where
  // clicks can reach them however long the pointer rests.
  layer()->EnableMouseCheck(false);
  PlayUntilPictureMoves("long.mp4");
  EXPECT_FALSE(layer()->IsMouseCheckRunning()) << "a play switched the check back on";
  Settle(3600);
  EXPECT_TRUE(layer()->TitleBar()->isVisible() && layer()->CtrlBar()->isVisible());
  layer()->EnableMouseCheck(true);
  EXPECT_TRUE(layer()->IsMouseCheckRunning());
}

TEST_F(MainFrameDesktop, ListSlidesInOnRequestAndThePromptLastsTwoSeconds) {
  CVLPlayListPanel* list = layer()->ListPanel();
  EXPECT_TRUE(list->isHidden());
  EXPECT_TRUE(layer()->ToggleListPanel());
  EXPECT_TRUE(qt_eventually([&] { return list->isVisible() && list->geometry() == QRect(408, 40, 270, 255); }));
  EXPECT_TRUE(layer()->Shape().contains(list->geometry()));
  EXPECT_FALSE(layer()->ToggleListPanel());
  EXPECT_TRUE(qt_eventually([&] { return list->isHidden(); }));
  EXPECT_FALSE(layer()->Shape().intersects(QRect(408, 60, 270, 200)));

  QLabel* prompt = layer()->PromptLabel();
  layer()->ShowPromptMsg("+5s");
  EXPECT_EQ(prompt->geometry(), QRect(20, 50, 150, 32));
  EXPECT_TRUE(prompt->isVisible());
  EXPECT_TRUE(layer()->Shape().contains(prompt->geometry()));
  Settle(1500);
  layer()->ShowPromptMsg("+10s");  // a second prompt restarts the 2000 ms
  Settle(1000);
  EXPECT_TRUE(prompt->isVisible());
  EXPECT_EQ(prompt->text(), "+10s");
  EXPECT_TRUE(qt_eventually([&] { return prompt->isHidden(); }, 2000));

  // The window may go while its panels slide.
  layer()->SlideTitleBar(false);
  layer()->SlideListPanel(true);
  frame_.reset();
}

}  // namespace
