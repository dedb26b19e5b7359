#pragma once
// What the start, exit, install, uninstall and play reports say, and where
// they go: each report is one GET of the statistics endpoint whose query
// carries fixed keys, the client's identity and a description of the machine.
#include <cstdint>
#include <string>

#include "services/report_item.h"

// The client's identity: the settings store's texts, which the player hands
// to CLogThreadApp::SetIdentity before any report.
struct ReportIdentity {
  std::string pid;     // partner identifier
  std::string peerid;  // 40 decimal digits and capital hexadecimal letters
  std::string ver;     // the player's version
};

// The machine as the reports describe it, read anew for each report.
struct MachineFacts {
  std::string mac;     // get_mac_string
  std::string os;      // SystemInfo::GetOsVersion
  std::string osBits;  // SystemInfo::GetOsBits
  std::string memory;  // get_memory_size
  std::string width;   // of the screen, pixels; "0" without a display
  std::string height;
  std::string cpu;     // get_cpu_name
  static MachineFacts Read();
};

// The first usable network adapter's address as 12 lower-case hexadecimal
// digits; twelve zeros when there is none.
std::string get_mac_string();
// The processor's name from /proc/cpuinfo; "0" when unknown.
std::string get_cpu_name();
// Total physical memory in MiB, decimal; "0" when unknown.
std::string get_memory_size();

// Log types of the "client_initial" reports.
constexpr const char* kLogTypeStartup = "&log_type=1000000";
constexpr const char* kLogTypeExit = "&log_type=2000000";
constexpr const char* kLogTypeInstall = "&log_type=5000000";
constexpr const char* kLogTypeUninstall = "&log_type=8000000";

std::string ClientInitialQuery(const ReportIdentity& id, const MachineFacts& m, const char* logType);
std::string PlayReportQuery(const ReportIdentity& id, const MachineFacts& m, int32_t area, const ReportItem& item);

// "http://", the maker's statistics host and `path`.
std::string StatisticsEndpoint(const char* path);
// The endpoint, '?' and the query, each blank sent as "%20" and every other
// byte as it is; empty (the report is not sent) when longer than 1023 characters.
std::string ReportUrl(const std::string& endpoint, const std::string& query);
