/*
 * Runs the terminal view. An edit control holds the terminal text, with the line being typed at
 * its end. A document sends lines and files, and a host provides redraws, fonts, dialogs, timers
 * and the clipboard. Output enters through AppendOutput, which trims the front when the limit
 * would be passed and makes the end the next input start. Keys enter through HandleKeyDown: Enter
 * first sends the text from the input start, and any other key first moves the caret to the end.
 * The control's modify flag marks a line under way, and StartLineAtEnd moves the input start only
 * while it is clear.
 */
#include "terminal/terminal_view.h"

#include <algorithm>

#include "link/document.h"
#include "terminal/font_settings.h"
#include "terminal/utf8_text.h"

namespace {

// The length of the terminal text once a trimming append has put its text in.
long long TrimmedLength(long long limit) {
    // If the limit were 1000 and the reserve 100, a trimming append would leave 900 bytes, so the
    // next appends need not trim again; a limit not above the reserve is used whole.
    return limit > COmbrixtp2View::kTrimReserve ? limit - COmbrixtp2View::kTrimReserve : limit;
}

}  // namespace

COmbrixtp2View::COmbrixtp2View() : m_settingsPath(SettingsFilePath()) {}

COmbrixtp2View::~COmbrixtp2View() = default;

void COmbrixtp2View::SetDocument(COmbrixtp2Doc* document) {
    m_pDocument = document;
    // The sender follows the document: with no document there is no sender, and SendTypedLine only
    // logs.
    m_lineSender = document != nullptr ? &document->QueuedLines() : nullptr;
    if (document != nullptr) {
        document->SetView(this);
    }
}

void COmbrixtp2View::SetHost(ViewHost* host) {
    // A new host drops the font, which came from the old host's factory, and the drop
    // registration, so OnInitialUpdate registers again with the new host.
    if (host != m_host) {
        m_font.reset();
        m_bDropTargetRegistered = false;
    }
    m_host = host;
}

int COmbrixtp2View::OnCreate() {
    // The default limit holds until OnInitialUpdate sets the terminal's own limit.
    m_edit.LimitText(EditControl::kDefaultLimit);
    Invalidate();
    return 0;
}

void COmbrixtp2View::OnInitialUpdate() {
    Invalidate();
    // Registration is tried once per host; a failed attempt is tried again at the next
    // OnInitialUpdate.
    if (!m_bDropTargetRegistered && m_host != nullptr) {
        m_bDropTargetRegistered = m_host->RegisterDropTarget();
    }
    LoadFont();
    m_edit.LimitText(kTerminalLimit);
    if (m_host != nullptr) {
        m_host->SetTimer(kReopenTimerId, kReopenPeriodMs);
    }
}

// Every id is handled alike: the document's OnUsbOpen is called and the log is flushed.
void COmbrixtp2View::OnTimer([[maybe_unused]] unsigned nIDEvent) {
    if (m_pDocument != nullptr) {
        m_pDocument->OnUsbOpen();
    }
    FlushLog();
}

bool COmbrixtp2View::CanTimerRest([[maybe_unused]] unsigned nIDEvent) const {
    // The timer may rest only while the link is open and the log holds nothing unwritten;
    // otherwise its ticks keep coming to reopen the link or flush the log.
    return m_pDocument != nullptr && m_pDocument->IsLinkOpen() && !m_log.HasUnwritten();
}

void COmbrixtp2View::SetWindowText(std::string text) {
    m_edit.SetWindowText(std::move(text));
    Invalidate();
}

void COmbrixtp2View::LoadFont() {
    m_font.reset();
    if (m_host != nullptr) {
        m_font = LoadFontSettings(m_host->Fonts(), m_settingsPath);
        m_host->SetFont(m_font.get());
    }
}

void COmbrixtp2View::OnToolFont() {
    if (m_host == nullptr) {
        return;
    }
    FontFactory& fonts = m_host->Fonts();
    std::optional<LogFont> current;
    if (m_font) {
        current = fonts.RecordOf(*m_font);
    }
    // A cancelled dialog returns early and leaves the current font in place.
    const std::optional<FontChoice> choice =
        m_host->Dialogs().ChooseFont(current ? &*current : nullptr);
    if (!choice) {
        return;
    }
    // The old font goes before the new one is made. A failed creation hands the host a null font
    // and writes no settings.
    m_font.reset();
    m_font = fonts.CreateFontIndirect(choice->record);
    m_host->SetFont(m_font.get());
    if (m_font) {
        // Choosing the same record again keeps the stored size setting rather than the dialog's
        // point size.
        const bool unchanged = current && choice->record == *current;
        WriteFontSettings(choice->record,
                          unchanged ? FontSizeSetting(m_settingsPath) : choice->pointSize,
                          m_settingsPath);
    }
}

