// krdtl run as a process against the simulated device: what a script sees on stdout, on stderr,
// in its files and in the exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "krdtl_process.h"
#include "support/temp_files.h"

namespace {

using krdtltest::Finished;

// The first thing the simulated device prints on stdout once the link is open; every expected
// output here that opened the link starts with it.
const std::string kGreeting = "KRD-TL simulated device ready; type help for commands\r\n";

// Runs the program with this process's file access and stderr written to a file.
Finished Krdtl(const std::vector<std::string>& args, const std::string& input = "") {
    return krdtltest::RunProgram(KRDTL_PROGRAM, args, input);
}

// A file whose byte i is (7 i + 3) mod 256, so that no two sizes share a checksum by chance.
std::string Content(std::size_t size) {
    // For example, byte 0 is 3, byte 1 is 10 and byte 37 is 262 & 0xFF = 6; & 0xFF is the mod 256.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return bytes;
}

// Clears KRDTL_DEVICE and KRDTL_LINK, so variables set where the tests run cannot change which
// link or device the program picks.
class KrdtlOnSim : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("KRDTL_DEVICE");
        unsetenv("KRDTL_LINK");
    }
    std::string MakeFile(const std::string& name, std::size_t size) {
        const std::string path = folder.File(name);
        WriteFile(path, Content(size));
        return path;
    }
    TempFolder folder;
};

