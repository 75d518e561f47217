#pragma once
// Drains a UiHandoff on the Qt UI thread: a queued task makes the UI thread's event loop run
// it soon after, without any thread waiting for the UI thread to notice.

#include <QObject>

#include <atomic>

#include "platform/ui_handoff.h"

class QtUiHandoffDriver : public QObject {
  public:
    // Create it on the UI thread (the thread whose event loop runs the tasks), after `handoff`
    // and before the workers start; it installs itself as the hand-off's wake-up and drains
    // anything queued before it existed. `handoff` must outlive it.
    explicit QtUiHandoffDriver(UiHandoff& handoff, QObject* parent = nullptr);
    // Removes the wake-up; a drain still posted is dropped with this object. Tasks queued
    // after that wait for another drain or for the hand-off to close.
    ~QtUiHandoffDriver() override;

    QtUiHandoffDriver(const QtUiHandoffDriver&) = delete;
    QtUiHandoffDriver& operator=(const QtUiHandoffDriver&) = delete;

  private:
    // Any thread: posts one drain to the UI thread unless one is already posted and has not
    // begun, so a flood of tasks posts few events yet no task is left waiting.
    void PostDrain();
    // UI thread: runs what is queued. The posted flag is cleared first, so a task queued
    // while this drain runs posts the next one.
    void DrainNow();

    UiHandoff& m_handoff;
    std::atomic<bool> m_bDrainPosted{false};
};
