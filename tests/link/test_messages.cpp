// Every message the document says in the terminal, made to happen and compared with its bytes as
// the user reads them.

#include <filesystem>
#include <functional>

#include "link/document_on_link_double.h"
#include "link/terminal_messages.h"
#include "support/temp_files.h"

namespace {

using link_double::Fn;
using msg::kOpened;

// provoke receives the document and a fresh temporary folder to build paths in; text is the whole
// terminal text, so an extra or repeated message also fails.
struct MessageRow {
    const char* cause;
    std::function<void(ThreadGateDocument& document, const TempFolder& folder)> provoke;
    std::string text;  // the whole terminal text afterwards
};

std::vector<MessageRow> MessageRows() {
    using Doc = ThreadGateDocument;
    using Folder = const TempFolder;
    return {
        {"an open", [](Doc& doc, Folder&) { doc.OnUsbOpen(); }, kOpened},
        {"a close", [](Doc& doc, Folder&) { doc.OnUsbClose(); }, msg::kClosed},
        {"a lost link",
         [](Doc& doc, Folder&) {
             // The receiver's first receive fails, so "USB Opened" is shown first and the
             // disconnect message after it.
             link_double::QueueResult(Fn::Rcv, -1);
             doc.OnUsbOpen();
         },
         kOpened + msg::kDisconnected},
        {"a short send",
         [](Doc& doc, Folder&) {
             // A send result of 3 is below the frame's length, and the message quotes that count.
             link_double::QueueResult(Fn::Send, 3);
             doc.SendLine("hello");
         },
         "\r\nUSB Sent only 3 bytes of data\r\n"},
        {"a frame above 4096 bytes",
         [](Doc& doc, Folder&) {
             // The receive reports 4097 bytes, one more than a frame may hold, so "x" is never
             // shown and the too-long message is shown instead.
             link_double::QueueFrame(TextFrame("x"), 4097);
             doc.OnUsbOpen();
         },
         kOpened + msg::kTooLong},
        {"a send file that cannot be opened",
         [](Doc& doc, Folder& folder) {
             doc.SetSendPath(folder.File("missing"));
             doc.OnTransferNow();
         },
         msg::kTransferFailed},
        {"a receive file that cannot be opened",
         [](Doc& doc, Folder& folder) {
             // The folder "missing" is never created, so the file cannot be opened when the file
             // data frame of type 1 arrives.
             doc.SetReceivePath(folder.File("missing/received"));
             link_double::QueueFrame(Frame(1, "x"));
             doc.OnUsbOpen();
         },
         kOpened + msg::kFileOpenFailed},
        {"a frame whose length field exceeds what arrived",
         [](Doc& doc, Folder&) {
             // The header claims 100 bytes, but only the header and three payload bytes arrive.
             link_double::QueueFrame(Frame(1, "abc", 100));
             doc.OnUsbOpen();
         },
         kOpened + msg::kMalformed},
        {"a receive file deleted before its last frame",
         [](Doc& doc, Folder& folder) {
             doc.SetReceivePath(folder.File("received"));
             // The first write creates the file; it is removed before the close, and the failure
             // is reported only when CloseReceivedFile ends the file.
             doc.WriteReceivedData("x", 1);
             std::filesystem::remove(folder.File("received"));
             doc.CloseReceivedFile();
         },
         msg::kFileWriteFailed},
        {"a device the user may not open",
         [](Doc& doc, Folder&) {
             link_double::SetDefaultResult(Fn::Open, CX_OPEN_ACCESS_DENIED);
             doc.OnUsbOpen();
         },
         msg::kAccessDenied},
        {"a line too long for one frame",
         [](Doc& doc, Folder&) { doc.SendLine(std::string(4092, 'L')); }, msg::kLineTooLong},
        {"no receiver thread",
         [](Doc& doc, Folder&) {
             // Threads are refused before the open, so the receiver cannot start and its failure
             // message is the only text.
             doc.RefuseThreads(true);
             doc.OnUsbOpen();
         },
         msg::kReceiverFailed},
    };
}

class MessagesTest : public DocumentOnLinkDoubleTest {
  protected:
    std::unique_ptr<COmbrixtp2Doc> MakeDocument() override {
        return std::make_unique<ThreadGateDocument>(*handoff);
    }
};

// Each row gets a fresh fixture, so messages and scripted results from one row never leak into the
// next.
TEST_F(MessagesTest, EachMessageAsTheUserReadsIt) {
    for (const auto& row : MessageRows()) {
        SCOPED_TRACE(row.cause);
        TearDown();
        SetUp();
        const TempFolder folder;
        row.provoke(static_cast<ThreadGateDocument&>(*document), folder);
        // Messages from the receiver thread arrive asynchronously, so draining waits until at
        // least the expected number of bytes is present; the exact comparison then catches any
        // wrong or extra text.
        DrainUntil([&] { return terminal.Text().size() >= row.text.size(); });
        EXPECT_EQ(terminal.Text(), row.text);
    }
}

}  // namespace
