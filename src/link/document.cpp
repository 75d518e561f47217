#include "link/document.h"

#include "CorvexUsb.h"

COmbrixtp2Doc::COmbrixtp2Doc(UiHandoff& handoff)
    : m_handoff(handoff),
      m_sender([this](const SendQueue::Job& job) { RunSendJob(job); },
               [this](std::function<void()> body) { return LaunchSender(std::move(body)); }) {}

COmbrixtp2Doc::~COmbrixtp2Doc() {
    ShutDownLink();
}

void COmbrixtp2Doc::ShutDownLink() {
    // The workers may be anywhere in their loops: waiting in cxRcv or cxSend (the close ends
    // the wait), pausing (the receiver finds the flag clear afterwards), between two frames
    // (the sender finds the cancel) or waiting for an append (closing the hand-off releases
    // it). Only then can they be joined without a deadlock.
    m_sender.CancelFiles();
    m_bLinkOpen.store(false);
    cxClose(m_nDevice);
    m_handoff.Close();
    m_sender.Stop();
    if (m_receiver.joinable()) {
        m_receiver.join();
    }
}

void COmbrixtp2Doc::AppendOutput(std::string text) {
    // On the UI thread the hand-off runs the append at once; from a worker it waits until the
    // UI thread has performed it. A closed hand-off (shut-down) drops it.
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

std::thread COmbrixtp2Doc::LaunchSender(std::function<void()> body) {
    return std::thread(std::move(body));
}

void COmbrixtp2Doc::SetActivityNotice(std::function<void()> notice) {
    std::lock_guard lock(m_noticeMutex);
    m_activityNotice = std::move(notice);
}

void COmbrixtp2Doc::NotifyActivity() {
    std::lock_guard lock(m_noticeMutex);
    if (m_activityNotice) {
        m_activityNotice();
    }
}
