// The link session's transitions, each row a scripted library behaviour and a run of events.

#include "link/document_on_link_double.h"
#include "link/frames.h"
#include "link/terminal_messages.h"

namespace {

using link_double::Fn;

enum class Event {
    Tick,        // OnUsbOpen, as the timer, a new document or a transfer calls it
    Close,       // OnUsbClose
    DeviceText,  // the device sends the text "hi"
    Drain,       // the UI thread performs what the receiver handed over
    AwaitEnded,  // the UI thread runs until the receiver has ended
    NoThreads,   // from now on no receiver thread can be started
    Threads,     // receiver threads can be started again
};

struct TransitionRow {
    const char* name;
    std::function<void()> script;
    std::vector<Event> events;
    std::vector<Fn> calls;  // every library call but cxRcv, in order
    bool linkOpen;
    std::string text;
};

using msg::kClosed;
using msg::kOpened;
using msg::kReceiverFailed;

std::vector<TransitionRow> TransitionRows() {
    using E = Event;
    return {
        {"open while open makes no call",
         [] {},
         {E::Tick, E::Tick},
         {Fn::Init, Fn::Open, Fn::Send},
         true,
         kOpened},
        {"cxInit 0 at every tick",
         [] { link_double::SetDefaultResult(Fn::Init, 0); },
         {E::Tick, E::Tick, E::Tick},
         {Fn::Init, Fn::Init, Fn::Init},
         false,
         ""},
        {"cxOpen nonzero: silent, the next tick starts from cxInit",
         [] { link_double::QueueResult(Fn::Open, 1); },
         {E::Tick, E::Tick},
         {Fn::Init, Fn::Open, Fn::Init, Fn::Open, Fn::Send},
         true,
         kOpened},
        {"a device the user may not open is reported once",
         [] { link_double::SetDefaultResult(Fn::Open, CX_OPEN_ACCESS_DENIED); },
         {E::Tick, E::Tick, E::Tick},
         {Fn::Init, Fn::Open, Fn::Init, Fn::Open, Fn::Init, Fn::Open},
         false,
         msg::kAccessDenied},
        {"wake frame -1: no cxClose, the next tick starts from cxInit",
         [] { link_double::QueueResult(Fn::Send, -1); },
         {E::Tick},
         {Fn::Init, Fn::Open, Fn::Send},
         false,
         ""},
        {"wake frame -1, then a tick opens",
         [] { link_double::QueueResult(Fn::Send, -1); },
         {E::Tick, E::Tick},
         {Fn::Init, Fn::Open, Fn::Send, Fn::Init, Fn::Open, Fn::Send},
         true,
         kOpened},
        {"wake frame taken as 0 bytes opens",
         [] { link_double::QueueResult(Fn::Send, 0); },
         {E::Tick},
         {Fn::Init, Fn::Open, Fn::Send},
         true,
         kOpened},
        {"close while closed still closes and reports",
         [] {},
         {E::Close},
         {Fn::Close},
         false,
         kClosed},
        {"close while open, then the next tick reopens",
         [] {},
         {E::Tick, E::Close, E::AwaitEnded, E::Tick},
         {Fn::Init, Fn::Open, Fn::Send, Fn::Close, Fn::Init, Fn::Open, Fn::Send},
         true,
         kOpened + kClosed + kOpened},
        // The receiver waits for its append of "hi" while the UI thread closes and ticks: the
        // tick must not start a second receiver; once the old one has ended, a tick opens.
        {"a tick while the old receiver still runs does nothing",
         [] {},
         {E::Tick, E::DeviceText, E::Close, E::Tick, E::AwaitEnded, E::Tick},
         {Fn::Init, Fn::Open, Fn::Send, Fn::Close, Fn::Init, Fn::Open, Fn::Send},
         true,
         kOpened + kClosed + "hi" + kOpened},
        // Without a receiver nothing would be received: the device is closed again and the
        // user told once; ticks touch no device until a thread can be started.
        {"no receiver thread: the device closed again, said once, no wake frame per tick",
         [] {},
         {E::NoThreads, E::Tick, E::Tick, E::Tick},
         {Fn::Init, Fn::Open, Fn::Send, Fn::Close},
         false,
         kReceiverFailed},
        {"no receiver thread, then the first tick that can start one opens",
         [] {},
         {E::NoThreads, E::Tick, E::Threads, E::Tick},
         {Fn::Init, Fn::Open, Fn::Send, Fn::Close, Fn::Init, Fn::Open, Fn::Send},
         true,
         kReceiverFailed + kOpened},
        {"no receiver thread again after an open is said again",
         [] {},
         {E::NoThreads, E::Tick, E::Threads, E::Tick, E::Close, E::AwaitEnded, E::NoThreads,
          E::Tick},
         {Fn::Init, Fn::Open, Fn::Send, Fn::Close, Fn::Init, Fn::Open, Fn::Send, Fn::Close,
          Fn::Init, Fn::Open, Fn::Send, Fn::Close},
         false,
         kReceiverFailed + kOpened + kClosed + kReceiverFailed},
    };
}

class LinkSessionTest : public DocumentOnLinkDoubleTest {
  protected:
    std::unique_ptr<COmbrixtp2Doc> MakeDocument() override {
        return std::make_unique<ThreadGateDocument>(*handoff);
    }
    void Run(Event event) {
        switch (event) {
            case Event::Tick:
                document->OnUsbOpen();
                break;
            case Event::Close:
                document->OnUsbClose();
                break;
            case Event::DeviceText: {
                const int queuedBefore = queuedAppends.load();
                link_double::QueueFrame(TextFrame("hi"));
                ASSERT_TRUE(AwaitQueuedAppends(queuedBefore + 1));
            } break;
            case Event::Drain:
                handoff->Drain();
                break;
            case Event::AwaitEnded:
                ASSERT_TRUE(DrainUntilReceiverEnded());
                break;
            case Event::NoThreads:
            case Event::Threads:
                static_cast<ThreadGateDocument&>(*document).RefuseThreads(event ==
                                                                          Event::NoThreads);
                break;
        }
    }
};

// The access denial lasts from a refused open until an attempt ends otherwise, so that the
// status bar can say it while it lasts; the terminal says it once.
TEST_F(LinkSessionTest, AccessDeniedLastsUntilAnAttemptEndsOtherwise) {
    struct Row {
        const char* name;
        std::function<void()> secondAttempt;
        bool deniedAfter;
    };
    const Row rows[] = {
        {"refused again", [] {}, true},
        {"the device is gone", [] { link_double::QueueResult(Fn::Init, 0); }, false},
        {"another failure", [] { link_double::QueueResult(Fn::Open, 1); }, false},
        {"opened", [] { link_double::SetDefaultResult(Fn::Open, 0); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        EXPECT_FALSE(document->IsAccessDenied());
        link_double::SetDefaultResult(Fn::Open, CX_OPEN_ACCESS_DENIED);
        document->OnUsbOpen();
        EXPECT_TRUE(document->IsAccessDenied());
        row.secondAttempt();
        document->OnUsbOpen();
        EXPECT_EQ(document->IsAccessDenied(), row.deniedAfter);
        handoff->Drain();
        EXPECT_TRUE(terminal.Text().starts_with(
            "\r\nUSB Access Denied: see DEVICE PERMISSIONS in \"man krdtlusb\"\r\n"));
    }
}

TEST_F(LinkSessionTest, TransitionsAsScripted) {
    for (const auto& row : TransitionRows()) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        row.script();
        for (Event event : row.events) {
            Run(event);
        }
        handoff->Drain();
        EXPECT_EQ(CallsButRcv(), row.calls);
        EXPECT_EQ(document->IsLinkOpen(), row.linkOpen);
        EXPECT_EQ(terminal.Text(), row.text);
    }
}

TEST_F(LinkSessionTest, WakeFrameIsTheTextLf) {
    document->OnUsbOpen();
    const auto sent = link_double::SentFrames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (link_double::Bytes{0x00, 0x06, 0x00, 0x00, 0x0A, 0x00}));
}

TEST_F(LinkSessionTest, OpenedIsShownBeforeAnythingTheNewReceiverAppends) {
    link_double::QueueFrame(TextFrame("greeting"));
    document->OnUsbOpen();
    ASSERT_TRUE(DrainUntilReceived());
    EXPECT_EQ(terminal.Text(), kOpened + "greeting");
}

TEST_F(DocumentOnLinkDoubleTest, ShutDownWhileTheReceiverWaitsForAnAppendReturnsPromptly) {
    document->OnUsbOpen();
    link_double::QueueFrame(TextFrame("never shown"));
    ASSERT_TRUE(AwaitQueuedAppends(1));  // the receiver now waits in its append
    const auto start = std::chrono::steady_clock::now();
    document.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(terminal.Text(), kOpened);
    EXPECT_EQ(link_double::Log().back().fn, Fn::Close);
}

}  // namespace
