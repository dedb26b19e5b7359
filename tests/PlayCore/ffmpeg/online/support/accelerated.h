#pragma once
// A source fixture with the accelerator running: its status block, this
// test's own, published as the accelerator would, with its proxy on the
// fixture's fake service (`fake`).
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/net/accelerator_link.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace velor_test {

template <class Fixture>
class accelerated : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    // Claimed afresh: no block of an earlier test carries over.
    zorvi::close_accelerator_shm(zorvi::get_accelerator_link());
    ASSERT_EQ(zorvi::open_accelerator_shm(zorvi::get_accelerator_link(), zorvi::accelerator_open_all), 1);
    zorvi::set_accelerator_ports(this->fake.port(), static_cast<uint16_t>(this->fake.port() + 1));
    zorvi::set_accelerator_method(0x13);
    zorvi::set_accelerator_activity(1, static_cast<int64_t>(std::time(nullptr)));
    zorvi::config::instance()->acc = 1;
    zorvi::config::instance()->ua = "TestUA";
  }
  void TearDown() override {
    Fixture::TearDown();
    zorvi::close_accelerator_shm(zorvi::get_accelerator_link());
    shm_unlink(shm_name.c_str());
  }

  std::string shm_name = "/velor-accelerator-test-" + std::to_string(getpid());
  Scoped_Env shm{"VELOR_ACCELERATOR_SHM", shm_name};
};

}  // namespace velor_test