void COmbrixtp2View::OnFileTransfer() {
    if (m_host == nullptr) {
        return;
    }
    if (const std::optional<std::string> path = m_host->Dialogs().ChooseFileToSend()) {
        TransferFile(*path);
    }
}

void COmbrixtp2View::OnReceiveFile() {
    if (m_host == nullptr) {
        return;
    }
    if (const std::optional<std::string> path = m_host->Dialogs().ChooseReceiveFile()) {
        // The chosen path is echoed into the terminal before the document takes it.
        EchoLine(*path);
        if (m_pDocument != nullptr) {
            m_pDocument->SetReceivePath(*path);
        }
    }
}

// Queues the file; at its turn the path is echoed, then the file goes. Returns at once.
void COmbrixtp2View::TransferFile(const std::string& path) {
    if (m_pDocument != nullptr) {
        // The lambda holds its own copy of the path, so the echo still works after the caller's
        // string is gone.
        m_pDocument->QueueTransfer(path, [this, path] { EchoLine(path); });
    }
}

unsigned COmbrixtp2View::OnDragEnter([[maybe_unused]] const DropData& data,
                                     [[maybe_unused]] unsigned keyState) {
    // Entry offers no effect; OnDragOver picks the effect from the keys held.
    return DROPEFFECT_NONE;
}

