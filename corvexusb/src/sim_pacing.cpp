/*
 * Sets the simulated bus rate from KRDTL_SIM_RATE and makes callers sleep so that bytes pass at
 * that rate. BulkPacer keeps, under its mutex, the moment the bytes booked so far finish; Pace
 * moves that moment on and sleeps outside the lock.
 */
#include "sim_pacing.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <thread>

namespace corvexusb::sim {
namespace {

// Beyond this the bus was idle: its lost time is not made up by a burst.
constexpr std::chrono::milliseconds kCatchUpLimit{10};

}  // namespace

std::uint64_t ParseRate(std::optional<std::string_view> value) {
    if (!value) {
        return 0;
    }
    if (*value == "full") {
        return kFullSpeedRate;
    }
    if (*value == "high") {
        return kHighSpeedRate;
    }
    std::uint64_t rate = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), rate);
    // A trailing character, a sign or a value beyond 64 bits fails the parse, so "12k" gives 0,
    // which means unlimited.
    return error == std::errc() && end == value->data() + value->size() ? rate : 0;
}

std::uint64_t RateFromEnvironment() {
    const char* value = std::getenv("KRDTL_SIM_RATE");
    return ParseRate(value != nullptr ? std::optional<std::string_view>(value) : std::nullopt);
}

void BulkPacer::SetRate(std::uint64_t bytesPerSecond) {
    std::lock_guard lock(mutex_);
    rate_ = bytesPerSecond;
    next_ = {};
}

void BulkPacer::Pace(std::size_t bytes) {
    Clock::time_point until;
    {
        std::lock_guard lock(mutex_);
        if (rate_ == 0) {
            return;
        }
        const auto now = Clock::now();
        const auto takes = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(bytes) / static_cast<double>(rate_)));
        // At 1,000,000 bytes per second, 2000 bytes take 2 ms. If the last bytes ended 50 ms ago,
        // counting starts only 10 ms back, so the call returns at once.
        next_ = std::max(next_, now - kCatchUpLimit) + takes;
        until = next_;
    }
    std::this_thread::sleep_until(until);
}

}  // namespace corvexusb::sim
