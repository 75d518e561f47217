#include "shell/transfer_pane.h"

#include "link/progress_text.h"

TransferPane::TransferPane(COmbrixtp2Doc& document, Show show, QString idleText)
    : m_document(document), m_show(std::move(show)), m_idleText(std::move(idleText)) {
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &TransferPane::Refresh);
    // Called on the worker's thread: the refresh itself is queued to the UI thread.
    m_document.SetActivityNotice(
        [this] { QMetaObject::invokeMethod(this, &TransferPane::Refresh, Qt::QueuedConnection); });
}

TransferPane::~TransferPane() {
    m_document.SetActivityNotice({});
}

void TransferPane::Refresh() {
    const COmbrixtp2Doc::SendProgress send = m_document.GetSendProgress();
    const COmbrixtp2Doc::ReceiveProgress receive = m_document.GetReceiveProgress();
    const bool receiving = receive.state == COmbrixtp2Doc::ReceiveState::kReceiving;
    if (!send.active && !receiving) {
        Finish(receive);
        return;
    }
    std::string text;
    if (send.active) {
        text = SendProgressText(send.path, send.sent, send.size,
                                std::chrono::steady_clock::now() - send.started);
    }
    if (receiving) {
        text += (text.empty() ? "" : "; ") + ReceiveProgressText(receive.path, receive.written);
    }
    m_show(QString::fromStdString(text));
    m_busy = true;
    m_shownReceive = receive.state;
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

// Nothing goes or comes any more: the end of a received file is said once, and progress that
// was showing gives way to the idle text.
void TransferPane::Finish(const COmbrixtp2Doc::ReceiveProgress& receive) {
    m_timer.stop();
    const bool newEnd = receive.state != m_shownReceive;
    if (newEnd && receive.state == COmbrixtp2Doc::ReceiveState::kReceived) {
        m_show(QString::fromStdString(ReceivedText(receive.path, receive.written)));
    } else if (newEnd && receive.state == COmbrixtp2Doc::ReceiveState::kNoReceiveFile) {
        m_show(QString::fromStdString(NoReceiveFileText()));
    } else if (m_busy) {
        m_show(m_idleText);
    }
    m_busy = false;
    m_shownReceive = receive.state;
}
