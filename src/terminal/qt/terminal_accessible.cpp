/*
 * Builds Qt's accessibility interface for the terminal window from the text the window last laid
 * out. AccessibleText decodes those UTF-8 bytes into the QString a reader sees and keeps two
 * tables that map byte positions and UTF-16 offsets to each other. TerminalAccessible caches one
 * such text in m_shown and rebuilds it whenever the window's shown text differs. It answers every
 * text, caret, selection, line and geometry query by translating offsets through that text into
 * window positions. AnnounceFrame, called by the window after a frame, compares the previous text
 * with the current one and sends removal, insertion, caret and selection events; edits come back
 * as keys typed at the end.
 */
#include "terminal/qt/terminal_accessible.h"

#include <QAccessibleEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/edit_control.h"
#include "platform/utf8_text.h"
#include "terminal/qt/terminal_window.h"
#include "terminal/text_layout.h"

namespace {

// Line breaks and tabs read as themselves; every other control character as its picture.
char32_t ReadCharacter(char32_t codePoint) {
    // Only CR and LF bypass TextLayout::ShownCharacter here; every other code point, tab included,
    // takes whatever that returns.
    return codePoint == '\r' || codePoint == '\n' ? codePoint
                                                  : TextLayout::ShownCharacter(codePoint);
}

// One code point becomes two UTF-16 units (a surrogate pair) above U+FFFF, for example U+1F600
// becomes D83D DE00, and one unit otherwise; the offset tables count exactly these units.
void AppendCharacter(QString& text, char32_t codePoint) {
    if (QChar::requiresSurrogates(codePoint)) {
        text.append(QChar(QChar::highSurrogate(codePoint)));
        text.append(QChar(QChar::lowSurrogate(codePoint)));
    } else {
        text.append(QChar(static_cast<char16_t>(codePoint)));
    }
}

// The length of the common front of `a` and `b`, moved back to a character start in both.
std::size_t CommonFront(std::string_view a, std::string_view b) {
    // std::mismatch over the shorter length finds the first differing byte; "abc" against "abd"
    // gives 2.
    std::size_t front = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
        a.begin());
    // A mismatch can fall inside a multi-byte character when two different characters share their
    // first bytes, so the front moves back to the earlier character start of the two strings until
    // both agree that it is a start.
    for (;;) {
        const std::size_t start = std::min(CharacterStart(a, front), CharacterStart(b, front));
        if (start == front) {
            return front;
        }
        front = start;
    }
}

// Qt's updateAccessibility takes a pointer, so this lets each event be built as a temporary right
// in the call.
void Send(QAccessibleEvent&& event) {
    QAccessible::updateAccessibility(&event);
}

// Text removed from the front (a trim), then removed and inserted where `before` and `after`
// part. When the trim does not fit `before`, the whole text is announced as replaced.
void AnnounceText(TerminalWindow& window, const std::string& before, const AccessibleText& after,
                  std::size_t trimmed) {
    const AccessibleText old(before);
    // If more bytes were trimmed than the old text held, or the cut lands inside a character, no
    // old offset matches the trim, so one update event replaces everything.
    if (trimmed > before.size() || CharacterStart(before, trimmed) != trimmed) {
        Send(QAccessibleTextUpdateEvent(&window, 0, old.Text(), after.Text()));
        return;
    }
    // The trim is announced first, at offset 0, so the remaining old text starts at offset 0 just
    // as `after` does.
    if (trimmed > 0) {
        Send(QAccessibleTextRemoveEvent(&window, 0, old.Text().left(old.OffsetOf(trimmed))));
    }
    // Example: before "abcdef", trimmed 2, after "cdxy". rest is "cdef" and front is 2, so "ef" is
    // removed at offset 2 and "xy" is inserted there.
    const std::string_view rest = std::string_view(before).substr(trimmed);
    const std::size_t front = CommonFront(rest, after.Bytes());
    const int offset = after.OffsetOf(static_cast<int>(front));
    // Everything in the old text past the common front is removed and everything in the new text
    // past it is inserted, so the unchanged text after a change is announced again.
    const QString removed = old.Text().mid(old.OffsetOf(static_cast<int>(trimmed + front)));
    const QString inserted = after.Text().mid(offset);
    if (!removed.isEmpty()) {
        Send(QAccessibleTextRemoveEvent(&window, offset, removed));
    }
    if (!inserted.isEmpty()) {
        Send(QAccessibleTextInsertEvent(&window, offset, inserted));
    }
}

}  // namespace

