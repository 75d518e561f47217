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

  private:
    // One undoable edit: at `position`, `removed` was replaced by `inserted`.
    struct UndoRecord {
        int position = 0;
        std::string removed;
        std::string inserted;
    };

    int Clamp(int position) const;
    std::string_view FitToLimit(std::string_view text, Selection replaced) const;
    void Replace(Selection replaced, std::string_view text);

    std::string m_text;
    int m_limit = kDefaultLimit;
    Selection m_sel;
    bool m_modified = false;
    std::optional<UndoRecord> m_undo;
};
