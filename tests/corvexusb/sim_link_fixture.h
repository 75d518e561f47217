// A test that starts with the simulated device reset and its link open, and leaves it closed.
#pragma once

#include <gtest/gtest.h>

#include "CorvexUsb.h"
#include "corvexusb/link_test_support.h"
#include "sim/sim_control.h"

namespace corvexusb::testing {

class OpenSimLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Reset();
        OpenSimLink();
    }
    void TearDown() override {
        cxClose(0);
        sim::Reset();
    }
};

}  // namespace corvexusb::testing
