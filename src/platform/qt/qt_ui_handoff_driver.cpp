#include "platform/qt/qt_ui_handoff_driver.h"

#include <QMetaObject>

QtUiHandoffDriver::QtUiHandoffDriver(UiHandoff& handoff, QObject* parent)
    : QObject(parent), handoff_(handoff) {
    handoff_.SetWakeUp([this] { PostDrain(); });
    PostDrain();
}

QtUiHandoffDriver::~QtUiHandoffDriver() {
    handoff_.SetWakeUp({});
}

void QtUiHandoffDriver::PostDrain() {
    if (!drainPosted_.exchange(true)) {
        QMetaObject::invokeMethod(
            this, [this] { DrainNow(); }, Qt::QueuedConnection);
    }
}

void QtUiHandoffDriver::DrainNow() {
    drainPosted_ = false;
    handoff_.Drain();
}
