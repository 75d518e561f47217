// The simulated device's bulk rate: what KRDTL_SIM_RATE asks for, and sends and receives that
// take the time a bus of that rate takes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "corvexusb/link_test_support.h"
#include "sim/sim_control.h"
#include "sim/sim_pacing.h"

namespace corvexusb::testing {
namespace {

TEST(SimRate, TheValuesOfTheVariable) {
    struct Row {
        const char* value;  // null: unset
        std::uint64_t rate;
    };
    const Row rows[] = {
        {nullptr, 0}, {"full", 1'000'000}, {"high", 40'000'000}, {"250000", 250'000},
        {"0", 0},     {"fast", 0},         {"12k", 0},           {"", 0},
        {"-5", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value != nullptr ? row.value : "unset");
        EXPECT_EQ(sim::ParseRate(row.value != nullptr ? std::optional<std::string_view>(row.value)
                                                      : std::nullopt),
                  row.rate);
    }
}

class PacedSimTest : public ::testing::Test {
  protected:
    void TearDown() override {
        cxClose(0);
        unsetenv("KRDTL_SIM_RATE");
        sim::Reset();
    }
    static double SecondsFor(const std::function<void()>& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_F(PacedSimTest, SendsAndReceivesTakeTheTimeOfTheBus) {
    // 100 kB/s: twenty 4096-byte frames take about 0.82 s each way; unpaced, milliseconds.
    setenv("KRDTL_SIM_RATE", "100000", 1);
    sim::Reset();
    OpenSimLink();
    const Bytes data = Frame(kFileData, std::string(4092, 'd'));
    const double sending = SecondsFor([&] {
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(Send(data), 4096);
        }
    });
    EXPECT_GE(sending, 0.75);
    EXPECT_LT(sending, 2.0);

    ASSERT_EQ(SendLine("send 81840"), 15);  // twenty full frames
    ASSERT_EQ(ReceiveText(), "sending 81840 bytes\r\n");
    const double receiving = SecondsFor([&] {
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(Receive().result, 4096);
        }
    });
    EXPECT_GE(receiving, 0.75);
    EXPECT_LT(receiving, 2.0);
}

}  // namespace
}  // namespace corvexusb::testing
