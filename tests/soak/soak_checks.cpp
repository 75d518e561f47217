/*
 * Checks the output of a link soak test. PatternBytes makes the data that is sent, and
 * CheckReceiveFile checks that the received file holds only runs of that pattern.
 * LinkMessageChecker sorts each status or device text line by which caller_ produced it and what
 * the test has armed or queued. It keeps linkOpen_, receiverMayReport_ and pending counters
 * between calls, so texts must be taken in the order they arrived.
 */
#include "soak/soak_checks.h"

#include <algorithm>

#include "link/terminal_messages.h"

namespace soak {
namespace {

// File frames restart the pattern only at multiples of this size, which is why splitting and cut
// detection both step by it.
constexpr std::uint64_t kFrameData = 4092;  // data bytes in every file frame but the last

using msg::kClosed;
using msg::kDisconnected;
using msg::kMalformed;
using msg::kOpened;
using msg::kTooLong;
const std::string kSentOnlyStart = "\r\nUSB Sent only ";

// Escapes only CR and LF, so that a violation reason stays on one line.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\n') {
            quoted += "\\n";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// One piece of a receive file: where it starts and how long it is.
struct Piece {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A file counts as cut short when it stopped on a whole-frame boundary before reaching the
// requested size. A length of 0 never counts.
bool IsCutLength(std::uint64_t length, std::uint64_t requested) {
    return length > 0 && length % kFrameData == 0 && length < requested;
}

}  // namespace

// Byte i is i % kPatternModulus, the same value CheckReceiveFile expects at the same offset within
// each piece.
std::vector<std::uint8_t> PatternBytes(std::uint64_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::uint64_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i % kPatternModulus);
    }
    return bytes;
}

// Every result, including a violation, is tallied in counts_. Only the latest violation reason is
// kept in why_.
Seen LinkMessageChecker::Take(const std::string& text) {
    Seen seen = Seen::kViolation;
    if (text == kOpened) {
        seen = TakeOpened();
    } else if (text == kClosed) {
        seen = caller_ == Caller::kClose ? Seen::kClosed
                                         : Violation("\"USB Closed\" but from the close command");
        // The link is marked closed even when the text is a violation.
        linkOpen_ = false;
    } else if (text == kDisconnected) {
        seen = TakeDisconnected();
    } else if (text.starts_with(kSentOnlyStart)) {
        seen = TakeSentOnly(text);
    } else if (text == kTooLong) {
        seen = TakeReceiverReport(pendingOversize_, Seen::kTooLong, text);
    } else if (text == kMalformed) {
        seen = TakeReceiverReport(pendingMalformed_, Seen::kMalformed, text);
    } else {
        seen = TakeDeviceText(text);
    }
    ++counts_[seen];
    return seen;
}

// Returns 0 for a kind of text that has never been seen.
int LinkMessageChecker::Count(Seen seen) const {
    const auto found = counts_.find(seen);
    return found == counts_.end() ? 0 : found->second;
}

Seen LinkMessageChecker::TakeOpened() {
    if (caller_ != Caller::kTick && caller_ != Caller::kSend) {
        return Violation("\"USB Opened\" but from an open attempt");
    }
    if (linkOpen_) {
        return Violation("\"USB Opened\" twice without \"USB Closed\" or a loss between");
    }
    linkOpen_ = true;
    // Each open allows exactly one disconnect report from the receiver.
    receiverMayReport_ = true;
    return Seen::kOpened;
}

Seen LinkMessageChecker::TakeDisconnected() {
    if (caller_ == Caller::kReceiver) {
        if (!receiverMayReport_) {
            return Violation("a second \"USB Disconnected\" from the receiver of one open");
        }
        // The send path may report a loss any number of times, but the receiver may report one
        // only once per open.
        receiverMayReport_ = false;
    } else if (caller_ != Caller::kSend) {
        return Violation("\"USB Disconnected\" from an open attempt or the close command");
    }
    linkOpen_ = false;
    return Seen::kDisconnected;
}

Seen LinkMessageChecker::TakeSentOnly(const std::string& text) {
    if (caller_ != Caller::kSend) {
        return Violation(Quoted(text) + " but from a send");
    }
    // The armed short send is used up by one matching text, so a second identical text is a
    // violation.
    if (!armedShortSend_ || text != msg::SentOnly(*armedShortSend_)) {
        return Violation(Quoted(text) + " with no such short send armed");
    }
    armedShortSend_.reset();
    return Seen::kSentOnly;
}

