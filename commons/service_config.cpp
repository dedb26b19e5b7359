#include "commons/service_config.h"
#include "commons/string_helpers.h"
#include "platform/files/regular_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

namespace qel {
namespace utils {

namespace {

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string settings_file() {
  std::string path = env_text("VELOR_SERVICES_CONF");
  if (!path.empty()) return path;
  std::string base = env_text("XDG_CONFIG_HOME");
  if (base.empty()) {
    const std::string home = env_text("HOME");
    if (home.empty()) return "";
    base = home + "/.config";
  }
  return base + "/velor/services.conf";
}

std::string trimmed(const std::string& text) { return trim_set(" \t\r", text); }

// The maker's values. Hosts are placeholders under a reserved domain: the
// real services are the maker's, and tests point these keys at their fakes.
const std::map<std::string, std::string>& defaults() {
  static const std::map<std::string, std::string> table = {
      {"statistics_host", "stat.velor.example"},  // start, exit, install, uninstall and play reports
      {"area_host", "www.velor.example"},         // area lookup
      {"upgrade_host", "config.velor.example"},   // upgrade configuration
      {"site_url", "http://www.velor.example/"},  // named in crash reports; its page dates the clock offset
      {"download_url", "http://www.velor.example/download/"},  // the page the program menu's upgrade entry opens
      {"http_connect_timeout_ms", "60000"},       // the services' blocking HTTP clients
      {"http_receive_timeout_ms", "30000"},
      {"feedback_host", "openapi.velor.example"},  // the feedback form, posted to /v2/feedback/receive.json
      {"feedback_client_id", "5c0e7a91d24b6f38"},  // 16 lower-case hexadecimal digits
      {"about_notice", "Velor 出品，保留所有权利"},  // after the version in the about window
      {"feedback_chat_group", "100000001"},          // the feedback dialog's customer-service lines
      {"service_phone_free", "400-000-0000"},
      {"service_phone_member", "400-000-0001"},
      {"vl_playlist_host", "play.vl.example"},    // the video service's play lists (both interfaces)
      {"vl_flashpath_host", "f.vl.example"},      // its segment addresses, which answer with a delivery address
      // DES keys of the video service's request signing, per type code and
      // direction (placeholders: the real keys are the service's).
      {"des_key_11_decrypt", "5a11d0e9"},
      {"des_key_11_encrypt", "5a11e0c9"},
      {"des_key_13_decrypt", "5a13d0e9"},
      {"des_key_13_encrypt", "5a13e0c9"},
      {"des_key_63_decrypt", "5a63d0e9"},
      {"des_key_63_encrypt", "5a63e0c9"},
  };
  return table;
}

bool parse_number(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = n;
  return true;
}

// A settings file of a few lines; far more is not one.
constexpr size_t kMaxSettingsBytes = 1 << 20;

std::map<std::string, std::string> read_settings() {
  std::map<std::string, std::string> settings;
  const std::string path = settings_file();
  if (path.empty()) return settings;
  std::istringstream in(platform::read_regular_file(path, kMaxSettingsBytes).bytes);
  std::string line;
  while (std::getline(in, line)) {
    const std::string text = trimmed(line);
    const size_t equals = text.find('=');
    if (text.empty() || text[0] == '#' || equals == std::string::npos) continue;
    settings[trimmed(text.substr(0, equals))] = trimmed(text.substr(equals + 1));
  }
  return settings;
}

}  // namespace

std::string service_setting(const std::string& key, const std::string& fallback) {
  std::string variable = "VELOR_";
  for (char c : key) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string value = env_text(variable.c_str());
  if (!value.empty()) return value;
  static const std::map<std::string, std::string> settings = read_settings();
  auto it = settings.find(key);
  return it != settings.end() ? it->second : fallback;
}

std::string service_value(const std::string& key) {
  const auto known = defaults().find(key);
  return known == defaults().end() ? std::string() : service_setting(key, known->second);
}

int64_t service_number(const std::string& key) {
  int64_t n = 0;
  if (parse_number(service_value(key), n)) return n;
  const auto known = defaults().find(key);
  return known != defaults().end() && parse_number(known->second, n) ? n : 0;
}

}  // namespace utils
}  // namespace qel
