// The simulated device on its own: host frames in, device frames out.
#include "corvexusb/sim_device_output.h"
#include "model/device_model.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using corvexusb::DeviceModel;
using namespace corvexusb::testing;

// Each frame gets its own 4096-byte buffer, which is then resized to the length TakeFrame returns.
// The loop ends once the model's queue is empty.
std::vector<Bytes> TakeAllFrames(DeviceModel& model) {
    std::vector<Bytes> frames;
    while (model.HasFrame()) {
        Bytes frame(4096);
        frame.resize(model.TakeFrame(frame));
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Uses a fresh model on each call, so no file in progress or queued frame carries over from one
// case to the next. Every host frame is fed before any output is taken, so the result is the whole
// queue in order.
std::vector<Bytes> AnswerTo(const std::vector<Bytes>& hostFrames) {
    DeviceModel model;
    for (const Bytes& frame : hostFrames) {
        model.TakeHostFrame(frame);
    }
    return TakeAllFrames(model);
}

// The text of every frame, joined; every frame must be a whole text frame.
std::string JoinedText(const std::vector<Bytes>& frames) {
    // Besides the text, each frame must have a length field equal to its real size, the text type
    // and a closing NUL byte.
    std::string text;
    for (const Bytes& frame : frames) {
        EXPECT_EQ(LengthField(frame), frame.size());
        EXPECT_EQ(TypeField(frame), kText);
        EXPECT_EQ(frame.back(), 0);
        text += Text(frame);
    }
    return text;
}

struct LineCase {
    std::string_view line;
    std::string_view answer;
};

constexpr std::string_view kHelp =
    "commands:\r\n"
    "  help       this list\r\n"
    "  ver        the device's version\r\n"
    "  send N     the device sends a file of N bytes\r\n"
    "  flood N    the device sends N text frames of 4091 characters\r\n"
    "  unplug MS  the device goes away for MS milliseconds\r\n"
    "a file sent to the device is answered with its size and CRC-32;\r\n"
    "any other line is echoed\r\n";

// A line of "\n" is the wake frame and is answered with the greeting. "flood 0" queues no frames,
// so its joined text is empty. The usage errors show each bound: send N runs from 0 to 4294967295,
// flood N from 0 to 100000, and unplug MS from 1 to 600000.
constexpr LineCase kLineCases[] = {
    {"\n", kGreeting},                                                    // the wake frame
    {"hello", "hello\r\n"},                                               // echoed
    {"", "\r\n"},                                                         // an empty line echoed
    {"hello\r\n", "hello\r\n"},                                           // line end not doubled
    {"help", kHelp},                                                      //
    {"ver", "KRD-TL simulated device, firmware 1.0\r\n"},                 //
    {" \tver  ", "KRD-TL simulated device, firmware 1.0\r\n"},            // blanks around a command
    {"Ver", "Ver\r\n"},                                                   // commands are lower case
    {"version", "version\r\n"},                                           // not a command: echoed
    {"flood 0", ""},                                                      // no frames at all
    {"help me", "error: usage: help\r\n"},                                // no argument wanted
    {"ver 2", "error: usage: ver\r\n"},                                   //
    {"send", "error: usage: send N (N = 0 to 4294967295 bytes)\r\n"},     // missing
    {"send -1", "error: usage: send N (N = 0 to 4294967295 bytes)\r\n"},  // negative
    {"send 1k", "error: usage: send N (N = 0 to 4294967295 bytes)\r\n"},  // not a number
    {"send 4294967296", "error: usage: send N (N = 0 to 4294967295 bytes)\r\n"},       // too large
    {"send 1 2", "error: usage: send N (N = 0 to 4294967295 bytes)\r\n"},              // too many
    {"flood 100001", "error: usage: flood N (N = 0 to 100000 frames)\r\n"},            //
    {"unplug 0", "error: usage: unplug MS (MS = 1 to 600000 milliseconds)\r\n"},       //
    {"unplug 600001", "error: usage: unplug MS (MS = 1 to 600000 milliseconds)\r\n"},  //
};

TEST(DeviceModel, AnswersEachLine) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(testing::Message() << "line \"" << c.line << "\"");
        EXPECT_EQ(JoinedText(AnswerTo({TextFrame(c.line)})), c.answer);
    }
}

// A frame of 4096 bytes holds a 4-byte header, at most 4091 characters and a NUL. So the echo
// "x"×4091 plus "\r\n" (4093 characters) fills the first frame with the x's, and the line end goes
// into a 7-byte second frame (4 + 2 + 1).
TEST(DeviceModel, SplitsAnEchoLongerThanOneFrame) {
    const std::string line(4091, 'x');
    const std::vector<Bytes> frames = AnswerTo({TextFrame(line)});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 4096u);
    EXPECT_EQ(JoinedText(frames), line + "\r\n");
}

