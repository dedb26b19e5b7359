#include "commons/service_config.h"
#include "commons/string_helpers.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>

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

std::map<std::string, std::string> read_settings() {
  std::map<std::string, std::string> settings;
  const std::string path = settings_file();
  if (path.empty()) return settings;
  std::ifstream in(path);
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

}  // namespace utils
}  // namespace qel
