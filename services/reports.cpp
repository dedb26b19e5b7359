/*
 * Builds the text of the usage reports: it collects facts about the machine, joins them with the
 * client's identity into a query, and sets that behind the statistics endpoint. The query builders
 * only concatenate and keep no state. Escaping blanks and limiting the length are left to
 * ReportUrl, which therefore has to be the last step, applied to the complete query.
 */
#include "services/reports.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <fstream>

#include "commons/service_config.h"
#include "commons/system_helpers.h"
#include "platform/window/system_metrics.h"
#include "services/system_info.h"

MachineFacts MachineFacts::Read() {
  MachineFacts m;
  m.mac = get_mac_string();
  m.os = SystemInfo::Instance().GetOsVersion(true);
  m.osBits = SystemInfo::Instance().GetOsBits();
  m.memory = get_memory_size();
  m.width = std::to_string(platform::get_system_metrics(platform::sm_cx_screen));
  m.height = std::to_string(platform::get_system_metrics(platform::sm_cy_screen));
  m.cpu = get_cpu_name();
  return m;
}

std::string get_mac_string() {
  unsigned char address[8] = {};
  qel::utils::get_mac_address(address, 6, qel::utils::skip_loopback_and_serial_types |
                                               qel::utils::skip_virtual_descriptions |
                                               qel::utils::skip_without_address);
  // Twelve digits and the terminating null make 13 characters.
  char text[13];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", address[0], address[1], address[2], address[3],
                address[4], address[5]);
  return text;
}

std::string get_cpu_name() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // The prefix is exactly 10 characters long. The first matching line decides, so further
    // processors are not looked at.
    if (line.compare(0, 10, "model name") != 0) continue;
    const size_t colon = line.find(':');
    // A missing colon is carried on as npos, so it ends in the same "0" as a name that is blank.
    const size_t start = colon == std::string::npos ? colon : line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "0" : line.substr(start);
  }
  return "0";
}

std::string get_memory_size() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return "0";
  // Widened to 64 bits before the multiplication, which could overflow a 32-bit long. 4194304
  // units of 1024 bytes give 4096.
  return std::to_string((uint64_t(info.totalram) * info.mem_unit) >> 20);
}

std::string ClientInitialQuery(const ReportIdentity& id, const MachineFacts& m, const char* logType) {
  // logType brings its own "&log_type=" and is therefore appended directly after the version.
  return "cid=vllumaro&pid=" + id.pid + "&peerid=" + id.peerid + "&ver=" + id.ver + logType +
         "&last_time=0&user_op=0&hw_mac=" + m.mac + "&sw_os=" + m.os + "&sw_os_bit=" + m.osBits +
         "&hw_mem=" + m.memory + "&hw_w=" + m.width + "&hw_h=" + m.height;
}

std::string PlayReportQuery(const ReportIdentity& id, const MachineFacts& m, int32_t area, const ReportItem& item) {
  std::string q = "did=1&cid=vllumaro&pid=" + id.pid + "&peerid=" + id.peerid + "&mac=" + m.mac + "&os=" + m.os +
                  "&ob=" + m.osBits + "&cpu=" + m.cpu + "&mem=" + m.memory + "&area=" + std::to_string(area) +
                  "&ver=" + id.ver + "&fl=0&ac=0&vc=0&vt=0&pb=0&cause=0" +
                  "&ext_1=0&ext_2=0&ext_3=0&ext_4=0&ext_5=0&ext_6=0" +
                  "&file_lengh=" + std::to_string(item.duration);
  const size_t dot = item.text.rfind('.');
  // The dot is sent too: "film.mkv" gives "&ff=.mkv".
  q += dot == std::string::npos ? "&ff=0" : "&ff=" + item.text.substr(dot);
  // to_string promotes the byte to int, so 1 is sent as the digit "1" and not as a raw character.
  q += "&fs=" + std::to_string(item.fullScreen);
  // Only event 2 sends cpl=1, and only event 3 passes the item's error on; for the others err is 0
  // whatever the item holds.
  switch (item.event) {
    case 0: return q + "&num=58&err=0&cpl=0";
    case 1: return q + "&num=59&err=0&cpl=0";
    case 2: return q + "&num=61&err=0&cpl=1";
    case 3: return q + "&num=0&err=" + std::to_string(item.error) + "&cpl=0";
    default: return q + "&num=0&err=0&cpl=0";
  }
}

std::string StatisticsEndpoint(const char* path) {
  return "http://" + qel::utils::service_value("statistics_host") + path;
}

std::string ReportUrl(const std::string& endpoint, const std::string& query) {
  std::string url;
  for (char c : endpoint + "?" + query) {
    if (c == ' ') url += "%20";
    else url += c;
  }
  // Measured after escaping, where each blank counts as three: 1020 characters with two blanks
  // become 1024 and are refused.
  return url.size() > 1023 ? std::string() : url;
}
