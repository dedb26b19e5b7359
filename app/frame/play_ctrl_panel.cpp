/*
 * Runs the control bar: the time slider, the play buttons, the volume, and the full-screen and
 * list buttons. Clicks, slider signals and shortcut codes go to CVLPlayCoreModel for seeking,
 * pausing and sound, and to the main window's OpenPlay and StopPlay for starting or ending a play.
 * The main window answers through SetPlayState, SetDuration and SetPlayPos. CMediaInfoData holds
 * the position and duration that both directions share, and m_nLastUserSeek keeps an outdated
 * engine position from pulling the slider back after a seek. The mute state is kept in the volume
 * button's "Volume" property.
 */
#include "app/frame/play_ctrl_panel.h"

#include "PlayCore/play_core_model.h"
#include "app/controls/play_time_slider.h"
#include "app/controls/restyle.h"
#include "app/controls/style_sheet_paint.h"
#include "app/controls/time_text.h"
#include "app/controls/volume_slider.h"
#include "app/frame/main_float_layer.h"
#include "app/frame/main_frame.h"
#include "app/frame/play_ctrl_policy.h"
#include "app/frame/title_bar_panel.h"
#include "app/media/media_info_data.h"
#include "app/playlist/play_list_panel.h"
#include "app/settings/setting_cfg.h"
#include "platform/time/clock.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

// The constructor leaves setting this to the code that makes the bar. It has to be tested for
// null, since the main window can begin its first play before the bar exists.
CVLPlayCtrlPanel* g_pPlayCtrlPanel = nullptr;

namespace {

const char kIdleTimeLabel[] = "00:00 / 00:00";

// The bar's buttons share a height of 48 pixels; the width, 32 or 48, is what the caller chooses.
QPushButton* MakeButton(QWidget* parent, const char* name, int width) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setFixedSize(width, 48);
  button->setFlat(true);
  button->setAutoDefault(true);
  return button;
}

QHBoxLayout* MakeRow(const char* name, int spacing, int left, int top, int right, int bottom) {
  auto* row = new QHBoxLayout();
  row->setObjectName(name);
  row->setSpacing(spacing);
  // -1 keeps the layout's default margin on that side.
  const QMargins base = row->contentsMargins();
  // 0 is a margin in its own right and a negative argument alone falls back to the base. For
  // horizontalLayout_3, given 0, -1, 0, 9, just the top comes from the base.
  row->setContentsMargins(left < 0 ? base.left() : left, top < 0 ? base.top() : top,
                          right < 0 ? base.right() : right, bottom < 0 ? base.bottom() : bottom);
  return row;
}

// True for a paused play as well; callers that must tell the two apart compare with
// kPlayStatePlaying.
bool Playing() { return CVLPlayCoreModel::instance().GetPlayState() != kPlayStateStopped; }

bool MainFrameFullScreen() { return g_pMainFrame && g_pMainFrame->isFullScreen(); }

}  // namespace

// InitCtrl uses the widgets SetupUi makes. The signals are connected last, so whatever the sliders
// emit while their ranges and first values are set reaches no slot.
CVLPlayCtrlPanel::CVLPlayCtrlPanel(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
  SetupUi();
  InitCtrl();
  ConnectSignals();
}

CVLPlayCtrlPanel::~CVLPlayCtrlPanel() {
  // The test keeps a bar that is going away from clearing the pointer to another one.
  if (g_pPlayCtrlPanel == this) g_pPlayCtrlPanel = nullptr;
}

