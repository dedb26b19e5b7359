#pragma once
// The machine's network adapters (stands for GetAdaptersInfo).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Adapter types as the Windows interface-type numbers the callers test.
constexpr unsigned adapter_type_other = 1;
constexpr unsigned adapter_type_ethernet = 6;
constexpr unsigned adapter_type_fddi = 15;
constexpr unsigned adapter_type_ppp = 23;
constexpr unsigned adapter_type_loopback = 24;
constexpr unsigned adapter_type_slip = 28;

struct adapter_info {
  std::string name;         // interface name, e.g. "eth0"
  std::string description;  // the name, with " Virtual" for an adapter without a device
  unsigned type = adapter_type_other;
  std::vector<uint8_t> address;  // hardware address
  std::string ip = "0.0.0.0";    // first IPv4 address
};

// In the order the system lists them.
std::vector<adapter_info> adapter_list();

// Interface type number of a Linux ARPHRD hardware type.
unsigned adapter_type_from_arphrd(unsigned hardware_type);

}  // namespace platform
