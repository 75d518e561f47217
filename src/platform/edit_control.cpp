#include "platform/edit_control.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

void EditControl::SetWindowText(std::string text) {
    m_text = std::move(text);
    m_sel = Selection{};
    m_modified = false;
    m_undo.reset();
    m_typingRun = false;
}

void EditControl::LimitText(int limit) {
    m_limit = std::max(limit, 0);
}

void EditControl::SetSel(int start, int end) {
    start = Clamp(start);
    end = Clamp(end);
    m_sel = Selection{std::min(start, end), std::max(start, end)};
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
    m_sel = Selection{record.position, record.position + static_cast<int>(record.inserted.size())};
    return true;
}

void EditControl::EmptyUndoBuffer() {
    m_undo.reset();
}

void EditControl::ProcessKeyDown(unsigned nChar) {
    const bool collapsed = m_sel.start == m_sel.end;
    int caret = Caret();
    switch (nChar) {
        case VK_DELETE:
            Erase(collapsed ? Selection{caret, Clamp(caret + 1)} : m_sel);
            return;
        case VK_LEFT:
            caret = collapsed ? Clamp(caret - 1) : m_sel.start;
            break;
        case VK_RIGHT:
            caret = collapsed ? Clamp(caret + 1) : m_sel.end;
            break;
        case VK_HOME:
            caret = LineStart(caret);
            break;
        case VK_END:
            caret = LineEnd(caret);
            break;
        case VK_UP:
        case VK_DOWN:
            caret = MoveVertically(nChar == VK_UP);
            break;
        default:
            return;
    }
    m_sel = Selection{caret, caret};
}

void EditControl::ProcessChar(char ch) {
    switch (ch) {
        case '\r':
            Type(kLineBreak);
            return;
        case '\b':
            Erase(m_sel.start == m_sel.end ? Selection{Clamp(Caret() - 1), Caret()} : m_sel);
            return;
        case '\t':
            Type(std::string_view(&ch, 1));
            return;
        default:
            if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) {
                Type(std::string_view(&ch, 1));
            }
    }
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

// Where Up or Down takes the caret: the same column of the neighbouring line, or that line's
// end when it is shorter. On the first or last line the caret stays.
int EditControl::MoveVertically(bool up) const {
    const int caret = Caret();
    const int start = LineStart(caret);
    const int column = caret - start;
    int target = 0;
    if (up) {
        if (start == 0) {
            return caret;
        }
        target = LineStart(start - static_cast<int>(kLineBreak.size()));
    } else {
        const int end = LineEnd(caret);
        if (end == GetWindowTextLength()) {
            return caret;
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
    m_sel = Selection{caret, caret};
    m_typingRun = false;
    if (removedCount > 0 || !text.empty()) {
        m_modified = true;
    }
}
