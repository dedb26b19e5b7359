#pragma once
// The player's first window, until the main window (CVLMainFrame) takes its
// place: a plain window holding the video panel. It plays one file through
// the play-core bridge, keeps the engine's video window the size of the
// panel, shows and hides itself on the boss key, and reports the end of the
// play.
#include "app/messages/window_message_sink.h"

#include <QWidget>

#include <functional>
#include <string>

class CVideoPlayPanel;

namespace velor {

class PlayerWindow : public QWidget {
 public:
  // on_finished gets the play's error code when the play ends by itself.
  explicit PlayerWindow(std::function<void(int)> on_finished);
  ~PlayerWindow() override;

  // Makes the native windows and registers them for the engine's messages
  // and the boss key; call once, before or after showing the window.
  bool Open();
  // Starts the play of a file (its name as the file system has it).
  bool Play(const std::wstring& path);
  // Ends the play; nothing is reported for it.
  void Stop();

  CVideoPlayPanel* panel() const { return panel_; }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void ToggleByBossKey();

  CVideoPlayPanel* panel_;
  std::function<void(int)> on_finished_;
  WindowMessageSink sink_;
};

}  // namespace velor
