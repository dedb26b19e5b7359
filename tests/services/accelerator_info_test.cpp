/*
 * Writes an accelerator_info to the registry and reads it back, then gives the reader a missing
 * key and malformed values, with a temporary registry directory for each test.
 */
#include "services/accelerator_info.h"
#include "services/reg_edit.h"

#include "tests/platform/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class AcceleratorInfo : public testing::Test {
 protected:
  void SetUp() override { setenv("VELOR_REGISTRY_DIR", temp_.path().c_str(), 1); }
  void TearDown() override { unsetenv("VELOR_REGISTRY_DIR"); }
  wav_test::temp_folder temp_;
};

TEST_F(AcceleratorInfo, WriteThenReadRoundTrips) {
  accelerator_info written;
  written.version[0] = 2, written.version[1] = 0, written.version[2] = 15, written.version[3] = 301;
  written.install = 1700000000;
  written.upgrade = 3;
  // The bytes run from A0 to B3, which makes every one distinct and gives the 40 hex digits
  // expected below.
  for (unsigned i = 0; i < varnel::peer_id::size; ++i) written.id.bytes[i] = uint8_t(0xA0 + i);
  ASSERT_EQ(write_accelerator_info(written), 0);

  RegEdit key(platform::reg_current_user, L"Software\\Velor\\eZoAcc");
  EXPECT_EQ(key.GetString(L"version"), L"2.0.15.301");
  EXPECT_EQ(key.GetString(L"peer_id"), L"A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3");

  accelerator_info read;
  ASSERT_EQ(read_accelerator_info(read), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(read.version[i], written.version[i]);
  EXPECT_EQ(read.install, written.install);
  EXPECT_EQ(read.upgrade, written.upgrade);
  EXPECT_EQ(read.id, written.id);
}

TEST_F(AcceleratorInfo, MissingKeyAndBadValuesLeaveFieldsAlone) {
  accelerator_info info;
  info.install = 42;
  // A missing key is the -1 case; once the key exists, bad values are skipped and the result is 0.
  EXPECT_EQ(read_accelerator_info(info), -1);
  EXPECT_EQ(info.install, 42u);

  RegEdit key(platform::reg_current_user, L"Software\\Velor\\eZoAcc", true);
  ASSERT_TRUE(key.SetString(L"version", L"Peer 1.2.3.4 (build: 77)"));
  ASSERT_TRUE(key.SetString(L"peer_id", std::wstring(41, L'A')));
  ASSERT_TRUE(key.SetString(L"install", L"not a number"));
  EXPECT_EQ(read_accelerator_info(info), 0);
  // The version is found behind leading text, and the build number after it is ignored.
  EXPECT_EQ(info.version[0], 1);
  EXPECT_EQ(info.version[3], 4);
  EXPECT_EQ(info.install, 42u);
  // 41 digits are one too many for an id.
  EXPECT_EQ(info.id, varnel::peer_id());

  ASSERT_TRUE(key.SetString(L"peer_id", L"0A1"));
  EXPECT_EQ(read_accelerator_info(info), 0);
  EXPECT_EQ(info.id, varnel::peer_id());
  // The length of 40 is right this time, so it is the non-hex ending that gets it refused.
  ASSERT_TRUE(key.SetString(L"peer_id", std::wstring(38, L'0') + L"zz"));
  EXPECT_EQ(read_accelerator_info(info), 0);
  EXPECT_EQ(info.id, varnel::peer_id());
}

}  // namespace
