#include "platform/edit_control.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// The characters of Ctrl with a letter that the control takes as commands.
constexpr char kCtrlC = 0x03;
constexpr char kCtrlV = 0x16;
constexpr char kCtrlX = 0x18;
constexpr char kCtrlZ = 0x1A;

}  // namespace

void EditControl::SetWindowText(std::string text) {
    m_text = std::move(text);
    Select(0, 0);
    m_modified = false;
    m_undo.reset();
    m_typingRun = false;
}

void EditControl::LimitText(int limit) {
    m_limit = std::max(limit, 0);
}

void EditControl::SetSel(int start, int end) {
    Select(Clamp(start), Clamp(end));
}

// `anchor` and `caret` lie within the text.
void EditControl::Select(int anchor, int caret) {
    m_sel = Selection{std::min(anchor, caret), std::max(anchor, caret)};
    m_caretAtStart = caret < anchor;
}

void EditControl::ReplaceSel(std::string_view text, bool canUndo) {
    const Selection replaced = m_sel;
    const std::string_view fitted = FitToLimit(text, replaced);
    if (canUndo) {
        m_undo =
            UndoRecord{replaced.start, m_text.substr(replaced.start, replaced.end - replaced.start),
                       std::string(fitted)};
    } else {
        m_undo.reset();
    }
    Replace(replaced, fitted);
}

bool EditControl::Undo() {
    if (!m_undo) {
        return false;
    }
    // Every change of the text either records itself here or empties the record, so the
    // recorded insertion still stands at its position.
    UndoRecord& record = *m_undo;
    const int insertedEnd = record.position + static_cast<int>(record.inserted.size());
    Replace(Selection{record.position, insertedEnd}, record.removed);
    std::swap(record.removed, record.inserted);
    Select(record.position, record.position + static_cast<int>(record.inserted.size()));
    return true;
}

void EditControl::EmptyUndoBuffer() {
    m_undo.reset();
}

ClipboardRequest EditControl::ProcessKeyDown(unsigned nChar, KeyState keys) {
    const bool collapsed = m_sel.start == m_sel.end;
    switch (nChar) {
        case VK_DELETE:
            if (keys.shift) {
                return ClipboardRequest::Cut;
            }
            Erase(collapsed ? Selection{Caret(), Clamp(Caret() + 1)} : m_sel);
            return ClipboardRequest::None;
        case VK_INSERT:
            if (keys.control) {
                return ClipboardRequest::Copy;
            }
            return keys.shift ? ClipboardRequest::Paste : ClipboardRequest::None;
        default:
            break;
    }
    if (const std::optional<int> target = NavigationTarget(nChar, keys)) {
        Select(keys.shift ? GetAnchor() : *target, *target);
    }
    return ClipboardRequest::None;
}

// Where a navigation key takes the caret; nothing for any other key. Page Up and Page Down
// scroll the window as far as they move.
std::optional<int> EditControl::NavigationTarget(unsigned nChar, KeyState keys) {
    const bool collapsed = m_sel.start == m_sel.end;
    const int caret = Caret();
    switch (nChar) {
        case VK_LEFT:
            return collapsed || keys.shift ? Clamp(caret - 1) : m_sel.start;
        case VK_RIGHT:
            return collapsed || keys.shift ? Clamp(caret + 1) : m_sel.end;
        case VK_HOME:
            return keys.control ? 0 : LineStart(caret);
        case VK_END:
            return keys.control ? GetWindowTextLength() : LineEnd(caret);
        case VK_UP:
        case VK_DOWN:
            return MoveByRows(caret, nChar == VK_UP ? -1 : 1);
        case VK_PRIOR:
        case VK_NEXT: {
            const int page = m_rows != nullptr ? m_rows->PageRows() : 1;
            const int target = MoveByRows(caret, nChar == VK_PRIOR ? -page : page);
            if (m_rows != nullptr) {
                m_rows->ScrollRows(m_rows->RowOfPosition(target) - m_rows->RowOfPosition(caret));
            }
            return target;
        }
        default:
            return std::nullopt;
    }
}