struct HostFileCase {
    const char* what;
    std::vector<Bytes> frames;
    std::string answer;
};

// A text frame drops a file in progress: "abc" is lost, the text is echoed, and a fresh count
// starts with "123456789". After an end frame the count starts again, so two files in a row are
// answered separately.
TEST(DeviceModel, AnswersAHostFileWithItsSizeAndCrc) {
    const std::vector<HostFileCase> cases = {
        {"three frames",
         {Frame(kFileData, "12345"), Frame(kFileData, "6789"), Frame(kFileEnd, "")},
         "file received: 9 bytes, CRC-32 CBF43926\r\n"},
        {"an empty file is its end frame alone",
         {Frame(kFileEnd, "")},
         "file received: 0 bytes, CRC-32 00000000\r\n"},
        {"an end frame may carry the last bytes",
         {Frame(kFileData, "The quick brown fox "), Frame(kFileEnd, "jumps over the lazy dog")},
         "file received: 43 bytes, CRC-32 414FA339\r\n"},
        {"a text abandons a file in progress",
         {Frame(kFileData, "abc"), TextFrame("x"), Frame(kFileData, "123456789"),
          Frame(kFileEnd, "")},
         "x\r\nfile received: 9 bytes, CRC-32 CBF43926\r\n"},
        {"two files one after the other",
         {Frame(kFileData, "a"), Frame(kFileEnd, ""), Frame(kFileData, "123456789"),
          Frame(kFileEnd, "")},
         "file received: 1 bytes, CRC-32 E8B7BE43\r\nfile received: 9 bytes, CRC-32 CBF43926\r\n"},
    };
    for (const HostFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JoinedText(AnswerTo(c.frames)), c.answer);
    }
}

TEST(DeviceModel, AnswersAMalformedHostFrameWithAnErrorLine) {
    struct Case {
        const char* what;
        Bytes frame;
        std::string_view answer;
    };
    // The header is a big-endian length in bytes 0 and 1 and a big-endian type in bytes 2 and 3. A
    // length of 9 or 4 with six bytes sent is malformed, and so is a text type whose last byte is
    // not 0.
    const std::vector<Case> cases = {
        {"shorter than a header", {0x00, 0x03, 0x00}, "error: malformed frame\r\n"},
        {"length field above the bytes sent",
         {0x00, 0x09, 0x00, 0x00, 'a', 0x00},
         "error: malformed frame\r\n"},
        {"length field below the bytes sent",
         {0x00, 0x04, 0x00, 0x00, 'a', 0x00},
         "error: malformed frame\r\n"},
        {"text without its NUL", {0x00, 0x06, 0x00, 0x00, 'a', 'b'}, "error: malformed frame\r\n"},
        {"type 2", {0x00, 0x04, 0x00, 0x02}, "error: unknown frame type 0x0002\r\n"},
        {"type 0x8000", {0x00, 0x04, 0x80, 0x00}, "error: unknown frame type 0x8000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JoinedText(AnswerTo({c.frame})), c.answer);
    }
}

// The frames of the file the device sends for "send N", after the line "sending N bytes".
std::vector<Bytes> DeviceFile(std::size_t size) {
    // The first frame must be the "sending N bytes" line. It is removed so that only the file's
    // frames are returned.
    std::vector<Bytes> frames = AnswerTo({TextFrame("send " + std::to_string(size))});
    EXPECT_EQ(JoinedText({frames.front()}), "sending " + std::to_string(size) + " bytes\r\n");
    frames.erase(frames.begin());
    return frames;
}

TEST(DeviceModel, SendsAFileAsDataFramesClosedByALastFrameThatCarriesData) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> frameSizes;  // the last one has type 0x8001, the others type 1
    };
    // Each file frame carries a 4-byte header and up to 4092 data bytes. For example 10000 = 4092
    // + 4092 + 1816 gives sizes 4096, 4096 and 1820. An empty file is a header-only end frame of 4
    // bytes.
    const std::vector<Case> cases = {
        {0, {4}},           // empty: one end frame without data
        {1, {5}},           //
        {600, {604}},       // the pattern wraps at 251
        {4092, {4096}},     // one full frame, which is also the last
        {4093, {4096, 5}},  //
        {10000, {4096, 4096, 1820}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "send " << c.size);
        const std::vector<Bytes> frames = DeviceFile(c.size);
        ASSERT_EQ(frames.size(), c.frameSizes.size());
        std::string data;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].size(), c.frameSizes[i]);
            EXPECT_EQ(LengthField(frames[i]), frames[i].size());
            EXPECT_EQ(TypeField(frames[i]), i + 1 == frames.size() ? kFileEnd : kFileData);
            data += Payload(frames[i]);
        }
        ASSERT_EQ(data.size(), c.size);
        // Byte i of the joined payload must be i % 251. This shows the pattern runs on across
        // frame boundaries instead of restarting in each frame.
        for (std::size_t i = 0; i < data.size(); ++i) {
            ASSERT_EQ(static_cast<std::uint8_t>(data[i]), FilePatternByte(i)) << "byte " << i;
        }
    }
}