void CVLPlayCtrlPanel::SetupUi() {
  if (objectName().isEmpty()) setObjectName("VLPlayCtrlPanelWnd");
  resize(848, 105);
  // Minimum and maximum pin the height to 105 pixels, while the width may follow the window.
  setMinimumSize(0, 105);
  setMaximumSize(16777215, 105);
  setStyleSheet(QString());

  verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 0, 0, 0);

  horizontalLayout = MakeRow("horizontalLayout", 6, -1, -1, -1, -1);
  // Expands vertically and takes the spare height, so the slider and the buttons sit at the bottom
  // of the bar.
  horizontalSpacer_top = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
  horizontalLayout->addItem(horizontalSpacer_top);
  verticalLayout->addLayout(horizontalLayout);

  horizontalLayout_2 = MakeRow("horizontalLayout_2", 0, 13, -1, 13, -1);
  VideoPlayTime_Slider = new CVLPlayTimeSlider(this);
  VideoPlayTime_Slider->setObjectName("VideoPlayTime_Slider");
  VideoPlayTime_Slider->setOrientation(Qt::Horizontal);
  VideoPlayTime_Slider->setFixedHeight(26);
  horizontalLayout_2->addWidget(VideoPlayTime_Slider);
  verticalLayout->addLayout(horizontalLayout_2);

  // Three groups side by side: the time label, the play buttons, and the volume with the
  // full-screen and list buttons. The expanding spacers in the outer two take the spare width,
  // which keeps the play buttons between them.
  horizontalLayout_3 = MakeRow("horizontalLayout_3", 0, 0, -1, 0, 9);
  horizontalLayout_6 = MakeRow("horizontalLayout_6", 0, 22, -1, -1, -1);
  Label_PlayingTime = new QLabel(this);
  Label_PlayingTime->setObjectName("Label_PlayingTime");
  Label_PlayingTime->setMinimumSize(0, 0);
  horizontalLayout_6->addWidget(Label_PlayingTime);
  horizontalSpacer_time = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
  horizontalLayout_6->addItem(horizontalSpacer_time);
  horizontalLayout_3->addLayout(horizontalLayout_6);

  horizontalLayout_5 = MakeRow("horizontalLayout_5", 0, -1, -1, -1, 0);
  BTN_Stop = MakeButton(this, "BTN_Stop", 48);
  BTN_PlayPre = MakeButton(this, "BTN_PlayPre", 32);
  BTN_PlayPause = MakeButton(this, "BTN_PlayPause", 48);
  BTN_PlayNext = MakeButton(this, "BTN_PlayNext", 32);
  BTN_Volume = MakeButton(this, "BTN_Volume", 48);
  for (QPushButton* b : {BTN_Stop, BTN_PlayPre, BTN_PlayPause, BTN_PlayNext, BTN_Volume}) horizontalLayout_5->addWidget(b);
  horizontalLayout_3->addLayout(horizontalLayout_5);

  horizontalLayout_4 = MakeRow("horizontalLayout_4", 0, 0, -1, 10, -1);
  PlayVolume_Slider = new CVLVolumeSlider(this);
  PlayVolume_Slider->setObjectName("PlayVolume_Slider");
  PlayVolume_Slider->setOrientation(Qt::Horizontal);
  PlayVolume_Slider->setFixedWidth(64);
  horizontalLayout_4->addWidget(PlayVolume_Slider);
  horizontalSpacer_volume = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
  horizontalLayout_4->addItem(horizontalSpacer_volume);
  BTN_FullScreen = MakeButton(this, "BTN_FullScreen", 32);
  BTN_Playlist = MakeButton(this, "BTN_Playlist", 48);
  horizontalLayout_4->addWidget(BTN_FullScreen);
  horizontalLayout_4->addWidget(BTN_Playlist);
  horizontalLayout_3->addLayout(horizontalLayout_4);
  verticalLayout->addLayout(horizontalLayout_3);
  RetranslateUi();
}

// Sets the tooltips that stay the same. Those of BTN_PlayPause, BTN_FullScreen and BTN_Playlist
// change with the state, so InitCtrl gives their first text and the state changes give the later
// ones.
void CVLPlayCtrlPanel::RetranslateUi() {
  setWindowTitle("VLPlayCtrlPanel");
  Label_PlayingTime->setText(kIdleTimeLabel);
  BTN_Stop->setToolTip("停止");
  BTN_PlayPre->setToolTip("上一集");
  BTN_PlayNext->setToolTip("下一集");
  BTN_Volume->setToolTip("音量");
}

