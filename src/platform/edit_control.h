#pragma once
// The edit control that holds the terminal text, as a plain model free of any toolkit: the Qt
// window draws it and forwards the user's keys and clicks to it.
//
// The text is a sequence of 8-bit characters with CR LF line ends; positions are character
// indices from 0. Every position handed in is clamped into the text, so no call ever reads or
// writes outside it.

#include <optional>
#include <string>
#include <string_view>

// Virtual-key codes of the keys the terminal tells apart.
constexpr unsigned VK_BACK = 8;
constexpr unsigned VK_TAB = 9;
constexpr unsigned VK_RETURN = 13;  // Enter, on the main keyboard and on the keypad
constexpr unsigned VK_SHIFT = 16;
constexpr unsigned VK_CONTROL = 17;
constexpr unsigned VK_ESCAPE = 27;
constexpr unsigned VK_PRIOR = 33;  // Page Up
constexpr unsigned VK_NEXT = 34;   // Page Down
constexpr unsigned VK_END = 35;
constexpr unsigned VK_HOME = 36;
constexpr unsigned VK_LEFT = 37;
constexpr unsigned VK_UP = 38;
constexpr unsigned VK_RIGHT = 39;
constexpr unsigned VK_DOWN = 40;
constexpr unsigned VK_INSERT = 45;
constexpr unsigned VK_DELETE = 46;

// The modifier keys held while a key goes down.
struct KeyState {
    bool shift = false;
    bool control = false;
};

// What a key asks of the clipboard, which the control's owner holds.
enum class ClipboardRequest {
    None,
    Copy,   // the selection onto the clipboard
    Cut,    // the selection onto the clipboard, then removed as a user's edit
    Paste,  // the clipboard's text in place of the selection, as a user's edit
};

// The rows the control's text is drawn in, as the window that shows it lays them out, and the
// window's scrolling. Positions are those of the control's text.
class EditRows {
  public:
    virtual ~EditRows() = default;
    virtual int RowCount() const = 0;                   // at least 1
    virtual int RowOfPosition(int position) const = 0;  // the row a caret there is drawn on
    virtual double XOfPosition(int position) const = 0;
    virtual int PositionAt(int row, double x) const = 0;  // the position in `row` nearest `x`
    virtual int PageRows() const = 0;                     // rows the window shows, at least 1
    virtual void ScrollRows(int rows) = 0;                // scrolls by `rows`, down when positive
};

struct Selection {
    int start = 0;
    int end = 0;  // start <= end; equal when the selection is just the caret

    friend bool operator==(const Selection&, const Selection&) = default;
};

class EditControl {
  public:
    // The limit a new control starts with (0xFFFFF), the edit view's own maximum.
    static constexpr int kDefaultLimit = 1048575;

    // The whole text.
    const std::string& GetWindowText() const { return m_text; }
    int GetWindowTextLength() const { return static_cast<int>(m_text.size()); }

    // Replaces the whole text, without regard to the limit. Clears the modified flag, empties
    // the undo buffer and puts the caret at position 0.
    void SetWindowText(std::string text);

    // The number of characters up to which insertions may fill the text. Setting it never cuts
    // text already present; a limit below 0 counts as 0.
    int GetLimitText() const { return m_limit; }
    void LimitText(int limit);

    // Sets the selection; start = end puts the caret there. Positions outside the text are
    // clamped to it, and the two are put in order; the caret stands at `end`, the selection's
    // anchor at `start`.
    void SetSel(int start, int end);
    Selection GetSel() const { return m_sel; }
    // The selection's moving end, where the caret stands, and its fixed end; every change of
    // the text leaves both at the caret.
    int GetCaret() const { return m_caretAtStart ? m_sel.start : m_sel.end; }
    int GetAnchor() const { return m_caretAtStart ? m_sel.end : m_sel.start; }

    // The rows the text is drawn in, which Up, Down, Page Up and Page Down go by; null (the
    // start): every line is one row and a page is one row. The rows must outlive their use.
    void SetRows(EditRows* rows) { m_rows = rows; }

    // Replaces the selection with `text`, cut to what the limit leaves room for once the
    // selection is gone (nothing at all when the text already fills the limit). Afterwards the
    // caret stands just after the inserted part. Sets the modified flag when the text changed.
    // With canUndo the replacement becomes the one edit that Undo takes back; without it the
    // undo buffer is emptied, so nothing is left to undo.
    void ReplaceSel(std::string_view text, bool canUndo);

    bool GetModify() const { return m_modified; }
    void SetModify(bool modified) { m_modified = modified; }

    // Single-level undo: Undo takes back the last undoable edit and becomes itself the edit
    // that the next Undo takes back, so two Undos restore the text. The restored text is
    // selected and the modified flag is set. Returns false, changing nothing, when there is
    // nothing to undo.
    bool CanUndo() const { return m_undo.has_value(); }
    bool Undo();
    void EmptyUndoBuffer();

    // The control's own handling of a key, after the window's key-down handler, with the
    // modifier keys `keys` held:
    //   - Left and Right move the caret by one character (without Shift a selection collapses
    //     to its start or end instead), Home and End to the start and end of its line (with
    //     Ctrl: of the text), Up and Down to the row above or below, Page Up and Page Down a
    //     page of rows up or down, scrolling the window as far; a vertical move keeps the
    //     caret's x and stays within the first and last rows. With Shift each of them moves
    //     the caret alone and the anchor stays, so the selection grows or shrinks; without,
    //     the selection collapses at the caret's new place.
    //   - Delete removes the selection, or else the character after the caret.
    //   - Ctrl+Insert asks for Copy, Shift+Insert for Paste, Shift+Delete for Cut; the request
    //     is returned for the owner to carry out with its clipboard.
    // Every other key is left alone.
    ClipboardRequest ProcessKeyDown(unsigned nChar, KeyState keys = {});

    // The control's handling of one character the key produced, as a user's edit: a character
    // replaces the selection; CR ("\r", Enter) puts in CR LF; BS ("\b", Backspace) removes the
    // selection, or else the character before the caret. Other control characters are ignored.
    // A character or line break that does not fit the limit whole is not put in. Every change
    // sets the modified flag and can be undone; a run of characters typed one after another is
    // undone as one. The characters of Ctrl with a letter: Ctrl+Z (0x1A) undoes; Ctrl+C (0x03),
    // Ctrl+X (0x18) and Ctrl+V (0x16) ask for Copy, Cut and Paste, returned for the owner to
    // carry out.
    ClipboardRequest ProcessChar(char ch);

  private:
    // One undoable edit: at `position`, `removed` was replaced by `inserted`.
    struct UndoRecord {
        int position = 0;
        std::string removed;
        std::string inserted;
    };

    int Clamp(int position) const;
    int Caret() const { return GetCaret(); }
    void Select(int anchor, int caret);
    int LineStart(int position) const;
    int LineEnd(int position) const;
    std::optional<int> NavigationTarget(unsigned nChar, KeyState keys);
    int MoveByRows(int position, int rows) const;
    int MoveByLine(int position, bool up) const;
    void Type(std::string_view text);
    void Erase(Selection erased);
    std::string_view FitToLimit(std::string_view text, Selection replaced) const;
    void Replace(Selection replaced, std::string_view text);

    std::string m_text;
    int m_limit = kDefaultLimit;
    Selection m_sel;
    bool m_caretAtStart = false;  // the caret stands at the selection's start, not its end
    EditRows* m_rows = nullptr;
    bool m_modified = false;
    std::optional<UndoRecord> m_undo;
    bool m_typingRun = false;  // the undo record is a run of typed text that typing extends
};
