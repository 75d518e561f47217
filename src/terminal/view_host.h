#pragma once
// What the terminal view needs from the window system: its window's timer, drop registration
// and font, the file and font dialogs, and the clipboard. The Qt window provides them; tests
// use fakes. Every call is made on the UI thread.

#include <optional>
#include <string>

#include "platform/font_record.h"

// The dialogs of the file and font commands. Each shows its dialog, waits for the user and
// returns what was chosen, or nothing when the dialog was cancelled.
class TerminalDialogs {
  public:
    virtual ~TerminalDialogs() = default;

    // Asks for an existing file of any kind; returns its full path.
    virtual std::optional<std::string> ChooseFileToSend() = 0;
    // Asks for a file to write; an existing one is chosen only once the user has confirmed
    // that it may be replaced. Returns its full path.
    virtual std::optional<std::string> ChooseReceiveFile() = 0;
    // Asks for a screen font, starting from `initial` (the platform's default font when null),
    // style included, with underline and strike-out offered. OK without a change returns
    // `initial` itself.
    virtual std::optional<FontChoice> ChooseFont(const LogFont* initial) = 0;
};

class ViewHost {
  public:
    virtual ~ViewHost() = default;

    // The text, the selection or the caret may have changed: the window redraws them soon.
    // Cheap; a run of calls leads to one redraw.
    virtual void Invalidate() = 0;

    // Starts timer `id` with a period of `elapseMs` milliseconds; each tick calls the view's
    // OnTimer(id). Starting an id that is running replaces that timer. While the view's
    // CanTimerRest(id) holds, the host may leave the ticks out, so that an idle window does not
    // wake for nothing; it asks again whenever it has handled its events, and the ticks it
    // delivers keep the timer's beat (whole periods from the start).
    virtual void SetTimer(unsigned id, unsigned elapseMs) = 0;

    // Makes the window accept drags: they reach the view's drop operations from now on.
    // Returns false when that failed.
    virtual bool RegisterDropTarget() = 0;

    // The platform's fonts; they outlive the view's use of them.
    virtual FontFactory& Fonts() = 0;
    // Shows the text in `font`, made by Fonts(), or in the platform's default font when null.
    // The window keeps what it needs of the font; `font` may go once this returns.
    virtual void SetFont(const Font* font) = 0;

    virtual TerminalDialogs& Dialogs() = 0;

    // The system clipboard, as 8-bit text: what the terminal shows as a character is handed
    // over as that character, and text from the clipboard comes in as UTF-8.
    virtual bool IsClipboardTextAvailable() const = 0;
    // Empty when the clipboard holds no text.
    virtual std::string GetClipboardText() const = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
};
