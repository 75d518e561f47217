#pragma once
// The link as the micro-benchmarks need it: every cxRcv delivers the prepared frame at once, as
// a device that always has one ready; cxInit, cxOpen, cxSend and cxClose succeed and do nothing.

#include <cstdint>
#include <vector>

namespace micro_link {

// From now on every cxRcv copies `frame` (at most its capacity) into its buffer and returns
// `result`. Returns the stored frame, which the caller may change between receives.
std::vector<std::uint8_t>& PrepareFrame(std::vector<std::uint8_t> frame, int result);

}  // namespace micro_link
