// The end codes a play reaches the player with: the numbers the messages
// carry, which of them blame the window rather than the media, and the sound
// output's family.
#include "PlayCore/play_codes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PlayEndCodes, EachCodeHasItsRowAndOnlyWindowFailuresSpareTheMedia) {
  struct row {
    uint32_t code;
    bool known;
    bool host_failed;
  } rows[] = {
      {0, true, false},                                // played to its end
      {20004, true, true},                             // set-up of window, engine or context
      {static_cast<uint32_t>(-45535), true, true},     // video window destroyed
      {static_cast<uint32_t>(-45534), true, true},     // host window gone
      {static_cast<uint32_t>(-45533), true, false},    // open or buffering time-out
      {static_cast<uint32_t>(-45532), true, false},    // nothing played
      {static_cast<uint32_t>(-22), true, false},       // no location
      {static_cast<uint32_t>(-12), true, false},       // no thread
      {static_cast<uint32_t>(-62635), true, false},    // the file is missing
      {static_cast<uint32_t>(-63534), true, false},    // open failures 0xFFFF0000 | 2002, 7004, 2902
      {static_cast<uint32_t>(-58532), true, false},
      {static_cast<uint32_t>(-62634), true, false},
      {0xFF034E27u, true, false},                      // a sound output's failure, any second byte
      {0xFFFE4E27u, true, false},
      {0xFF034E28u, false, false},                     // near the family, not in it
      {static_cast<uint32_t>(-1), false, false},
      {20005, false, false},
  };
  for (const row& r : rows) {
    const play_end_code* found = play_end_code_of(static_cast<int>(r.code));
    ASSERT_EQ(found != nullptr, r.known) << std::hex << r.code;
    if (!found) continue;
    EXPECT_EQ(found->host_failed, r.host_failed) << std::hex << r.code;
    EXPECT_STRNE(found->meaning, "") << std::hex << r.code;
  }
}

}  // namespace
