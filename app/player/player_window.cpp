/*
 * Hosts the video panel in a window and joins it to the play core. Open() makes the window a
 * message sink first, then gives its id to the hot keys and both native ids to the core. Play()
 * and Stop() drive the core and update the shared media record. Messages come back through
 * event(), where the end of the current play leads to Stop() and then to the owner's callback.
 */
#include "app/player/player_window.h"

#include "app/media/media_info_data.h"
#include "app/messages/window_message_event.h"
#include "app/settings/setting_cfg.h"
#include "app/video/video_play_panel.h"
#include "PlayCore/play_core_model.h"

#include <QVBoxLayout>

namespace velor {

PlayerWindow::PlayerWindow(std::function<void(int)> on_finished)
    : panel_(new CVideoPlayPanel(this)), on_finished_(std::move(on_finished)) {
  setWindowTitle(QString::fromUtf8("VelorTesmo播放器"));
  resize(680, 380);
  panel_->setObjectName("VideoPlayPanel_Widget");
  panel_->setStyleSheet("QWidget#VideoPlayPanel_Widget { background: black; }");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel_);
}

PlayerWindow::~PlayerWindow() = default;

bool PlayerWindow::Open() {
  // Laid out before the native windows are made: the engine may make its
  // window inside the panel before this window is shown.
  layout()->activate();
  const platform::window_id self = winId();
  // Failing here leaves the hot keys and the play core without an id that has no sink behind it.
  if (!sink_.Open(this, self)) return false;
  CVLSettingCfg::instance().RegisterHotKeys(self);
  CVLPlayCoreModel::instance().SetHostWindows(self, panel_->winId());
  return true;
}

bool PlayerWindow::Play(const std::wstring& path) {
  CMediaInfoData& media = CMediaInfoData::instance();
  media.path = QString::fromStdWString(path);
  media.SetState(CMediaInfoData::kPlaying);
  const CVLSettingCfg& cfg = CVLSettingCfg::instance();
  return CVLPlayCoreModel::instance().Play(path, cfg.VolumeValue, cfg.Mutex);
}

void PlayerWindow::Stop() {
  CVLPlayCoreModel::instance().Stop();
  CMediaInfoData::instance().Reset();
}

bool PlayerWindow::event(QEvent* e) {
  if (e->type() != WindowMessageEvent::EventType()) return QWidget::event(e);
  const auto* m = static_cast<const WindowMessageEvent*>(e);
  if (m->id() == WM_PLAY_FINISHED) {
    // A late end of an earlier play must not end this one.
    if (static_cast<uint32_t>(m->lparam()) != CVLPlayCoreModel::instance().PlaySerial()) return true;
    // Stopping comes before the callback: if the callback starts another play, a later Stop()
    // would end that one and reset its record.
    Stop();
    // The low 32 bits are read as a signed code, so 0xFFFFFFFF arrives as -1.
    if (on_finished_) on_finished_(static_cast<int>(static_cast<uint32_t>(m->wparam())));
  } else if (m->id() == platform::wm::hot_key) {
    const int boss = CVLSettingCfg::instance().HotKeyBossValue;
    // A stored value of 0 is ruled out first, so a message with wparam 0 cannot toggle the window.
    if (boss != 0 && m->wparam() == static_cast<uintptr_t>(boss)) ToggleByBossKey();
  }
  return true;  // status texts: nothing shows them yet (the event frees them)
}

void PlayerWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  CVLPlayCoreModel::instance().ResizeVideoWindow();
}

void PlayerWindow::ToggleByBossKey() {
  if (isHidden()) {
    show();
    raise();
    activateWindow();
  } else {
    hide();
  }
}

}  // namespace velor
