// The soak's checks catch what they look for: a run of appends or a receive file that breaks a
// rule is reported, one that keeps to them passes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/terminal_messages.h"
#include "soak/soak_checks.h"

namespace {

using soak::Caller;
using soak::LinkMessageChecker;
using soak::Seen;

using msg::kClosed;
using msg::kOpened;
using msg::kTooLong;
// The same text whichever side reports the loss; the checker tells a send's loss from the
// receiver's only by the caller set before Take.
const std::string kLost = msg::kDisconnected;

// Only kAppend reaches Take and can yield a verdict; the other three only script what the checker
// should expect next.
enum class Op { kAppend, kArmShortSend, kExpectAnswer, kQueueOversize };

struct Step {
    Op op;
    Caller caller = Caller::kReceiver;
    // For kArmShortSend the text goes through std::stoi, so it must be a decimal count;
    // kQueueOversize ignores it.
    std::string text;  // the append, the armed count, or the expected answer
};

Step Append(Caller caller, std::string text) {
    return {Op::kAppend, caller, std::move(text)};
}

struct MessageCase {
    const char* name;
    std::vector<Step> steps;
    // Only the first violation is compared, so a case may go on past it without changing the
    // expected index.
    int violationAt;  // index of the step that breaks a rule; -1 when none does
};

// Each case runs on a fresh checker. In "answers in order, one lost between", a, b and c are
// expected and "c" passes "b", since an answer lost with the link leaves no trace. In "answers out
// of order", "b" passes "a", so the later "a" is no longer expected and step 4 fails. In "an
// oversize frame reported once for each queued", one frame is queued, so the second kTooLong at
// step 3 fails.
const MessageCase kMessageCases[] = {
    {"open, close, open again",
     {Append(Caller::kTick, kOpened), Append(Caller::kClose, kClosed),
      Append(Caller::kTick, kOpened)},
     -1},
    {"opened twice with nothing between",
     {Append(Caller::kTick, kOpened), Append(Caller::kSend, kOpened)},
     1},
    {"lost by a send and by the receiver of the same open",
     {Append(Caller::kTick, kOpened), Append(Caller::kSend, kLost),
      Append(Caller::kReceiver, kLost), Append(Caller::kTick, kOpened)},
     -1},
    {"the receiver of one open reports its loss twice",
     {Append(Caller::kTick, kOpened), Append(Caller::kReceiver, kLost),
      Append(Caller::kReceiver, kLost)},
     2},
    {"closed but not by the close command",
     {Append(Caller::kTick, kOpened), Append(Caller::kSend, kClosed)},
     1},
    {"a short send reported as armed",
     {Append(Caller::kTick, kOpened),
      {Op::kArmShortSend, Caller::kSend, "3"},
      Append(Caller::kSend, "\r\nUSB Sent only 3 bytes of data\r\n")},
     -1},
    {"a short send reported with another count",
     {Append(Caller::kTick, kOpened),
      {Op::kArmShortSend, Caller::kSend, "3"},
      Append(Caller::kSend, "\r\nUSB Sent only 4 bytes of data\r\n")},
     2},
    {"one short send reported twice",
     {Append(Caller::kTick, kOpened),
      {Op::kArmShortSend, Caller::kSend, "0"},
      Append(Caller::kSend, "\r\nUSB Sent only 0 bytes of data\r\n"),
      Append(Caller::kSend, "\r\nUSB Sent only 0 bytes of data\r\n")},
     3},
    {"device text before any open", {Append(Caller::kReceiver, soak::kGreeting)}, 0},
    {"device text after the receiver reported its loss",
     {Append(Caller::kTick, kOpened), Append(Caller::kReceiver, kLost),
      Append(Caller::kReceiver, soak::kGreeting)},
     2},
    {"answers in order, one lost between",
     {{Op::kExpectAnswer, Caller::kSend, "a\r\n"},
      {Op::kExpectAnswer, Caller::kSend, "b\r\n"},
      {Op::kExpectAnswer, Caller::kSend, "c\r\n"},
      Append(Caller::kTick, kOpened),
      Append(Caller::kReceiver, "a\r\n"),
      Append(Caller::kReceiver, "c\r\n")},
     -1},
    {"answers out of order",
     {{Op::kExpectAnswer, Caller::kSend, "a\r\n"},
      {Op::kExpectAnswer, Caller::kSend, "b\r\n"},
      Append(Caller::kTick, kOpened),
      Append(Caller::kReceiver, "b\r\n"),
      Append(Caller::kReceiver, "a\r\n")},
     4},
    {"a file acknowledged that was not sent whole",
     {Append(Caller::kTick, kOpened),
      Append(Caller::kReceiver, "file received: 9 bytes, CRC-32 CBF43926\r\n")},
     1},
    {"an oversize frame reported once for each queued",
     {Append(Caller::kTick, kOpened),
      {Op::kQueueOversize, Caller::kReceiver, ""},
      Append(Caller::kReceiver, kTooLong),
      Append(Caller::kReceiver, kTooLong)},
     3},
};

TEST(LinkMessageChecker, ReportsTheFirstAppendThatBreaksARule) {
    for (const auto& testCase : kMessageCases) {
        SCOPED_TRACE(testCase.name);
        LinkMessageChecker checker;
        int violationAt = -1;
        for (int i = 0; i < static_cast<int>(testCase.steps.size()); ++i) {
            const Step& step = testCase.steps[static_cast<std::size_t>(i)];
            // The caller is set for scripting steps too, so it carries over to any later append
            // that does not set its own.
            checker.SetCaller(step.caller);
            switch (step.op) {
                case Op::kArmShortSend:
                    checker.ArmShortSend(std::stoi(step.text));
                    break;
                case Op::kExpectAnswer:
                    checker.ExpectAnswer(step.text);
                    break;
                case Op::kQueueOversize:
                    checker.QueuedOversizeFrame();
                    break;
                case Op::kAppend:
                    // Later appends are still taken, so that the checker's state moves on, but
                    // only the first violation's index is kept.
                    if (checker.Take(step.text) == Seen::kViolation && violationAt < 0) {
                        violationAt = i;
                    }
                    break;
            }
        }
        // The checker's Why() is printed so that a mismatch shows the reason it gave.
        EXPECT_EQ(violationAt, testCase.violationAt) << checker.Why();
    }
}

// Each piece starts the pattern again at byte 0. For example, Pieces({4092, 5000}) holds 9092
// bytes, and byte 4092 equals byte 0, as when a cut file is followed in the same receive file by
// the next one.
std::vector<std::uint8_t> Pieces(const std::vector<std::uint64_t>& lengths) {
    std::vector<std::uint8_t> contents;
    for (const auto length : lengths) {
        const auto piece = soak::PatternBytes(length);
        contents.insert(contents.end(), piece.begin(), piece.end());
    }
    return contents;
}

struct FileCase {
    const char* name;
    std::vector<std::uint8_t> contents;
    std::vector<std::uint64_t> requests;
    bool passes;
    // complete and cut are checked only for cases that pass.
    int complete;
    int cut;
};

TEST(CheckReceiveFile, AcceptsPatternPiecesOfTheFilesAskedForOnly) {
    auto corrupted = Pieces({10000});
    // Flipping the low bit of byte 5000, inside the second 4092-byte frame, leaves the length
    // valid, so only the pattern check can catch it.
    corrupted[5000] ^= 1;
    // 8184 is two whole frames of 4092. In "pieces from requests further on", 4092 bytes are cut
    // from the 8000 request, and the 3 bytes come whole from the request for 3, passing over 100.
    // In "two pieces from one request", the 10000 bytes have no later request left to come from.
    // 5000 is not a multiple of 4092. An empty file passes only when 0 was asked for, because a
    // cut piece must be nonzero.
    const FileCase cases[] = {
        {"a whole file", Pieces({10000}), {10000}, true, 1, 0},
        {"a file cut after two frames", Pieces({8184}), {10000}, true, 0, 1},
        {"a cut file, then the next file whole", Pieces({4092, 5000}), {10000, 5000}, true, 1, 1},
        {"pieces from requests further on", Pieces({4092, 3}), {8000, 100, 3}, true, 1, 1},
        {"an empty file asked for", {}, {0}, true, 1, 0},
        {"an empty file not asked for", {}, {5}, false, 0, 0},
        {"two pieces from one request", Pieces({4092, 10000}), {10000}, false, 0, 0},
        {"cut off inside a frame", Pieces({5000}), {10000}, false, 0, 0},
        {"longer than asked for", Pieces({10000}), {9000}, false, 0, 0},
        {"a byte changed", corrupted, {10000}, false, 0, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto report = soak::CheckReceiveFile(testCase.contents, testCase.requests);
        EXPECT_EQ(report.violation.empty(), testCase.passes) << report.violation;
        if (testCase.passes) {
            EXPECT_EQ(report.completeFiles, testCase.complete);
            EXPECT_EQ(report.cutFiles, testCase.cut);
            // A passing file has every byte checked against the pattern, so the checked count
            // equals its size.
            EXPECT_EQ(report.bytes, testCase.contents.size());
        }
    }
}

}  // namespace