void CVLPlayCtrlPanel::InitCtrl() {
  // Qt does not pass mouse tracking on to children, so each one gets it too; a widget without it
  // sees moves just while a button is held.
  setMouseTracking(true);
  for (QWidget* w : std::initializer_list<QWidget*>{BTN_Volume, BTN_Stop, BTN_PlayPre, BTN_PlayPause, BTN_PlayNext,
                                                    Label_PlayingTime, BTN_FullScreen, BTN_Playlist,
                                                    VideoPlayTime_Slider, PlayVolume_Slider})
    w->setMouseTracking(true);
  BTN_PlayPause->setToolTip("播放");
  BTN_FullScreen->setToolTip("全屏");
  BTN_Playlist->setToolTip("播放列表展开");

  // m_pTimeSlider and m_pVolumeSlider are second names for the form's own sliders, not further
  // widgets. They must be set before SetPlayState below, which uses the time slider.
  m_pTimeSlider = VideoPlayTime_Slider;
  m_pTimeSlider->setRange(0, 1000);
  m_pTimeSlider->raise();
  m_pVolumeSlider = PlayVolume_Slider;
  m_pVolumeSlider->setRange(0, 100);

  const CVLSettingCfg& settings = CVLSettingCfg::instance();
  // EnterEngine calls the same function while there is no bar, so a play begun early has the
  // volume and mute state the bar then shows.
  const StartupVolume volume = StartupVolumeFor(settings.VolumeValue, settings.Mutex);
  m_pVolumeSlider->SetValueTip(volume.value);
  SetVolumeState(volume.state);

  SetPlayState(kPlayStateStopped);
  // setStyle does not take ownership, so the bar owns the style as its child. It is made after the
  // widgets and Qt deletes children in order, so it outlives those that draw with it.
  m_pStyle = new CVLUnDotLineStyle();
  m_pStyle->setParent(this);
  for (QWidget* w : std::initializer_list<QWidget*>{BTN_Stop, BTN_PlayPre, BTN_PlayPause, BTN_PlayNext, BTN_Volume,
                                                    BTN_FullScreen, BTN_Playlist, VideoPlayTime_Slider,
                                                    PlayVolume_Slider, Label_PlayingTime})
    w->setStyle(m_pStyle);
}

void CVLPlayCtrlPanel::ConnectSignals() {
  connect(BTN_Stop, &QPushButton::clicked, this, &CVLPlayCtrlPanel::OnBnClickedBtnStop);
  connect(BTN_PlayPre, &QPushButton::clicked, this, &CVLPlayCtrlPanel::OnBnClickedBtnPlayPre);
  connect(BTN_PlayPause, &QPushButton::clicked, this, &CVLPlayCtrlPanel::OnBnClickedBtnPlayPause);
  connect(BTN_PlayNext, &QPushButton::clicked, this, &CVLPlayCtrlPanel::OnBnClickedBtnPlayNext);
  connect(BTN_Volume, &QPushButton::clicked, this, &CVLPlayCtrlPanel::OnBnClickedBtnVolume);
  connect(BTN_FullScreen, &QPushButton::clicked, this, &CVLPlayCtrlPanel::OnBnClickedBtnFullScreen);
  connect(BTN_Playlist, &QPushButton::clicked, this, &CVLPlayCtrlPanel::OnBnClickedBtnPlaylist);
  connect(m_pTimeSlider, &CVLPlayTimeSlider::signalChangedSeek, this, &CVLPlayCtrlPanel::OnTimeSliderSeek);
  // Both volume signals lead to the same slot, so either one sets the sound, the button and the
  // setting.
  connect(m_pVolumeSlider, &CVLVolumeSlider::signalChangedSeek, this, &CVLPlayCtrlPanel::OnVolumeChanged);
  connect(m_pVolumeSlider, &CVLVolumeSlider::signalChangingSeek, this, &CVLPlayCtrlPanel::OnVolumeChanged);
}

// ---- state shown

void CVLPlayCtrlPanel::SetPlayState(int state) {
  // Paused counts as active: the slider and the full-screen button stay usable, and just the look
  // of the play button tells it from playing.
  const bool active = state != kPlayStateStopped;
  m_pTimeSlider->setEnabled(active);
  m_pTimeSlider->SetActive(active);
  BTN_FullScreen->setEnabled(active);
  // Playing and paused leave the label and range alone, so pausing loses nothing. Stopping
  // restores the idle label and the range InitCtrl set, and the last file's length does not
  // linger.
  if (!active) {
    Label_PlayingTime->setText(kIdleTimeLabel);
    m_pTimeSlider->setRange(0, 1000);
    m_pTimeSlider->SetPlayValue(0);
  }
  SetPauseLook(state == kPlayStatePlaying);
}

