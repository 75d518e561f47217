// Building the frames the host sends: a typed line's text frame, and the header of a file frame
// whose payload was read straight into the frame buffer.
#include <benchmark/benchmark.h>

#include <string>

#include "link/frames.h"

namespace {

void BM_BuildTextFrame(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildTextFrame(text));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildTextFrame)->Arg(80)->Arg(FRAME_MAX_TEXT);

void BM_FinishFileFrame(benchmark::State& state) {
    const int payload = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(FinishFileFrame(payload));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FinishFileFrame)->Arg(FRAME_MAX_PAYLOAD)->Arg(0);

}  // namespace
