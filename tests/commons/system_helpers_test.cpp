/*
 * Checks the small system helpers: address classes, network adapter filters, thread times, clocks
 * and checksums. The address and adapter rules are pure functions and run over tables. The other
 * system checks use the live machine, so they accept ranges, wait with a deadline, or skip a check
 * when no suitable adapter exists. The checksums are compared with fixed results.
 */
#include "commons/checksums.h"
#include "commons/system_helpers.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace qu = qel::utils;

namespace {

TEST(AddressClasses, Table) {
  struct Case {
    const char* ip;
    bool unicast, loopback, is_private, is_public;
  };
  // Private runs from 172.16 to 172.31, so the rows step over both edges: 172.15 and 172.32 are
  // public. Link-local 169.254 counts as private too. Loopback is not counted as unicast,
  // multicast from 224 to 239 belongs to no class, and neither does text that is not four numbers.
  const Case cases[] = {
      {"8.8.8.8", true, false, false, true},
      {"127.0.0.1", false, true, false, false},
      {"127.0.0.2", false, true, false, false},
      {"10.1.2.3", true, false, true, false},
      {"172.15.0.1", true, false, false, true},
      {"172.16.0.1", true, false, true, false},
      {"172.31.255.1", true, false, true, false},
      {"172.32.0.1", true, false, false, true},
      {"192.168.0.10", true, false, true, false},
      {"169.254.1.1", true, false, true, false},
      {"224.0.0.1", false, false, false, false},
      {"230.1.1.1", false, false, false, false},
      {"239.255.255.255", false, false, false, false},
      {"240.0.0.1", true, false, false, true},
      {"", false, false, false, false},
      {"not an address", false, false, false, false},
      {"1.2.3", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip);
    EXPECT_EQ(qu::is_valid_unicast(c.ip), c.unicast);
    EXPECT_EQ(qu::is_loopback(c.ip), c.loopback);
    EXPECT_EQ(qu::is_private(c.ip), c.is_private);
    EXPECT_EQ(qu::is_public(c.ip), c.is_public);
  }
}

TEST(AdapterFilter, Table) {
  auto adapter = [](const char* description, unsigned type, std::vector<uint8_t> mac,
                    const char* ip) {
    platform::adapter_info a;
    a.name = "x";
    a.description = description;
    a.type = type;
    a.address = std::move(mac);
    a.ip = ip;
    return a;
  };
  const std::vector<uint8_t> mac{0x00, 0x16, 0x3e, 0x01, 0x02, 0x03};
  struct Case {
    platform::adapter_info adapter;
    // The filter is a set of bits, as the rows show: 1 demands an Ethernet type, 2 rejects a
    // description with "Virtual", 4 demands an address other than 0.0.0.0. The docker0 row is
    // virtual Ethernet with an address, so it passes 0, 1, 4 and 5 and fails 2, 3, 6 and 7.
    bool passes[8];  // for filters 0..7
  };
  // The last three rows fail even filter 0: an all-zero hardware address, one particular fixed
  // address and a missing one are refused before the bits matter.
  const Case cases[] = {
      {adapter("eth0", platform::adapter_type_ethernet, mac, "10.0.0.2"),
       {true, true, true, true, true, true, true, true}},
      {adapter("eth0", platform::adapter_type_ethernet, mac, "0.0.0.0"),
       {true, true, true, true, false, false, false, false}},
      {adapter("lo Virtual", platform::adapter_type_loopback, mac, "127.0.0.1"),
       {true, false, false, false, true, false, false, false}},
      {adapter("ppp0", platform::adapter_type_ppp, mac, "10.0.0.3"),
       {true, false, true, false, true, false, true, false}},
      {adapter("docker0 Virtual", platform::adapter_type_ethernet, mac, "172.17.0.1"),
       {true, true, false, false, true, true, false, false}},
      {adapter("eth1", platform::adapter_type_ethernet, {0, 0, 0, 0, 0, 0}, "10.0.0.4"),
       {false, false, false, false, false, false, false, false}},
      {adapter("eth2", platform::adapter_type_ethernet, {0x80, 0x00, 0x60, 0x0F, 0xE8, 0x00},
               "10.0.0.5"),
       {false, false, false, false, false, false, false, false}},
      {adapter("tun0 Virtual", platform::adapter_type_other, {}, "10.8.0.1"),
       {false, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    for (int filter = 0; filter < 8; ++filter) {
      SCOPED_TRACE(c.adapter.description + " filter " + std::to_string(filter));
      EXPECT_EQ(qu::adapter_passes_filter(c.adapter, filter), c.passes[filter]);
    }
  }
}

TEST(Adapters, LoopbackIsListedAndNeverChosen) {
  // Without this flag the loop would pass silently on a list that has no loopback entry.
  bool has_loopback = false;
  for (const platform::adapter_info& a : platform::adapter_list()) {
    if (a.name != "lo") continue;
    has_loopback = true;
    EXPECT_EQ(a.type, platform::adapter_type_loopback);
    EXPECT_EQ(a.ip, "127.0.0.1");
    EXPECT_NE(a.description.find("Virtual"), std::string::npos);
  }
  EXPECT_TRUE(has_loopback);
  unsigned char mac[6] = {};
  // A machine may have no suitable adapter, so the address is checked just when one was found.
  // Linux gives loopback an all-zero hardware address, so a non-zero result means it was not
  // picked.
  if (qu::get_mac_address(mac, sizeof mac, 0)) {
    const unsigned char zero[6] = {};
    EXPECT_NE(std::memcmp(mac, zero, 6), 0);
  }
  EXPECT_EQ(qu::get_mac_address(nullptr, 6, 0), 0);
}

TEST(ThreadTimes, ReadsAWorkingThreadAndRefusesOthers) {
  std::atomic<long> tid{0};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    tid = qu::current_thread_id();
    // Volatile keeps the compiler from dropping the additions, so the thread really uses processor
    // time.
    volatile uint64_t sink = 0;
    while (!stop) sink = sink + 1;
  });
  while (tid == 0) std::this_thread::yield();
  // As the checks below use them, slot 0 is the start time in microseconds since 1970, slot 1
  // stays 0 while the thread runs, and slots 2 and 3 add up to the time it has worked.
  uint64_t times[4] = {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Repeats until 20000 microseconds of work have been booked, as a single early reading could
  // still be zero. The deadline keeps a stuck counter from hanging the test.
  do {
    ASSERT_EQ(qu::get_thread_times(tid, times), 1);
  } while (times[2] + times[3] < 20000 && std::chrono::steady_clock::now() < deadline);
  stop = true;
  worker.join();
  EXPECT_GE(times[2] + times[3], 20000u);
  const uint64_t now_us = static_cast<uint64_t>(std::time(nullptr)) * 1000000;
  // std::time drops the fraction of the second, so a thread started just now can lie ahead of
  // now_us; two seconds of slack cover that.
  EXPECT_LE(times[0], now_us + 2000000);
  EXPECT_GT(times[0], now_us - 3600ull * 24 * 365 * 1000000);
  EXPECT_EQ(times[1], 0u);

  // The join returns when the kernel wakes the joiner at the thread's exit,
  // a moment before it lets the thread's entry go.
  EXPECT_TRUE(velor_test::eventually([&] { return qu::get_thread_times(tid, times) == -1; }, std::chrono::seconds(5)))
      << "an ended thread is refused";
  EXPECT_EQ(qu::get_thread_times(1, times), -1);    // not ours
  EXPECT_EQ(qu::get_thread_times(0, times), -1);
  EXPECT_EQ(qu::set_thread_name(0, "x"), 0);
}

TEST(Clocks, NowTicksAndByteOrder) {
  // The two clocks are read one after the other and may fall on either side of a full second.
  EXPECT_NEAR(static_cast<double>(qu::now()), static_cast<double>(std::time(nullptr)), 2.0);
  const int64_t t0 = qu::tick_count();
  qu::sleep_ms(5);
  EXPECT_GE(qu::tick_count() - t0, 5);
  const uint64_t big = qu::to_big_endian64(0x0102030405060708ull);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&big);
  // Byte 0 has to be 01, the most significant one, whatever the byte order of the host.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], i + 1);
}

TEST(Checksums, KnownValues) {
  const unsigned char digits[] = "123456789";
  // This is the published check value of CRC-32 for these nine digits; the length 9 leaves out the
  // terminator.
  EXPECT_EQ(qu::crc32(digits, 9), 0xCBF43926u);
  EXPECT_EQ(qu::crc32(digits, 0), 0u);
  // The update call works on the raw register, so the caller supplies the starting value and the
  // final inversion, both of which crc32 handles itself. That lets a result be fed back in to
  // continue over further data.
  EXPECT_EQ(qu::crc32c_update(0xFFFFFFFFu, digits, 9) ^ 0xFFFFFFFFu, 0xE3069283u);
  // Continuing in pieces gives the same value as one pass.
  EXPECT_EQ(qu::crc32c_update(qu::crc32c_update(7, digits, 4), digits + 4, 5),
            qu::crc32c_update(7, digits, 9));
  EXPECT_EQ(qu::elf_hash(""), 0u);
  EXPECT_EQ(qu::elf_hash("printf"), 0x077905A6u);
  EXPECT_EQ(qu::elf_hash(nullptr), 0u);
  // The ELF hash folds its top four bits back in and clears them; the check asks just that the
  // highest bit is clear.
  EXPECT_LE(qu::elf_hash("a rather long symbol name to push bits into the top nibble"), 0x7FFFFFFFu);
}


}  // namespace
