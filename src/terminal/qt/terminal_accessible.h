#pragma once
// The terminal window as assistive technology reads it: an editable multi-line text whose
// text, caret, selection and character boxes are those the window drew at its last display
// frame, and which announces each frame's changes.
//
// Offsets. A reader counts the text the way Qt's text interfaces do, in UTF-16 units of the
// characters drawn: a valid UTF-8 sequence is one character (two units outside the Basic
// Multilingual Plane), any other byte the character it stands for alone, a control character
// other than tab, CR and LF its control picture. An offset inside a character counts as its
// start.
//
// Editing follows the keyboard's rules: whatever is inserted is typed at the end of the text,
// whatever the offset, a line break in it being Enter (the line is sent); only text that
// reaches the end of the text can be deleted, one Backspace per character.
//
// Every call is made on the UI thread.

#include <QAccessibleWidget>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class TerminalWindow;

// Whether assistive technology listens: Qt's accessibility as it was when this was made, and as
// Qt has told its activation observers since.
class ReaderPresence : public QAccessible::ActivationObserver {
  public:
    ReaderPresence();
    ~ReaderPresence() override;
    ReaderPresence(const ReaderPresence&) = delete;
    ReaderPresence& operator=(const ReaderPresence&) = delete;

    bool Listening() const { return m_listening; }
    void accessibilityActiveChanged(bool active) override { m_listening = active; }

  private:
    bool m_listening;
};

// The terminal's bytes as the characters a reader gets, with the offsets of both.
class AccessibleText {
  public:
    explicit AccessibleText(const std::string& bytes);

    const std::string& Bytes() const { return m_bytes; }
    const QString& Text() const { return m_text; }
    // The offset of byte `position` (clamped into the text); inside a character, its start's.
    int OffsetOf(int position) const;
    // The byte an `offset` (clamped into the text) stands at; inside a character, its start.
    int PositionOf(int offset) const;

  private:
    std::string m_bytes;
    QString m_text;
    std::vector<int> m_offsetAt;    // per byte, and one for the end
    std::vector<int> m_positionAt;  // per UTF-16 unit, and one for the end
};

class TerminalAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
  public:
    explicit TerminalAccessible(TerminalWindow* window);

    // For QAccessible::installFactory: this interface for a TerminalWindow, none for others.
    static QAccessibleInterface* Create(const QString& className, QObject* object);

    // Tells assistive technology what a display frame changed: `shownBefore` is the text the
    // window showed before it, `trimmedFront` the bytes trimmed from its front since. Text
    // removed and inserted, then the caret; the selection when `selectionChanged`.
    static void AnnounceFrame(TerminalWindow& window, const std::string& shownBefore,
                              long long trimmedFront, bool selectionChanged);

    // ---- QAccessibleInterface ----
    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    // ---- QAccessibleTextInterface ----
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    // Lines are the rows as drawn (a wrapped line is several); the other boundaries are Qt's.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // ---- QAccessibleEditableTextInterface ----
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

  private:
    TerminalWindow& Window() const;
    const AccessibleText& Shown() const;
    QString RowText(int row, int* startOffset, int* endOffset) const;

    mutable std::optional<AccessibleText> m_shown;  // rebuilt when the drawn text changes
};
