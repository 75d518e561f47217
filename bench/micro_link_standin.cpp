// The five link functions for bench_micro; see micro_link_standin.h.
#include "micro_link_standin.h"

#include <algorithm>
#include <cstring>

#include "CorvexUsb.h"

namespace micro_link {
namespace {

struct Prepared {
    std::vector<std::uint8_t> frame;
    int result = 0;
};

Prepared& ThePrepared() {
    static Prepared prepared;
    return prepared;
}

}  // namespace

std::vector<std::uint8_t>& PrepareFrame(std::vector<std::uint8_t> frame, int result) {
    ThePrepared() = {std::move(frame), result};
    return ThePrepared().frame;
}

}  // namespace micro_link

int cxInit(void) {
    return 1;
}

int cxOpen(int) {
    return 0;
}

int cxSend(int, int length, const void*) {
    return length;
}

int cxRcv(int, int capacity, void* buffer) {
    const auto& prepared = micro_link::ThePrepared();
    const std::size_t count = std::min(prepared.frame.size(), static_cast<std::size_t>(capacity));
    std::memcpy(buffer, prepared.frame.data(), count);
    return prepared.result;
}

int cxClose(int) {
    return 0;
}
