/*
 * Loads the settings from a JSON file into the members of one store and writes them back. A table
 * of fields pairs each key with a pointer to its member, and both directions go through it. The
 * constructor sets defaults, loads, then adds the values the file does not hold; the destructor
 * saves. Load notes in kept_file_ when it found a file it could not use, and Save goes by that
 * note to write, replace or stay away.
 */
#include "app/settings/setting_cfg.h"

#include "app/media/name_json.h"
#include "platform/files/regular_file.h"
#include "platform/folders/folders.h"
#include "services/autostart.h"
#include "services/folder_scan.h"
#include "services/reg_edit.h"
#include "services/system_info.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr char kPlayerVersion[] = "0.9.0.1070";
// The peer identifier of every installation (reports, feedback).
constexpr char kPlayerPeerId[] = "5645AB1C0D9E47F2B3816C04D2E97A5F10C3B8E6";
// The partner when the installer recorded none.
constexpr char kDefaultPartner[] = "VelorPlayer";

// A settings file is about a kilobyte; anything far larger is not ours.
constexpr size_t kMaxFileBytes = 64 << 10;

// One member of the file: its key and the member it reads and writes.
struct setting_field {
  // The member's type picks the constructor, which sets one of the four pointers and leaves the
  // others null; read and value find the field's kind by the pointer that is set.
  setting_field(const char* k, bool CVLSettingCfg::*m) : key(k), flag(m) {}
  setting_field(const char* k, QString CVLSettingCfg::*m) : key(k), text(m) {}
  setting_field(const char* k, std::string CVLSettingCfg::*m) : key(k), hot_key(m) {}
  setting_field(const char* k, int CVLSettingCfg::*m) : key(k), number(m) {}

  // A value of the wrong type does not keep the default: "VolumeValue": "80" is a string, so toInt
  // gives 0, not 50.
  void read(CVLSettingCfg& cfg, const QJsonValue& v) const {
    if (flag) cfg.*flag = v.toBool(false);
    if (text) cfg.*text = v.toString();
    if (hot_key) cfg.*hot_key = v.toString().toStdString();
    if (number) cfg.*number = v.toInt(0);
  }
  QJsonValue value(const CVLSettingCfg& cfg) const {
    if (flag) return cfg.*flag;
    if (text) return cfg.*text;
    if (hot_key) return QString::fromStdString(cfg.*hot_key);
    return cfg.*number;
  }

  const char* key;
  bool CVLSettingCfg::*flag = nullptr;
  QString CVLSettingCfg::*text = nullptr;
  std::string CVLSettingCfg::*hot_key = nullptr;
  int CVLSettingCfg::*number = nullptr;
};

// The file's members, in the file's order.
const setting_field kFields[] = {
    {"AutoRun", &CVLSettingCfg::AutoRun},
    {"HideOnClose", &CVLSettingCfg::HideOnClose},
    {"PauseOnClose", &CVLSettingCfg::PauseOnClose},
    {"ClearListOnClose", &CVLSettingCfg::ClearListOnClose},
    {"FileAssociate", &CVLSettingCfg::FileAssociate},
    {"LastOpenDir", &CVLSettingCfg::LastOpenDir},
    {"HotKeyPause", &CVLSettingCfg::HotKeyPause},
    {"HotKeyForward", &CVLSettingCfg::HotKeyForward},
    {"HotKeyBackward", &CVLSettingCfg::HotKeyBackward},
    {"HotKeyVolumeAdd", &CVLSettingCfg::HotKeyVolumeAdd},
    {"HotKeyVolumeDec", &CVLSettingCfg::HotKeyVolumeDec},
    {"HotKeyNextVideo", &CVLSettingCfg::HotKeyNextVideo},
    {"HotKeyPreVideo", &CVLSettingCfg::HotKeyPreVideo},
    {"HotKeyBoss", &CVLSettingCfg::HotKeyBoss},
    {"HotKeyBossValue", &CVLSettingCfg::HotKeyBossValue},
    {"VideoPlayMode", &CVLSettingCfg::VideoPlayMode},
    {"VolumeValue", &CVLSettingCfg::VolumeValue},
    {"Mutex", &CVLSettingCfg::Mutex},
    {"CurDayTime", &CVLSettingCfg::CurDayTime},
};

std::wstring wide(const char* utf8) { return QString::fromUtf8(utf8).toStdWString(); }

// What the program itself records rather than the user chooses: the boss
// key's registration id, worked out at every start, and the upgrade check's day.
bool kept_by_program(const setting_field& f) {
  // number is null for fields that are no int, and a null member pointer equals neither address,
  // so those count as the user's.
  return f.number == &CVLSettingCfg::HotKeyBossValue || f.number == &CVLSettingCfg::CurDayTime;
}

// The file's text for the store's values; without the program's own records,
// the text of what the user chose.
QByteArray file_text(const CVLSettingCfg& cfg, bool users_choices_only = false) {
  // Each field becomes its own one-key object, as in {"Config": [{"AutoRun": false}, ...]}, so the
  // array keeps the order of kFields; a single QJsonObject would sort its keys.
  QJsonArray config;
  for (const setting_field& f : kFields)
    if (!users_choices_only || !kept_by_program(f)) config.append(QJsonObject{{QLatin1String(f.key), f.value(cfg)}});
  return QJsonDocument(QJsonObject{{"Config", config}}).toJson(QJsonDocument::Indented);
}

}  // namespace

CVLSettingCfg& CVLSettingCfg::instance() {
  static CVLSettingCfg store;
  return store;
}

