// The document against the real link library's simulated device: a typed line answered, a file
// of 1 MiB sent and acknowledged with its size and CRC-32.

#include <cstdio>
#include <cstdlib>

#include "link/document_harness.h"
#include "link/terminal_messages.h"
#include "support/temp_files.h"

namespace {

class SimIntegration : public DocumentHarness {
  protected:
    void ResetLinkLibrary() override { ::setenv("KRDTL_LINK", "sim", 1); }

    bool DrainUntilShown(const std::string& text) {
        return DrainUntil([&] { return terminal.Text().find(text) != std::string::npos; });
    }
};

// The CRC-32 of IEEE 802.3, bit by bit, independent of the library's own table.
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

TEST_F(SimIntegration, ATypedLineIsEchoed) {
    document->OnUsbOpen();
    ASSERT_TRUE(DrainUntilShown("ready"));
    EXPECT_EQ(document->SendLine("hello device"), 0);
    EXPECT_TRUE(DrainUntilShown("hello device"));
    EXPECT_EQ(terminal.Text().rfind(msg::kOpened, 0), 0u);
}

TEST_F(SimIntegration, AFileIsAcknowledgedWithItsSizeAndCrc) {
    TempFolder folder;
    std::string contents(1 << 20, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7 + 3);
    const std::string path = folder.File("one-mebibyte.bin");
    WriteFile(path, contents);

    document->SetSendPath(path);
    document->OpenAndTransfer();
    char expected[96];
    std::snprintf(expected, sizeof expected, "file received: %zu bytes, CRC-32 %08X",
                  contents.size(), Crc32(contents));
    EXPECT_TRUE(DrainUntilShown(expected)) << terminal.Text();
}

}  // namespace

// A device paced as a full-speed one: its text keeps arriving while a file goes, and the file
// still arrives whole.
class PacedSimIntegration : public SimIntegration {
  protected:
    void ResetLinkLibrary() override {
        SimIntegration::ResetLinkLibrary();
        ::setenv("KRDTL_SIM_RATE", "full", 1);
    }
    void TearDown() override {
        SimIntegration::TearDown();
        ::unsetenv("KRDTL_SIM_RATE");
    }
};

TEST_F(PacedSimIntegration, DeviceTextKeepsAppearingWhileAFileGoes) {
    TempFolder folder;
    const std::string path = folder.File("half.bin");
    const std::string contents(512 * 1024, 'h');  // about half a second at the full speed
    WriteFile(path, contents);
    document->OnUsbOpen();
    ASSERT_TRUE(DrainUntilShown("ready"));

    document->QueueLine("flood 40");  // about 0.16 s of device text, sent before the file
    document->QueueTransfer(path, {});
    std::size_t shownWhileSending = 0;
    std::size_t appendsSeen = 0;
    ASSERT_TRUE(DrainUntil([&] {
        const std::size_t appends = terminal.Appends().size();
        if (document->IsTransferring()) {
            shownWhileSending += appends - appendsSeen;
        }
        appendsSeen = appends;
        return document->IsSenderIdle();
    }));
    EXPECT_GE(shownWhileSending, 10u);
    char acknowledged[80];
    std::snprintf(acknowledged, sizeof acknowledged, "file received: %zu bytes, CRC-32 %08X",
                  contents.size(), Crc32(contents));
    EXPECT_TRUE(DrainUntilShown(acknowledged));
}