// ---- ReaderPresence ----

ReaderPresence::ReaderPresence() : m_listening(QAccessible::isActive()) {
    // Registers for Qt's activation changes so that Listening follows readers that start or stop
    // after construction.
    QAccessible::installActivationObserver(this);
}

// Unregisters so that Qt never calls back into a destroyed observer.
ReaderPresence::~ReaderPresence() {
    QAccessible::removeActivationObserver(this);
}

// ---- AccessibleText ----

AccessibleText::AccessibleText(const std::string& bytes) : m_bytes(bytes) {
    // Each table gets one entry per byte or unit plus one for the end, so OffsetOf(byte count) and
    // PositionOf(text length) are valid lookups.
    m_offsetAt.reserve(bytes.size() + 1);
    m_positionAt.reserve(bytes.size() + 1);
    for (std::size_t position = 0; position < bytes.size();) {
        const TextChar character = DecodeChar(bytes, position);
        const auto offset = static_cast<int>(m_text.size());
        AppendCharacter(m_text, ReadCharacter(character.codePoint));
        // Every byte of a character maps to the offset of its first unit, and every unit maps back
        // to its first byte. "é" (2 bytes, 1 unit) at byte 0 gives m_offsetAt {0,0} and
        // m_positionAt {0}.
        m_offsetAt.insert(m_offsetAt.end(), static_cast<std::size_t>(character.length), offset);
        m_positionAt.insert(m_positionAt.end(), static_cast<std::size_t>(m_text.size() - offset),
                            static_cast<int>(position));
        position += static_cast<std::size_t>(character.length);
    }
    // The end entries map the byte count to the text length and the text length to the byte count.
    m_offsetAt.push_back(static_cast<int>(m_text.size()));
    m_positionAt.push_back(static_cast<int>(bytes.size()));
}

// Negative or too-large positions clamp to the start or the end instead of indexing outside the
// table.
int AccessibleText::OffsetOf(int position) const {
    return m_offsetAt[static_cast<std::size_t>(
        std::clamp(position, 0, static_cast<int>(m_bytes.size())))];
}

// An offset on the second unit of a surrogate pair gives the first byte of that character.
int AccessibleText::PositionOf(int offset) const {
    return m_positionAt[static_cast<std::size_t>(
        std::clamp(offset, 0, static_cast<int>(m_text.size())))];
}

// ---- TerminalAccessible ----

TerminalAccessible::TerminalAccessible(TerminalWindow* window)
    : QAccessibleWidget(window, QAccessible::EditableText) {}

QAccessibleInterface* TerminalAccessible::Create([[maybe_unused]] const QString& className,
                                                 QObject* object) {
    // Qt asks the factory about every object; only a TerminalWindow gets an interface.
    auto* window = qobject_cast<TerminalWindow*>(object);
    return window != nullptr ? new TerminalAccessible(window) : nullptr;
}

void TerminalAccessible::AnnounceFrame(TerminalWindow& window, const std::string& shownBefore,
                                       long long trimmedFront, bool selectionChanged) {
    // This is Qt's interface for the window; if it is null or not this type, there is nothing to
    // announce.
    auto* accessible =
        dynamic_cast<TerminalAccessible*>(QAccessible::queryAccessibleInterface(&window));
    if (accessible == nullptr) {
        return;
    }
    const AccessibleText& shown = accessible->Shown();
    // Shown() rebuilds itself from the new layout text, so text events go out only when that text
    // differs from shownBefore. A negative trim counts as none.
    if (shownBefore != shown.Bytes()) {
        AnnounceText(window, shownBefore, shown,
                     static_cast<std::size_t>(std::max(trimmedFront, 0LL)));
    }
    // The caret is announced after every frame that reaches here, even when only the selection
    // changed.
    Send(QAccessibleTextCursorEvent(&window, shown.OffsetOf(window.ShownCaret())));
    if (selectionChanged) {
        const Selection selected = window.ShownSelection();
        Send(QAccessibleTextSelectionEvent(&window, shown.OffsetOf(selected.start),
                                           shown.OffsetOf(selected.end)));
    }
}

