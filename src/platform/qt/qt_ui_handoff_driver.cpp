/*
 * Connects a UiHandoff to Qt's event loop: the wake-up queues DrainNow to this object's thread,
 * and the flag keeps at most one such event pending.
 */
#include "platform/qt/qt_ui_handoff_driver.h"

#include <QMetaObject>

QtUiHandoffDriver::QtUiHandoffDriver(UiHandoff& handoff, QObject* parent)
    : QObject(parent), m_handoff(handoff) {
    m_handoff.SetWakeUp([this] { PostDrain(); });
    PostDrain();
}

QtUiHandoffDriver::~QtUiHandoffDriver() {
    m_handoff.SetWakeUp({});
}

void QtUiHandoffDriver::PostDrain() {
    if (!m_bDrainPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            this, [this] { DrainNow(); }, Qt::QueuedConnection);
    }
}

void QtUiHandoffDriver::DrainNow() {
    m_bDrainPosted = false;
    m_handoff.Drain();
}
