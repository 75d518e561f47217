// The whole program, offscreen, with the real link library on the emulated device, as a user
// sees it: the window starts with "USB Opened" and the device's greeting, a line typed into the
// terminal is echoed, an unplug is reported, and after the replug the view's timer opens the
// link again by itself.
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "CorvexUsb.h"
#include "corvexusb/link_test_support.h"
#include "link/document.h"
#include "link/terminal_messages.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/shell_fakes.h"
#include "terminal/qt/terminal_window.h"
#include "terminal/terminal_view.h"
#include "usb/emulated_usb_device.h"

namespace {

using corvexusb::testing::kGreeting;

class ProgramOnUsb : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device.InMockEnvironment()) << "run this test under umockdev-wrapper";
        ASSERT_TRUE(settings.isValid());
        unsetenv("KRDTL_LINK");
        unsetenv("KRDTL_USB_ID");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        device.Plug();
        app = std::make_unique<COmbrixtp2App>(dialogs);
    }
    void TearDown() override {
        app.reset();
        cxClose(0);
        device.Unplug(-ESHUTDOWN);
        usbtest::EmulatedUsbDevice::Second().Unplug(-ESHUTDOWN);
        unsetenv("KRDTL_DEVICE");
        cxInit();
    }

    int Occurrences(const std::string& text) const {
        const std::string& all = app->GetView()->GetEditCtrl().GetWindowText();
        int count = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
    // Runs the event loop (the view's timer, the hand-off) until `text` stands `count` times.
    bool WaitForText(const std::string& text, int count) {
        return QTest::qWaitFor([&] { return Occurrences(text) == count; }, 5000);
    }
    std::string Text() const { return app->GetView()->GetEditCtrl().GetWindowText(); }

    usbtest::EmulatedUsbDevice& device = usbtest::EmulatedUsbDevice::Instance();
    QTemporaryDir settings;
    FakeShellDialogs dialogs;
    std::unique_ptr<COmbrixtp2App> app;
};

TEST_F(ProgramOnUsb, OpensEchoesATypedLineReportsTheUnplugAndReopensAfterTheReplug) {
    ASSERT_TRUE(app->InitInstance(ProgramOptions{}));
    ASSERT_TRUE(WaitForText(std::string(kGreeting), 1)) << Text();
    EXPECT_EQ(Text(), msg::kOpened + std::string(kGreeting));

    QTest::keyClicks(app->GetViewWindow(), "typed in the window");
    QTest::keyClick(app->GetViewWindow(), Qt::Key_Return);
    // Once as typed, once as the device's echo.
    EXPECT_TRUE(WaitForText("typed in the window\r\n", 2)) << Text();

    device.Unplug(-EPROTO);
    ASSERT_TRUE(WaitForText(msg::kDisconnected, 1)) << Text();
    device.Plug();
    ASSERT_TRUE(WaitForText(std::string(kGreeting), 2)) << Text();
    const std::string text = Text();
    EXPECT_EQ(text.substr(text.find(msg::kDisconnected)),
              msg::kDisconnected + msg::kOpened + std::string(kGreeting));
}

TEST_F(ProgramOnUsb, OpensTheChosenOfTwoDevicesAndNamesItInTheLinkPane) {
    usbtest::EmulatedUsbDevice& second = usbtest::EmulatedUsbDevice::Second();
    second.Plug();
    setenv("KRDTL_DEVICE", "KRD0002", 1);
    ASSERT_TRUE(app->InitInstance(ProgramOptions{}));
    ASSERT_TRUE(WaitForText(std::string(kGreeting), 1)) << Text();
    app->GetMainWnd()->OnIdleUpdate();
    EXPECT_EQ(app->GetMainWnd()->IndicatorTexts().back(), "USB Open: 1-2");
    EXPECT_EQ(second.ReadCounters().hostTransfers, 1) << "the wake frame";
    EXPECT_EQ(device.ReadCounters().hostTransfers, 0);

    app->GetDocument()->OnUsbClose();
    app->GetMainWnd()->OnIdleUpdate();
    EXPECT_EQ(app->GetMainWnd()->IndicatorTexts().back(), "Waiting for USB 1209:000d");
}

}  // namespace
