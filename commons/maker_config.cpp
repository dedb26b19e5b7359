/*
 * Resolves named settings from the environment, then a configuration file, then a built-in table.
 * The table also decides which names exist: both the lookup and the file parser ignore others.
 * File values are parsed once into a static map, while the environment is consulted at each
 * lookup. Numbers are read from the same text, with the table as fallback.
 */
#include "commons/maker_config.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "commons/paths.h"

namespace qel {
namespace utils {

namespace {

// Hosts are placeholders under a reserved domain: the real services are the
// maker's, and tests point these names at their fakes.
const std::map<std::string, std::string>& defaults() {
  // Built on first use, so it is ready when the file is parsed during static initialisation.
  static const std::map<std::string, std::string> table = {
      {"statistics_host", "stat.velor.example"},      // start, exit, install, uninstall and play reports
      {"area_host", "www.velor.example"},             // area lookup
      {"upgrade_host", "config.velor.example"},       // upgrade configuration
      {"site_url", "http://www.velor.example/"},      // named in crash reports
      {"peer_id", "0123456789ABCDEF0123456789ABCDEF01234567"},  // the client's fixed identifier
      {"http_connect_timeout_ms", "60000"},           // the services' blocking HTTP clients
      {"http_receive_timeout_ms", "30000"},
  };
  return table;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::map<std::string, std::string> read_file() {
  const char* named = std::getenv("VELOR_CONFIG");
  // An empty variable counts as unset. A file that cannot be opened reads as empty text, which
  // leaves the defaults in force.
  std::ifstream in(named && *named ? std::string(named) : get_module_dir() + "velor.conf");
  return parse_maker_config(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

const std::map<std::string, std::string>& file_values() {
  static const std::map<std::string, std::string> values = read_file();
  return values;
}

// Read while the program starts, before any thread could race on it.
[[maybe_unused]] const bool file_read_at_start = (file_values(), true);

// For example, "area_host" gives "VELOR_AREA_HOST".
std::string environment_name(const std::string& name) {
  std::string variable = "VELOR_";
  for (char c : name) variable += char(std::toupper(static_cast<unsigned char>(c)));
  return variable;
}

bool parse_number(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  // strtoll() reports overflow through errno but does not clear it on success. Trailing text such
  // as "60000ms" is refused too, and `out` is written only on success.
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = n;
  return true;
}

}  // namespace

std::string maker_value(const std::string& name) {
  const auto known = defaults().find(name);
  if (known == defaults().end()) return std::string();
  // A variable that is set but empty still wins and gives an empty value.
  if (const char* value = std::getenv(environment_name(name).c_str())) return value;
  const auto& file = file_values();
  const auto set = file.find(name);
  return set != file.end() ? set->second : known->second;
}

std::map<std::string, std::string> parse_maker_config(const std::string& text) {
  std::map<std::string, std::string> values;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // The comment is cut off before the line is split, so a value cannot contain '#'. Without one,
    // find() gives npos and the whole line is kept.
    line = trim(line.substr(0, line.find('#')));
    start = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the first '=' splits: "site_url = x=y # note" gives "x=y".
    const std::string name = trim(line.substr(0, eq));
    if (defaults().count(name)) values[name] = trim(line.substr(eq + 1));
  }
  return values;
}

int64_t maker_number(const std::string& name) {
  int64_t n = 0;
  if (parse_number(maker_value(name), n)) return n;
  const auto known = defaults().find(name);
  // A value that is not a number falls back to the table and not to the next layer: with "abc" in
  // the environment and 5000 in the file, http_connect_timeout_ms is 60000. The result is 0 if the
  // default is no number either.
  return known != defaults().end() && parse_number(known->second, n) ? n : 0;
}

}  // namespace utils
}  // namespace qel