// The tooltip names what a click will do, not the present state: while playing it reads "暂停".
void CVLPlayCtrlPanel::SetPauseLook(bool playing) {
  BTN_PlayPause->setToolTip(playing ? "暂停" : "播放");
  set_style_property(BTN_PlayPause, "Pause", playing);
}

// This property is also where the mute state is kept: 0 means muted, and IsMuted reads it back.
void CVLPlayCtrlPanel::SetVolumeState(int state) {
  set_style_property(BTN_Volume, "Volume", state);
}

void CVLPlayCtrlPanel::SetDuration(double seconds) {
  if (!m_pTimeSlider) return;
  CMediaInfoData::instance().duration = seconds;
  const double ms = seconds * 1000;
  // The slider counts in milliseconds: 90.5 seconds gives 0 to 90500. Lengths beyond an int are
  // cut to INT_MAX, and zero, negative or NaN give an empty range.
  m_pTimeSlider->setRange(0, ms > 0 ? static_cast<int>(std::min(ms, static_cast<double>(INT_MAX))) : 0);
}

void CVLPlayCtrlPanel::SetPlayPos(double seconds) {
  if (!m_pTimeSlider) return;
  // A position that arrives after the stop must not overwrite the idle label or the media record.
  if (!Playing()) {
    Label_PlayingTime->setText(kIdleTimeLabel);
    return;
  }
  // After a slider seek the engine may still report where it was before. Such a position is
  // dropped, and m_nLastUserSeek stays set until one is accepted.
  if (IsEnginePositionStale(m_nLastUserSeek, platform::tick_count())) return;
  // Cut down to whole seconds: 12.7 becomes 12 and the slider goes to 12000. The cap of INT_MAX /
  // 1000 keeps the multiplication by 1000 below from overflowing.
  const int whole = seconds > 0 ? static_cast<int>(std::min(seconds, INT_MAX / 1000.0)) : 0;
  CMediaInfoData::instance().position = whole;
  m_pTimeSlider->SetPlayValue(whole * 1000);
  UpdateTimeLabel();
  // The seek is over once a position has been taken, so the next one is not measured against it.
  m_nLastUserSeek = 0;
}

// Changes the button's look alone. Callers pass what ToggleFullScreen returned, so the button
// follows the window.
void CVLPlayCtrlPanel::SetFullScreenState(bool on) {
  BTN_FullScreen->setToolTip(on ? "退出全屏" : "全屏");
  set_style_property(BTN_FullScreen, "fullscreen", on);
}

// The slider keeps its value while muted, so EnterEngine can hand the engine a volume and a mute
// flag separately.
int CVLPlayCtrlPanel::GetVolume() const { return m_pVolumeSlider->value(); }

// A property that was never set reads as 0, and so as muted; InitCtrl therefore sets it before the
// bar is used.
bool CVLPlayCtrlPanel::IsMuted() const { return BTN_Volume->property("Volume").toInt() == 0; }

void CVLPlayCtrlPanel::ShowSideButtons(bool visible) {
  for (QPushButton* b : {BTN_Playlist, BTN_FullScreen, BTN_PlayPre}) b->setVisible(visible);
}

void CVLPlayCtrlPanel::UpdateTimeLabel() {
  if (!Label_PlayingTime) return;
  const CMediaInfoData& media = CMediaInfoData::instance();
  Label_PlayingTime->setText(TimeLabelText(media.position, media.duration));
  // setText alone draws at the next paint event; with a duration that rounds to less than a second
  // the label is drawn at once.
  if (RoundedDuration(media.duration) < 1) Label_PlayingTime->repaint();
}

// ---- seeking and volume

void CVLPlayCtrlPanel::OnTimeSliderSeek(int value) {
  if (!m_pTimeSlider) return;
  // The slider gives milliseconds and the seek goes to a whole second: 12999 becomes 12. The label
  // is updated right away, without waiting for the engine.
  const int seconds = value / 1000;
  CMediaInfoData::instance().position = seconds;
  UpdateTimeLabel();
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  if (core.GetPlayState() != kPlayStateStopped) {
    core.Seek(static_cast<float>(seconds), kSeekToPosition);
    // A seek does not resume a paused play: the button keeps telling which.
    SetPauseLook(core.GetPlayState() == kPlayStatePlaying);
  }
  // Starts the time in which SetPlayPos may reject an engine position as stale.
  m_nLastUserSeek = platform::tick_count();
}

