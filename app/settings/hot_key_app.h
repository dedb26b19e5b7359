#pragma once
// The keyboard hook: every key pressed in one of the player's windows is
// turned into a key code (the virtual key plus 0x2000 for Shift, 0x1000 for
// Ctrl and 0x4000 for Alt) and handed to the play-control panel's shortcut
// dispatcher before any widget sees it, so that the shortcuts work whichever
// widget has the focus. A key the dispatcher acts on is swallowed; the others
// reach the focused widget as usual.
#include <Qt>

#include <memory>

class QObject;

class CVLHotKeyApp {
 public:
  static CVLHotKeyApp& instance();
  virtual ~CVLHotKeyApp();

  // Watches the application's key presses; false (and nothing changes) when
  // already watching or there is no application object.
  bool Install();
  // Stops watching; true also when nothing was installed.
  bool Uninstall();
  bool IsInstalled() const { return filter_ != nullptr; }

  // The key code of a press of a virtual key with the given modifiers: 0 for
  // no key and for the modifier keys alone (they reach no dispatcher).
  static int KeyCode(int virtual_key, Qt::KeyboardModifiers modifiers);
  // The dispatcher's answer for a press: 1 when it acted on the key.
  int OnKeyDown(int virtual_key, Qt::KeyboardModifiers modifiers);

 private:
  std::unique_ptr<QObject> filter_;
};