// pending counts frames of this kind that are queued at the device. Each report uses up one of
// them.
Seen LinkMessageChecker::TakeReceiverReport(int& pending, Seen seen, const std::string& text) {
    if (caller_ != Caller::kReceiver || pending == 0) {
        return Violation(Quoted(text) + " with no such frame queued at the device");
    }
    --pending;
    return seen;
}

Seen LinkMessageChecker::TakeDeviceText(const std::string& text) {
    if (caller_ != Caller::kReceiver) {
        return Violation("text " + Quoted(text) + " but from the receiver");
    }
    if (!receiverMayReport_) {
        return Violation("device text " + Quoted(text) + " after the receiver reported its loss");
    }
    // The greeting is accepted any number of times and uses up nothing.
    if (text == kGreeting) {
        return Seen::kGreeting;
    }
    if (text == kInjectedText && pendingInjectedText_ > 0) {
        --pendingInjectedText_;
        return Seen::kInjectedText;
    }
    const auto answer = std::find(expectedAnswers_.begin(), expectedAnswers_.end(), text);
    if (answer == expectedAnswers_.end()) {
        return Violation("device text " + Quoted(text) + " answers no frame the device took");
    }
    // The text matches the first expected answer equal to it, and every earlier answer is dropped
    // as well. For example, with expected answers [a, b, c], the text b leaves [c].
    expectedAnswers_.erase(expectedAnswers_.begin(), answer + 1);
    return Seen::kAnswer;
}

Seen LinkMessageChecker::Violation(std::string why) {
    why_ = std::move(why);
    return Seen::kViolation;
}

ReceiveFileReport CheckReceiveFile(std::span<const std::uint8_t> contents,
                                   std::span<const std::uint64_t> requests) {
    ReceiveFileReport report;
    // Returns a copy of the report with the reason set. report.bytes holds only what was counted
    // up to that point.
    const auto fail = [&report](std::string why) {
        report.violation = std::move(why);
        return report;
    };

    // Split at each frame boundary where the pattern starts again; check every byte on the way.
    std::vector<Piece> pieces{{0, 0}};
    for (std::uint64_t offset = 0; offset < contents.size(); offset += kFrameData) {
        const std::uint64_t end = std::min<std::uint64_t>(offset + kFrameData, contents.size());
        Piece* piece = &pieces.back();
        // A new piece starts only on a frame boundary after the current piece's start, and only
        // when that byte is 0.
        if (offset > piece->offset && contents[offset] == 0) {
            pieces.push_back({offset, 0});
            piece = &pieces.back();
        }
        for (std::uint64_t at = offset; at < end; ++at) {
            const std::uint64_t expected = (at - piece->offset) % kPatternModulus;
            if (contents[at] != expected) {
                return fail("byte " + std::to_string(at) + " is " + std::to_string(contents[at]) +
                            ", not " + std::to_string(expected) + " of the pattern");
            }
        }
        // The length grows with each frame, so it ends at the piece's last byte.
        piece->length = end - piece->offset;
        report.bytes += end - offset;
    }

    // Match the pieces, in order, to later and later requests.
    std::size_t next = 0;
    // Matching is greedy, and skipped requests stand for files that were never written. With
    // requests [5000, 10000] and pieces of 4092 and 10000 bytes, the first piece is a cut of 5000
    // and the last piece is a complete 10000. Empty contents leave one piece of 0 bytes, which
    // passes only against a request of 0.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        const std::uint64_t length = pieces[i].length;
        while (next < requests.size() && !IsCutLength(length, requests[next]) &&
               !(last && length == requests[next])) {
            ++next;
        }
        if (next == requests.size()) {
            return fail("a piece of " + std::to_string(length) + " bytes at byte " +
                        std::to_string(pieces[i].offset) +
                        " fits no file the device was asked for");
        }
        if (IsCutLength(length, requests[next])) {
            ++report.cutFiles;
        } else {
            ++report.completeFiles;
        }
        // Each request can be matched by at most one piece.
        ++next;
    }
    return report;
}

}  // namespace soak
