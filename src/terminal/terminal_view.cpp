#include "terminal/terminal_view.h"

#include <algorithm>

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

void COmbrixtp2View::HandleKeyDown(const KeyEvent& key) {
    if (key.alt) {
        return;
    }
    OnKeyDown(key.nChar, key.nRepCnt, key.nFlags);
    for (const char ch : key.chars) {
        m_edit.ProcessChar(ch);
    }
}

void COmbrixtp2View::HandleKeyUp(const KeyEvent& key) {
    if (key.alt) {
        return;
    }
    OnKeyUp(key.nChar, key.nRepCnt, key.nFlags);
}

void COmbrixtp2View::OnKeyDown(unsigned nChar, [[maybe_unused]] unsigned nRepCnt,
                               [[maybe_unused]] unsigned nFlags) {
    if (nChar == VK_RETURN) {
        SendTypedLine();
    } else {
        StartLineAtEnd();
    }
    m_edit.ProcessKeyDown(nChar);
}

void COmbrixtp2View::OnKeyUp(unsigned nChar, [[maybe_unused]] unsigned nRepCnt,
                             [[maybe_unused]] unsigned nFlags) {
    if (nChar == VK_RETURN) {
        m_edit.SetModify(false);
    }
}

// Sends the text from the input start to the end. The line break that Enter is about to put in
// is not in the text yet; the caret plays no part.
void COmbrixtp2View::SendTypedLine() {
    const std::string& text = m_edit.GetWindowText();
    m_nInputStart = std::min(m_nInputStart, m_edit.GetWindowTextLength());
    const std::string line = text.substr(static_cast<std::size_t>(std::max(m_nInputStart, 0)));
    if (m_lineSender != nullptr) {
        m_lineSender->SendLine(line);
    }
    m_edit.SetModify(false);
}

void COmbrixtp2View::StartLineAtEnd() {
    const int end = m_edit.GetWindowTextLength();
    m_edit.SetSel(end, end);
    if (!m_edit.GetModify()) {
        m_nInputStart = m_edit.GetSel().start;
        m_edit.SetModify(true);
    }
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