ClipboardRequest EditControl::ProcessChar(char ch) {
    switch (ch) {
        case '\r':
            Type(kLineBreak);
            break;
        case '\b':
            Erase(m_sel.start == m_sel.end ? Selection{Clamp(Caret() - 1), Caret()} : m_sel);
            break;
        case '\t':
            Type(std::string_view(&ch, 1));
            break;
        case kCtrlC:
            return ClipboardRequest::Copy;
        case kCtrlV:
            return ClipboardRequest::Paste;
        case kCtrlX:
            return ClipboardRequest::Cut;
        case kCtrlZ:
            Undo();
            break;
        default:
            if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) {
                Type(std::string_view(&ch, 1));
            }
    }
    return ClipboardRequest::None;
}

int EditControl::Clamp(int position) const {
    return std::clamp(position, 0, GetWindowTextLength());
}

int EditControl::LineStart(int position) const {
    const std::size_t lastBreak =
        position < 2 ? std::string::npos : m_text.rfind(kLineBreak, position - 2);
    return lastBreak == std::string::npos ? 0 : static_cast<int>(lastBreak + kLineBreak.size());
}

// The end of the line that begins at or before `position`: just before its line break, or the
// end of the text for the last line.
int EditControl::LineEnd(int position) const {
    const std::size_t nextBreak = m_text.find(kLineBreak, LineStart(position));
    return nextBreak == std::string::npos ? GetWindowTextLength() : static_cast<int>(nextBreak);
}

// The position `rows` rows below `position` (above, when negative), at the same x, no further
// than the first or the last row. Without the window's rows, every line is a row.
int EditControl::MoveByRows(int position, int rows) const {
    if (m_rows == nullptr) {
        for (int i = 0; i < std::abs(rows); ++i) {
            position = MoveByLine(position, rows < 0);
        }
        return position;
    }
    const int row = m_rows->RowOfPosition(position);
    const int target = std::clamp(row + rows, 0, m_rows->RowCount() - 1);
    if (target == row) {
        return position;
    }
    return Clamp(m_rows->PositionAt(target, m_rows->XOfPosition(position)));
}

// The same column of the neighbouring line, or that line's end when it is shorter. On the
// first or last line the position stays.
int EditControl::MoveByLine(int position, bool up) const {
    const int start = LineStart(position);
    const int column = position - start;
    int target = 0;
    if (up) {
        if (start == 0) {
            return position;
        }
        target = LineStart(start - static_cast<int>(kLineBreak.size()));
    } else {
        const int end = LineEnd(position);
        if (end == GetWindowTextLength()) {
            return position;
        }
        target = end + static_cast<int>(kLineBreak.size());
    }
    return std::min(target + column, LineEnd(target));
}

// A user's typed text in place of the selection, whole or not at all.
void EditControl::Type(std::string_view text) {
    const Selection replaced = m_sel;
    if (FitToLimit(text, replaced).size() < text.size()) {
        return;
    }
    const bool extendsRun =
        m_typingRun && m_undo && replaced.start == replaced.end &&
        replaced.start == m_undo->position + static_cast<int>(m_undo->inserted.size());
    if (extendsRun) {
        m_undo->inserted.append(text);
    } else {
        m_undo =
            UndoRecord{replaced.start, m_text.substr(replaced.start, replaced.end - replaced.start),
                       std::string(text)};
    }
    Replace(replaced, text);
    m_typingRun = true;
}

// A user's removal of the range `erased`; an empty range changes nothing.
void EditControl::Erase(Selection erased) {
    if (erased.start == erased.end) {
        return;
    }
    m_undo = UndoRecord{erased.start, m_text.substr(erased.start, erased.end - erased.start), {}};
    Replace(erased, {});
}

std::string_view EditControl::FitToLimit(std::string_view text, Selection replaced) const {
    const long long kept = GetWindowTextLength() - (replaced.end - replaced.start);
    const long long room = std::max(0LL, m_limit - kept);
    return text.substr(0, static_cast<std::size_t>(std::min<long long>(room, text.size())));
}

// Puts `text` in place of the range `replaced` (inside the text), leaves the caret after it
// and marks the control modified when anything changed.
void EditControl::Replace(Selection replaced, std::string_view text) {
    const int removedCount = replaced.end - replaced.start;
    m_text.replace(replaced.start, removedCount, text);
    const int caret = replaced.start + static_cast<int>(text.size());
    Select(caret, caret);
    m_typingRun = false;
    if (removedCount > 0 || !text.empty()) {
        m_modified = true;
    }
}