void CVLPlayCtrlPanel::OnVolumeChanged(int value) {
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  const bool playing = core.GetPlayState() != kPlayStateStopped;
  // Any volume but 0 lifts the engine's mute before the new volume is set, so moving the slider
  // brings the sound back. At 0 the mute is left as it is.
  if (value != 0 && playing) core.SetMute(0);
  SetVolumeState(VolumeButtonState(value));
  // Stored with nothing playing as well; the next play takes the slider's value through
  // EnterEngine.
  CVLSettingCfg::instance().VolumeValue = value;
  if (playing) core.SetVolume(value, 1);
}

void CVLPlayCtrlPanel::StepVolume(int delta) {
  // Kept within the slider's range: a step of 5 from 98 gives 100, not 103.
  const int value = std::clamp(m_pVolumeSlider->value() + delta, 0, 100);
  m_pVolumeSlider->SetValueTip(value);
  // Called directly, so the step takes effect whether or not SetValueTip emits a signal.
  OnVolumeChanged(value);
}

void CVLPlayCtrlPanel::ShowSeekPrompt(int delta) {
  const CMediaInfoData& media = CMediaInfoData::instance();
  // The target is the recorded position plus the step: 40 with a step of 10 prompts for 50. An
  // empty text shows no prompt.
  const QString text = SeekPromptText(media.position + delta, delta, media.duration);
  if (!text.isEmpty() && g_pMainFloatLayer) g_pMainFloatLayer->ShowPromptMsg(text);
}

void CVLPlayCtrlPanel::SeekForward() {
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  // The engine adds the ten seconds to its own position. Neither the media record nor
  // m_nLastUserSeek is written, so the slider moves with the next position the engine reports.
  core.Seek(10.0f, kSeekRelative);
  SetPauseLook(core.GetPlayState() == kPlayStatePlaying);
  ShowSeekPrompt(10);
}

// Seeks to a computed position instead of a relative one. The last press's time and target go into
// the reckoning, so that a quick run of presses can build on that target while the recorded
// position still lags behind.
void CVLPlayCtrlPanel::SeekBackward() {
  const uint32_t now = platform::tick_count();
  m_nBackwardTarget =
      BackwardSeekTarget(now, m_nLastBackward, m_nBackwardTarget, CMediaInfoData::instance().position);
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  core.Seek(static_cast<float>(m_nBackwardTarget), kSeekToPosition);
  // Set after the target is computed, which needs the time of the press before this one.
  m_nLastBackward = now;
  SetPauseLook(core.GetPlayState() == kPlayStatePlaying);
  // The prompt names where this press goes, also within a quick run.
  const QString text = SeekPromptText(m_nBackwardTarget, -10, CMediaInfoData::instance().duration);
  if (!text.isEmpty() && g_pMainFloatLayer) g_pMainFloatLayer->ShowPromptMsg(text);
}

// ---- shortcuts

