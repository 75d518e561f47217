// Progress of the file being sent and of the file being received: counters that the workers
// store as they go and the UI reads when it likes, so that nothing is formatted per frame.

#include <sys/stat.h>

#include "link/document.h"

void COmbrixtp2Doc::BeginSendProgress() {
    struct stat info {};
    const bool known = ::stat(m_szSendPath.c_str(), &info) == 0;
    {
        std::lock_guard lock(m_progressMutex);
        m_progressSendPath = m_szSendPath;
        m_progressSendStart = std::chrono::steady_clock::now();
    }
    m_nSendSize.store(known ? static_cast<std::uint64_t>(info.st_size) : 0);
    m_nSendSent.store(0);
    m_bSending.store(true);
    NotifyActivity();
}

void COmbrixtp2Doc::EndSendProgress() {
    m_bSending.store(false);
    NotifyActivity();
}

COmbrixtp2Doc::SendProgress COmbrixtp2Doc::GetSendProgress() const {
    SendProgress progress;
    progress.active = m_bSending.load();
    progress.sent = m_nSendSent.load(std::memory_order_relaxed);
    progress.size = m_nSendSize.load();
    std::lock_guard lock(m_progressMutex);
    progress.path = m_progressSendPath;
    progress.started = m_progressSendStart;
    return progress;
}

void COmbrixtp2Doc::NoteReceiveStart(const std::string& path) {
    {
        std::lock_guard lock(m_progressMutex);
        m_progressRecvPath = path;
    }
    m_nRecvWritten.store(0);
    NoteReceiveState(ReceiveState::kReceiving);
}

void COmbrixtp2Doc::NoteReceiveState(ReceiveState state) {
    if (m_recvState.exchange(state) != state) {
        NotifyActivity();
    }
}

COmbrixtp2Doc::ReceiveProgress COmbrixtp2Doc::GetReceiveProgress() const {
    ReceiveProgress progress;
    progress.state = m_recvState.load();
    progress.written = m_nRecvWritten.load(std::memory_order_relaxed);
    std::lock_guard lock(m_progressMutex);
    progress.path = m_progressRecvPath;
    return progress;
}
