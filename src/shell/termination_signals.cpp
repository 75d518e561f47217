/*
 * The constructor blocks the three signals and reads them from a signalfd instead, which Watch
 * hooks to the event loop. The first signal drains the descriptor, restores the earlier mask and
 * runs the callback once.
 */
#include "shell/termination_signals.h"

#include <QCoreApplication>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

TerminationSignals::TerminationSignals() {
    sigemptyset(&m_signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&m_signals, signal);
    }
    // Blocking must come before signalfd: an unblocked signal would take its default action and
    // end the process instead of becoming readable.
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previousMask);
    m_fd = signalfd(-1, &m_signals, SFD_NONBLOCK | SFD_CLOEXEC);
}

TerminationSignals::~TerminationSignals() {
    delete m_notifier;
    if (m_fd >= 0) {
        close(m_fd);
    }
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

void TerminationSignals::Watch(std::function<void()> onSignal) {
    if (m_fd < 0) {
        return;
    }
    m_onSignal = std::move(onSignal);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { OnReadable(); });
}

void TerminationSignals::OnReadable() {
    signalfd_siginfo info{};
    // Drains every queued signal, so one burst runs the callback once.
    while (read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    // The next signal reaches this thread, unblocked now, and ends the process.
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    m_notifier->setEnabled(false);
    m_onSignal();
}
