// The terminal's session log: what enters the terminal, written to a file as it enters.

#include "terminal/terminal_view.h"

bool COmbrixtp2View::StartLog(const std::string& path, bool timestamps) {
    if (!m_log.Open(path, timestamps)) {
        AppendOutput(kMsgLogOpenFailed);
        return false;
    }
    m_loggedEchoes.clear();
    return true;
}

void COmbrixtp2View::StopLog() {
    if (!m_log.Close()) {
        AppendOutput(kMsgLogWriteFailed);
    }
}

void COmbrixtp2View::LogOutput(std::string_view text) {
    m_loggedEchoes.clear();  // output ends the line under way
    LogText(text);
}

void COmbrixtp2View::LogEcho(std::string_view text) {
    std::string echoed(text);
    echoed += "\r\n";
    m_loggedEchoes += echoed;
    LogText(echoed);
}

// The line as it was sent, less what echoes already put in the log, and the CR LF that Enter
// puts in the terminal after it.
void COmbrixtp2View::LogSentLine(std::string_view line) {
    if (line.starts_with(m_loggedEchoes)) {
        line.remove_prefix(m_loggedEchoes.size());
    }
    m_loggedEchoes.clear();
    std::string sent(line);
    sent += "\r\n";
    LogText(sent);
}

void COmbrixtp2View::LogText(std::string_view text) {
    if (m_log.IsOpen() && !m_log.Write(text)) {
        ReportLogWriteFailed();
    }
}

void COmbrixtp2View::FlushLog() {
    if (m_log.IsOpen() && !m_log.Flush()) {
        ReportLogWriteFailed();
    }
}

void COmbrixtp2View::ReportLogWriteFailed() {
    // The log is closed by now, so the message goes to the terminal only.
    AppendOutput(kMsgLogWriteFailed);
}
