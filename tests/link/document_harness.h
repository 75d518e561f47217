#pragma once
// A document wired to a recording terminal and a hand-off that the test thread drains as the
// UI thread would, whatever link library the test links.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/document.h"

// Records every append, with whether the link flag was set at that moment.
class RecordingTerminal : public TerminalOutput {
  public:
    void AppendOutput(std::string text) override {
        std::lock_guard lock(mutex_);
        appends_.push_back(std::move(text));
        if (document_ != nullptr) {
            flagAtAppend_.push_back(document_->IsLinkOpen());
        }
    }
    std::string Text() const {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const auto& text : appends_) all += text;
        return all;
    }
    std::vector<std::string> Appends() const {
        std::lock_guard lock(mutex_);
        return appends_;
    }
    std::vector<bool> FlagAtAppend() const {
        std::lock_guard lock(mutex_);
        return flagAtAppend_;
    }
    // Forgets what was appended and watches `document`'s link flag from now on.
    void Watch(const COmbrixtp2Doc* document) {
        std::lock_guard lock(mutex_);
        appends_.clear();
        flagAtAppend_.clear();
        document_ = document;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> appends_;
    std::vector<bool> flagAtAppend_;
    const COmbrixtp2Doc* document_ = nullptr;
};

// The document and its UI side, whatever link library the test links.
class DocumentHarness : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLinkLibrary();
        // Each document closes its hand-off when it goes, so every document gets a new one.
        handoff = std::make_unique<UiHandoff>();
        handoff->SetWakeUp([this] { ++queuedAppends; });
        document = MakeDocument();
        document->SetView(&terminal);
        terminal.Watch(document.get());
    }
    void TearDown() override {
        document.reset();
        handoff.reset();
    }

    virtual void ResetLinkLibrary() = 0;

    virtual std::unique_ptr<COmbrixtp2Doc> MakeDocument() {
        return std::make_unique<COmbrixtp2Doc>(*handoff);
    }

    // Runs the UI side (draining the hand-off) until `done` holds; false on timeout.
    bool DrainUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            handoff->Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        handoff->Drain();
        return true;
    }

    // Waits, without draining, until `count` appends from the receiver have been queued in all:
    // the receiver is then blocked in the last of them.
    bool AwaitQueuedAppends(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (queuedAppends.load() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool DrainUntilReceiverEnded() {
        return DrainUntil([this] { return !document->IsReceiverRunning(); });
    }

    RecordingTerminal terminal;
    std::unique_ptr<UiHandoff> handoff;
    std::unique_ptr<COmbrixtp2Doc> document;
    std::atomic<int> queuedAppends{0};
};
