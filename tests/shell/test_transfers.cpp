// Transfers as the user meets them in the window: the window goes on while a file goes, the
// message pane shows the progress of files sent and received, Cancel Transfer and Esc stop a
// file, and Log to File keeps the session.

#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "resources/resource_ids.h"
#include "shell/app_fixture.h"
#include "shell/main_frame.h"
#include "shell/resource_text.h"
#include "support/frame_bytes.h"
#include "terminal/fake_view_host.h"
#include "terminal/qt/terminal_window.h"

namespace {

using link_double::Bytes;
using test_frames::kFileData;
using test_frames::kFileEnd;

bool IsDataFrame(const Bytes& frame) {
    return frame.size() > 4 && test_frames::TypeField(frame) == kFileData;
}

// The data frames sent after the first `skipped` frames.
std::size_t DataFrames(std::size_t skipped = 0) {
    const std::vector<Bytes> sent = link_double::SentFrames();
    return static_cast<std::size_t>(
        std::count_if(sent.begin() + static_cast<long>(skipped), sent.end(), IsDataFrame));
}

std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds every cxSend after the first `free` ones until released, so that a test can look at
// the window in the middle of a file.
// The hook keeps the gate's state alive, so a send still held when a test fails ends cleanly.
class SendGate {
  public:
    explicit SendGate(std::size_t free) {
        link_double::SetSendHook([state = state_, free] {
            if (state->sends.fetch_add(1) + 1 > free) {
                while (state->held.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
    }
    ~SendGate() { Release(); }
    void Release() { state_->held = false; }

  private:
    struct State {
        std::atomic<std::size_t> sends{0};
        std::atomic<bool> held{true};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class TransferTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        Activate();
        auto fakeDialogs = std::make_unique<FakeDialogs>();
        terminalDialogs = fakeDialogs.get();
        app->GetViewWindow()->SetDialogs(std::move(fakeDialogs));
        ASSERT_TRUE(WaitFor([this] { return Document().IsLinkOpen(); }));
    }
    void TearDown() override {
        link_double::SetSendHook({});
        AppFixture::TearDown();
    }

    QString Pane() const { return Frame().MessageText(); }
    bool SenderDone() {
        return WaitFor([this] { return Document().IsSenderIdle(); });
    }
    std::string SendFile(const QString& name, int size) {
        return WriteFile(name, QByteArray(size, 'z')).toStdString();
    }

    FakeDialogs* terminalDialogs = nullptr;
};

TEST_F(TransferTest, FileTransferReturnsToTheWindowBeforeItsFirstFrameGoes) {
    const std::string path = SendFile("send.bin", 4092 * 3);
    terminalDialogs->filesToSend.push_back(path);
    const std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<bool> commandReturned{false};
    std::mutex mutex;
    std::vector<bool> returnedAtDataFrame;
    link_double::SetSendHook([&] {
        if (IsDataFrame(link_double::SentFrames().back())) {
            std::lock_guard lock(mutex);
            returnedAtDataFrame.push_back(commandReturned.load());
        }
    });
    const std::size_t sendsBefore = link_double::SendThreads().size();

    app->GetRouter().OnCommand(ID_FILE_TRANSFER);
    commandReturned = true;
    ASSERT_TRUE(SenderDone());

    // Nothing of the file went while the command ran: the dialog's place is repainted by the
    // event loop the command returned to, and the frames go from the sender thread.
    EXPECT_EQ(returnedAtDataFrame, std::vector<bool>(3, true));
    const std::vector<std::thread::id> threads = link_double::SendThreads();
    ASSERT_EQ(threads.size(), sendsBefore + 4);  // three data frames and the end frame
    for (std::size_t i = sendsBefore; i < threads.size(); ++i) {
        EXPECT_NE(threads[i], uiThread) << "send " << i;
    }
    EXPECT_TRUE(Text().ends_with(path + "\r\n"));
}

TEST_F(TransferTest, ThePaneShowsTheFileGoingThenReadyAgain) {
    const std::string path = SendFile("send.bin", 4092 * 200);
    SendGate gate(1);  // the first data frame goes, the second is held
    Document().QueueTransfer(path, {});

    ASSERT_TRUE(WaitFor([this] {
        return Pane().startsWith("Sending send.bin: 4092 of 818400 bytes (0%, ");
    })) << Pane().toStdString();
    EXPECT_TRUE(Pane().endsWith(" MB/s)") || Pane().endsWith(" kB/s)")) << Pane().toStdString();
    gate.Release();
    ASSERT_TRUE(SenderDone());
    EXPECT_TRUE(WaitFor([this] { return Pane() == "Ready"; })) << Pane().toStdString();
}

TEST_F(TransferTest, ThePaneShowsAReceivedFileUntilTheNextPromptAndTellsWhereToChooseOne) {
    // No receive file yet: the pane says where to choose one.
    link_double::QueueFrame(test_frames::Frame(kFileEnd, "lost"));
    EXPECT_TRUE(WaitFor([this] {
        return Pane() ==
               "The device is sending a file: choose where it goes with Transfer > Receive "
               "File...";
    })) << Pane().toStdString();

    const QString received = WriteFile("received.bin", {});
    Document().SetReceivePath(received.toStdString());
    link_double::QueueFrame(test_frames::Frame(kFileData, "first"));
    link_double::QueueFrame(test_frames::Frame(kFileEnd, "end"));
    EXPECT_TRUE(WaitFor([this] { return Pane() == "Received 8 bytes into received.bin"; }))
        << Pane().toStdString();
    EXPECT_EQ(ReadAll(received), "firstend");

    QTest::qWait(3 * 100);  // three refreshes' time: the text stays
    EXPECT_EQ(Pane(), "Received 8 bytes into received.bin");
}

struct CancelWay {
    const char* name;
    std::function<void(COmbrixtp2App&)> cancel;
};

TEST_F(TransferTest, CancelStopsTheFileDropsTheQueuedOnesAndKeepsTypedLines) {
    const std::string first = SendFile("first.bin", 4092 * 100);
    const std::string second = SendFile("second.bin", 10);
    const std::vector<CancelWay> ways = {
        {"Esc in the terminal",
         [](COmbrixtp2App& running) { QTest::keyClick(running.GetViewWindow(), Qt::Key_Escape); }},
        {"Transfer > Cancel Transfer",
         [](COmbrixtp2App& running) {
             QMenu* transfer = running.GetMainWnd()->Popups().at(3);
             transfer->popup(QPoint(10, 10));
             ASSERT_TRUE(QTest::qWaitForWindowExposed(transfer));
             QAction* cancel = running.GetMainWnd()->CommandAction(ID_CANCEL_TRANSFER);
             ASSERT_TRUE(cancel->isEnabled());
             QTest::mouseClick(transfer, Qt::LeftButton, {},
                               transfer->actionGeometry(cancel).center());
         }},
    };
    for (const CancelWay& way : ways) {
        SCOPED_TRACE(way.name);
        app->GetViewWindow()->setFocus();
        const std::size_t framesBefore = link_double::SentFrames().size();
        auto gate = std::make_unique<SendGate>(1);  // the second data frame is in flight
        View().OnDrop(DropData{std::vector<std::string>{first, second}}, DROPEFFECT_COPY);
        ASSERT_TRUE(WaitFor([&] { return DataFrames(framesBefore) >= 2; }));
        QTest::keyClicks(app->GetViewWindow(), "ver");
        QTest::keyClick(app->GetViewWindow(), Qt::Key_Return);

        way.cancel(*app);
        gate->Release();
        ASSERT_TRUE(SenderDone());

        std::vector<Bytes> sent = link_double::SentFrames();
        sent.erase(sent.begin(), sent.begin() + static_cast<long>(framesBefore));
        // Two data frames of the first file (the one in flight finished), no end frame, nothing
        // of the second file, and the typed line, which holds the echoed path as ever.
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_TRUE(IsDataFrame(sent[0]) && IsDataFrame(sent[1]));
        const std::string line = first + "\r\nver";
        Bytes lineFrame = {0, static_cast<std::uint8_t>(line.size() + 5), 0, 0};
        lineFrame.insert(lineFrame.end(), line.begin(), line.end());
        lineFrame.push_back(0);
        EXPECT_EQ(sent[2], lineFrame);
        EXPECT_TRUE(Text().ends_with(first + "\r\nver\r\n\r\nUSB File Transfer Cancelled\r\n"))
            << Text();
        EXPECT_EQ(Text().find(second), std::string::npos);
        EXPECT_FALSE(Document().IsTransferring());
        link_double::SetSendHook({});
    }
}

TEST_F(TransferTest, TheLogMenuItemIsCheckedWhileLoggingAndStopsTheLog) {
    const QString log = dir.filePath("session.log");
    dialogs.logAnswers.push_back(LogChoice{log, false});
    app->GetRouter().OnCommand(ID_LOG_TO_FILE);
    ASSERT_TRUE(View().IsLogging());
    EXPECT_EQ(app->GetRouter().QueryState(ID_LOG_TO_FILE).checked, std::optional<bool>(true));

    View().AppendOutput("device text\r\n");
    app->GetRouter().OnCommand(ID_LOG_TO_FILE);  // again: stops, without a dialog
    EXPECT_FALSE(View().IsLogging());
    EXPECT_EQ(dialogs.logAsked, 1);
    EXPECT_EQ(app->GetRouter().QueryState(ID_LOG_TO_FILE).checked, std::optional<bool>(false));
    View().AppendOutput("not logged");
    EXPECT_EQ(ReadAll(log), "device text\r\n");
}

}  // namespace
