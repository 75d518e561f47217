// The link's promises (link_conformance.h) kept by the "sim" backend on its simulated device.
#include "corvexusb/link_conformance.h"
#include "sim/sim_control.h"

#include <chrono>

namespace corvexusb::testing {
namespace {

struct SimBackend {
    static constexpr int kLinesUnderLoad = 2000;

    void SetUp() {
        sim::Reset();
        OpenSimLink();
    }
    void TearDown() {
        cxClose(0);
        sim::Reset();
    }
    void Unplug() { sim::UnplugFor(std::chrono::hours(1)); }
    void Replug() { sim::Replug(); }
    void InjectFromDevice(Bytes transfer) { sim::InjectFrame(std::move(transfer)); }
    std::vector<std::size_t> OversizeTransfers() { return {4097, 5000, 12000}; }
    bool WaitsInReceive(const ReceiverThread&) { return sim::ReadCounters().receiversInside == 1; }
    // Never two receivers inside cxRcv at once, and none left inside.
    void ExpectIdleOpenLink() {
        EXPECT_EQ(sim::ReadCounters().maxReceiversInside, 1);
        EXPECT_EQ(sim::ReadCounters().receiversInside, 0);
    }
    void ExpectClosedLink() { ExpectIdleOpenLink(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, LinkConformance, SimBackend);

}  // namespace
}  // namespace corvexusb::testing
