// The document as the user meets it: start-up, New, Open, Save and Save As, the caption, the
// recent-file list across runs, and leaving without being asked anything.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QWindow>

#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "shell/app_fixture.h"
#include "support/small_file_system.h"

namespace {

// The text the terminal holds right after the link opens. Tests that start with a device present
// expect exactly this. Tests that load a file expect it after the loaded text.
constexpr const char* kOpened = "\r\nUSB Opened\r\n";

using ShellDocumentTest = AppFixture;

TEST_F(ShellDocumentTest, StartWithDevicePresentShowsTheLinkOpenedBeforeTheWindow) {
    ASSERT_TRUE(Start());
    // Comparing for equality, not containment, shows that nothing else was written to the terminal
    // before the window appeared.
    EXPECT_EQ(Text(), kOpened);
    EXPECT_TRUE(Document().IsLinkOpen());
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_EQ(Caption(), kUntitled + kCaptionEnd);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ShellDocumentTest, StartWithoutDeviceShowsAnEmptyTerminal) {
    // An Init result of 0 means no device is found, as the link-pane cases in the frame tests also
    // use it. Start must still succeed, with no link and no message box.
    link_double::SetDefaultResult(link_double::Fn::Init, 0);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(Document().IsLinkOpen());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ShellDocumentTest, NewWhileOpenEmptiesTheTerminalAndKeepsTheLink) {
    ASSERT_TRUE(Start());
    View().AppendOutput("device text\r\n");
    // Counting Open calls before New lets the test show that New keeps the open link and does not
    // open it a second time.
    const auto opens = link_double::CallCount(link_double::Fn::Open);

    app->OnFileNew();
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(Document().IsLinkOpen());
    EXPECT_EQ(link_double::CallCount(link_double::Fn::Open), opens);
    EXPECT_EQ(Caption(), kUntitled + kCaptionEnd);
}

TEST_F(ShellDocumentTest, NewWhileClosedOpensTheLinkAfterEmptying) {
    ASSERT_TRUE(Start());
    Document().OnUsbClose();
    // The test waits for the receiver to stop, because it may still be running when OnUsbClose
    // returns. Only then is the closed notice expected in the text.
    ASSERT_TRUE(WaitFor([this] { return !Document().IsReceiverRunning(); }));
    EXPECT_NE(Text().find("USB Closed"), std::string::npos);

    app->OnFileNew();
    // The closed notice is gone and only kOpened remains. So New empties the terminal first and
    // opens the link after that; the other order would leave the notice behind.
    EXPECT_EQ(Text(), kOpened);
    EXPECT_TRUE(Document().IsLinkOpen());
}

TEST_F(ShellDocumentTest, SaveOfAnEmptyTerminalWritesAnEmptyFileAndNamesTheDocument) {
    // Without a device kOpened is never written, so the terminal is empty and the saved file must
    // be zero bytes long.
    link_double::SetDefaultResult(link_double::Fn::Init, 0);
    ASSERT_TRUE(Start());
    // The save dialog double answers with this path. The name the program proposed is recorded in
    // proposals, and an untitled document proposes kUntitled.
    dialogs.saveAnswers = {Path("empty.txt")};

    app->GetDocumentShell()->OnFileSave();  // untitled: asks for a name
    EXPECT_EQ(dialogs.proposals, QStringList{kUntitled});
    ASSERT_TRUE(QFileInfo::exists(Path("empty.txt")));
    EXPECT_EQ(QFileInfo(Path("empty.txt")).size(), 0);
    EXPECT_EQ(Caption(), "empty.txt" + kCaptionEnd);
    EXPECT_EQ(app->GetRecentFiles().Entries(),
              std::vector<std::string>{Path("empty.txt").toStdString()});
}

TEST_F(ShellDocumentTest, SaveWritesTheTextExactlyAndAgainWithoutAsking) {
    ASSERT_TRUE(Start());
    dialogs.saveAnswers = {Path("log.txt")};
    app->GetDocumentShell()->OnFileSaveAs();
    EXPECT_EQ(ReadFile(Path("log.txt")), QByteArray(kOpened));

    // Raw bytes must round-trip unchanged. The expected file is the earlier contents followed by
    // exactly the same bytes, taken with the same length.
    View().AppendOutput(std::string("\xff\x01 bytes\r\n", 9));
    app->GetDocumentShell()->OnFileSave();
    EXPECT_EQ(dialogs.proposals.size(), 1);  // the file exists: no dialog this time
    EXPECT_EQ(ReadFile(Path("log.txt")), QByteArray(kOpened) + QByteArray("\xff\x01 bytes\r\n", 9));

    dialogs.saveAnswers = {std::nullopt};  // Save As cancelled: nothing changes
    app->GetDocumentShell()->OnFileSaveAs();
    // The cancelled dialog still proposed the saved file's path, so Save As offers the current
    // name rather than untitled.
    EXPECT_EQ(dialogs.proposals.last(), Path("log.txt"));
    EXPECT_EQ(Caption(), "log.txt" + kCaptionEnd);
}

TEST_F(ShellDocumentTest, SaveThatFailsReportsAndKeepsTheName) {
    ASSERT_TRUE(Start());
    // A path under a directory that does not exist makes the write fail. Exactly one message
    // naming the path is expected, and no recent entry is added.
    dialogs.saveAnswers = {Path("missing-dir/log.txt")};
    app->GetDocumentShell()->OnFileSaveAs();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("missing-dir/log.txt"));
    EXPECT_EQ(Caption(), kUntitled + kCaptionEnd);
    EXPECT_TRUE(app->GetRecentFiles().Entries().empty());
}

