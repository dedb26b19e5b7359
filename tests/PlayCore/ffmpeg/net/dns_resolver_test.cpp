/*
 * Runs the resolver on a started pool and checks its refusals, its state changes and its answers
 * for a good and a bad name. The fixture hands over the pool but leaves init() to each test, since
 * one checks the refusal before it. A helper turns the asynchronous answer into a return value.
 */
#include "PlayCore/ffmpeg/net/dns_resolver.h"

#include "commons/iosm.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using boost::asio::ip::tcp;

struct resolved {
  boost::system::error_code ec;
  std::vector<tcp::endpoint> endpoints;
};

class DnsResolver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pool.init(1, 0, 1, "dns_test"), 0);
    ASSERT_EQ(pool.start(), 0);
    resolver.set_pool(&pool);
  }
  void TearDown() override { pool.stop(zvcommon::iosm::stop_join); }

  // Resolves on the pool and waits for the handler.
  resolved resolve(const std::string& host) {
    // std::promise is move-only; sharing it keeps the lambda copyable and the promise alive until
    // the handler has run.
    auto done = std::make_shared<std::promise<resolved>>();
    EXPECT_EQ(resolver.resolve(host, 8080, [done](const boost::system::error_code& ec,
                                                   tcp::resolver::results_type results) {
      resolved out{ec, {}};
      for (const auto& entry : results) out.endpoints.push_back(entry.endpoint());
      done->set_value(out);
    }),
              0);
    auto answer = done->get_future();
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return answer.get();
  }

  // Declared before the resolver, which gets its address, so it is destroyed after it.
  zvcommon::iosm pool;
  zorvi::dns_resolver resolver;
};

TEST_F(DnsResolver, RefusesWithoutPoolResolverOrHost) {
  zorvi::dns_resolver bare;
  bool called = false;
  auto handler = [&](const boost::system::error_code&, tcp::resolver::results_type) { called = true; };
  EXPECT_EQ(bare.resolve("localhost", 80, handler), -1);
  EXPECT_EQ(bare.init(), -1);
  // A failed init() does not advance the state.
  EXPECT_EQ(bare.get_state(), qel::common::Module::INITIALIZING);
  EXPECT_EQ(resolver.resolve("localhost", 80, handler), -1);  // before init
  ASSERT_EQ(resolver.init(), 0);
  EXPECT_EQ(resolver.get_state(), qel::common::Module::INITIALIZED);
  EXPECT_STREQ(resolver.get_name(), "dns_resolver");
  EXPECT_EQ(resolver.resolve("", 80, handler), -1);
  // Covers three refused calls: no pool, no init() and an empty host.
  EXPECT_FALSE(called);
  EXPECT_EQ(resolver.start(), 0);
  EXPECT_EQ(resolver.get_state(), qel::common::Module::STARTED);
  EXPECT_EQ(resolver.stop(0), 0);
  EXPECT_EQ(resolver.get_state(), qel::common::Module::STOPPED);
  EXPECT_EQ(resolver.fini(), 0);
  EXPECT_EQ(resolver.get_state(), qel::common::Module::FINISHED);
}

TEST_F(DnsResolver, LocalhostResolvesAndInvalidNamesFail) {
  ASSERT_EQ(resolver.init(), 0);
  const resolved local = resolve("localhost");
  EXPECT_FALSE(local.ec) << local.ec.message();
  // Without this, an empty list would pass the loop unchecked.
  ASSERT_FALSE(local.endpoints.empty());
  for (const auto& endpoint : local.endpoints) {
    EXPECT_TRUE(endpoint.address().is_loopback()) << endpoint.address().to_string();
    EXPECT_EQ(endpoint.port(), 8080);
  }
  // The .invalid domain is reserved, so the lookup must fail.
  const resolved invalid = resolve("name.invalid");
  EXPECT_TRUE(invalid.ec);
  EXPECT_TRUE(invalid.endpoints.empty());
}

}  // namespace
