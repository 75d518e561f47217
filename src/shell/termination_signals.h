#pragma once
// SIGINT, SIGTERM and SIGHUP (Ctrl+C in the terminal that started the program, the session
// ending, kill) close the main window as Exit does, so the link is ended, the receiver joined
// and the settings written, instead of the process dying in the middle of a transfer. A second
// such signal, after the first was handled, ends the process the ordinary way, in case closing
// hangs.

#include <QPointer>
#include <QSocketNotifier>

#include <functional>

#include <signal.h>

class TerminationSignals {
  public:
    // Blocks the signals in the calling thread; threads started afterwards inherit that, so
    // make this first in main, before Qt or the link start any thread.
    TerminationSignals();
    // Stops watching and unblocks the signals again.
    ~TerminationSignals();

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // From now on a signal runs `onSignal` on the UI thread, from the event loop, for as long as
    // the QCoreApplication lives.
    void Watch(std::function<void()> onSignal);

  private:
    void OnReadable();

    sigset_t m_signals{};
    sigset_t m_previousMask{};
    int m_fd = -1;
    QPointer<QSocketNotifier> m_notifier;  // the application's child
    std::function<void()> m_onSignal;
};