TEST(DeviceModel, FloodsFullTextFramesOfLettersInLines) {
    const std::vector<Bytes> frames = AnswerTo({TextFrame("flood 2")});
    ASSERT_EQ(frames.size(), 2u);
    for (const Bytes& frame : frames) {
        EXPECT_EQ(frame.size(), 4096u);
        EXPECT_EQ(Text(frame).size(), 4091u);
    }
    const std::string first = Text(frames[0]);
    // Each line is 78 copies of one letter and "\r\n" (80 characters), and the letter advances by
    // one from line to line.
    EXPECT_EQ(first.substr(0, 82), std::string(78, 'A') + "\r\n" + "BB");
    // 4091 = 51 lines of 80 and 11 letters of line 51 ('Z'); the next frame goes on with it.
    EXPECT_EQ(first.substr(4080), std::string(11, 'Z'));
    EXPECT_EQ(Text(frames[1]).substr(0, 70), std::string(67, 'Z') + "\r\nA");
}

TEST(DeviceModel, AnswersInTheOrderOfTheLines) {
    const std::vector<Bytes> frames =
        AnswerTo({TextFrame("send 3"), TextFrame("ver"), TextFrame("flood 1"), TextFrame("x")});
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(Text(frames[0]), "sending 3 bytes\r\n");
    // A 3-byte file fits in one frame, so it is a single end frame carrying bytes 0, 1 and 2. It
    // comes before the answer to "ver", so each command's frames are queued before the next line
    // is answered.
    EXPECT_EQ(frames[1], Frame(kFileEnd, std::string{0, 1, 2}));
    EXPECT_EQ(Text(frames[2]), "KRD-TL simulated device, firmware 1.0\r\n");
    EXPECT_EQ(Text(frames[3]).size(), 4091u);
    EXPECT_EQ(Text(frames[4]), "x\r\n");
}

TEST(DeviceModel, UnplugIsRequestedOnceAndNotAnswered) {
    DeviceModel model;
    model.TakeHostFrame(TextFrame("unplug 250"));
    EXPECT_FALSE(model.HasFrame());
    // Taking the request clears it, so a second call returns nullopt.
    EXPECT_EQ(model.TakeUnplugRequest(), 250u);
    EXPECT_EQ(model.TakeUnplugRequest(), std::nullopt);
}

TEST(DeviceModel, TakeFrameStoresWhatFitsAndReturnsTheWholeLength) {
    DeviceModel model;
    Bytes big(5000, 0x5A);
    model.QueueRawFrame(big);
    Bytes out(4096 + 8, 0xEE);
    // Only 4096 bytes of the 5000-byte frame are stored, yet the whole length is returned and the
    // frame is still removed from the queue. The 0xEE guard bytes show nothing is written past the
    // span. An empty queue returns 0.
    EXPECT_EQ(model.TakeFrame(std::span(out.data(), 4096)), 5000u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4096), Bytes(4096, 0x5A));
    EXPECT_EQ(Bytes(out.begin() + 4096, out.end()), Bytes(8, 0xEE));
    EXPECT_FALSE(model.HasFrame());
    EXPECT_EQ(model.TakeFrame(out), 0u);
}

TEST(DeviceModel, ResetDropsQueuedFramesAndAFileInProgress) {
    DeviceModel model;
    // "send 100000" queues a text frame and 25 file frames (24 × 4092 + 1792).
    model.TakeHostFrame(TextFrame("send 100000"));
    model.TakeHostFrame(Frame(kFileData, "abc"));
    model.Reset();
    EXPECT_FALSE(model.HasFrame());
    // The end frame alone gives 9 bytes, which shows that Reset also dropped the "abc" of the file
    // in progress.
    model.TakeHostFrame(Frame(kFileEnd, "123456789"));
    EXPECT_EQ(JoinedText(TakeAllFrames(model)), "file received: 9 bytes, CRC-32 CBF43926\r\n");
}

}  // namespace
