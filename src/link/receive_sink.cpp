// The received-file sink: file data from the device written to the receive file.

#include "link/document.h"

int COmbrixtp2Doc::WriteReceivedData(const void* data, std::uint32_t count) {
    if (m_bRecvWriteFailed.load()) {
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
    m_bRecvWriteFailed.store(false);
    if (!m_bRecvFileOpen) {
        return;
    }
    // A file whose folder was deleted took every write, yet nobody can ever read it. The close
    // itself may report that earlier writes never reached the disk.
    const bool named = m_recvFile.HasName();
    const bool closed = m_recvFile.Close();
    m_bRecvFileOpen = false;
    NoteReceiveState(ReceiveState::kReceived);
    m_bRecvFailReported.store(false);
    if (!named || !closed) {
        AppendOutput(kMsgFileWriteFailed);
    }
}

void COmbrixtp2Doc::SetReceivePath(std::string path) {
    {
        std::lock_guard lock(m_recvPathMutex);
        m_szRecvPath = std::move(path);
    }
    m_bRecvFailReported.store(false);
    m_bRecvWriteFailed.store(false);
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

void COmbrixtp2Doc::FailReceiveFile() {
    // A full disk or a lost medium: keep what was written, stop writing this file, and drop
    // its remaining frames instead of reopening (and so emptying) it at the next frame.
    m_recvFile.Close();
    m_bRecvFileOpen = false;
    m_bRecvWriteFailed.store(true);
    AppendOutput(kMsgFileWriteFailed);
}
