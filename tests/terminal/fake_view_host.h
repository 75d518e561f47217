#pragma once
// The window's services as the view's tests see them: a log of what the view asked for, fonts
// that are their records, dialogs that answer from a script, and a clipboard string.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_font_factory.h"
#include "terminal/terminal_view.h"

class FakeDialogs : public TerminalDialogs {
  public:
    std::optional<std::string> ChooseFileToSend() override { return Next(filesToSend); }
    std::optional<std::string> ChooseReceiveFile() override { return Next(receiveFiles); }
    std::optional<FontChoice> ChooseFont(const LogFont* initial) override {
        fontDialogStartedOn.push_back(initial != nullptr ? std::optional<LogFont>(*initial)
                                                         : std::nullopt);
        return Next(fonts);
    }

    // The answers, in order; none left: the dialog is cancelled.
    std::deque<std::optional<std::string>> filesToSend;
    std::deque<std::optional<std::string>> receiveFiles;
    std::deque<std::optional<FontChoice>> fonts;
    std::vector<std::optional<LogFont>> fontDialogStartedOn;

  private:
    template <typename T>
    static std::optional<T> Next(std::deque<std::optional<T>>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class FakeViewHost : public ViewHost {
  public:
    explicit FakeViewHost(const COmbrixtp2View& view) : m_view(view) {}

    void Invalidate() override { ++invalidations; }
    void SetTimer(unsigned id, unsigned elapseMs) override {
        timers[id] = elapseMs;
        Log("timer " + std::to_string(id) + " " + std::to_string(elapseMs));
    }
    bool RegisterDropTarget() override {
        Log("register drop target");
        return registrationSucceeds;
    }
    FontFactory& Fonts() override { return fonts; }
    void SetFont(const Font* font) override {
        shownFont = font != nullptr ? std::optional<LogFont>(fonts.RecordOf(*font)) : std::nullopt;
        Log(font != nullptr ? "font " + std::string(FaceName(*shownFont)) : "default font");
    }
    TerminalDialogs& Dialogs() override { return dialogs; }
    bool IsClipboardTextAvailable() const override { return clipboard.has_value(); }
    std::string GetClipboardText() const override { return clipboard.value_or(""); }
    void SetClipboardText(const std::string& text) override { clipboard = text; }

    // What the view asked for, each with the limit the terminal had at that moment.
    std::vector<std::string> log;
    std::map<unsigned, unsigned> timers;  // the running timers: id, period
    bool registrationSucceeds = true;
    std::optional<LogFont> shownFont;  // none: the default font
    int invalidations = 0;
    FakeFontFactory fonts;
    FakeDialogs dialogs;
    std::optional<std::string> clipboard;

  private:
    void Log(const std::string& what) {
        log.push_back(what + ", limit " + std::to_string(m_view.GetEditCtrl().GetLimitText()));
    }

    const COmbrixtp2View& m_view;
};
