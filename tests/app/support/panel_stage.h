#pragma once
// The player's bars on the test display as the floating layer holds them: the
// real main window with its video panel and skin, the layer over it with the
// title bar at the top, the control bar at the bottom and the play list at
// the right, the process-wide pointers set, the keyboard hook installed and
// the window active. Plays go through the real bridge and engine.
#include "PlayCore/ffmpeg/zorvi_gctx.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/play_core_model.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/main_frame.h"
#include "app/frame/play_ctrl_panel.h"
#include "app/frame/title_bar_panel.h"
#include "app/media/media_info_data.h"
#include "app/playlist/play_list_panel.h"
#include "app/settings/hot_key_app.h"
#include "app/settings/setting_cfg.h"
#include "app/video/video_play_panel.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"

namespace velor_test {

class panel_stage {
 public:
  static constexpr int kWidth = 680, kHeight = 380;

  explicit panel_stage(int volume = 50, const QPoint& at = QPoint(60, 60)) {
    qt_widget_app();
    // The settings the bars start from, whatever an earlier test left.
    CVLSettingCfg& settings = CVLSettingCfg::instance();
    settings.SetDefaultHotKeys();
    settings.VolumeValue = volume;
    settings.Mutex = false;
    settings.VideoPlayMode = 0;
    old_style_sheet_ = qApp->styleSheet();
    frame_ = new CVLMainFrame;
    frame_->setGeometry(QRect(at, QSize(kWidth, kHeight)));
    video_ = frame_->VideoPanel();
    layer_ = frame_->FloatLayer();
    title_ = layer_->TitleBar();
    ctrl_ = layer_->CtrlBar();
    list_ = layer_->ListPanel();
    // The bars stay put for the panels' tests: no sliding away at rest.
    layer_->EnableMouseCheck(false);
    frame_->show();
    CVLHotKeyApp::instance().Install();
    activate();
  }

  ~panel_stage() {
    CVLHotKeyApp::instance().Uninstall();
    CVLPlayCoreModel::instance().Stop();
    CMediaInfoData::instance().Reset();
    CMediaInfoData::instance().path.clear();
    delete frame_;  // the layer and the panels with it
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    qApp->setStyleSheet(old_style_sheet_);
  }

  // Gives the window the keyboard, as a click on it would.
  bool activate() {
    frame_->activateWindow();
    return qt_eventually([&] { return QApplication::activeWindow() == frame_ && layer_->isVisible(); });
  }

  // Plays a file the way the main window does, and waits until the engine
  // plays it (its position moves).
  bool play(const QString& path, double duration) {
    if (!frame_->PlayFile(path)) return false;
    ctrl_->SetDuration(duration);
    return qt_eventually([] { return engine_position() > 0.2; }, 20000);
  }

  // The position of the engine's current play, -1 when there is none.
  static double engine_position() {
    const auto ctx = zorvi::zorvi_gctx::instance()->current_play_context();
    return ctx ? ctx->get_position() : -1;
  }

  // A point of a widget on the screen.
  static QPoint on_screen(const QWidget* w, const QPoint& local) { return w->mapToGlobal(local); }
  static QPoint centre_of(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

  CVLMainFrame* frame() const { return frame_; }
  CVideoPlayPanel* video() const { return video_; }
  CVLMainFloatLayer* layer() const { return layer_; }
  CVLTitleBarPanel* title() const { return title_; }
  CVLPlayCtrlPanel* ctrl() const { return ctrl_; }
  CVLPlayListPanel* list() const { return list_; }

 private:
  CVLMainFrame* frame_;
  CVideoPlayPanel* video_;
  CVLMainFloatLayer* layer_;
  CVLTitleBarPanel* title_;
  CVLPlayCtrlPanel* ctrl_;
  CVLPlayListPanel* list_;
  QString old_style_sheet_;
};

}  // namespace velor_test
