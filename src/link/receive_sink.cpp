// The received-file sink: file data from the device written to the receive file.

#include "link/document.h"

int COmbrixtp2Doc::WriteReceivedData(const void* data, std::uint32_t count) {
    if (m_bRecvWriteFailed) {
        return -1;  // the rest of a file whose write failed; reported once already
    }
    if (!m_bRecvFileOpen && !OpenReceiveFile()) {
        return -1;
    }
    if (!m_recvFile.Write(data, count)) {
        FailReceiveFile();
        return -1;
    }
    m_nRecvWritten.fetch_add(count, std::memory_order_relaxed);
    return 0;
}

void COmbrixtp2Doc::CloseReceivedFile() {
    m_bRecvWriteFailed = false;
    if (!m_bRecvFileOpen) {
        return;
    }
    const bool closed = m_recvFile.Close();
    m_bRecvFileOpen = false;
    NoteReceiveState(ReceiveState::kReceived);
    m_bRecvFailReported.store(false);
    if (!closed) {
        // The system may report here that earlier writes never reached the disk.
        AppendOutput(kMsgFileWriteFailed);
    }
}

void COmbrixtp2Doc::SetReceivePath(std::string path) {
    {
        std::lock_guard lock(m_recvPathMutex);
        m_szRecvPath = std::move(path);
    }
    m_bRecvFailReported.store(false);
}

std::string COmbrixtp2Doc::GetReceivePath() const {
    std::lock_guard lock(m_recvPathMutex);
    return m_szRecvPath;
}

bool COmbrixtp2Doc::OpenReceiveFile() {
    m_nRecvOpenFlags = kFileModeCreateReadWrite;
    const std::string path = GetReceivePath();
    if (!m_recvFile.Open(path, m_nRecvOpenFlags)) {
        if (!m_bRecvFailReported.exchange(true)) {
            AppendOutput(kMsgFileOpenFailed);
        }
        if (path.empty()) {
            NoteReceiveState(ReceiveState::kNoReceiveFile);
        }
        return false;
    }
    m_bRecvFileOpen = true;
    NoteReceiveStart(path);
    return true;
}
