#pragma once
// What the fault soak checks, apart from the soak itself so that the checks can be shown to
// catch what they are meant to catch: the order of the link's messages in the terminal, and the
// contents of the files the device sent.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace soak {

// Byte i of every file the simulated device sends, and of the files the soak sends it.
constexpr std::uint32_t kPatternModulus = 251;
std::vector<std::uint8_t> PatternBytes(std::uint64_t size);

// The device's greeting after each wake frame, CR LF included.
inline const std::string kGreetingLine =
    "KRD-TL simulated device ready; type help for commands\r\n";
// The text of a text frame the soak queues at the device without a NUL.
inline const std::string kInjectedFrameText = "soak-injected";

// The call into the document during which a text is appended.
enum class Caller {
    kTick,      // OnUsbOpen from the 200 ms tick
    kClose,     // OnUsbClose
    kSend,      // SendLine, OnTransferNow or OpenAndTransfer (which may open the link first)
    kReceiver,  // the receiver's appends, performed while the UI loop drains the hand-off
};

// What an appended text was taken for.
enum class Seen {
    kOpened,
    kClosed,
    kDisconnected,
    kSentOnly,
    kTooLong,
    kMalformed,
    kGreeting,
    kAnswer,
    kInjectedText,
    kViolation,
};

// Follows the terminal's appends one by one and says whether the link may append each of them
// at that point. Rules:
//   - "USB Opened" only from an open attempt (the tick, or a transfer that opens first), and
//     never while the link is open: a "USB Closed" or "USB Disconnected" lies between two of them;
//   - "USB Closed" only from the close command;
//   - "USB Disconnected" from a send at any time, from the receiver at most once per open;
//   - "USB Sent only N bytes of data" only from a send for which a short count N was armed, once;
//   - "Length of received data is too long" and "USB Received Malformed Data" only from the
//     receiver and only for frames queued at the device for that purpose (a queued frame may be
//     lost with the link, so these are allowed, never required);
//   - device text only from a receiver that has not reported its loss: the greeting, the text
//     queued without a NUL, or the answer to a host frame the device took. Answers come in the
//     order the device took the frames; those lost with the link leave no trace, so an answer
//     passes every answer expected before it.
// Every other text is a violation. Used on the UI thread only.
class LinkMessageChecker {
  public:
    void SetCaller(Caller caller) { caller_ = caller; }

    // The next send may come back short with `result`: one "USB Sent only" with it may follow.
    void ArmShortSend(int result) { armedShortSend_ = result; }
    void DisarmShortSend() { armedShortSend_.reset(); }

    // A frame the receiver must report was queued at the device.
    void QueuedOversizeFrame() { ++pendingOversize_; }
    void QueuedMalformedFrame() { ++pendingMalformed_; }
    void QueuedInjectedText() { ++pendingInjectedText_; }

    // The device took a host frame that it answers with `answer` (CR LF included).
    void ExpectAnswer(std::string answer) { expectedAnswers_.push_back(std::move(answer)); }

    // Takes the next appended text. On kViolation, Why() says what was wrong.
    Seen Take(const std::string& text);
    const std::string& Why() const { return why_; }

    // The link as the terminal tells it: open from "USB Opened" to a close or a loss.
    bool LinkOpen() const { return linkOpen_; }
    int Count(Seen seen) const;

  private:
    Seen TakeOpened();
    Seen TakeDisconnected();
    Seen TakeSentOnly(const std::string& text);
    Seen TakeReceiverReport(int& pending, Seen seen, const std::string& text);
    Seen TakeDeviceText(const std::string& text);
    Seen Violation(std::string why);

    Caller caller_ = Caller::kTick;
    bool linkOpen_ = false;
    bool receiverMayReport_ = false;  // the receiver of the latest open has not reported a loss
    std::optional<int> armedShortSend_;
    int pendingOversize_ = 0;
    int pendingMalformed_ = 0;
    int pendingInjectedText_ = 0;
    std::deque<std::string> expectedAnswers_;
    std::map<Seen, int> counts_;
    std::string why_;
};

// What one receive file held.
struct ReceiveFileReport {
    int completeFiles = 0;    // files the device sent whole, the last frame included
    int cutFiles = 0;         // files cut short by the loss of the link
    std::uint64_t bytes = 0;  // bytes checked against the pattern
    std::string violation;    // empty when the file is one the link may have written
};

// Checks the contents of a receive file. A file the device sends arrives in frames of 4092 bytes
// but for its last, so a file cut short by the loss of the link holds a multiple of 4092 bytes;
// and since the receive file stays open across the loss, the next file the device sends goes on
// in it. A receive file is therefore a run of pieces, each a prefix of the pattern: every piece
// but the last is a cut file (a nonzero multiple of 4092 bytes, shorter than its request), and
// the last is a cut file or a whole one. The pieces come from the requests in `requests` (the
// sizes asked for with "send N" since the file's path was chosen, in order), each from a later
// request than the one before. Files of at most 1,000,000 bytes keep the pieces unambiguous: a
// piece goes on at a multiple of 4092 with byte 0 only past 251 x 4092 bytes.
ReceiveFileReport CheckReceiveFile(std::span<const std::uint8_t> contents,
                                   std::span<const std::uint64_t> requests);

}  // namespace soak
