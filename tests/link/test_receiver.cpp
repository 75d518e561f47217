// The receiver: what each received frame shows in the terminal and writes to the receive file.

#include <chrono>

#include "link/document_on_link_double.h"
#include "link/file_faults.h"
#include "link/frames.h"
#include "link/terminal_messages.h"
#include "support/temp_files.h"

namespace {

using link_double::Fn;
using msg::kDisconnected;
using msg::kMalformed;
using msg::kOpened;

// One frame for the double to deliver, with the byte count its receive reports.
struct Received {
    link_double::Bytes frame;
    int result = -1;  // -1: the frame's own size
};

struct ReceiverRow {
    const char* name;
    std::vector<Received> frames;
    std::string text;      // what the terminal shows after "USB Opened"
    bool fileWritten;      // whether the receive file exists afterwards
    std::string fileData;  // its contents
    bool fileHeldOpen;     // whether the receive file is still open
};

std::vector<ReceiverRow> ReceiverRows() {
    const std::string longText(FRAME_MAX_TEXT, 'x');
    const std::string hundred(100, 'd');
    // The rows fix the receiver's rules. Text is shown up to its NUL or up to the bytes received.
    // Data frames are written to the receive file, and one with the 0x8000 bit closes the file
    // after its write. A frame whose result or length field is below 4, or whose length field
    // exceeds the bytes received, is dropped and reported. A shorter length field limits what is
    // written: "abcdef" with length 7 writes 7 − 4 = 3 bytes, "abc".
    return {
        {"a frame of 4096 bytes is accepted", {{TextFrame(longText)}}, longText, false, "", false},
        {"a result of 4097 is reported and polling goes on",
         {{TextFrame("lost"), 4097}, {TextFrame("after")}},
         msg::kTooLong + "after",
         false,
         "",
         false},
        {"only the bytes before the NUL are shown",
         {{Frame(FRAME_TEXT, std::string("shown\0hidden", 12) + '\0')}},
         "shown",
         false,
         "",
         false},
        {"a text without its NUL is shown up to the bytes received",
         {{Frame(FRAME_TEXT, "abcdef", 4096)}},
         "abcdef",
         false,
         "",
         false},
        {"type 1 is written and the file stays open",
         {{Frame(1, hundred)}},
         "",
         true,
         hundred,
         true},
        {"type 2 is file data too", {{Frame(2, "two")}}, "", true, "two", true},
        {"type 0x8000 is written, then the file is closed",
         {{Frame(0x8000, "last")}},
         "",
         true,
         "last",
         false},
        {"0x8001 without payload creates an empty file and closes it",
         {{Frame(0x8001, "")}},
         "",
         true,
         "",
         false},
        {"a file in several frames",
         {{Frame(1, "ab")}, {Frame(1, "cd")}, {Frame(0x8001, "e")}},
         "",
         true,
         "abcde",
         false},
        {"a result below 4 is dropped and reported",
         {{Frame(1, "abc"), 3}},
         kMalformed,
         false,
         "",
         false},
        {"a data frame whose length is below 4 is dropped and reported",
         {{Frame(1, "abc", 3)}},
         kMalformed,
         false,
         "",
         false},
        {"a data frame longer than what was received is dropped and reported",
         {{Frame(1, "abc", 100)}},
         kMalformed,
         false,
         "",
         false},
        {"a malformed frame with the last-frame bit ends the file: the next one replaces it",
         {{Frame(1, "first-file ")}, {Frame(0x8001, "abc", 100)}, {Frame(0x8001, "next")}},
         kMalformed,
         true,
         "next",
         false},
        {"a malformed frame without the last-frame bit leaves the file open",
         {{Frame(1, "ab")}, {Frame(1, "lost", 3)}, {Frame(1, "cd")}},
         kMalformed,
         true,
         "abcd",
         true},
        {"a data frame shorter than what was received writes its own length",
         {{Frame(0x8001, "abcdef", 7)}},
         "",
         true,
         "abc",
         false},
    };
}

class ReceiverTest : public DocumentOnLinkDoubleTest {
  protected:
    // The folder outlives each row's TearDown and SetUp, so the receive file is removed before
    // each row.
    TempFolder folder;
};

TEST_F(ReceiverTest, FramesAsReceived) {
    for (const auto& row : ReceiverRows()) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        const std::string path = folder.File("received.bin");
        std::filesystem::remove(path);
        document->SetReceivePath(path);
        for (const auto& received : row.frames) {
            // With no count given, the double reports the frame's own size.
            if (received.result < 0) {
                link_double::QueueFrame(received.frame);
            } else {
                link_double::QueueFrame(received.frame, received.result);
            }
        }
        // All frames are queued before the open, so the new receiver meets them on its first
        // receives; draining waits until it has handled them.
        document->OnUsbOpen();
        ASSERT_TRUE(DrainUntilReceived());
        EXPECT_EQ(terminal.Text(), kOpened + row.text);
        EXPECT_EQ(Exists(path), row.fileWritten);
        EXPECT_EQ(Contents(path), row.fileData);
        EXPECT_EQ(IsHeldOpen(path), row.fileHeldOpen);
    }
}

