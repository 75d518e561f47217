#include "terminal/terminal_view.h"

namespace {

// The length of the terminal text once a trimming append has put its text in.
long long TrimmedLength(long long limit) {
    return limit > COmbrixtp2View::kTrimReserve ? limit - COmbrixtp2View::kTrimReserve : limit;
}

}  // namespace

void COmbrixtp2View::AppendOutput(std::string text) {
    const std::string_view shown = MakeRoomFor(text);
    const int end = m_edit.GetWindowTextLength();
    m_edit.SetSel(end, end);
    m_edit.ReplaceSel(shown, false);
    m_nInputStart = m_edit.GetSel().start;
    m_edit.SetModify(false);
}

void COmbrixtp2View::EchoLine(std::string text) {
    m_edit.ReplaceSel(text, false);
    m_edit.ReplaceSel("\r\n", false);
    m_edit.SetModify(true);
}

// Trims the front of the terminal text when `text` would pass the limit, and returns the part
// of `text` that is to be shown: all of it, unless it alone is longer than a trimmed terminal.
std::string_view COmbrixtp2View::MakeRoomFor(std::string_view text) {
    const long long limit = m_edit.GetLimitText();
    const std::string& old = m_edit.GetWindowText();
    const long long incoming = static_cast<long long>(text.size());
    const long long room = limit - static_cast<long long>(old.size()) - incoming;
    if (room >= 0) {
        return text;
    }
    const long long trimmed = TrimmedLength(limit);
    if (incoming > trimmed) {
        m_edit.SetWindowText(std::string());
        return text.substr(static_cast<std::size_t>(incoming - trimmed));
    }
    const long long keptOld = trimmed - incoming;
    m_edit.SetWindowText(old.substr(old.size() - static_cast<std::size_t>(keptOld)));
    return text;
}
