#pragma once
// The scenes velor_shots draws, in order. A scene brings the player into one
// state and returns the screen rectangle to keep; scenes run one after the
// other in one process, so a scene may build on the state the one before it
// left (the clip plays from "playing" on).
//
// Adding a window: write a function that shows it and returns its frame
// (ShowAndFrame does both for a dialog) and add a line to the table in
// scenes.cpp.
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class CVLMainFrame;
class QWidget;

namespace shots {

struct Context {
  CVLMainFrame* frame = nullptr;
  QString clip;  // a playable clip with a moving picture and sound
};

struct Scene {
  const char* name;     // the file is NAME.png
  const char* caption;  // what the picture shows
  std::function<QRect(Context&)> run;
};

const std::vector<Scene>& AllScenes();

// Runs the event loop for `ms` milliseconds.
void Settle(int ms);
// Runs the event loop until `done` holds or `ms` pass; returns `done`'s last answer.
bool WaitFor(const std::function<bool()>& done, int ms);
// Shows and raises `window`, waits until the screen has it and returns its
// frame.
QRect ShowAndFrame(QWidget* window);

}  // namespace shots
