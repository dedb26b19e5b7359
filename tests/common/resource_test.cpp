/*
 * Checks the bookkeeping of a resource: which packs have arrived and how far, which ones are still
 * wanted, and how resources, servers and source addresses are printed. Pieces enter through
 * add_piece, and the gaps between and within packs come back as request lists. Cancelling a span
 * of packs changes both the wanted set and the stored packs. Broken preconditions are reported on
 * standard error and the call returns, so the tests check the report together with the unchanged
 * state.
 */
#include "common/resource.h"
#include "common/server_info.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/scoped_time_zone.h"

namespace {

using namespace varnel;
using layout = std::vector<std::tuple<int64_t, uint64_t, uint64_t>>;  // pack, start, end

layout of(const p2p_request_list& list) {
  layout out;
  for (const p2p_request& r : list.requests()) out.emplace_back(r.packnum, r.start, r.end);
  return out;
}

// Runs `step` and gives what it wrote on standard error.
template <typename F>
std::string stderr_of(F step) {
  // Google Test allows one capture of standard error at a time, so step must not start its own.
  testing::internal::CaptureStderr();
  step();
  return testing::internal::GetCapturedStderr();
}

TEST(PackMap, PiecesCompletePacks) {
  p2p_pack_map map;
  EXPECT_EQ(map.first_pack(), -1);
  // The result tells whether the pack is now complete. Pack 7 holds 0-49 and then 60-99 of its 100
  // bytes, so the piece 50-59 further down is the one that completes it.
  EXPECT_FALSE(map.add_piece(7, 100, 0, 49));
  EXPECT_FALSE(map.add_piece(7, 999, 60, 99));  // the size is set once
  EXPECT_EQ(map.packs().at(7).size_bound(), 100u);
  EXPECT_TRUE(map.holds(7, 10, 40));
  EXPECT_FALSE(map.holds(7, 40, 70));
  EXPECT_FALSE(map.holds(8, 0, 0));
  // Counts 40-49 and 60-70, which is 10 + 11 = 21 bytes; the hole at 50-59 adds nothing.
  EXPECT_EQ(map.covered(7, 40, 70), 21u);
  EXPECT_EQ(map.covered(8, 0, 99), 0u);
  EXPECT_TRUE(map.add_piece(7, 100, 50, 59));
  EXPECT_FALSE(map.add_piece(9, 0, 0, 0));  // a pack of no size is never complete
  map.add_piece(3, 10, 0, 0);
  // Pack 3 was added last but has the lowest number, so the order of arrival does not matter.
  EXPECT_EQ(map.first_pack(), 3);

  // Give each member something to lose, so that clear has to reset them all; -1 is the empty value
  // of the marks.
  map.requests.insert(p2p_request(), p2p_request_list::append);
  map.counter = 5;
  map.marks[0] = map.marks[1] = 8;
  EXPECT_EQ(map.clear(), -1);
  EXPECT_TRUE(map.packs().empty());
  EXPECT_TRUE(map.requests.empty());
  EXPECT_EQ(map.counter, 0);
  EXPECT_EQ(map.marks[0], -1);
  EXPECT_EQ(map.marks[1], -1);
}

TEST(PackMap, MissingPiecesListWholePacksBetweenTheFirstAndLast) {
  p2p_pack_map map;
  p2p_request_list missing;
  map.missing_pieces(missing);
  EXPECT_TRUE(missing.empty());
  map.add_piece(2, 100, 0, 9);  // incomplete packs with an entry are not listed
  map.add_piece(5, 100, 0, 99);
  map.missing_pieces(missing);
  // Packs 3 and 4 lie between the known packs 2 and 5 and have no entry. Each is requested as a
  // whole, with UINT64_MAX as its end.
  EXPECT_EQ(of(missing), (layout{{3, 0, UINT64_MAX}, {4, 0, UINT64_MAX}}));
  for (const p2p_request& r : missing.requests())
    for (int64_t span : r.span) EXPECT_EQ(span, -1);
}

TEST(PackMap, GapWalk) {
  p2p_range_set present(100);
  present.add(10, 19);
  present.add(30, 39);
  p2p_request_list gaps;
  append_gap_requests(present, 4, gaps);
  // The walk must also yield the stretch before the first range and the one from 40 up to the
  // bound.
  EXPECT_EQ(of(gaps), (layout{{4, 0, 9}, {4, 20, 29}, {4, 40, 99}}));

  p2p_range_set edges(100);
  edges.add(0, 49);
  edges.add(60, 99);
  p2p_request_list inner;
  // Ranges that reach both edges leave just the inner hole, with no empty request at either end.
  append_gap_requests(edges, 1, inner);
  EXPECT_EQ(of(inner), (layout{{1, 50, 59}}));

  p2p_request_list none;
  // A set without ranges gives no request for the whole pack; it counts as a broken precondition.
  const std::string report = stderr_of([&] { append_gap_requests(p2p_range_set(100), 1, none); });
  EXPECT_NE(report.find("Assertion failed: i != bm.end(), file resource.cpp, line "), std::string::npos) << report;
  EXPECT_TRUE(none.empty());
}

TEST(Resource, CancelDropsWantedPacksAndTheirData) {
  p2p_resource resource;
  resource.wanted.set_size_bound(1000);
  resource.wanted.add(0, 99);
  for (int64_t pack : {4, 5, 6, 7}) resource.packs.add_piece(pack, 10, 0, 4);
  // Both ends are included: packs 5 and 6 leave the wanted set, 100 - 2 = 98, and their stored
  // data goes too.
  EXPECT_TRUE(resource.cancel(5, 6));
  EXPECT_EQ(resource.wanted.covered(0, 99), 98u);
  EXPECT_FALSE(resource.wanted.contains(5, 6));
  EXPECT_EQ(resource.packs.packs().size(), 2u);
  EXPECT_EQ(resource.packs.first_pack(), 4);

  // Starts as true, so the check below fails if the call does not return false.
  bool result = true;
  const std::string report = stderr_of([&] { result = resource.cancel(9, 8); });
  EXPECT_FALSE(result);
  EXPECT_NE(report.find("Assertion failed: pack_num_start <= pack_num_end"), std::string::npos) << report;
  EXPECT_EQ(resource.wanted.covered(0, 99), 98u);
}

TEST(Resource, MediaHeader) {
  p2p_resource resource;
  p2p_media_header header;
  header.start = 7;
  EXPECT_FALSE(resource.media_header(header));
  EXPECT_EQ(header.start, 7u);  // nothing copied without a header

  struct header_case {
    uint64_t start, end;
    int64_t third;
    bool stored;
  };
  // The length is end - start + 1, so 0-999998 gives 999999 and passes, while 0-999999 gives one
  // million. A negative third value marks the absence of a header and skips the length check.
  const header_case cases[] = {
      {0, 999, 0, true},
      {0, 999998, 5, true},
      {0, 999999, 5, false},  // one million bytes is too long
      {10, 9, 0, false},      // empty
      {10, 9, -1, true},      // no header: nothing to check
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.end);
    p2p_resource r;
    p2p_media_header h;
    h.start = c.start;
    h.end = c.end;
    h.values[0] = c.third;
    const std::string report = stderr_of([&] { EXPECT_EQ(r.set_media_header(h), c.stored); });
    // The report must appear exactly when the header is refused.
    EXPECT_EQ(report.find("this->media_head_.length() > 0 && this->media_head_.length() < 1000000") !=
                  std::string::npos,
              !c.stored);
    p2p_media_header out;
    // Storing a header with -1 succeeds, but reading it back fails and leaves the output at its
    // default end of 0.
    EXPECT_EQ(r.media_header(out), c.stored && c.third >= 0);
    EXPECT_EQ(out.end, c.stored && c.third >= 0 ? c.end : 0u);
  }
}

