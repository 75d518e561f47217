#pragma once
// The terminal view: the program's one window, an edit control holding the whole terminal text.
// This is its behaviour, free of any toolkit; the Qt window draws the control and forwards
// events here. Everything runs on the UI thread.

#include <string>
#include <string_view>

#include "link/line_sender.h"
#include "link/terminal_output.h"
#include "platform/edit_control.h"

// One key as the window receives it.
struct KeyEvent {
    unsigned nChar = 0;  // virtual-key code (VK_RETURN, VK_BACK, ..., or the key's own code)
    // The characters the key produces, in order, for the control to put in: the key's text,
    // "\r" for Enter, "\b" for Backspace, "\t" for Tab; none for keys without a character
    // (Shift, Ctrl, the arrows, Delete).
    std::string chars;
    bool alt = false;  // pressed together with Alt: a system key, which the view does not handle
    unsigned nRepCnt = 1;
    unsigned nFlags = 0;
};

// The terminal as a line terminal: whatever the user types goes to the end of the text, and
// Enter sends everything typed since the start of the line (the input start) as one line. The
// modified flag tells whether a line is under way.
class COmbrixtp2View : public TerminalOutput {
  public:
    // The room a trimming append leaves free below the limit, so that output is never cut.
    static constexpr int kTrimReserve = 1024;

    // Appends `text` unchanged at the end of the terminal, whatever was selected (a selection
    // collapses to the end; nothing of it is deleted). When the text would pass the limit, the
    // oldest characters go first, at an exact count and without regard to lines: 1024 plus the
    // overflow, so that the terminal then holds limit - 1024 characters. A text longer than
    // that replaces the terminal's whole text by its own last limit - 1024 characters. (With a
    // limit of 1024 or less there is no room to keep free: the limit itself is the mark.)
    // Afterwards the caret and the input start stand at the end, the modified flag is clear and
    // nothing is left to undo.
    void AppendOutput(std::string text) override;

    // Puts `text` and then CR LF in place of the selection, as if typed (each cut at the limit
    // if need be), and sets the modified flag, so that the next Enter sends them as part of the
    // line under way. The input start stays where it is.
    void EchoLine(std::string text);

    // The link that Enter hands each line to; it must outlive the view. Null: lines are dropped.
    void SetLineSender(LineSender* sender) { m_lineSender = sender; }

    // The window's entry for one key press, also for each auto-repeat of a key held down: the
    // key-down handler, then the control's own handling of the key and of each character it
    // produces. A key pressed with Alt does nothing here.
    void HandleKeyDown(const KeyEvent& key);
    // The window's entry for a key's release: the key-up handler. Nothing for a key with Alt.
    void HandleKeyUp(const KeyEvent& key);

    // Key-down handler. Enter: sends the text from the input start (lowered to the text's
    // length if it lay beyond it) to the end through the line sender, whatever the caret, then
    // clears the modified flag. Any other key, Shift and Ctrl alone included: puts the caret at
    // the end (a selection collapses, nothing is deleted) and, when no line is under way, starts
    // one there (input start at the end, modified flag set). Then the control handles the key.
    void OnKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    // Key-up handler: the release of Enter ends the line (the modified flag is cleared).
    void OnKeyUp(unsigned nChar, unsigned nRepCnt, unsigned nFlags);

    EditControl& GetEditCtrl() { return m_edit; }
    const EditControl& GetEditCtrl() const { return m_edit; }

    // Where the line being typed begins; 0 until the first output or key.
    int GetInputStart() const { return m_nInputStart; }

  private:
    std::string_view MakeRoomFor(std::string_view text);
    void SendTypedLine();
    void StartLineAtEnd();

    int m_nInputStart = 0;
    EditControl m_edit;
    LineSender* m_lineSender = nullptr;
};