// Load replaces only the settings the file has, so the defaults must come first. PeerId, Version,
// SupportedFiles and Partner have no row in kFields: the file can neither set nor store them.
CVLSettingCfg::CVLSettingCfg() {
  SetDefaultHotKeys();
  Load();
  PeerId = QString::fromLatin1(kPlayerPeerId);
  Version = QString::fromLatin1(kPlayerVersion);
  SupportedFiles = QString::fromWCharArray(media_file_patterns).split(';', Qt::SkipEmptyParts);
  // On 64-bit Windows the entries of 32-bit programs under Software are kept in Wow6432Node.
  const char* uninstall_key = SystemInfo::Instance().GetOsBits() == "32"
                                  ? "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelorPlayer"
                                  : "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelorPlayer";
  const std::wstring partner = ReadRegEdit(platform::reg_local_machine, wide(uninstall_key)).GetString(L"Partner");
  Partner = partner.empty() ? QString::fromLatin1(kDefaultPartner) : QString::fromStdWString(partner);
}

CVLSettingCfg::~CVLSettingCfg() { Save(); }

QString CVLSettingCfg::FilePath() {
  const std::string data = platform::special_folder(platform::special_folder_kind::user_data);
  if (data.empty()) return QString();
  return QString::fromStdString(data) + "/vudeduvizi/Config";
}

bool CVLSettingCfg::Load() {
  const QString path = FilePath();
  if (path.isEmpty()) return false;
  const platform::file_contents file = platform::read_regular_file(QFile::encodeName(path).toStdString(), kMaxFileBytes);
  const QJsonDocument doc = file.ok() ? velor::JsonFromNameText(QByteArray::fromStdString(file.bytes)) : QJsonDocument();
  // Reached for a missing file, a failed read and text that is no JSON object. When the
  // constructor calls, the snapshot taken here still holds the defaults; Save compares with it to
  // learn whether the user changed anything.
  if (!doc.isObject()) {
    // A file that is there but unreadable stays until the user changes a
    // setting: saving the defaults would only destroy it.
    if (file.status == platform::file_read_status::missing)
      kept_file_ = kept_file::none;
    else
      kept_file_ = file.ok() || file.damaged() ? kept_file::damaged : kept_file::untouchable;
    if (kept_file_ != kept_file::none) kept_file_text_ = file_text(*this, true);
    return false;
  }
  kept_file_ = kept_file::none;

  for (const QJsonValue element : doc.object().value("Config").toArray()) {
    // Only the first known key of an element counts.
    const QJsonObject object = element.toObject();
    // The order of kFields decides, not the order in the file: an element with both "Mutex" and
    // "AutoRun" sets AutoRun alone. When two elements hold the same key, the later one wins.
    for (const setting_field& f : kFields) {
      const auto it = object.constFind(QLatin1String(f.key));
      if (it == object.constEnd()) continue;
      f.read(*this, it.value());
      break;
    }
  }
  // The registry knows better than the file.
  const std::wstring run = ReadRegEdit(platform::reg_current_user, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")
                               .GetString(kAutostartValueName);
  // Must follow the loop, which may have set both flags from the file.
  AutoRun = !run.empty();
  ReadAssociationState();
  return true;
}

bool CVLSettingCfg::Save() {
  const QString path = FilePath();
  if (path.isEmpty()) return false;
  // This comes before the untouchable check, so an unchanged store counts as success for either
  // kind of kept file.
  if (kept_file_ != kept_file::none && file_text(*this, true) == kept_file_text_) return true;
  if (kept_file_ == kept_file::untouchable) return false;
  const QByteArray text = file_text(*this);
  if (platform::make_folders(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), 0700) != 0) return false;
  // Replaced whole, or not at all; private to the user.
  const std::string file = QFile::encodeName(path).toStdString();
  if ((kept_file_ == kept_file::damaged ? platform::replace_damaged_file(file, text.toStdString(), 0600)
                                        : platform::write_regular_file(file, text.toStdString(), 0600)) != 0)
    return false;
  // The file on disk is now the store's own, so later saves skip the comparison and write over it.
  kept_file_ = kept_file::none;
  return true;
}

// The codes are decimal virtual keys: "32" is Space, "37" to "40" are the arrows, and "18+39" is
// Alt with Right. The volume, play mode and last folder are not reset.
void CVLSettingCfg::SetDefaultHotKeys() {
  AutoRun = HideOnClose = PauseOnClose = ClearListOnClose = FileAssociate = false;
  HotKeyPause = "32";
  HotKeyForward = "39";
  HotKeyBackward = "37";
  HotKeyVolumeAdd = "38";
  HotKeyVolumeDec = "40";
  HotKeyNextVideo = "18+39";
  HotKeyPreVideo = "18+37";
  HotKeyBoss = "18+65";
}

void CVLSettingCfg::ReadAssociationState() {
  const std::wstring progid = ReadRegEdit(platform::reg_classes_root, L".rmvb").GetString(L"");
  FileAssociate = progid.find(L"VudedUvizi") != std::wstring::npos;
}

bool CVLSettingCfg::IsSupportedExtension(const QString& extension) const {
  if (extension.isEmpty()) return false;
  // mid(1) drops the pattern's first character, so "*.mkv" matches ".MKV" but not "mkv": the
  // extension must carry its dot.
  for (const QString& pattern : SupportedFiles)
    if (pattern.mid(1).compare(extension, Qt::CaseInsensitive) == 0) return true;
  return false;
}
