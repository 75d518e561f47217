#include "shell/frame_key_filter.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

#include <string_view>

#include "resources/accelerators.h"

namespace {

std::optional<AccelKey> ToAccelKey(int key) {
    switch (key) {
        case Qt::Key_Backspace:
            return AccelKey::Backspace;
        case Qt::Key_Delete:
            return AccelKey::Delete;
        case Qt::Key_Insert:
            return AccelKey::Insert;
        case Qt::Key_F6:
            return AccelKey::F6;
        default:
            break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<AccelKey>(key);  // the letters carry their upper-case codes
    }
    return std::nullopt;
}

// The letter at the key's place on a US keyboard, by the X key code of that place; 0 for a
// key that is no letter's.
char LetterAtKeyCode(quint32 keyCode) {
    struct Row {
        quint32 firstCode;
        std::string_view letters;
    };
    constexpr Row kRows[] = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    for (const Row& row : kRows) {
        if (keyCode >= row.firstCode && keyCode - row.firstCode < row.letters.size()) {
            return row.letters[keyCode - row.firstCode];
        }
    }
    return 0;
}

// The key as the table knows it. Letters are the layout's where it has Latin ones; on a
// layout without (Cyrillic, Greek, ...) the key's virtual-key code is still a Latin letter, so
// the physical key counts: its native virtual key when that is a Latin letter, else its place.
std::optional<AccelKey> AccelKeyOf(const QKeyEvent& event) {
    if (const auto key = ToAccelKey(event.key())) {
        return key;
    }
    const bool otherLetter =
        event.key() < Qt::Key_Escape && QChar::isLetter(static_cast<char32_t>(event.key()));
    if (!otherLetter) {
        return std::nullopt;  // punctuation stays what the layout makes it
    }
    const quint32 native = event.nativeVirtualKey();
    if ((native >= 'A' && native <= 'Z') || (native >= 'a' && native <= 'z')) {
        return ToAccelKey(Qt::Key_A + static_cast<int>((native & ~0x20U) - 'A'));
    }
    if (const char letter = LetterAtKeyCode(event.nativeScanCode())) {
        return ToAccelKey(letter);
    }
    return std::nullopt;
}

std::optional<unsigned> ToAccelModifiers(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::MetaModifier) {
        return std::nullopt;
    }
    unsigned bits = kNoModifier;
    bits |= (modifiers & Qt::ShiftModifier) ? kShift : 0U;
    bits |= (modifiers & Qt::ControlModifier) ? kControl : 0U;
    bits |= (modifiers & Qt::AltModifier) ? kAlt : 0U;
    return bits;
}

bool IsLockKey(int key) {
    return key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock ||
           key == Qt::Key_Kana_Lock;
}

bool IsMenuKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_F10 &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

std::optional<unsigned> AcceleratorCommand(const QKeyEvent& event) {
    const auto key = AccelKeyOf(event);
    const auto modifiers = ToAccelModifiers(event.modifiers());
    if (!key || !modifiers) {
        return std::nullopt;
    }
    return FindAccelerator(*key, *modifiers);
}

FrameKeyFilter::FrameKeyFilter(const QWidget& frame, Handlers handlers)
    : m_frame(frame), m_handlers(std::move(handlers)) {}

bool FrameKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress &&
        type != QEvent::KeyRelease) {
        return false;
    }
    if (!IsInFrame(watched)) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyRelease) {
        if (IsLockKey(key->key())) {
            m_handlers.onLockKey();
        }
        return false;
    }
    if (type == QEvent::KeyPress && IsMenuKey(*key)) {
        m_handlers.onMenuKey();
        return true;
    }
    const auto command = AcceleratorCommand(*key);
    if (!command) {
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // Claimed here, the key reaches no shortcut (no menu title's mnemonic), and comes back
        // as a key press.
        key->accept();
        return true;
    }
    m_handlers.onCommand(*command);
    return true;
}

bool FrameKeyFilter::IsInFrame(QObject* watched) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget != nullptr && widget->window() == &m_frame &&
           qobject_cast<const QMenuBar*>(widget) == nullptr;
}