// Device text keeps its CR LF line ends on stdout, and stderr stays empty on success.
TEST_F(KrdtlOnSim, TermSendsEachLineAndPrintsTheAnswers) {
    const Finished run = Krdtl({"--link", "sim", "term"}, "ver\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kGreeting + "KRD-TL simulated device, firmware 1.0\r\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(KrdtlOnSim, TermSendsALastLineWithoutLineFeedAndKeepsTheOrder) {
    // The last line has no line feed but is sent all the same, and the answers come out in the
    // order the lines were sent.
    const Finished run = Krdtl({"--link", "sim", "term", "--quiet", "200"}, "one\ntwo\nver");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kGreeting + "one\r\ntwo\r\nKRD-TL simulated device, firmware 1.0\r\n");
}

// The sim answers each file's end frame with its size and CRC-32 (values from zlib.crc32).
struct SendCase {
    // A name for the test, the sizes of the files sent in one call, and everything the device
    // answers after the greeting.
    const char* name;
    std::vector<std::size_t> sizes;
    std::string answers;
};

// googletest prints a parameter with this, so a failing case shows its name rather than the raw
// bytes of the struct.
void PrintTo(const SendCase& send, std::ostream* out) {
    *out << send.name;
}

class KrdtlSend : public KrdtlOnSim, public ::testing::WithParamInterface<SendCase> {};

// Each size becomes a file of Content() bytes, and all of them are named in one send command.
TEST_P(KrdtlSend, EveryFileArrivesWholeAndTheAnswersAreShown) {
    std::vector<std::string> args{"--link", "sim", "send"};
    for (std::size_t i = 0; i < GetParam().sizes.size(); ++i) {
        args.push_back(MakeFile("file" + std::to_string(i), GetParam().sizes[i]));
    }
    const Finished run = Krdtl(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kGreeting + GetParam().answers);
    EXPECT_EQ(run.err, "");
}

// The sizes sit around 4092 bytes, which the comments below treat as one full data frame. For
// example, 10000 = 2 × 4092 + 1816, so the part frame holds 1816 bytes, and 4093 is one full frame
// plus a frame of 1 byte.
INSTANTIATE_TEST_SUITE_P(
    Files, KrdtlSend,
    ::testing::Values(
        // the end frame alone
        SendCase{"Empty", {0}, "file received: 0 bytes, CRC-32 00000000\r\n"},
        // exactly one full data frame, then the end frame
        SendCase{"OneFullFrame", {4092}, "file received: 4092 bytes, CRC-32 23AE1A6D\r\n"},
        // two full frames and a part
        SendCase{"TenThousand", {10000}, "file received: 10000 bytes, CRC-32 D5E50A16\r\n"},
        // two files in one call, each with its own end frame and answer
        SendCase{"TwoFiles",
                 {4093, 1},
                 "file received: 4093 bytes, CRC-32 DF4C2BA9\r\n"
                 "file received: 1 bytes, CRC-32 4B0BBE37\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends to stderr on a pseudo-terminal, which is what makes the program show its progress there.
TEST_F(KrdtlOnSim, SendShowsItsProgressOnATerminalAndEndsAtTheWholeFile) {
    const std::string path = MakeFile("progress", 20000);
    const Finished run = krdtltest::RunProgram(KRDTL_PROGRAM, {"--link", "sim", "send", path}, "",
                                               krdtltest::FileAccess::AsThisProcess,
                                               krdtltest::ErrorStream::Terminal);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kGreeting + "file received: 20000 bytes, CRC-32 DEBDA163\r\n");
    // The terminal turns the last line feed into CR LF; the line is redrawn as the file goes
    // (and cleared for device text), and drawn last for the whole file.
    const std::string rate = R"(, [0-9]+\.[0-9] MB/s\x1b\[K)";
    // Any number of earlier progress lines, each starting with CR and followed by anything at all
    // ([\s\S]* also matches line breaks), may come before the last line, which must report the
    // whole file at 100 % and end in CR LF.
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("(\r" + path + ": [0-9]+ bytes, +[0-9]+ %" + rate + R"([\s\S]*)" +
                            ")?" + "\r" + path + ": 20000 bytes, 100 %" + rate + "\r\n")))
        << run.err;
}

TEST_F(KrdtlOnSim, TermWritesTheFileTheDeviceSendsToTheReceiveFile) {
    const std::string received = folder.File("received");
    // After the run the file must hold exactly the 5000 bytes sent; a leftover tail of these 9000
    // would make the comparison below fail.
    WriteFile(received, std::string(9000, 'x'));  // replaced whole, not overwritten in part
    const Finished run = Krdtl({"--link", "sim", "term", "--receive", received}, "send 5000\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kGreeting + "sending 5000 bytes\r\n");
    // The device's file repeats 0 to 250, so byte i is i % 251.
    std::string pattern(5000, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<char>(i % 251);
    }
    EXPECT_EQ(Contents(received), pattern);
}

// When the device sends a file and no --receive was given, the run ends with status 3.
TEST_F(KrdtlOnSim, TermWithoutAReceiveFileSaysSoAndEndsWithStatus3) {
    const Finished run = Krdtl({"--link", "sim", "term"}, "send 10\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "krdtl: USB File Open Failed\n");
}

TEST_F(KrdtlOnSim, ReceiveWithoutAFileWithinTheTimeoutEndsWithStatus4) {
    const std::string path = folder.File("never");
    // A receive with a 0.3 second timeout and no file from the device ends with status 4 and
    // leaves no file behind.
    const Finished run = Krdtl({"--link", "sim", "receive", path, "--timeout", "0.3"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, kGreeting);
    EXPECT_EQ(run.err, "krdtl: no file from the device within the timeout\n");
    EXPECT_FALSE(Exists(path));
}

// The readable first file does not help: a file that cannot be read ends the run before the link
// opens, which the empty stdout (no greeting) shows.
TEST_F(KrdtlOnSim, FilesThatCannotBeReadEndWithStatus3BeforeAnythingIsSent) {
    const std::string present = MakeFile("present", 10);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder.File("missing"),
         "krdtl: cannot read " + folder.File("missing") + ": No such file or directory\n"},
        {folder.File(""), "krdtl: cannot read " + folder.File("") + ": not a regular file\n"},
    };
    for (const auto& c : cases) {
        const Finished run = Krdtl({"--link", "sim", "send", present, c.path});
        EXPECT_EQ(run.status, 3) << c.path;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "") << "the link was opened for a send that cannot happen";
    }
}

TEST_F(KrdtlOnSim, ALogThatCannotBeOpenedEndsWithStatus3) {
    const Finished run =
        Krdtl({"--link", "sim", "term", "--log", folder.File("no/such/folder/log")}, "ver\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "krdtl: cannot open the log " + folder.File("no/such/folder/log") +
                           ": No such file or directory\n");
}

// The existing first line must stay, since the log is appended to, and every line of the session
// that follows carries a time stamp.
TEST_F(KrdtlOnSim, TheLogHoldsTheWholeSessionWithTimeStampsAtEachLine) {
    const std::string log = folder.File("session.log");
    WriteFile(log, "earlier\n");
    const Finished run =
        Krdtl({"--link", "sim", "term", "--log", log, "--log-timestamps"}, "ver\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = Contents(log);
    ASSERT_TRUE(text.starts_with("earlier\n")) << "the log is appended to";
    // The answer always follows the line; the greeting may come before the line or after it.
    std::vector<std::string> lines;
    // Starts at 8 to skip "earlier\n" and keeps each line's \n, so each line can be matched whole.
    for (std::size_t start = 8, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end + 1 - start));
    }
    // The stamp is 24 characters (10 for the date, T, 8 for the time, 4 for the milliseconds, a
    // blank); substr(24) below strips it.
    const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} )";
    ASSERT_EQ(lines.size(), 5u) << text;
    // The session's first logged line is a stamp and a bare CR LF.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + "\r\n"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + "USB Opened\r\n"))) << lines[1];
    const std::string rest = lines[2].substr(24) + lines[3].substr(24) + lines[4].substr(24);
    EXPECT_TRUE(rest == kGreeting + "ver\r\nKRD-TL simulated device, firmware 1.0\r\n" ||
                rest == "ver\r\n" + kGreeting + "KRD-TL simulated device, firmware 1.0\r\n")
        << rest;
}

