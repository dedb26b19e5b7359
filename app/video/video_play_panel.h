#pragma once
// The panel inside which the engine makes its own native video window: the
// panel's native window (winId()) is the video host window of the play-core
// bridge. The panel is native from its construction and must never be
// reparented: Qt would make a new native window, and the engine's window, a
// child of the old one, would die with it. It paints only its style-sheet
// background; keys and clicks over the video reach it (the engine's window
// takes none) and go on to the main window when it leaves them.
#include <QWidget>

class CVideoPlayPanel : public QWidget {
  Q_OBJECT

 public:
  // Hit-test answers (the values of HTTRANSPARENT and "left to the toolkit").
  static constexpr int kHitTransparent = -1;
  static constexpr int kHitDefault = 0;
  // Width of the border that belongs to the main window's resize zones.
  static constexpr int kBorder = 5;

  explicit CVideoPlayPanel(QWidget* parent = nullptr);
  ~CVideoPlayPanel() override;

  // The panel's hit test for a point in panel coordinates: transparent within
  // kBorder pixels of any edge, so that the main window's hit test turns the
  // point into a resize border; the default everywhere else.
  static int HitTest(const QPoint& pos, const QSize& size);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
