/*
 * Builds the adapter list from getifaddrs, which gives one entry per address rather than per
 * interface. Entries with the same name are merged: the packet entry supplies hardware address and
 * type, the first IPv4 entry the IP. Descriptions are added in a second pass, once the list is
 * complete.
 */
#include "platform/system/adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace platform {

namespace {

// The pointer holds only until the next call, as growing the vector may move its elements.
adapter_info* find_or_add(std::vector<adapter_info>& list, const std::string& name) {
  for (adapter_info& adapter : list)
    if (adapter.name == name) return &adapter;
  list.emplace_back();
  list.back().name = name;
  return &list.back();
}

// A physical adapter has a device behind it in sysfs; virtual ones do not.
bool has_device(const std::string& name) {
  struct stat info;
  return stat(("/sys/class/net/" + name + "/device").c_str(), &info) == 0;
}

}  // namespace

unsigned adapter_type_from_arphrd(unsigned hardware_type) {
  switch (hardware_type) {
    case ARPHRD_ETHER: return adapter_type_ethernet;
    case ARPHRD_LOOPBACK: return adapter_type_loopback;
    case ARPHRD_PPP: return adapter_type_ppp;
    case ARPHRD_SLIP: return adapter_type_slip;
    case ARPHRD_FDDI: return adapter_type_fddi;
    default: return adapter_type_other;
  }
}

std::vector<adapter_info> adapter_list() {
  std::vector<adapter_info> list;
  struct ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return list;
  for (struct ifaddrs* entry = all; entry; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, which must not be read for its family.
    if (!entry->ifa_name || !entry->ifa_addr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family == AF_PACKET) {
      adapter_info* adapter = find_or_add(list, entry->ifa_name);
      const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
      // A hardware address longer than the 8 bytes sockaddr_ll has room for is left empty rather
      // than read past its end.
      const unsigned length = link->sll_halen <= sizeof link->sll_addr ? link->sll_halen : 0;
      adapter->address.assign(link->sll_addr, link->sll_addr + length);
      adapter->type = adapter_type_from_arphrd(link->sll_hatype);
    } else if (family == AF_INET) {
      adapter_info* adapter = find_or_add(list, entry->ifa_name);
      // The default text doubles as the mark for "no address yet", so later IPv4 addresses of the
      // interface are passed over.
      if (adapter->ip == "0.0.0.0") {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) adapter->ip = text;
      }
    }
  }
  freeifaddrs(all);
  for (adapter_info& adapter : list)
    adapter.description = adapter.name + (has_device(adapter.name) ? "" : " Virtual");
  return list;
}

}  // namespace platform
