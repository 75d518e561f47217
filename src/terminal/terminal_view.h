#pragma once
// The terminal view: the program's one window, an edit control holding the whole terminal text.
// This is its behaviour, free of any toolkit; the Qt window draws the control, forwards events
// here and provides the window system's services (ViewHost). Everything runs on the UI thread.
//
// The text is 8-bit; the window shows valid UTF-8 sequences in it as characters. Whatever the
// view moves or removes for a key or a command, it moves or removes a whole such character, so
// the caret never comes to stand inside one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/line_sender.h"
#include "link/terminal_output.h"
#include "platform/edit_control.h"
#include "platform/font_record.h"
#include "platform/session_log.h"
#include "terminal/view_host.h"

class COmbrixtp2Doc;

// Drop effects, as the platform numbers them.
constexpr unsigned DROPEFFECT_NONE = 0;
constexpr unsigned DROPEFFECT_COPY = 1;
constexpr unsigned DROPEFFECT_MOVE = 2;
constexpr unsigned DROPEFFECT_LINK = 4;
// Key-state bits that come with a drag.
constexpr unsigned MK_SHIFT = 4;
constexpr unsigned MK_CONTROL = 8;

// What a drag brings, as far as the terminal is concerned.
struct DropData {
    // The full paths of the dragged files, in the list's order; none when the data offers no
    // file list.
    std::optional<std::vector<std::string>> files;
};

// One key as the window receives it.
struct KeyEvent {
    unsigned nChar = 0;  // virtual-key code (VK_RETURN, VK_BACK, ..., or the key's own code)
    // The characters the key produces, in order, for the control to put in: the key's text,
    // "\r" for Enter, "\b" for Backspace, "\t" for Tab; none for keys without a character
    // (Shift, Ctrl, the arrows, Delete).
    std::string chars;
    bool alt = false;    // pressed together with Alt: a system key, which the view does not handle
    bool shift = false;  // Shift held
    bool control = false;  // Ctrl held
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
    // The limit from the first initial update on.
    static constexpr int kTerminalLimit = 10240;
    // The timer that keeps reopening the link.
    static constexpr unsigned kReopenTimerId = 1;
    static constexpr unsigned kReopenPeriodMs = 200;

    // The settings file is that of this user (SettingsFilePath) until SetSettingsPath says
    // otherwise.
    COmbrixtp2View();
    ~COmbrixtp2View() override;

    COmbrixtp2View(const COmbrixtp2View&) = delete;
    COmbrixtp2View& operator=(const COmbrixtp2View&) = delete;

    // ---- Wiring ----

    // The document the view reaches the link through. The view becomes the document's first
    // view (its terminal) and the document the view's line sender. It must outlive the view.
    void SetDocument(COmbrixtp2Doc* document);
    COmbrixtp2Doc* GetDocument() const { return m_pDocument; }

    // The window's services; the window sets itself when it is made and null when it goes.
    // Without a host the view keeps its text and sends lines, but has no font, timer, drop
    // target, dialogs or clipboard. A new host (or none) ends what the old one provided: the
    // font it made is released and the drop target is registered anew at the next initial
    // update.
    void SetHost(ViewHost* host);

    // The settings file that the font is read from and written to.
    void SetSettingsPath(std::string path) { m_settingsPath = std::move(path); }
    const std::string& GetSettingsPath() const { return m_settingsPath; }

    // ---- Life ----

    // The window has been made: the text is empty, the limit 1,048,575, the modified flag
    // clear. Returns 0 (the control always exists).
    int OnCreate();

    // In this order: redraw; register the drop target (once: later calls find it
    // registered); make the font from the settings file and show it; limit 10240 (longer text
    // stays until the next output trims it); timer 1 of 200 ms, which replaces a running one.
    void OnInitialUpdate();

    // Every tick, whatever the id: the document opens the link unless it is open, and the
    // session log writes out what it holds.
    void OnTimer(unsigned nIDEvent);
    // Whether a tick of timer `nIDEvent` would do nothing now: the link is open and the session
    // log has nothing left to write out. The host may leave such ticks out (ViewHost::SetTimer).
    bool CanTimerRest(unsigned nIDEvent) const;

    // Replaces the whole text, without regard to the limit (new document, document loaded):
    // the modified flag clear, nothing to undo, the caret at 0. The input start stays.
    void SetWindowText(std::string text);

    // ---- Font ----

    // The Font command: the font dialog starts on the terminal's font (the default font when
    // it has none). Cancelled: nothing changes. Confirmed: the old font goes, the chosen one
    // is made and shown, and the fifteen keys are written to the settings file. When the font
    // cannot be made the terminal shows the default font and nothing is written. A confirmed
    // font that is the terminal's own (OK without a change) writes every key as it was, "Size"
    // included.
    void OnToolFont();

    // The terminal's font; null before the first initial update or when none could be made.
    const Font* GetFont() const { return m_font.get(); }

    // ---- File commands and drops ----

    // File Transfer: the chosen file is queued; at its turn its path is echoed (EchoLine),
    // becomes the send path and is transferred (opening the link if need be) by the document's
    // sender, while the window goes on. Cancelled: nothing happens.
    void OnFileTransfer();
    // Receive File: the chosen path is echoed and becomes the receive path for the next file
    // the device sends; a failure to open it will be reported again. Cancelled: nothing.
    void OnReceiveFile();