// A text whose first byte is NUL still produces one append, of the empty string.
TEST_F(ReceiverTest, ATextBeginningWithNulIsAnEmptyAppend) {
    link_double::QueueFrame(Frame(FRAME_TEXT, std::string("\0rest\0", 6)));
    document->OnUsbOpen();
    ASSERT_TRUE(DrainUntilReceived());
    EXPECT_EQ(terminal.Appends(), (std::vector<std::string>{kOpened, ""}));
}

TEST_F(ReceiverTest, ALostLinkIsClosedThenClearedThenReportedAndTheReceiverEnds) {
    document->OnUsbOpen();
    const auto lost = std::chrono::steady_clock::now();
    // The failure is queued after the open, so the receiver is already running when its receive
    // fails.
    link_double::QueueResult(Fn::Rcv, -2);
    ASSERT_TRUE(DrainUntilReceiverEnded());
    const auto reported = std::chrono::steady_clock::now();

    EXPECT_EQ(terminal.Appends(), (std::vector<std::string>{kOpened, kDisconnected}));
    // The flag recorded with each append is set for the open message and already clear for the
    // disconnect message.
    EXPECT_EQ(terminal.FlagAtAppend(), (std::vector<bool>{true, false}));
    // At least 100 ms pass between the failure being queued and the receiver having ended.
    EXPECT_GE(reported - lost, std::chrono::milliseconds(100));
    const auto log = link_double::Log();
    ASSERT_GE(log.size(), 2u);
    // After the failed receive there is exactly one close and no further receive.
    EXPECT_EQ(log.back().fn, Fn::Close);  // no cxRcv after the failed one
    EXPECT_EQ(log[log.size() - 2].fn, Fn::Rcv);
    EXPECT_EQ(link_double::CallCount(Fn::Close), 1u);
}

TEST_F(ReceiverTest, ACloseWhileIdleEndsTheReceiverWithoutOutput) {
    document->OnUsbOpen();
    document->OnUsbClose();
    ASSERT_TRUE(DrainUntilReceiverEnded());
    EXPECT_EQ(terminal.Text(), kOpened + msg::kClosed);
}

TEST_F(ReceiverTest, AFileInterruptedByALostLinkGoesOnInTheSameFileAfterTheReopen) {
    const std::string path = folder.File("received.bin");
    document->SetReceivePath(path);
    link_double::QueueFrame(Frame(1, "first "));
    // The link is lost after the first data frame, before the file's last frame has come.
    link_double::QueueResult(Fn::Rcv, -1);
    document->OnUsbOpen();
    ASSERT_TRUE(DrainUntilReceiverEnded());
    link_double::QueueFrame(Frame(0x8001, "second"));
    document->OnUsbOpen();
    ASSERT_TRUE(DrainUntilReceived());
    // The file stayed open across the reopen, so the last frame of the new link appends to it.
    EXPECT_EQ(Contents(path), "first second");
    EXPECT_FALSE(IsHeldOpen(path));
}

// A write fails in the middle of a device file (a full disk); then the link ends, by a loss or
// by the user, before that file's last frame has come. The device's next file is written.
enum class LinkEnd { Lost, ClosedByUser };

struct LinkEndRow {
    const char* name;
    LinkEnd end;
    std::string text;  // what the terminal shows between the failure and the next open
};

class FailedWriteTest : public ReceiverTest {
  protected:
    // A lost link makes the receiver's next receive fail. A user close first waits until both
    // queued frames are handled, so the failing write comes before the close. Either way, the
    // receiver must end before the next open.
    void EndLink(LinkEnd end) {
        if (end == LinkEnd::Lost) {
            link_double::QueueResult(Fn::Rcv, -1);
        } else {
            ASSERT_TRUE(DrainUntilReceived());
            document->OnUsbClose();
        }
        ASSERT_TRUE(DrainUntilReceiverEnded());
    }
};

TEST_F(FailedWriteTest, AFileWhoseWriteFailedIsNotDroppedBeyondTheEndOfItsLink) {
    const LinkEndRow rows[] = {
        {"the link is lost", LinkEnd::Lost, kDisconnected},
        {"the user closes and opens again", LinkEnd::ClosedByUser, msg::kClosed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        const std::string path = folder.File("received.bin");
        document->SetReceivePath(path);
        const std::string hundred(100, 'd');
        {
            // 150 bytes hold the first 100-byte frame but not the second, so the failure happens
            // mid-file on the first link only.
            const FileSizeLimit full(150);
            link_double::QueueFrame(Frame(1, hundred));
            link_double::QueueFrame(Frame(1, hundred));
            document->OnUsbOpen();
            EndLink(row.end);
        }
        link_double::QueueFrame(Frame(0x8001, "second"));
        document->OnUsbOpen();
        ASSERT_TRUE(DrainUntilReceived());
        // The next link's file starts afresh: the dropping that followed the failure ends with its
        // link and does not swallow "second".
        EXPECT_EQ(Contents(path), "second");
        EXPECT_EQ(terminal.Text(), kOpened + msg::kFileWriteFailed + row.text + kOpened);
    }
}

}  // namespace
