// The view's commands: File Transfer, Receive File, drops, and the edit commands; keys that
// act on whole UTF-8 characters.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/frames.h"
#include "terminal/view_test_support.h"

namespace {

// A frame of type 1 carrying the file's whole contents, the form each small file's data takes in
// SentFrames.
std::string DataFrame(const std::string& contents) {
    return Frame(1, contents);
}
// The empty frame of type 0x8001 that follows each file's data in the sent sequence.
const std::string kEndFrame = Frame(0x8001, "");

TEST_F(ViewTest, FileTransferEchoesThePathThenSendsTheFile) {
    // A path far longer than 63 characters.
    const std::string path = WriteFile(std::string(200, 'd') + "/payload.bin", "hello");
    view.AppendOutput("> ");
    // OnFileTransfer takes the next scripted answer from filesToSend as the chosen file.
    host.dialogs.filesToSend.push_back(path);

    view.OnFileTransfer();
    ASSERT_TRUE(SenderDone());

    // The echoed path comes before the link-open message, so the echo is written before sending
    // opens the link.
    EXPECT_EQ(Text(), "> " + path + "\r\n\r\nUSB Opened\r\n");
    EXPECT_EQ(document.GetSendPath(), path);
    // The wake frame goes out once, as the link opens, then the file's data frame and end frame.
    EXPECT_EQ(SentFrames(), (std::vector<std::string>{kWakeFrame, DataFrame("hello"), kEndFrame}));
}

// With nothing scripted both dialogs are cancelled: no echo, no link call, and neither path is
// set.
TEST_F(ViewTest, ACancelledFileDialogEchoesAndSendsNothing) {
    view.AppendOutput("> ");
    view.OnFileTransfer();
    view.OnReceiveFile();
    EXPECT_EQ(Text(), "> ");
    EXPECT_TRUE(link_double::Log().empty());
    EXPECT_EQ(document.GetSendPath(), "");
    EXPECT_EQ(document.GetReceivePath(), "");
}

TEST_F(ViewTest, ReceiveFileSetsThePathAndReportsAFailedOpenOnceMore) {
    const std::string unwritable = (dir / "missing" / "received.bin").string();
    view.OnTimer(1);  // the link opens; the receiver runs
    host.dialogs.receiveFiles = {unwritable, unwritable};
    // Counts the message by searching again from one past each hit.
    const auto failures = [this] {
        std::size_t count = 0;
        for (auto at = Text().find("USB File Open Failed"); at != std::string::npos;
             at = Text().find("USB File Open Failed", at + 1)) {
            ++count;
        }
        return count;
    };
    // Queues one file-data frame and drains the UI side until the double reports its receive queue
    // empty, so each call delivers exactly one frame.
    const auto receive = [this] {
        link_double::QueueFrame(test_frames::Frame(test_frames::kFileData, "data"));
        return DrainUntil(
            [] { return link_double::WaitForRcvDrained(std::chrono::milliseconds(0)); });
    };

    view.OnReceiveFile();
    EXPECT_EQ(document.GetReceivePath(), unwritable);
    EXPECT_NE(Text().find(unwritable + "\r\n"), std::string::npos);
    ASSERT_TRUE(receive());
    // A second frame to the same failing path adds no second report.
    ASSERT_TRUE(receive());
    EXPECT_EQ(failures(), 1u);  // reported once

    view.OnReceiveFile();  // the same path again: the next failure is reported again
    ASSERT_TRUE(receive());
    EXPECT_EQ(failures(), 2u);
}

TEST_F(ViewTest, DroppedFilesAreEchoedAndSentOneAfterAnotherInTheListsOrder) {
    const std::vector<std::string> paths = {WriteFile("one.txt", "first"),
                                            WriteFile("two.txt", "second"),
                                            WriteFile("three.txt", "third")};
    // What the terminal showed while each file's data frame was being sent (the sender waits
    // for the UI thread to echo a path, so the text is still while it sends).
    std::vector<std::string> shownDuringTransfer;
    // Runs on every send; a frame whose header bytes 2 and 3 are 0 and FRAME_FILE_DATA is a data
    // frame, and for each one the terminal text is snapshotted.
    link_double::SetSendHook([&] {
        const link_double::Bytes frame = link_double::SentFrames().back();
        if (frame[2] == 0 && frame[3] == FRAME_FILE_DATA) {
            shownDuringTransfer.push_back(Text());
        }
    });

    EXPECT_TRUE(view.OnDrop(DropData{paths}, DROPEFFECT_LINK));
    ASSERT_TRUE(SenderDone());

    // Only the first echo precedes the link-open message; later files are echoed on a link already
    // open.
    EXPECT_EQ(Text(), paths[0] + "\r\n\r\nUSB Opened\r\n" + paths[1] + "\r\n" + paths[2] + "\r\n");
    EXPECT_EQ(SentFrames(), (std::vector<std::string>{kWakeFrame, DataFrame("first"), kEndFrame,
                                                      DataFrame("second"), kEndFrame,
                                                      DataFrame("third"), kEndFrame}));
    // One snapshot per file, each showing its own path but not the next one, so each path is
    // echoed just before its file is sent rather than all at the drop.
    ASSERT_EQ(shownDuringTransfer.size(), 3u);
    for (std::size_t k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(shownDuringTransfer[k].find(paths[k]), std::string::npos);
        if (k + 1 < paths.size()) {
            EXPECT_EQ(shownDuringTransfer[k].find(paths[k + 1]), std::string::npos);
        }
    }
}

TEST_F(ViewTest, AFileThatCannotBeSentDoesNotStopTheRestOfTheDrop) {
    const std::string missing = (dir / "missing.txt").string();
    const std::string present = WriteFile("present.txt", "data");
    EXPECT_TRUE(view.OnDrop(DropData{std::vector<std::string>{missing, present}}, DROPEFFECT_COPY));
    ASSERT_TRUE(SenderDone());
    // The missing file is echoed and reports its failure, and the next file is still echoed and
    // sent.
    EXPECT_EQ(Text(), missing + "\r\n\r\nUSB Opened\r\n\r\nUSB File Transfer Failed\r\n" + present +
                          "\r\n");
    EXPECT_EQ(SentFrames(), (std::vector<std::string>{kWakeFrame, DataFrame("data"), kEndFrame}));
}

TEST_F(ViewTest, ADropWithoutAFileListIsRefused) {
    view.AppendOutput("> ");
    // Data without a file list is refused: no echo and no link call.
    EXPECT_FALSE(view.OnDrop(DropData{}, DROPEFFECT_COPY));
    EXPECT_EQ(Text(), "> ");
    EXPECT_TRUE(link_double::Log().empty());
}

TEST_F(ViewTest, TheDragShowsTheEffectTheKeysAskFor) {
    struct Case {
        unsigned keyState;
        unsigned effect;
    };
    constexpr unsigned kLeftButton = 1;
    // Shift alone gives move, Control with Shift gives link, and anything else copy; the
    // left-button bit changes nothing.
    const Case cases[] = {
        {0, DROPEFFECT_COPY},           {MK_CONTROL, DROPEFFECT_COPY},
        {MK_SHIFT, DROPEFFECT_MOVE},    {MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK},
        {kLeftButton, DROPEFFECT_COPY}, {kLeftButton | MK_SHIFT, DROPEFFECT_MOVE},
    };
    const DropData files{std::vector<std::string>{"/tmp/a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyState);
        // Entering always shows no effect; only OnDragOver reports one.
        EXPECT_EQ(view.OnDragEnter(files, c.keyState), DROPEFFECT_NONE);
        EXPECT_EQ(view.OnDragOver(files, c.keyState), c.effect);
        EXPECT_EQ(view.OnDragOver(DropData{}, c.keyState), c.effect);  // the data plays no part
    }
}

TEST_F(ViewTest, CutCopyAndPasteGoThroughTheClipboardAtTheSelection) {
    view.AppendOutput("hello world");
    // With no selection nothing can be copied or cut, and an empty clipboard gives nothing to
    // paste.
    EXPECT_FALSE(view.CanCopy());
    EXPECT_FALSE(view.CanCut());
    EXPECT_FALSE(view.CanPaste());

    view.GetEditCtrl().SetSel(0, 5);
    EXPECT_TRUE(view.CanCopy());
    view.OnEditCopy();
    EXPECT_EQ(host.clipboard, "hello");
    EXPECT_EQ(Text(), "hello world");
    // Copying leaves the text and the modified flag alone; the cut below sets the flag.
    EXPECT_FALSE(view.GetEditCtrl().GetModify());

    view.GetEditCtrl().SetSel(5, 11);
    view.OnEditCut();
    EXPECT_EQ(host.clipboard, " world");
    EXPECT_EQ(Text(), "hello");
    EXPECT_TRUE(view.GetEditCtrl().GetModify());

    view.GetEditCtrl().SetSel(0, 0);
    EXPECT_TRUE(view.CanPaste());
    view.OnEditPaste();
    EXPECT_EQ(Text(), " worldhello");
    // The caret lands after the six pasted characters.
    EXPECT_EQ(view.GetEditCtrl().GetSel(), (Selection{6, 6}));

    EXPECT_TRUE(view.CanUndo());
    // Undo reverts only the paste; the earlier cut stays.
    view.OnEditUndo();
    EXPECT_EQ(Text(), "hello");
}

TEST_F(ViewTest, PasteStopsAtANulAndAtTheLimitBeforeACharacterItCannotHoldWhole) {
    view.GetEditCtrl().LimitText(6);
    view.AppendOutput("abc");
    // Limit 6 with "abc" leaves 3 bytes, but the paste stops at the NUL and takes only "x".
    host.clipboard = std::string("x\0y", 3);
    view.OnEditPaste();
    EXPECT_EQ(Text(), "abcx");

    host.clipboard = "\xC3\xA9\xC3\xA9";  // two characters of two bytes; room for two bytes
    view.OnEditPaste();
    // The first é fills the room exactly; nothing of the second is kept.
    EXPECT_EQ(Text(), "abcx\xC3\xA9");
}

TEST_F(ViewTest, OutputLeavesNothingToUndo) {
    view.AppendOutput("> ");
    view.HandleKeyDown(KeyEvent{'A', "a"});
    EXPECT_TRUE(view.CanUndo());
    view.AppendOutput("reply");
    EXPECT_FALSE(view.CanUndo());
}

TEST_F(ViewTest, EveryChangeOfTheTextAsksTheWindowToRedraw) {
    // Counts host invalidations across the change; each change must cause at least one.
    const auto redraws = [this](auto change) {
        const int before = host.invalidations;
        change();
        return host.invalidations - before;
    };
    EXPECT_GE(redraws([&] { view.AppendOutput("x"); }), 1);
    EXPECT_GE(redraws([&] { view.EchoLine("y"); }), 1);
    EXPECT_GE(redraws([&] { view.HandleKeyDown(KeyEvent{'A', "a"}); }), 1);
    EXPECT_GE(redraws([&] { view.SetWindowText("z"); }), 1);
    // Selects one character so the cut has something to remove; the paste then puts it back, and
    // the undo reverts that paste.
    view.GetEditCtrl().SetSel(0, 1);
    EXPECT_GE(redraws([&] { view.OnEditCut(); }), 1);
    EXPECT_GE(redraws([&] { view.OnEditPaste(); }), 1);
    EXPECT_GE(redraws([&] { view.OnEditUndo(); }), 1);
}

TEST_F(ViewTest, KeysActOnWholeUtf8Characters) {
    const KeyEvent backspace{VK_BACK, "\b"};
    const KeyEvent left{VK_LEFT, ""};
    view.AppendOutput("> \xE2\x82\xAC");  // the euro sign: three bytes

    // Key code 0xBA with the text of é inserts both bytes as one character.
    view.HandleKeyDown(KeyEvent{0xBA, "\xC3\xA9"});  // one key, one character of two bytes
    EXPECT_EQ(Text(), "> \xE2\x82\xAC\xC3\xA9");
    // Backspace removes both bytes of é, not just the last.
    view.HandleKeyDown(backspace);
    EXPECT_EQ(Text(), "> \xE2\x82\xAC");
    view.HandleKeyDown(left);
    // Left moves from 5 to 2, over all three bytes of the euro sign.
    EXPECT_EQ(view.GetEditCtrl().GetSel(), (Selection{2, 2}));  // before the euro sign
    view.HandleKeyDown(backspace);  // the caret goes back to the end first
    EXPECT_EQ(Text(), "> ");

    // Limit 3 with "> " leaves one byte: é needs two and is skipped whole, then a fits.
    view.GetEditCtrl().LimitText(3);
    view.HandleKeyDown(KeyEvent{0xBA,
                                "\xC3\xA9"
                                "a"});  // no room for the whole é; a fits
    EXPECT_EQ(Text(), "> a");
}

}  // namespace
