#include "platform/edit_control.h"

#include <algorithm>
#include <utility>

void EditControl::SetWindowText(std::string text) {
    m_text = std::move(text);
    m_sel = Selection{};
    m_modified = false;
    m_undo.reset();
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

int EditControl::Clamp(int position) const {
    return std::clamp(position, 0, GetWindowTextLength());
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
    if (removedCount > 0 || !text.empty()) {
        m_modified = true;
    }
}
