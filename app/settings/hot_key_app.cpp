#include "app/settings/hot_key_app.h"

#include "app/frame/play_ctrl_panel.h"
#include "platform/window/virtual_key.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

constexpr int kShift = 16, kCtrl = 17, kAlt = 18;

// The virtual key of a press: from the symbol the key typed, or, when that
// symbol has none (Shift+1 types '!'), from the key's unshifted symbol.
int VirtualKeyOf(const QKeyEvent* key) {
  if (const uint32_t vk = platform::virtual_key_from_keysym(key->nativeVirtualKey())) return static_cast<int>(vk);
  const quint32 keycode = key->nativeScanCode();
  return keycode <= 255 ? static_cast<int>(platform::virtual_key_from_keycode(static_cast<uint8_t>(keycode))) : 0;
}

class KeyboardFilter : public QObject {
 public:
  explicit KeyboardFilter(CVLHotKeyApp& hook) : hook_(hook) {}

 protected:
  // A key press reaches the window first and then its focused widget (and
  // that widget's parents); taking it at the window sees each press once.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return hook_.OnKeyDown(VirtualKeyOf(key), key->modifiers()) == 1;
  }

 private:
  CVLHotKeyApp& hook_;
};

}  // namespace

CVLHotKeyApp& CVLHotKeyApp::instance() {
  static CVLHotKeyApp hook;
  return hook;
}

CVLHotKeyApp::~CVLHotKeyApp() { Uninstall(); }

bool CVLHotKeyApp::Install() {
  QCoreApplication* app = QCoreApplication::instance();
  if (filter_ || !app) return false;
  filter_ = std::make_unique<KeyboardFilter>(*this);
  app->installEventFilter(filter_.get());
  return true;
}

bool CVLHotKeyApp::Uninstall() {
  if (!filter_) return true;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(filter_.get());
  filter_.reset();
  return true;
}

int CVLHotKeyApp::KeyCode(int virtual_key, Qt::KeyboardModifiers modifiers) {
  if (virtual_key == 0 || virtual_key == kShift || virtual_key == kCtrl || virtual_key == kAlt) return 0;
  return virtual_key + (modifiers & Qt::ShiftModifier ? 0x2000 : 0) + (modifiers & Qt::ControlModifier ? 0x1000 : 0) +
         (modifiers & Qt::AltModifier ? 0x4000 : 0);
}

int CVLHotKeyApp::OnKeyDown(int virtual_key, Qt::KeyboardModifiers modifiers) {
  const int code = KeyCode(virtual_key, modifiers);
  if (code == 0 || !g_pPlayCtrlPanel) return 0;
  return g_pPlayCtrlPanel->OnHotKey(code);
}
