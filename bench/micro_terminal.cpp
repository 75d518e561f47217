// The terminal model on the UI thread: output appended below the limit and at it (trimming
// 1024 characters plus the overflow from the front), and a typed character.
#include <benchmark/benchmark.h>

#include <string>

#include "terminal/terminal_view.h"

namespace {

constexpr int kAppendsPerBatch = 100;

std::string OutputText(std::int64_t length) {
    // Lines of 78 letters and CR LF, as a device writes them.
    std::string text;
    for (std::int64_t i = 0; i < length; ++i) {
        const std::int64_t column = i % 80;
        text += column == 78 ? '\r' : column == 79 ? '\n' : static_cast<char>('A' + (i / 80) % 26);
    }
    return text;
}

void LimitLikeTheWindow(COmbrixtp2View& view) {
    view.GetEditCtrl().LimitText(COmbrixtp2View::kTerminalLimit);
}

// Below the limit: each batch starts from an empty terminal and stays below 10240 characters.
void BM_AppendOutputBelowLimit(benchmark::State& state) {
    const std::string text = OutputText(state.range(0));
    const int perBatch =
        std::min<int>(kAppendsPerBatch, (COmbrixtp2View::kTerminalLimit - 1) / text.size());
    COmbrixtp2View view;
    LimitLikeTheWindow(view);
    for (auto _ : state) {
        view.SetWindowText({});
        for (int i = 0; i < perBatch; ++i) {
            view.AppendOutput(text);
        }
    }
    state.counters["per_append"] =
        benchmark::Counter(static_cast<double>(state.iterations() * perBatch),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendOutputBelowLimit)->Arg(80)->Arg(4091);

// At the limit, in the steady state of a busy terminal: 4091 characters trim at every append,
// 80 characters at one append in thirteen.
void BM_AppendOutputAtLimit(benchmark::State& state) {
    const std::string text = OutputText(state.range(0));
    COmbrixtp2View view;
    LimitLikeTheWindow(view);
    const std::string fill = OutputText(COmbrixtp2View::kTerminalLimit);
    view.AppendOutput(fill);
    const long long trimmedBefore = view.GetTrimmedTotal();
    for (auto _ : state) {
        view.AppendOutput(text);
    }
    state.counters["trimmed_per_append"] =
        benchmark::Counter(static_cast<double>(view.GetTrimmedTotal() - trimmedBefore) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AppendOutputAtLimit)->Arg(80)->Arg(4091);

// A typed character: key-down (with the control's handling of the character) and key-up, at the
// end of a terminal holding 9000 characters of output. Every 1000 keys the line is reset.
void BM_TypedKey(benchmark::State& state) {
    constexpr int kKeysPerLine = 1000;
    const std::string output = OutputText(9000);
    const KeyEvent key{'A', "a"};
    COmbrixtp2View view;
    LimitLikeTheWindow(view);
    int typed = kKeysPerLine;
    for (auto _ : state) {
        if (typed == kKeysPerLine) {
            state.PauseTiming();
            view.SetWindowText({});
            view.AppendOutput(output);
            typed = 0;
            state.ResumeTiming();
        }
        view.HandleKeyDown(key);
        view.HandleKeyUp(key);
        ++typed;
    }
}
BENCHMARK(BM_TypedKey);

}  // namespace
