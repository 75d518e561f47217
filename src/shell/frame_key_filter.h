#pragma once
// The keys of the main frame, seen before anything else sees them: the accelerator table, F10
// for the menu bar, and the lock keys for the status bar's indicator panes.
//
// A key combination in the accelerator table becomes its command and goes no further: not to
// the menu bar (Alt+O opens a file, although "T&ool" is underlined at O) and not to the
// terminal. F10 alone puts the menu bar in its keyboard mode (the Tool menu, whose underlined
// letter Alt+O takes, is reached that way: F10, then O). Every other key, Ctrl combinations
// included, goes on as usual. Keys in other windows (a dialog, an open menu) and in the menu bar's
// own keyboard mode are left alone.

#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

// The command of the accelerator that `event` presses; none when the table has no entry for
// its key and exact modifiers (Shift, Ctrl, Alt; a key with the Meta key held matches none).
// A letter key matches by the physical key when the keyboard layout gives no Latin letter.
std::optional<unsigned> AcceleratorCommand(const QKeyEvent& event);

class FrameKeyFilter : public QObject {
  public:
    struct Handlers {
        std::function<void(unsigned)> onCommand;  // an accelerator's command
        std::function<void()> onMenuKey;          // F10 pressed
        std::function<void()> onLockKey;  // Caps Lock, Num Lock, Scroll Lock or Kana released
    };

    // Watches the keys of every widget in `frame`'s window once installed on the application.
    FrameKeyFilter(const QWidget& frame, Handlers handlers);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool IsInFrame(QObject* watched) const;

    const QWidget& m_frame;
    Handlers m_handlers;
};