int CVLPlayCtrlPanel::OnHotKey(int code) {
  // Returns 1 when the key was used and 0 when it was not. Shortcuts count just while the main
  // window or its layer is active, so keys typed in a dialog are left to it.
  const QWidget* active = QApplication::activeWindow();
  if (!active || (active != g_pMainFrame && active != g_pMainFloatLayer)) return 0;
  // An open menu needs the keys for itself, so none is taken as a shortcut meanwhile.
  if ((g_pTitleBarPanel && g_pTitleBarPanel->IsMenuVisible()) ||
      (g_pMainFrame && g_pMainFrame->IsContextMenuVisible()) ||
      (g_pPlayListPanel && g_pPlayListPanel->IsPlayModeMenuVisible()))
    return 0;

  const CVLSettingCfg& settings = CVLSettingCfg::instance();
  ShortcutKeys keys;
  keys.pause = CVLSettingCfg::HotKeyCode(settings.HotKeyPause);
  keys.forward = CVLSettingCfg::HotKeyCode(settings.HotKeyForward);
  keys.backward = CVLSettingCfg::HotKeyCode(settings.HotKeyBackward);
  keys.volume_add = CVLSettingCfg::HotKeyCode(settings.HotKeyVolumeAdd);
  keys.volume_dec = CVLSettingCfg::HotKeyCode(settings.HotKeyVolumeDec);
  keys.next = CVLSettingCfg::HotKeyCode(settings.HotKeyNextVideo);
  keys.previous = CVLSettingCfg::HotKeyCode(settings.HotKeyPreVideo);

  // MatchShortcut is told whether something plays and whether the window is full screen, so one
  // key can mean different things. The LeaveFullScreen case runs a toggle and is right in full
  // screen alone.
  switch (MatchShortcut(code, keys, Playing(), MainFrameFullScreen())) {
    case Shortcut::None: return 0;
    case Shortcut::PlayPause: OnBnClickedBtnPlayPause(); break;
    case Shortcut::Forward: SeekForward(); break;
    case Shortcut::Backward: SeekBackward(); break;
    case Shortcut::VolumeUp: StepVolume(5); break;
    case Shortcut::VolumeDown: StepVolume(-5); break;
    case Shortcut::Next: OnBnClickedBtnPlayNext(); break;
    case Shortcut::Previous: OnBnClickedBtnPlayPre(); break;
    case Shortcut::LeaveFullScreen: OnBnClickedBtnFullScreen(); break;
  }
  return 1;
}

// ---- buttons

void CVLPlayCtrlPanel::OnBnClickedBtnPlayPause() {
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  const PlayState state = core.GetPlayState();
  if (state != kPlayStateStopped) {
    core.TogglePause();
    // `state` was read before the toggle, so a play that was paused is now running and the button
    // must show the playing look.
    SetPauseLook(state == kPlayStatePaused);
    return;
  }
  if (!g_pMainFrame) return;
  // The held path again, else a row of the list; else the user chooses files.
  CVLMainFrame::PlayRequest play;
  play.path = g_pPlayListPanel ? g_pPlayListPanel->GetStartItem() : CMediaInfoData::instance().path;
  // OpenPlay is false here when there was no path. StopPlay then clears the media record and puts
  // the page, title and bar in the stopped state before the file dialog opens.
  if (g_pMainFrame->OpenPlay(play)) return;
  g_pMainFrame->StopPlay();
  g_pMainFrame->OpenMediaFiles(g_pMainFloatLayer);
}

void CVLPlayCtrlPanel::LeaveFullScreen() {
  // ToggleFullScreen works both ways; without the test, a stop in a normal window would turn full
  // screen on.
  if (g_pMainFrame && g_pMainFrame->isFullScreen()) SetFullScreenState(g_pMainFrame->ToggleFullScreen());
}

void CVLPlayCtrlPanel::OnBnClickedBtnStop() {
  // With nothing playing the press does nothing, so StopPlay does not post a second stopped
  // report.
  if (!Playing() || !g_pMainFrame) return;
  // Stopped before full screen is left: the report StopPlay posts carries isFullScreen(), which
  // thus still tells how the play was shown.
  g_pMainFrame->StopPlay();
  LeaveFullScreen();
}

void CVLPlayCtrlPanel::PlayNeighbour(bool next) {
  if (!Playing() || !g_pMainFrame) return;
  CVLMainFrame::PlayRequest play;
  if (g_pPlayListPanel) {
    // Both calls give an empty path past the end of the list. On the last row, "next" then goes to
    // the first row in mode 1; in the other modes the path stays empty and the play ends below.
    play.path = next ? g_pPlayListPanel->GetNextOfCurrent() : g_pPlayListPanel->GetPrevOfCurrent();
    // List loop: past either end comes round to the other.
    if (play.path.isEmpty() && CVLSettingCfg::instance().VideoPlayMode == 1)
      play.path = next ? g_pPlayListPanel->GetFirstItem() : g_pPlayListPanel->GetLastItem();
  }
  // With a path, OpenPlay ends the current play itself, since stop_first is on by default. With an
  // empty one it returns false and stops nothing.
  if (g_pMainFrame->OpenPlay(play)) return;
  // No row there: the play ends as the stop button ends it.
  g_pMainFrame->StopPlay();
  LeaveFullScreen();
}

void CVLPlayCtrlPanel::OnBnClickedBtnPlayPre() { PlayNeighbour(false); }

