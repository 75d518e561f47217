// Sending: typed lines as text frames, files as data frames closed by an end frame, one after
// another on the sender thread.

#include <cstdio>

#include "CorvexUsb.h"
#include "link/document.h"
#include "link/frames.h"

int COmbrixtp2Doc::QueuedLineSender::SendLine(const std::string& line) {
    m_document.QueueLine(line);
    return 0;
}

void COmbrixtp2Doc::QueueTransfer(std::string path, std::function<void()> onUiStart) {
    m_sender.Post({SendQueue::JobKind::kFile, std::move(path), std::move(onUiStart)});
}

void COmbrixtp2Doc::QueueLine(std::string line) {
    m_sender.Post({SendQueue::JobKind::kLine, std::move(line), {}});
}

void COmbrixtp2Doc::CancelTransfer() {
    const SendQueue::Cancelled cancelled = m_sender.CancelFiles();
    // A file under way says so itself when it stops; files that had not begun are said here.
    if (!cancelled.stopping && cancelled.dropped > 0) {
        AppendOutput(kMsgTransferCancelled);
    }
}

void COmbrixtp2Doc::RunSendJob(const SendQueue::Job& job) {
    if (job.kind == SendQueue::JobKind::kLine) {
        SendLine(job.text);
        return;
    }
    // The file's turn: what the UI shows of it first, and the link, are the UI thread's.
    const bool ready = m_handoff.RunOnUiThread([this, &job] {
        if (job.onUiStart) {
            job.onUiStart();
        }
        SetSendPath(job.text);
        OnUsbOpen();
    });
    if (!ready) {
        return;  // shutting down
    }
    const int result = TransferSendFile();
    if (m_sender.TakeCancel() && result != kSendCancelled) {
        // The cancel came after the file's last frame: the files behind it were dropped.
        AppendOutput(kMsgTransferCancelled);
    }
}

int COmbrixtp2Doc::SendLine(const std::string& line) {
    const int length = BuildTextFrame(g_sendFrame, line);
    if (length < 0) {
        AppendOutput(kMsgLineTooLong);
        return -1;
    }
    return ReportSendResult(cxSend(m_nDevice, length, &g_sendFrame), length);
}

void COmbrixtp2Doc::OnTransferNow() {
    TransferSendFile();
}

int COmbrixtp2Doc::TransferSendFile() {
    // Sending only reads the file, so read access is all it asks for; the exclusive lock still
    // keeps another program from holding it at the same time.
    m_nSendOpenFlags = kFileModeRead;
    if (!m_sendFile.Open(m_szSendPath, m_nSendOpenFlags)) {
        AppendOutput(kMsgTransferFailed);
        return -1;
    }
    BeginSendProgress();
    const int result = SendFileFrames();
    m_sendFile.Close();
    EndSendProgress();
    if (result == kSendCancelled) {
        AppendOutput(kMsgTransferCancelled);
    }
    return result;
}

int COmbrixtp2Doc::SendFileFrames() {
    std::uint64_t sent = 0;
    for (;;) {
        if (m_sender.CancelRequested()) {
            return kSendCancelled;
        }
        const std::ptrdiff_t count = ReadSendFile(g_sendFrame.payload, FRAME_MAX_PAYLOAD);
        if (count < 0) {
            AppendOutput(kMsgTransferFailed);
            return -1;
        }
        const int length = FinishFileFrame(g_sendFrame, static_cast<int>(count));
        if (ReportSendResult(cxSend(m_nDevice, length, &g_sendFrame), length) != 0) {
            return -1;
        }
        if (count == 0) {
            return 0;  // the end frame has gone
        }
        sent += static_cast<std::uint64_t>(count);
        m_nSendSent.store(sent, std::memory_order_relaxed);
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
