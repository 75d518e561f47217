#pragma once
// The terminal view: the program's one window, an edit control holding the whole terminal text.
// This is its behaviour, free of any toolkit; the Qt window draws the control and forwards
// events here. Everything runs on the UI thread.

#include <string>
#include <string_view>

#include "link/terminal_output.h"
#include "platform/edit_control.h"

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

    EditControl& GetEditCtrl() { return m_edit; }
    const EditControl& GetEditCtrl() const { return m_edit; }

    // Where the line being typed begins; 0 until the first output or key.
    int GetInputStart() const { return m_nInputStart; }

  private:
    std::string_view MakeRoomFor(std::string_view text);

    int m_nInputStart = 0;
    EditControl m_edit;
};