TEST(Resource, Texts) {
  // The times are printed in local time, so the zone is fixed for the expected text to hold on any
  // machine.
  const velor_test::Scoped_Time_Zone zone("UTC0");
  p2p_resource resource;
  resource.id[0] = 0xAB;
  resource.id[19] = 0x01;
  resource.cat_id = 3;
  resource.file_size = 123456;
  resource.signature = std::string("\x01\xFF", 2);
  resource.name = "clip.flv";
  resource.time_create = 1000000000;
  resource.last_access = 0;
  resource.wanted.set_size_bound(2000);
  resource.wanted.add(0, 1999);
  // A bound of 2000 with two bytes to a block gives 1000 digits: ten lines of five groups of
  // twenty.
  std::string bitmap = "visual bitmap : block_size=2\n";
  for (int line = 0; line < 10; ++line) bitmap += "01234567890123456789 01234567890123456789 "
                                                  "01234567890123456789 01234567890123456789 "
                                                  "01234567890123456789\n";
  EXPECT_EQ(resource.to_string(), "Resource: AB" + std::string(36, '0') + "01\tcat_id: 3\tFileSize: 123456"
                                  "\tSignature : 01FF\tname: clip.flv\tTimeCreate: 2001-09-09 01:46:40"
                                  "\tLastAccess: 1970-01-01 00:00:00\n\tbitmap: " + bitmap);

  p2p_server_info server;
  // The two low bits print as INDEX and AUTH, and the domain is printed in hexadecimal, so 0x1F
  // becomes 1f.
  server.kinds = 0x3;
  server.domain = 0x1F;
  server.address = "10.0.0.1";
  server.ports[0] = 80;
  server.ports[1] = 8;
  server.public_peers = 1;
  server.public_resources = 2;
  server.addresses = 3;
  server.peers = 4;
  server.contents = 5;
  EXPECT_EQ(server.to_string(), "INDEX|AUTH| domain=1f        10.0.0.1:80: 8 pub-peers=      1 pub-res=      2 "
                                "addr=      3,peer=        4 content=        5");

  p2p_source_address source{100, 199, true, "http://127.0.0.1/seg"};
  EXPECT_EQ(source.to_string(), "\trange :    100-199\n\tvalid :    1\n\turl   :\thttp://127.0.0.1/seg\n");
}

}  // namespace