// list prints one tab-separated line per device; an id not in that list ends a run with status 1.
TEST_F(KrdtlOnSim, TheDeviceIsChosenByItsIdAmongThoseListed) {
    const Finished list = Krdtl({"--link", "sim", "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "sim\t-\t1209:000d\tKRD-TL simulated device\tok\n");

    EXPECT_EQ(Krdtl({"--link", "sim", "--device", "sim", "term"}, "ver\n").status, 0);
    const Finished other = Krdtl({"--link", "sim", "--device", "1-1", "term"}, "ver\n");
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "krdtl: no device '1-1' attached (see krdtl list)\n");
}

// Each bad command line ends with status 2: one line naming the fault, a pointer to --help, and
// nothing on stdout.
TEST_F(KrdtlOnSim, BadCommandLinesEndWithStatus2AndOneLineNamingTheFault) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "no command given (list, send, receive or term)"},
        {{"fetch"}, "unknown command 'fetch' (list, send, receive or term)"},
        {{"--link", "serial", "list"}, "--link takes sim or usb, not 'serial'"},
        {{"--link"}, "option --link needs a value"},
        {{"--colour", "list"}, "unknown option --colour"},
        {{"send"}, "send needs at least one file"},
        {{"receive", "a", "b"}, "receive takes exactly one file"},
        {{"receive", "a", "--timeout", "0"},
         "--timeout takes seconds above 0, up to 86400, not '0'"},
        {{"term", "--quiet=-1"}, "--quiet takes milliseconds, 0 to 86400000, not '-1'"},
        {{"send", "a", "--log", "x"}, "option --log does not go with this command"},
        {{"term", "--log-timestamps=yes"}, "option --log-timestamps takes no value"},
        {{"list", "extra"}, "unexpected argument 'extra'"},
    };
    for (const auto& c : cases) {
        const Finished run = Krdtl(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err, "krdtl: " + c.message + "\nTry 'krdtl --help'.\n");
        EXPECT_EQ(run.out, "");
    }
}

// --help after a command, and --version before an argument that makes no sense, both end at once
// with status 0.
TEST_F(KrdtlOnSim, HelpAndVersionWinOverTheRest) {
    const Finished help = Krdtl({"send", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: krdtl [--link sim|usb] [--device ID] COMMAND"));
    const Finished version = Krdtl({"--version", "bogus"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "krdtl 1.0.1.0\n");
}

}  // namespace