TEST_F(ShellDocumentTest, OpenOfAnEmptyFileKeepsTheTextAndTakesTheName) {
    ASSERT_TRUE(Start());
    // Loading zero bytes leaves the terminal text as it was, yet the caption still takes the
    // file's name.
    dialogs.openAnswers = {WriteFile("empty.log", {})};
    app->OnFileOpen();
    EXPECT_EQ(dialogs.openAsked, 1);
    EXPECT_EQ(Text(), kOpened);
    EXPECT_EQ(Caption(), "empty.log" + kCaptionEnd);
}

TEST_F(ShellDocumentTest, OpenLoadsTheLargestFileWholeAndRefusesOneByteMore) {
    ASSERT_TRUE(Start());
    // 1048575 bytes is one below 1048576, the size refused at start-up further down. Appending "y"
    // makes 1048576 and crosses the limit.
    const QByteArray largest(1048575, 'x');
    ASSERT_TRUE(app->OpenDocumentFile(WriteFile("largest.txt", largest)));
    EXPECT_EQ(Text().size(), 1048575U);  // the typing limit does not bind a loaded file
    EXPECT_EQ(Caption(), "largest.txt" + kCaptionEnd);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Unlike the missing-file case below, where the text is kept, an oversize file leaves an empty
    // untitled document behind the message.
    EXPECT_FALSE(app->OpenDocumentFile(WriteFile("too-large.txt", largest + "y")));
    EXPECT_EQ(dialogs.messages, QStringList{"ﾌｧｲﾙが大きすぎて開けません。"});
    EXPECT_EQ(Text(), "");  // a new document: emptied, and the open link stays open
    EXPECT_EQ(Caption(), kUntitled + kCaptionEnd);
    EXPECT_TRUE(Document().IsLinkOpen());
}

TEST_F(ShellDocumentTest, OpenOfAMissingFileChangesNothing) {
    ASSERT_TRUE(Start());
    // A path that does not exist is reported by name, and text and caption stay as they were.
    dialogs.openAnswers = {Path("missing.txt")};
    app->OnFileOpen();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("missing.txt"));
    EXPECT_EQ(Text(), kOpened);
    EXPECT_EQ(Caption(), kUntitled + kCaptionEnd);

    dialogs.openAnswers = {std::nullopt};  // cancelled
    app->OnFileOpen();
    // A cancelled dialog adds no message, so the count stays at the one from the missing file.
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(ShellDocumentTest, FileOnTheCommandLineIsLoadedAndTheLinkOpensAtTheFirstTick) {
    const QString path = WriteFile("session.txt", "saved\r\ntext\r\n");
    ASSERT_TRUE(StartWithFile(path));
    EXPECT_EQ(Text(), "saved\r\ntext\r\n");
    EXPECT_EQ(Caption(), "session.txt" + kCaptionEnd);
    EXPECT_EQ(link_double::CallCount(link_double::Fn::Init), 0U);  // no new-document step

    QElapsedTimer sinceStart;
    sinceStart.start();
    // The link opens later, on a timer, so the test waits. When it opens, kOpened is appended
    // after the loaded text instead of replacing it.
    ASSERT_TRUE(WaitFor([this] { return Document().IsLinkOpen(); }));
    EXPECT_LT(sinceStart.elapsed(), 1000);  // the first tick comes after 200 ms
    EXPECT_EQ(Text(), std::string("saved\r\ntext\r\n") + kOpened);
    EXPECT_EQ(app->GetRecentFiles().Entries(), std::vector<std::string>{path.toStdString()});
}

