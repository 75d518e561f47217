#pragma once
// The terminal window of the whole-program benchmarks, shown offscreen, with the hand-off that
// the event loop drains. Made after the QApplication.

#include "platform/qt/qt_ui_handoff_driver.h"
#include "terminal/qt/terminal_window.h"
#include "terminal/terminal_view.h"

struct ShownTerminal {
    ShownTerminal() {
        window.resize(800, 600);
        window.show();
    }
    UiHandoff handoff;
    QtUiHandoffDriver driver{handoff};
    COmbrixtp2View view;
    TerminalWindow window{view};
};
