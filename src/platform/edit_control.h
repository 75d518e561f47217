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
constexpr unsigned VK_END = 35;
constexpr unsigned VK_HOME = 36;
constexpr unsigned VK_LEFT = 37;
constexpr unsigned VK_UP = 38;
constexpr unsigned VK_RIGHT = 39;
constexpr unsigned VK_DOWN = 40;
constexpr unsigned VK_DELETE = 46;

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
    // clamped to it, and the two are put in order.
    void SetSel(int start, int end);
    Selection GetSel() const { return m_sel; }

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

    // The control's own handling of a key, after the window's key-down handler: Delete removes
    // the selection, or else the character after the caret; Left and Right move the caret by
    // one character (a selection collapses to its start or end), Home and End to the start and
    // end of its line, Up and Down to the same column of the line above or below (or that
    // line's end). Every other key is left alone.
    void ProcessKeyDown(unsigned nChar);

    // The control's handling of one character the key produced, as a user's edit: a character
    // replaces the selection; CR ("\r", Enter) puts in CR LF; BS ("\b", Backspace) removes the
    // selection, or else the character before the caret. Other control characters are ignored.
    // A character or line break that does not fit the limit whole is not put in. Every change
    // sets the modified flag and can be undone; a run of characters typed one after another is
    // undone as one.
    void ProcessChar(char ch);

  private:
    // One undoable edit: at `position`, `removed` was replaced by `inserted`.
    struct UndoRecord {
        int position = 0;
        std::string removed;
        std::string inserted;
    };

    int Clamp(int position) const;
    int Caret() const { return m_sel.end; }
    int LineStart(int position) const;
    int LineEnd(int position) const;
    int MoveVertically(bool up) const;
    void Type(std::string_view text);
    void Erase(Selection erased);
    std::string_view FitToLimit(std::string_view text, Selection replaced) const;
    void Replace(Selection replaced, std::string_view text);

    std::string m_text;
    int m_limit = kDefaultLimit;
    Selection m_sel;
    bool m_modified = false;
    std::optional<UndoRecord> m_undo;
    bool m_typingRun = false;  // the undo record is a run of typed text that typing extends
};
