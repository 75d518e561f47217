#pragma once
// The bulk rate of the simulated device, so that transfers take the time they take on a real
// bus. KRDTL_SIM_RATE, read when cxInit runs: "full" (a full-speed device, about 1 MB/s),
// "high" (a high-speed device, about 40 MB/s), or a number of bytes per second; unset, 0 or
// anything else: as fast as the host can go.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace corvexusb::sim {

inline constexpr std::uint64_t kFullSpeedRate = 1'000'000;
inline constexpr std::uint64_t kHighSpeedRate = 40'000'000;

// The rate a value of KRDTL_SIM_RATE asks for, in bytes per second; 0 for unlimited.
std::uint64_t ParseRate(std::optional<std::string_view> value);
std::uint64_t RateFromEnvironment();

// One direction of the bus. Pace waits until `bytes` more have had time to pass at the rate,
// counted from the end of the bytes before (a short gap is made up, a long idle is not). Any
// thread; call it without holding other locks.
class BulkPacer {
  public:
    void SetRate(std::uint64_t bytesPerSecond);
    void Pace(std::size_t bytes);

  private:
    using Clock = std::chrono::steady_clock;
    std::mutex mutex_;
    std::uint64_t rate_ = 0;
    Clock::time_point next_{};
};

}  // namespace corvexusb::sim