TEST_F(ShellDocumentTest, FileOnTheCommandLineThatCannotBeLoadedEndsTheProgram) {
    // A false return from Start is how start-up ends the program; each failure shows one message
    // first.
    EXPECT_FALSE(StartWithFile(Path("missing.txt")));
    EXPECT_EQ(dialogs.messages.size(), 1);

    Restart();
    // 1048576 bytes is one more than the largest loadable size of 1048575, so start-up refuses it
    // with the same too-large message Open uses.
    EXPECT_FALSE(StartWithFile(WriteFile("big.txt", QByteArray(1048576, 'x'))));
    EXPECT_EQ(dialogs.messages.last(), "ﾌｧｲﾙが大きすぎて開けません。");
}

TEST_F(ShellDocumentTest, RecentFilesAreKeptAcrossRuns) {
    ASSERT_TRUE(Start());
    const QString first = WriteFile("first.txt", "1");
    const QString second = WriteFile("second.txt", "2");
    ASSERT_TRUE(app->OpenDocumentFile(first));
    ASSERT_TRUE(app->OpenDocumentFile(second));

    Restart();
    ASSERT_TRUE(Start());
    // After the restart the entries come back newest first: second.txt was opened last, so it
    // leads.
    EXPECT_EQ(app->GetRecentFiles().Entries(),
              (std::vector<std::string>{second.toStdString(), first.toStdString()}));

    // The newest entry reopens its file.
    app->OnOpenRecentFile(1);
    // Index 1 of {second, first} picks first.txt. Opening it is expected to move it to the front,
    // giving {first, second}.
    EXPECT_EQ(Text(), "1");
    EXPECT_EQ(Caption(), "first.txt" + kCaptionEnd);

    // An entry whose file is gone is reported and leaves the list.
    QFile::remove(second);
    // Index 1 is now second.txt, whose file was removed. It is reported once and dropped, leaving
    // only first.txt.
    app->OnOpenRecentFile(1);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(app->GetRecentFiles().Entries(), std::vector<std::string>{first.toStdString()});
}

TEST_F(ShellDocumentTest, ExitWithUnsentTextAsksNothing) {
    ASSERT_TRUE(Start());
    // Two typed keys mark the edit control modified. Exiting must still show no message box and no
    // save dialog.
    View().HandleKeyDown({'A', "a"});
    View().HandleKeyDown({'B', "b"});
    ASSERT_TRUE(View().GetEditCtrl().GetModify());

    app->OnAppExit();
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.proposals.isEmpty());
}

TEST_F(ShellDocumentTest, ClosingEndsTheLinkAndTheReceiverPromptly) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Document().IsReceiverRunning());
    app->OnAppExit();
    // Timing starts after OnAppExit, so it covers only tearing down the app. That teardown must
    // stop the receiver and close the link within a second.
    const auto before = std::chrono::steady_clock::now();
    app.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_GE(link_double::CallCount(link_double::Fn::Close), 1U);
}

