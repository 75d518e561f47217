#pragma once
// The terminal window as the program has it, offscreen: the view and its document on the
// link-library double, the hand-off drained by the event loop, the window shown and active
// beside a second focusable widget, the link open and the initial update done.

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "link/document.h"
#include "platform/qt/qt_ui_handoff_driver.h"
#include "support/link_double.h"
#include "support/temp_folder.h"
#include "terminal/fake_view_host.h"
#include "terminal/qt/terminal_window.h"
#include "terminal/terminal_view.h"

class TerminalWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        link_double::Reset();
        view.SetSettingsPath((dir / "KrdtlUsb.ini").string());
        view.SetDocument(&document);

        frame = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(frame.get());
        window = new TerminalWindow(view, frame.get());
        auto fakeDialogs = std::make_unique<FakeDialogs>();
        dialogs = fakeDialogs.get();
        window->SetDialogs(std::move(fakeDialogs));
        otherWidget = new QLineEdit(frame.get());
        layout->addWidget(window, 1);
        layout->addWidget(otherWidget);
        frame->resize(640, 360);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        window->setFocus();

        document.OnUsbOpen();  // open, so that the timer's ticks change nothing
        view.OnInitialUpdate();
        Settle();
    }

    void TearDown() override { frame.reset(); }

    // Runs the event loop until the window has drawn the view's current text and selection, so
    // that rows on screen, positions under the pointer and the scroll bar match the text.
    void Settle() const {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return window->ShownText() == Text() && window->ShownSelection() == Sel();
        })) << "the window did not catch up with the view's text";
    }

    const std::string& Text() const { return view.GetEditCtrl().GetWindowText(); }
    Selection Sel() const { return view.GetEditCtrl().GetSel(); }

    // Runs the event loop until the document's sender has sent everything queued.
    bool SenderDone() {
        QElapsedTimer waited;
        waited.start();
        while (!document.IsSenderIdle() && waited.elapsed() < 5000) {
            QTest::qWait(1);
        }
        return document.IsSenderIdle();
    }

    // The lines the link was given to send, from their text frames, once all have gone.
    std::vector<std::string> SentLines() {
        EXPECT_TRUE(SenderDone());
        std::vector<std::string> lines;
        for (const link_double::Bytes& sent : link_double::SentFrames()) {
            const bool text = sent.size() >= 5 && sent[2] == 0 && sent[3] == 0;
            if (text) {
                lines.emplace_back(sent.begin() + 4, sent.end() - 1);  // without the NUL
            }
        }
        if (!lines.empty()) {
            lines.erase(lines.begin());  // the wake frame
        }
        return lines;
    }

    std::string WriteFile(const std::string& name, const std::string& contents) const {
        const std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

    double LineHeight() const {
        return std::ceil(QFontMetricsF(window->TerminalFont(), window->viewport()).lineSpacing());
    }
    // The middle of row `row` (counted from the top of the window), `x` pixels in.
    QPoint RowPoint(int row, int x) const {
        return QPoint(x, static_cast<int>((row + 0.5) * LineHeight()));
    }

    TempFolder scratch;
    const std::filesystem::path& dir = scratch.Path();
    COmbrixtp2View view;
    UiHandoff handoff;
    QtUiHandoffDriver driver{handoff};
    // Goes before the hand-off and the view: it joins its receiver while they still stand.
    COmbrixtp2Doc document{handoff};
    std::unique_ptr<QWidget> frame;
    TerminalWindow* window = nullptr;
    QLineEdit* otherWidget = nullptr;
    FakeDialogs* dialogs = nullptr;
};