void CVLPlayCtrlPanel::OnBnClickedBtnPlayNext() { PlayNeighbour(true); }

void CVLPlayCtrlPanel::OnBnClickedBtnVolume() {
  m_pVolumeSlider->show();
  CVLSettingCfg& settings = CVLSettingCfg::instance();
  CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
  const bool playing = core.GetPlayState() != kPlayStateStopped;
  if (!IsMuted()) {
    // Mutex is the mute setting, not a lock; StartupVolumeFor reads it when the bar is made.
    settings.Mutex = true;
    SetVolumeState(0);
    // With nothing playing, just the setting and the button change; the next play gets the mute
    // state from IsMuted through EnterEngine.
    if (playing) core.SetMute(1);
  } else {
    settings.Mutex = false;
    // Muting never moved the slider, so its value tells which look the button goes back to.
    SetVolumeState(VolumeButtonState(m_pVolumeSlider->value()));
    if (playing) core.SetMute(0);
  }
}

void CVLPlayCtrlPanel::OnBnClickedBtnFullScreen() {
  if (g_pMainFrame) SetFullScreenState(g_pMainFrame->ToggleFullScreen());
}

void CVLPlayCtrlPanel::OnBnClickedBtnPlaylist() {
  if (!g_pMainFloatLayer) return;
  // ToggleListPanel's answer sets both the tooltip and the look, so the bar keeps no flag of its
  // own for the list.
  const bool shown = g_pMainFloatLayer->ToggleListPanel();
  BTN_Playlist->setToolTip(shown ? "播放列表收起" : "播放列表展开");
  set_style_property(BTN_Playlist, "playlist", shown);
}

// ---- mouse

int CVLPlayCtrlPanel::HitTest(const QPoint& pos, const QSize& size, const QRect& time_slider) {
  const int x = pos.x(), y = pos.y(), w = size.width(), h = size.height();
  // The bottom five pixel rows belong to the window's resize border: with a height of 105 these
  // are y 100 to 104.
  if (y >= h - 5) return kHitTransparent;
  const bool strip = x <= 5 || x >= w - 5;
  // The side strips belong to the border too, except where the time slider reaches into them, so
  // its ends can still be clicked. Above y 6 the strips stay with the bar.
  if (strip && y >= 6 && !time_slider.contains(pos)) return kHitTransparent;
  return kHitDefault;
}

void CVLPlayCtrlPanel::mousePressEvent(QMouseEvent* event) {
  // Drops a drag left over from a press whose release never arrived here.
  m_drag.Cancel();
  if (HitTest(event->pos(), size(), m_pTimeSlider->geometry()) == kHitTransparent) {
    event->ignore();  // the resize border below
    return;
  }
  // QWidget's handler ignores the press, so it has to run before the accept() below, not after it.
  QWidget::mousePressEvent(event);
  // A full-screen window must not be dragged, so no drag is begun there.
  if (event->button() == Qt::LeftButton && !MainFrameFullScreen()) {
    m_drag.Press(event);
    event->accept();  // keep the moves that may become the drag
  }
}

void CVLPlayCtrlPanel::mouseMoveEvent(QMouseEvent* event) {
  // The bar drags the main window (the layer follows it).
  m_drag.Move(g_pMainFrame ? static_cast<QWidget*>(g_pMainFrame) : window(), event);
  QWidget::mouseMoveEvent(event);
}

void CVLPlayCtrlPanel::mouseReleaseEvent(QMouseEvent* event) {
  // Mouse tracking keeps sending moves after the release; without this they could still be taken
  // for the drag.
  m_drag.Cancel();
  QWidget::mouseReleaseEvent(event);
}

void CVLPlayCtrlPanel::enterEvent(QEvent* event) {
  // Moving onto a child button sends the bar no leave event, so the flag stays true over the whole
  // bar.
  m_bMouseIn = true;
  QWidget::enterEvent(event);
}

void CVLPlayCtrlPanel::leaveEvent(QEvent* event) {
  m_bMouseIn = false;
  QWidget::leaveEvent(event);
}

// Qt does not draw a style sheet's background for a plain QWidget subclass, so the bar paints it
// itself.
void CVLPlayCtrlPanel::paintEvent(QPaintEvent* /*event*/) { paint_style_sheet_background(this); }