    // The drop target. A drag entering shows no effect; moving over the terminal it shows the
    // effect the keys ask for: Ctrl and Shift link, Ctrl copy, Shift move, neither copy. A drop
    // without a file list is refused (false); a file list is taken (true) and each file in it,
    // in the list's order, is queued, then echoed and transferred at its turn, before the next
    // is echoed. Paths may be of any length.
    unsigned OnDragEnter(const DropData& data, unsigned keyState);
    unsigned OnDragOver(const DropData& data, unsigned keyState);
    void OnDragLeave();
    bool OnDrop(const DropData& data, unsigned dropEffect);

    // ---- Edit commands, at the selection as the edit control has them ----

    // Cut and Copy put the selected bytes on the clipboard (Cut then removes them, undoably);
    // without a selection they do nothing. Paste puts the clipboard's text, up to a NUL in it,
    // in place of the selection, cut to the limit at a character's end. Undo takes back the
    // last user edit. Each of them except Copy sets the modified flag when it changes the text.
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditUndo();
    bool CanCut() const { return HasSelection(); }
    bool CanCopy() const { return HasSelection(); }
    bool CanPaste() const;
    bool CanUndo() const { return m_edit.CanUndo(); }

    // ---- Output and line input ----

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
    // produces. A key pressed with Alt does nothing here; Esc while a file is queued or being
    // sent cancels the transfer and does nothing else. A multi-byte character that does not
    // fit the limit whole is not put in; Backspace removes a whole character.
    void HandleKeyDown(const KeyEvent& key);
    // The window's entry for a key's release: the key-up handler. Nothing for a key with Alt.
    void HandleKeyUp(const KeyEvent& key);

    // Key-down handler. Enter: sends the text from the input start (lowered to the text's
    // length if it lay beyond it) to the end through the line sender, whatever the caret, then
    // clears the modified flag. Any other key, Shift and Ctrl alone included: puts the caret at
    // the end (a selection collapses, nothing is deleted) and, when no line is under way, starts
    // one there (input start at the end, modified flag set). Then the control handles the key
    // (EditControl::ProcessKeyDown) with the Shift and Ctrl of the KeyEvent that HandleKeyDown
    // was given (neither when this is called directly). So a navigation key moves
    // (or, with Shift, selects) from the end for that one key, and a clipboard key finds the
    // selection collapsed at the end: Ctrl+C and Ctrl+Insert copy nothing, Ctrl+X cuts
    // nothing, Ctrl+V pastes at the end. The clipboard requests of keys and characters are
    // carried out as the Edit commands are.
    void OnKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    // Key-up handler: the release of Enter ends the line (the modified flag is cleared).
    void OnKeyUp(unsigned nChar, unsigned nRepCnt, unsigned nFlags);

    // ---- Session log ----

    // Said in the terminal when the log cannot go on; the log has stopped then.
    static constexpr const char* kMsgLogOpenFailed = "\r\nLog File Open Failed\r\n";
    static constexpr const char* kMsgLogWriteFailed = "\r\nLog File Write Failed\r\n";

    // From now on everything the terminal is given is appended to the file at `path`: output
    // as it arrives (before any trimming), each echoed path with its CR LF, and each line sent
    // at Enter with the CR LF that ends it (without what an echo already logged), each line
    // time-stamped when `timestamps`. A log open before is closed first. Returns false, said in
    // the terminal, when the file cannot be opened. The log is written out at every tick of the
    // timer (200 ms) and when it stops; a failed write is said once and stops it.
    bool StartLog(const std::string& path, bool timestamps);
    void StopLog();
    bool IsLogging() const { return m_log.IsOpen(); }
    SessionLog& GetLog() { return m_log; }

    EditControl& GetEditCtrl() { return m_edit; }
    const EditControl& GetEditCtrl() const { return m_edit; }

    // Where the line being typed begins; 0 until the first output or key.
    int GetInputStart() const { return m_nInputStart; }

    // How many characters output trimming has removed from the front of the text since the
    // view was made. The window keeps its line layout across a trim by it.
    long long GetTrimmedTotal() const { return m_nTrimmedTotal; }

  private:
    std::string_view MakeRoomFor(std::string_view text);
    void SendTypedLine();
    void StartLineAtEnd();
    void KeyDown(unsigned nChar, KeyState keys);
    void ProcessKeyDown(unsigned nChar, KeyState keys);
    void ProcessChars(std::string_view chars);
    void CarryOut(ClipboardRequest request);
    void EraseCharacterBeforeCaret();
    void LoadFont();
    void TransferFile(const std::string& path);
    bool IsTransferring() const;
    bool HasSelection() const;
    void LogOutput(std::string_view text);
    void LogEcho(std::string_view text);
    void LogSentLine(std::string_view line);
    void LogText(std::string_view text);
    void FlushLog();
    void ReportLogWriteFailed();
    void Invalidate();

    // The view's own members, in their established order.
    int m_nInputStart = 0;
    std::unique_ptr<Font> m_font;
    bool m_bDropTargetRegistered = false;

    EditControl m_edit;
    LineSender* m_lineSender = nullptr;
    COmbrixtp2Doc* m_pDocument = nullptr;
    ViewHost* m_host = nullptr;
    std::string m_settingsPath;
    long long m_nTrimmedTotal = 0;
    SessionLog m_log;
    std::string m_loggedEchoes;  // what echoes logged of the line under way
};
