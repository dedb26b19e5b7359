#pragma once
// The player's one settings store. Every part of the user interface reads and
// writes its members directly, on the user-interface thread. It is filled
// from the JSON file "Config" in the folder "vudeduvizi" of the per-user data
// folder ($XDG_DATA_HOME) when first used, takes the autostart and
// file-association flags from the registry, and writes the whole file back
// once, when it is destroyed at the end of the process.
#include "platform/window/message.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class CVLSettingCfg {
 public:
  // The one store, made (and loaded) on first use, saved at process exit.
  static CVLSettingCfg& instance();

  // Defaults, then the file, then the fixed values and the partner.
  CVLSettingCfg();
  // Saves the file.
  virtual ~CVLSettingCfg();
  CVLSettingCfg(const CVLSettingCfg&) = delete;
  CVLSettingCfg& operator=(const CVLSettingCfg&) = delete;

  // The settings file; empty when the per-user data folder is unknown.
  static QString FilePath();

  // True when the file was read; a missing, unreadable or malformed file
  // changes nothing and leaves the registry alone. A byte that is not UTF-8
  // (in LastOpenDir, say) is read as the play list reads it
  // (app/media/name_json.h) and costs no other setting.
  bool Load();
  // Writes the file in one piece (the old one stays whole when this fails),
  // making the folder and its parents (0700; a new file is 0600); true when
  // written. A file Load could not read is left as it is until the user
  // changes a setting (true as well); then a damaged one is kept beside the
  // new file ("Config.damaged-<time>"), and one that is no regular file or
  // was unread for a passing reason is not replaced (false).
  bool Save();
  // The five flags off and the eight hot keys at their defaults.
  void SetDefaultHotKeys();
  // FileAssociate := whether the ".rmvb" class names the player.
  void ReadAssociationState();
  // True when the extension (".mkv") is one of the supported-file patterns,
  // letter case ignored.
  bool IsSupportedExtension(const QString& extension) const;

  // Hot keys (decimal virtual-key codes joined by "+", "18+65" = Alt+A).
  // Splits at every delimiter, empty pieces kept; returns the count (>= 1).
  static int SplitHotKey(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces);
  // The key code the keyboard hook gives the same keys: the key plus 0x1000
  // for Ctrl, 0x2000 for Shift and 0x4000 for Alt.
  static int HotKeyCode(const std::string& hot_key);
  // (Re)registers HotKeyBoss as the global hot key of the window, under the
  // id 0x1100 + key kept in HotKeyBossValue. Nothing for window 0 or an
  // empty HotKeyBoss.
  void RegisterHotKeys(platform::window_id window);

  bool AutoRun = false;
  bool HideOnClose = false;
  bool PauseOnClose = false;
  bool ClearListOnClose = false;
  bool FileAssociate = false;
  QString LastOpenDir;
  std::string HotKeyPause;
  std::string HotKeyForward;
  std::string HotKeyBackward;
  std::string HotKeyVolumeAdd;
  std::string HotKeyVolumeDec;
  std::string HotKeyNextVideo;
  std::string HotKeyPreVideo;
  std::string HotKeyBoss;
  QStringList SupportedFiles;
  int HotKeyBossValue = 0;
  QString Partner;
  QString PeerId;
  QString Version;
  int VideoPlayMode = 0;
  int VolumeValue = 50;
  bool Mutex = false;
  int CurDayTime = 0;

 private:
  // A file Load found but could not read: damaged (a save of a change keeps
  // it beside the new one), or not to be touched (not a regular file, or
  // unread for a passing reason); and the user's choices it left.
  enum class kept_file { none, damaged, untouchable };
  kept_file kept_file_ = kept_file::none;
  QByteArray kept_file_text_;
};