TerminalWindow& TerminalAccessible::Window() const {
    // The widget is always a TerminalWindow, because Create builds this interface only for one.
    return *static_cast<TerminalWindow*>(widget());
}

const AccessibleText& TerminalAccessible::Shown() const {
    // The text is rebuilt lazily when the window's drawn text no longer equals the cached bytes,
    // so the first query after a frame sees the new text.
    if (!m_shown || m_shown->Bytes() != Window().ShownText()) {
        m_shown.emplace(Window().ShownText());
    }
    return *m_shown;
}

// Gives Qt the text and editable-text faces of this multiply inherited object; each static_cast
// adjusts the pointer to its base.
void* TerminalAccessible::interface_cast(QAccessible::InterfaceType type) {
    switch (type) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
    }
}

QAccessible::Role TerminalAccessible::role() const {
    return QAccessible::EditableText;
}

QAccessible::State TerminalAccessible::state() const {
    // Starts from the widget's own state, such as focus and visibility, and adds the flags of an
    // editable multi-line text.
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString TerminalAccessible::text(QAccessible::Text kind) const {
    // A name or description set on the widget takes precedence over these defaults.
    const QString own = QAccessibleWidget::text(kind);
    if (!own.isEmpty()) {
        return own;
    }
    switch (kind) {
        case QAccessible::Name:
            return QStringLiteral("Terminal");
        case QAccessible::Description:
            return QStringLiteral(
                "What the device sends, and the line being typed; typing goes to the end");
        default:
            return own;
    }
}

// ---- Selection and caret ----

void TerminalAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    const Selection selected = Window().ShownSelection();
    // Only index 0 exists, and only while the selection is non-empty; otherwise both offsets are
    // 0.
    const bool exists = selectionIndex == 0 && selected.start != selected.end;
    *startOffset = exists ? Shown().OffsetOf(selected.start) : 0;
    *endOffset = exists ? Shown().OffsetOf(selected.end) : 0;
}

int TerminalAccessible::selectionCount() const {
    const Selection selected = Window().ShownSelection();
    return selected.start != selected.end ? 1 : 0;
}

// There is only one selection, so adding one replaces it.
void TerminalAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TerminalAccessible::removeSelection([[maybe_unused]] int selectionIndex) {
    // Removing the selection collapses it onto the caret.
    const int caret = Window().ShownCaret();
    Window().SelectText(caret, caret);
}

void TerminalAccessible::setSelection([[maybe_unused]] int selectionIndex, int startOffset,
                                      int endOffset) {
    Window().SelectText(Shown().PositionOf(startOffset), Shown().PositionOf(endOffset));
}

int TerminalAccessible::cursorPosition() const {
    return Shown().OffsetOf(Window().ShownCaret());
}

void TerminalAccessible::setCursorPosition(int position) {
    // Moving the caret is a collapsed selection at the byte the offset maps to.
    const int caret = Shown().PositionOf(position);
    Window().SelectText(caret, caret);
}

// ---- Text ----

QString TerminalAccessible::text(int startOffset, int endOffset) const {
    const QString& all = Shown().Text();
    // The start clamps into the text. A negative end means the end of the text; otherwise the end
    // clamps between start and length, so a reversed range gives an empty string.
    const auto start = std::clamp<qsizetype>(startOffset, 0, all.size());
    const auto end =
        endOffset < 0 ? all.size() : std::clamp<qsizetype>(endOffset, start, all.size());
    return all.mid(start, end - start);
}

int TerminalAccessible::characterCount() const {
    return static_cast<int>(Shown().Text().size());
}

QString TerminalAccessible::RowText(int row, int* startOffset, int* endOffset) const {
    // The row bounds are byte positions; the text runs from the row's start up to where the next
    // row begins.
    const TextLayout::Row bounds = Window().ShownLayout().GetRow(row);
    *startOffset = Shown().OffsetOf(bounds.start);
    *endOffset = Shown().OffsetOf(bounds.next);
    return Shown().Text().mid(*startOffset, *endOffset - *startOffset);
}

