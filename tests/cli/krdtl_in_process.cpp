// krdtl's run in this process on the simulated device of the library's own objects: its test
// controls pull the device out in the middle of a send, and the thread sanitizer sees the
// receiver, the hand-off and the end of the program.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "cli/krdtl.h"
#include "sim_control.h"
#include "support/temp_files.h"

namespace {

class KrdtlInProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        corvexusb::sim::Reset();
        unsetenv("KRDTL_DEVICE");
        WriteFile(folder.File("in"), "");
    }
    void TearDown() override { corvexusb::sim::Reset(); }

    int Run(const std::vector<std::string>& args) {
        const int in = ::open(folder.File("in").c_str(), O_RDONLY);
        const int out = ::open(folder.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(folder.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int status = RunKrdtl(args, CliStreams{in, out, err});
        ::close(in);
        ::close(out);
        ::close(err);
        return status;
    }
    TempFolder folder;
};

TEST_F(KrdtlInProcess, AnUnplugDuringASendEndsWithStatus1AndSaysSo) {
    const std::string path = folder.File("big");
    WriteFile(path, std::string(100000, 'k'));
    corvexusb::sim::UnplugAtHostFrame(5);  // the wake frame, then the fourth data frame
    EXPECT_EQ(Run({"--link", "sim", "send", path, path}), 1);
    EXPECT_EQ(Contents(folder.File("err")), "krdtl: USB Disconnected\n");
    EXPECT_EQ(corvexusb::sim::ReadCounters().hostFrames, 4) << "nothing sent after the unplug";
}

TEST_F(KrdtlInProcess, AnUnplugDuringATermSessionEndsWithStatus1) {
    WriteFile(folder.File("in"), "unplug 60000\nver\n");
    EXPECT_EQ(Run({"--link", "sim", "term"}), 1);
    EXPECT_EQ(Contents(folder.File("err")), "krdtl: USB Disconnected\n");
}

TEST_F(KrdtlInProcess, AReceiveWhileLinesGoEndsCleanAtItsLastFrame) {
    const std::string received = folder.File("received");
    WriteFile(folder.File("in"), "send 20000\nver\nhelp\n");
    EXPECT_EQ(Run({"--link", "sim", "term", "--receive", received, "--quiet", "50"}), 0);
    const std::string bytes = Contents(received);
    ASSERT_EQ(bytes.size(), 20000u);
    EXPECT_EQ(bytes[19999], static_cast<char>(19999 % 251));
    EXPECT_EQ(Contents(folder.File("err")), "");
}

TEST_F(KrdtlInProcess, NoDeviceAtAllEndsWithStatus1AtOnce) {
    corvexusb::sim::UnplugFor(std::chrono::minutes(1));
    EXPECT_EQ(Run({"--link", "sim", "term"}), 1);
    EXPECT_EQ(Contents(folder.File("err")), "krdtl: no KRD-TL device attached\n");
}

}  // namespace
