// The five link functions for bench_micro; see micro_link_standin.h.
#include "micro_link_standin.h"

#include <algorithm>
#include <cstring>

#include "CorvexUsb.h"

namespace micro_link {
namespace {

// What cxRcv gives every caller: the frame copied into its buffer, and the count it returns.
struct ReceiveAnswer {
    std::vector<std::uint8_t> frame;
    int result = 0;
};

ReceiveAnswer& AnswerToEveryReceive() {
    static ReceiveAnswer answer;
    return answer;
}

}  // namespace

std::vector<std::uint8_t>& PrepareFrame(std::vector<std::uint8_t> frame, int result) {
    AnswerToEveryReceive() = {std::move(frame), result};
    return AnswerToEveryReceive().frame;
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
    const auto& answer = micro_link::AnswerToEveryReceive();
    const std::size_t count = std::min(answer.frame.size(), static_cast<std::size_t>(capacity));
    std::memcpy(buffer, answer.frame.data(), count);
    return answer.result;
}

int cxClose(int) {
    return 0;
}
