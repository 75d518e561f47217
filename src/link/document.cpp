#include "link/document.h"

#include "CorvexUsb.h"

COmbrixtp2Doc::COmbrixtp2Doc(UiHandoff& handoff) : m_handoff(handoff) {}

COmbrixtp2Doc::~COmbrixtp2Doc() {
    ShutDownLink();
}

void COmbrixtp2Doc::ShutDownLink() {
    // The receiver may be anywhere in its loop: waiting in cxRcv (the close ends the wait),
    // pausing (it finds the flag clear afterwards) or waiting for an append (closing the
    // hand-off releases it). Only then can it be joined without a deadlock.
    m_bLinkOpen.store(false);
    cxClose(m_nDevice);
    m_handoff.Close();
    if (m_receiver.joinable()) {
        m_receiver.join();
    }
}

void COmbrixtp2Doc::AppendOutput(std::string text) {
    // On the UI thread the hand-off runs the append at once; from the receiver it waits until
    // the UI thread has performed it. A closed hand-off (shut-down) drops it.
    m_handoff.RunOnUiThread([this, &text] {
        if (m_view != nullptr) {
            m_view->AppendLinkMessage(std::move(text));
        }
    });
}

void COmbrixtp2Doc::AppendDeviceText(std::string text) {
    m_handoff.RunOnUiThread([this, &text] {
        if (m_view != nullptr) {
            m_view->AppendOutput(std::move(text));
        }
    });
}

std::thread COmbrixtp2Doc::LaunchReceiver(std::function<void()> body) {
    return std::thread(std::move(body));
}