QString TerminalAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    // Boundaries other than lines fall back to the default implementation of Qt's text interface.
    if (boundaryType != QAccessible::LineBoundary) {
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset,
                                                          endOffset);
    }
    const int row = Window().ShownLayout().RowOfPosition(Shown().PositionOf(offset));
    // The first row has no row before it, so the result is an empty range at 0.
    if (row == 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    return RowText(row - 1, startOffset, endOffset);
}

QString TerminalAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    if (boundaryType != QAccessible::LineBoundary) {
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset,
                                                         endOffset);
    }
    const TextLayout& layout = Window().ShownLayout();
    const int row = layout.RowOfPosition(Shown().PositionOf(offset));
    // Past the last row, the result is an empty range at the end of the text.
    if (row + 1 >= layout.RowCount()) {
        *startOffset = *endOffset = characterCount();
        return {};
    }
    return RowText(row + 1, startOffset, endOffset);
}

QString TerminalAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    if (boundaryType != QAccessible::LineBoundary) {
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    return RowText(Window().ShownLayout().RowOfPosition(Shown().PositionOf(offset)), startOffset,
                   endOffset);
}

// ---- Geometry ----

QRect TerminalAccessible::characterRect(int offset) const {
    // The box is in viewport coordinates, and Qt wants screen coordinates, so its corner is mapped
    // to global.
    const QRect box = Window().CharacterBox(Shown().PositionOf(offset));
    return QRect(Window().viewport()->mapToGlobal(box.topLeft()), box.size());
}

int TerminalAccessible::offsetAtPoint(const QPoint& point) const {
    const QWidget* viewport = Window().viewport();
    const QPoint local = viewport->mapFromGlobal(point);
    // Points outside the viewport give -1, meaning no character.
    if (!viewport->rect().contains(local)) {
        return -1;
    }
    return Shown().OffsetOf(Window().PositionAtPoint(local));
}

void TerminalAccessible::scrollToSubstring(int startIndex, [[maybe_unused]] int endIndex) {
    // Only the start is brought into view, by scrolling to its row.
    Window().ShowPosition(Shown().PositionOf(startIndex));
}

// There are no attributes, so a single empty run spans the whole text.
QString TerminalAccessible::attributes([[maybe_unused]] int offset, int* startOffset,
                                       int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

// ---- Editing, as the keyboard edits ----

void TerminalAccessible::deleteText(int startOffset, int endOffset) {
    const AccessibleText& shown = Shown();
    // A range that ends before the last character is refused; a negative end, or one at or past
    // characterCount, reaches the end.
    if (endOffset >= 0 && endOffset < characterCount()) {
        return;  // only the end of the text can be erased
    }
    const std::string& bytes = shown.Bytes();
    // Counts the characters from the start offset's byte to the end, so that exactly that many
    // Backspaces are typed. Deleting "hé" at the end is 3 bytes but 2 characters, so 2 Backspaces.
    int characters = 0;
    for (auto position = static_cast<std::size_t>(shown.PositionOf(startOffset));
         position < bytes.size(); position += DecodeChar(bytes, position).length) {
        ++characters;
    }
    for (int i = 0; i < characters; ++i) {
        Window().PressKey(VK_BACK, "\b");
    }
}

void TerminalAccessible::insertText([[maybe_unused]] int offset, const QString& text) {
    // Splits the text at each CR, LF or CRLF: the piece before it is committed, then Enter is
    // pressed. "ab\r\ncd" commits "ab", presses Enter once, then commits "cd".
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') {
            continue;
        }
        Window().CommitText(text.mid(from, i - from));
        Window().PressKey(VK_RETURN, "\r");
        // A CRLF pair counts as one break, not two Enters.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        from = i + 1;
    }
    // This is the tail after the last break; CommitText sends nothing when it is empty.
    Window().CommitText(text.mid(from));
}

void TerminalAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    // Deletes first, which takes effect only at the end, then types at the end.
    deleteText(startOffset, endOffset);
    insertText(startOffset, text);
}