unsigned COmbrixtp2View::OnDragOver([[maybe_unused]] const DropData& data, unsigned keyState) {
    const bool control = (keyState & MK_CONTROL) != 0;
    const bool shift = (keyState & MK_SHIFT) != 0;
    // Ctrl+Shift links and Shift alone moves; Ctrl alone or no keys copies.
    if (control && shift) {
        return DROPEFFECT_LINK;
    }
    return shift && !control ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

void COmbrixtp2View::OnDragLeave() {}

bool COmbrixtp2View::OnDrop(const DropData& data, [[maybe_unused]] unsigned dropEffect) {
    OnDragLeave();
    // Only a file list is accepted. Each file is queued in list order, whatever effect was asked
    // for.
    if (!data.files) {
        return false;
    }
    for (const std::string& path : *data.files) {
        TransferFile(path);
    }
    return true;
}

bool COmbrixtp2View::IsTransferring() const {
    return m_pDocument != nullptr && m_pDocument->IsTransferring();
}

bool COmbrixtp2View::HasSelection() const {
    const Selection sel = m_edit.GetSel();
    return sel.start != sel.end;
}

bool COmbrixtp2View::CanPaste() const {
    return m_host != nullptr && m_host->IsClipboardTextAvailable();
}

void COmbrixtp2View::OnEditCopy() {
    if (!HasSelection() || m_host == nullptr) {
        return;
    }
    const Selection sel = m_edit.GetSel();
    m_host->SetClipboardText(m_edit.GetWindowText().substr(sel.start, sel.end - sel.start));
}

void COmbrixtp2View::OnEditCut() {
    if (!HasSelection() || m_host == nullptr) {
        return;
    }
    OnEditCopy();
    m_edit.ReplaceSel({}, true);
    Invalidate();
}

void COmbrixtp2View::OnEditPaste() {
    if (!CanPaste()) {
        return;
    }
    std::string text = m_host->GetClipboardText();
    // With no NUL, find returns npos and min keeps the whole text; otherwise the text stops at the
    // first NUL.
    text.resize(std::min(text.size(), text.find('\0')));
    const Selection sel = m_edit.GetSel();
    // The selection counts as already gone. Example: limit 100, text 90, selection 5 gives kept 85
    // and room 15, so a longer paste is cut back to the start of the character at byte 15.
    const long long kept = m_edit.GetWindowTextLength() - (sel.end - sel.start);
    const auto room = static_cast<std::size_t>(std::max(0LL, m_edit.GetLimitText() - kept));
    if (text.size() > room) {
        text.resize(CharacterStart(text, room));
    }
    m_edit.ReplaceSel(text, true);
    Invalidate();
}

void COmbrixtp2View::OnEditUndo() {
    m_edit.Undo();
    Invalidate();
}

void COmbrixtp2View::Invalidate() {
    if (m_host != nullptr) {
        m_host->Invalidate();
    }
}

void COmbrixtp2View::AppendOutput(std::string text) {
    // The log gets the whole text even when trimming shows only its tail.
    LogOutput(text);
    const std::string_view shown = MakeRoomFor(text);
    const int end = m_edit.GetWindowTextLength();
    // Output always goes at the end, whatever the caret. The input start moves past it, and the
    // cleared modify flag lets the next key start a fresh line there.
    m_edit.SetSel(end, end);
    m_edit.ReplaceSel(shown, false);
    m_nInputStart = m_edit.GetSel().start;
    m_edit.SetModify(false);
    Invalidate();
}

void COmbrixtp2View::EchoLine(std::string text) {
    LogEcho(text);
    m_edit.ReplaceSel(text, false);
    m_edit.ReplaceSel("\r\n", false);
    // Setting modify keeps the input start, so the echo becomes part of the line the next Enter
    // sends; LogSentLine leaves out of the log what LogEcho already wrote.
    m_edit.SetModify(true);
    Invalidate();
}

void COmbrixtp2View::HandleKeyDown(const KeyEvent& key) {
    if (key.alt) {
        return;
    }
    // Escape during a transfer only cancels it: the control never sees the key.
    if (key.nChar == VK_ESCAPE && IsTransferring()) {
        m_pDocument->CancelTransfer();
        return;
    }
    KeyDown(key.nChar, KeyState{key.shift, key.control});
    ProcessChars(key.chars);
    Invalidate();
}

// The control's handling of the characters a key produced, a whole character at a time.
void COmbrixtp2View::ProcessChars(std::string_view chars) {
    // A multi-byte character is handled as a whole. Example: a two-byte character goes in only if
    // kept plus 2 fits the limit, so the limit never splits it. Single bytes may ask for a
    // clipboard action.
    for (std::size_t i = 0; i < chars.size();) {
        const int length = DecodeChar(chars, i).length;
        if (chars[i] == '\b') {
            EraseCharacterBeforeCaret();
        } else if (length == 1) {
            CarryOut(m_edit.ProcessChar(chars[i]));
        } else {
            const Selection sel = m_edit.GetSel();
            const long long kept = m_edit.GetWindowTextLength() - (sel.end - sel.start);
            if (kept + length <= m_edit.GetLimitText()) {
                for (int k = 0; k < length; ++k) {
                    m_edit.ProcessChar(chars[i + k]);
                }
            }
        }
        i += static_cast<std::size_t>(length);
    }
}

// Backspace: the selection goes, or else the whole character before the caret.
void COmbrixtp2View::EraseCharacterBeforeCaret() {
    const Selection sel = m_edit.GetSel();
    // Example: caret at 5 after a two-byte character at 3..5 selects 3..5, so the control's
    // backspace erases both bytes.
    if (sel.start == sel.end && sel.start > 0) {
        const std::size_t start =
            CharacterStart(m_edit.GetWindowText(), static_cast<std::size_t>(sel.start - 1));
        m_edit.SetSel(static_cast<int>(start), sel.end);
    }
    m_edit.ProcessChar('\b');
}

void COmbrixtp2View::HandleKeyUp(const KeyEvent& key) {
    if (key.alt) {
        return;
    }
    // Alt keys are skipped here too, like in HandleKeyDown.
    OnKeyUp(key.nChar, key.nRepCnt, key.nFlags);
}

void COmbrixtp2View::OnKeyDown(unsigned nChar, [[maybe_unused]] unsigned nRepCnt,
                               [[maybe_unused]] unsigned nFlags) {
    KeyDown(nChar, KeyState{});
}

// The key-down handler with the modifier keys the control's own handling sees.
void COmbrixtp2View::KeyDown(unsigned nChar, KeyState keys) {
    // Enter sends before the control adds its line break, so the sent line lacks it.
    if (nChar == VK_RETURN) {
        SendTypedLine();
    } else {
        StartLineAtEnd();
    }
    ProcessKeyDown(nChar, keys);
}

void COmbrixtp2View::CarryOut(ClipboardRequest request) {
    switch (request) {
        case ClipboardRequest::Copy:
            OnEditCopy();
            break;
        case ClipboardRequest::Cut:
            OnEditCut();
            break;
        case ClipboardRequest::Paste:
            OnEditPaste();
            break;
        case ClipboardRequest::None:
            break;
    }
}

void COmbrixtp2View::OnKeyUp(unsigned nChar, [[maybe_unused]] unsigned nRepCnt,
                             [[maybe_unused]] unsigned nFlags) {
    if (nChar == VK_RETURN) {
        // Clears the modify flag that the control's own handling of Enter may have set, so the
        // next key marks a new input start.
        m_edit.SetModify(false);
    }
}

// Sends the text from the input start to the end. The line break that Enter is about to put in
// is not in the text yet; the caret plays no part.
void COmbrixtp2View::SendTypedLine() {
    const std::string& text = m_edit.GetWindowText();
    // The input start is clamped to the text, which trimming or edits may have shortened; a
    // negative start sends the whole text.
    m_nInputStart = std::min(m_nInputStart, m_edit.GetWindowTextLength());
    const std::string line = text.substr(static_cast<std::size_t>(std::max(m_nInputStart, 0)));
    LogSentLine(line);
    if (m_lineSender != nullptr) {
        m_lineSender->SendLine(line);
    }
    m_edit.SetModify(false);
}

void COmbrixtp2View::StartLineAtEnd() {
    const int end = m_edit.GetWindowTextLength();
    m_edit.SetSel(end, end);
    // While a line is under way its start stays put; only a fresh line takes the end as its start.
    if (!m_edit.GetModify()) {
        m_nInputStart = m_edit.GetSel().start;
        m_edit.SetModify(true);
    }
}

// The control's own handling of a key, then the caret moved off the inside of a character:
// Right to the character's end, every other key to its start. Then its clipboard request.
void COmbrixtp2View::ProcessKeyDown(unsigned nChar, KeyState keys) {
    const ClipboardRequest request = m_edit.ProcessKeyDown(nChar, keys);
    const std::string& text = m_edit.GetWindowText();
    const int anchor = m_edit.GetAnchor();
    const auto caret = static_cast<std::size_t>(m_edit.GetCaret());
    // Example: a three-byte character at 10..13 and the caret at 11 snaps to 13 for Right and to
    // 10 for any other key.
    const auto snapped = static_cast<int>(nChar == VK_RIGHT ? CharacterEnd(text, caret)
                                                            : CharacterStart(text, caret));
    // When anchor equals caret there was no selection, so both ends move to the snapped caret;
    // otherwise the anchor stays.
    m_edit.SetSel(anchor == static_cast<int>(caret) ? snapped : anchor, snapped);
    CarryOut(request);
}

// Trims the front of the terminal text when `text` would pass the limit, and returns the part
// of `text` that is to be shown: all of it, unless it alone is longer than a trimmed terminal.
std::string_view COmbrixtp2View::MakeRoomFor(std::string_view text) {
    const long long limit = m_edit.GetLimitText();
    const std::string& old = m_edit.GetWindowText();
    const long long incoming = static_cast<long long>(text.size());
    const long long room = limit - static_cast<long long>(old.size()) - incoming;
    // Example with limit 1000 and trimmed length 900: old 950 plus incoming 100 gives room -50, so
    // 800 bytes of the old text are kept and 900 remain.
    if (room >= 0) {
        return text;
    }
    const long long trimmed = TrimmedLength(limit);
    // Incoming text longer than the trimmed length clears the terminal, counts all the old text as
    // trimmed, and shows only the incoming text's last bytes.
    if (incoming > trimmed) {
        m_nTrimmedTotal += static_cast<long long>(old.size());
        m_edit.SetWindowText(std::string());
        return text.substr(static_cast<std::size_t>(incoming - trimmed));
    }
    const auto keptOld = static_cast<std::size_t>(trimmed - incoming);
    // The trimmed total counts every byte dropped from the front since the start; the window
    // compares it with its last seen value when it syncs.
    m_nTrimmedTotal += static_cast<long long>(old.size() - keptOld);
    m_edit.SetWindowText(old.substr(old.size() - keptOld));
    return text;
}