// A full disk makes the write fail only when the written bytes are flushed: Save and Save As
// must see that, keep the old file byte for byte, say so, and keep the old name.
TEST_F(ShellDocumentTest, SaveAndSaveAsOnAFullDiskKeepTheOldFileAndTheName) {
    // SmallFileSystem mounts a small tmpfs. Where mounting is not allowed the test is skipped, not
    // failed.
    const SmallFileSystem disk;
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.Error();
    }
    const QString old = QString::fromStdString(disk.File("old.txt"));
    const QString other = QString::fromStdString(disk.File("other.txt"));
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old contents\r\n");
    }
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app->OpenDocumentFile(old));
    // The disk is filled only after the open, so old.txt is already intact on it and both saves
    // below can fail only for lack of space.
    disk.Fill();
    View().AppendOutput("typed since\r\n");

    // Save writes to old.txt without a dialog, and Save As writes to other.txt. Each failure is
    // expected to give one message, in this order.
    app->GetDocumentShell()->OnFileSave();
    dialogs.saveAnswers = {other};
    app->GetDocumentShell()->OnFileSaveAs();

    EXPECT_EQ(dialogs.messages,
              (QStringList{"Cannot save \"" + old + "\": No space left on device.",
                           "Cannot save \"" + other + "\": No space left on device."}));
    // The failed Save leaves the old bytes in place, and the failed Save As leaves no other.txt at
    // all.
    EXPECT_EQ(ReadFile(old), "old contents\r\n");
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(Caption(), "old.txt" + kCaptionEnd);
    EXPECT_EQ(app->GetRecentFiles().Entries(), std::vector<std::string>{old.toStdString()});
}

// Nothing ever writes to a FIFO: an open that waited for a writer would hang the program.
TEST_F(ShellDocumentTest, OpenOfAFifoOrADeviceIsRefusedAtOnce) {
    const QString fifo = Path("fifo");
    // Both the FIFO and /dev/zero are handed out in turn by the open dialog double, one per
    // OnFileOpen call.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(Start());
    dialogs.openAnswers = {fifo, QStringLiteral("/dev/zero")};
    app->OnFileOpen();
    app->OnFileOpen();
    EXPECT_EQ(dialogs.messages, (QStringList{"Cannot open \"" + fifo + "\": not a regular file.",
                                             "Cannot open \"/dev/zero\": not a regular file."}));
    // Both refusals leave the text, caption and recent list exactly as they were at start.
    EXPECT_EQ(Text(), kOpened);
    EXPECT_EQ(Caption(), kUntitled + kCaptionEnd);
    EXPECT_TRUE(app->GetRecentFiles().Entries().empty());
}

// The caption as the window system shows it: Qt would read "[*]" as its modified marker.
TEST_F(ShellDocumentTest, TheCaptionShowsTheFileNameLiterally) {
    ASSERT_TRUE(Start());
    // The name holds Qt's "[*]" placeholder alone, twice and split apart, so every occurrence must
    // come through literally.
    for (const QString name : {"log[*].txt", "[*][*]", "a[*]b[*]"}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(app->OpenDocumentFile(WriteFile(name, "x")));
        // winId() creates the native window so that windowHandle() exists and reports the title
        // the window system receives.
        Frame().winId();
        EXPECT_EQ(Frame().windowHandle()->title(), name + kCaptionEnd);
    }
}

// A name that is not UTF-8 names its file through the command line, the caption (where the
// stray bytes show as U+FFFD) and a later Save, which writes that same file.
TEST_F(ShellDocumentTest, AFileNameThatIsNotUtf8IsOpenedAndSavedByItsBytes) {
    // These two bytes are never valid in UTF-8, so the name can be carried only as raw bytes.
    const std::string path = dir.path().toStdString() + "/n\xFF\xFE.txt";
    {
        std::ofstream file(path, std::ios::binary);
        file << "bytes\r\n";
    }
    // ProgramOptions takes the path as a std::string of bytes, as a command line would give it.
    ProgramOptions options;
    options.file = path;
    ASSERT_TRUE(Start(options));
    EXPECT_EQ(Text(), "bytes\r\n");
    // Each invalid byte shows as one U+FFFD in the caption, two in all.
    EXPECT_EQ(Caption(), QStringLiteral("n\uFFFD\uFFFD.txt") + kCaptionEnd);
    // The recent list keeps the original bytes, not the replacement characters.
    EXPECT_EQ(app->GetRecentFiles().Entries(), std::vector<std::string>{path});

    View().AppendOutput("more\r\n");
    app->GetDocumentShell()->OnFileSave();
    EXPECT_TRUE(dialogs.proposals.isEmpty()) << "saved without asking for a name";
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Reading by the byte path shows that Save wrote the original file, not a new one named with
    // U+FFFD.
    std::ifstream saved(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "bytes\r\nmore\r\n");
}

}  // namespace
