#pragma once
// A terminal view wired as in the program: its document on the link-library double, a fake
// window, and a settings file and scratch files in a directory of their own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "link/document.h"
#include "support/frame_bytes.h"
#include "support/link_double.h"
#include "support/temp_folder.h"
#include "terminal/fake_view_host.h"
#include "terminal/terminal_view.h"

class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        link_double::Reset();
        view.SetHost(&host);
        view.SetSettingsPath(SettingsPath());
        view.SetDocument(&document);
    }
    std::string SettingsPath() const { return (dir / "KrdtlUsb.ini").string(); }

    // Writes `contents` to `name` in the test's directory; returns the full path.
    std::string WriteFile(const std::string& name, const std::string& contents) const {
        const std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const std::string& Text() const { return view.GetEditCtrl().GetWindowText(); }

    // Runs the UI side, draining the hand-off as the event loop would, until `done` holds.
    bool DrainUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            handoff.Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Runs the UI side until the document's sender has sent everything queued.
    bool SenderDone() {
        return DrainUntil([this] { return document.IsSenderIdle(); });
    }

    TempFolder scratch;
    const std::filesystem::path& dir = scratch.Path();
    COmbrixtp2View view;
    FakeViewHost host{view};
    UiHandoff handoff;
    // Declared last, so it goes first: it joins its receiver while the view still stands.
    COmbrixtp2Doc document{handoff};
};

// The bytes of the frames handed to cxSend, each as a string, the header included.
inline std::vector<std::string> SentFrames() {
    std::vector<std::string> frames;
    for (const link_double::Bytes& frame : link_double::SentFrames()) {
        frames.emplace_back(frame.begin(), frame.end());
    }
    return frames;
}

// A frame as the host sends it, as a string.
inline std::string Frame(std::uint16_t type, const std::string& payload) {
    return test_frames::AsString(test_frames::Frame(type, payload));
}

inline const std::string kWakeFrame = test_frames::AsString(test_frames::kWakeFrame);
