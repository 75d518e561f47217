// The link session: opening and closing the link, and keeping to one receiver at a time.

#include <system_error>

#include "CorvexUsb.h"
#include "link/document.h"
#include "link/frames.h"

void COmbrixtp2Doc::SetLinkOpen(bool open) {
    m_bLinkOpen.store(open);
}

void COmbrixtp2Doc::OnUsbOpen() {
    if (m_bLinkOpen.load()) {
        return;
    }
    // The receiver of an earlier open still owns g_rxFrame and the receiving side of the
    // device until it finds the flag clear; a later tick opens the link once it has ended.
    if (m_bReceiverRunning.load()) {
        return;
    }
    JoinEndedReceiver();
    // While no thread can be started, opening the device would only wake it for nothing.
    if (m_bReceiverStartFailed && !ReceiverCanStart()) {
        return;
    }

    m_nInitResult = cxInit();
    if (m_nInitResult == 0) {
        m_bAccessDenied = false;
        return;
    }
    m_nDevice = 0;
    if (const int result = cxOpen(m_nDevice); result != 0) {
        ReportOpenFailure(result);
        return;
    }
    const int wakeLength = BuildTextFrame("\n");
    if (cxSend(m_nDevice, wakeLength, &g_txFrame) < 0) {
        return;  // the device stays open; the next attempt starts again from cxInit
    }

    m_bRecvWriteFailed.store(false);  // a new link: the next file the device sends is written
    SetLinkOpen(true);
    if (!StartReceiver()) {
        FailReceiverStart();
        return;
    }
    m_bAccessDeniedReported = false;
    m_bReceiverStartFailed = false;
    m_bAccessDenied = false;
    AppendOutput(kMsgOpened);
}

void COmbrixtp2Doc::ReportOpenFailure(int result) {
    // Failed opens are silent, since the timer retries them every tick; but a device the user
    // may not open never opens by retrying, so that one is said, once.
    m_bAccessDenied = result == CX_OPEN_ACCESS_DENIED;
    if (result == CX_OPEN_ACCESS_DENIED && !m_bAccessDeniedReported) {
        m_bAccessDeniedReported = true;
        AppendOutput(kMsgAccessDenied);
    }
}

void COmbrixtp2Doc::OnUsbClose() {
    cxClose(m_nDevice);
    AppendOutput(kMsgClosed);
    SetLinkOpen(false);
}

bool COmbrixtp2Doc::StartReceiver() {
    m_bReceiverRunning.store(true);
    try {
        m_receiver = LaunchReceiver([this] {
            ReceiverThreadProc(this);
            m_bReceiverRunning.store(false);
        });
    } catch (const std::system_error&) {
        m_bReceiverRunning.store(false);
        return false;
    }
    return true;
}

void COmbrixtp2Doc::FailReceiverStart() {
    // Without a receiver nothing would ever be received, and a set flag would stop every later
    // attempt: give the device up again, say so once, and let a later tick try again.
    SetLinkOpen(false);
    cxClose(m_nDevice);
    if (!m_bReceiverStartFailed) {
        m_bReceiverStartFailed = true;
        AppendOutput(kMsgReceiverFailed);
    }
}

bool COmbrixtp2Doc::ReceiverCanStart() {
    try {
        LaunchReceiver([] {}).join();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void COmbrixtp2Doc::JoinEndedReceiver() {
    // Called only once the receiver has said it ended: the join just collects the thread.
    if (m_receiver.joinable()) {
        m_receiver.join();
    }
}
