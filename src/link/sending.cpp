// Sending: typed lines as text frames, files as data frames closed by an end frame.

#include <sys/stat.h>

#include <cstdio>

#include "CorvexUsb.h"
#include "link/document.h"
#include "link/frames.h"

namespace {

std::uint64_t FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

int COmbrixtp2Doc::SendLine(const std::string& line) {
    const int length = BuildTextFrame(line);
    if (length < 0) {
        AppendOutput(kMsgLineTooLong);
        return -1;
    }
    return ReportSendResult(cxSend(m_nDevice, length, &g_txFrame), length);
}

void COmbrixtp2Doc::OnTransferNow() {
    // Sending only reads the file, so read access is all it asks for; the exclusive lock still
    // keeps another program from holding it at the same time.
    m_nSendOpenFlags = kFileModeRead;
    if (!m_sendFile.Open(m_szSendPath, m_nSendOpenFlags)) {
        AppendOutput(kMsgTransferFailed);
        return;
    }
    SendFileFrames();
    m_sendFile.Close();
}

int COmbrixtp2Doc::SendFileFrames() {
    const std::uint64_t size = m_transferProgress ? FileSize(m_szSendPath) : 0;
    std::uint64_t sent = 0;
    for (;;) {
        const std::ptrdiff_t count = ReadSendFile(g_txFrame.payload, FRAME_MAX_PAYLOAD);
        if (count < 0) {
            AppendOutput(kMsgTransferFailed);
            return -1;
        }
        const int length = FinishFileFrame(static_cast<int>(count));
        if (ReportSendResult(cxSend(m_nDevice, length, &g_txFrame), length) != 0) {
            return -1;
        }
        if (count == 0) {
            return 0;  // the end frame has gone
        }
        sent += static_cast<std::uint64_t>(count);
        if (m_transferProgress) {
            m_transferProgress(m_szSendPath, sent, size);
        }
    }
}

std::ptrdiff_t COmbrixtp2Doc::ReadSendFile(void* buffer, std::size_t count) {
    return m_sendFile.Read(buffer, count);
}

void COmbrixtp2Doc::OpenAndTransfer() {
    OnUsbOpen();
    OnTransferNow();
}

int COmbrixtp2Doc::ReportSendResult(int result, int length) {
    if (result < 0) {
        // The device stays open: the receiver's own failed receive, or the next open, deals
        // with it.
        AppendOutput(kMsgDisconnected);
        m_bLinkOpen.store(false);
        return -1;
    }
    if (result != length) {
        char message[64];
        std::snprintf(message, sizeof message, kMsgSentOnly, result);
        AppendOutput(message);
        return -1;
    }
    return 0;
}
