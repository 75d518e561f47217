#pragma once
// The document as the framework sees it: its name and path, a new document, loading the
// terminal from a file and saving it to one, and the question whether to save, which always
// answers "go on". The link side of the document is COmbrixtp2Doc; the document holds no copy
// of the terminal text, which lives in the view.

#include <QString>

#include <functional>
#include <optional>

class COmbrixtp2Doc;
class COmbrixtp2View;
class QWidget;
class ShellDialogs;

enum class OpenResult {
    Opened,     // the terminal shows the file (or kept its text, for an empty file)
    Untouched,  // the file could not be opened; the document is as it was
    Abandoned,  // reading failed half-way; the document must become a new one
};

class DocumentShell {
  public:
    // `document`, `view` and `dialogs` must outlive this; `dialogParent` owns the dialogs and
    // message boxes (may be null).
    DocumentShell(COmbrixtp2Doc& document, COmbrixtp2View& view, ShellDialogs& dialogs,
                  QWidget* dialogParent);

    // Called whenever the title may have changed.
    void SetTitleChanged(std::function<void()> titleChanged) {
        m_titleChanged = std::move(titleChanged);
    }
    // Called with the full path each time the document takes a file's path (after Open, Save
    // and Save As), for the recent-file list.
    void SetPathTaken(std::function<void(const QString&)> pathTaken) {
        m_pathTaken = std::move(pathTaken);
    }

    // The file's name, or the untitled name "無題" while the document has no path.
    QString GetTitle() const;
    // The full path; empty while untitled.
    const QString& GetPathName() const { return m_strPathName; }

    // Takes the untitled name: the path is forgotten.
    void SetDefaultTitle();
    // Takes `path` (made absolute) and its file's name, and hands the path to the recent files.
    void SetPathName(const QString& path);

    // A new document: empties the terminal (the input start stays), then opens the link unless
    // it is open, so that its messages come after the emptying. Returns true.
    bool OnNewDocument();

    // Loads the file at `path` into the terminal, replacing the whole text and not bound by the
    // typing limit; an empty file leaves the terminal as it is. A file that cannot be opened,
    // is larger than 1,048,575 bytes ("ﾌｧｲﾙが大きすぎて開けません。") or cannot be read whole is
    // reported in a message box. Does not change the path or the title.
    OpenResult OnOpenDocument(const QString& path);

    // Writes the whole terminal text to `path`, exactly, replacing the file whole. A failure is
    // reported in a message box and leaves an existing file as it was. Returns true when saved.
    bool OnSaveDocument(const QString& path);

    // Whether the document may be replaced or closed: always, without asking, whatever was
    // typed and never sent or saved.
    bool SaveModified() const { return true; }

    // Save: to the document's path when that names an existing writable file, otherwise as
    // Save As.
    void OnFileSave();
    // Save As: asks for a name in the save dialog, proposing the path or the untitled name.
    void OnFileSaveAs();

  private:
    // Saves to `path`, or to a name asked for when none is given; on success the document
    // takes the path. Returns true when saved.
    bool DoSave(const std::optional<QString>& path);
    void Report(const QString& text) const;

    COmbrixtp2Doc& m_document;
    COmbrixtp2View& m_view;
    ShellDialogs& m_dialogs;
    QWidget* m_dialogParent;
    QString m_strPathName;
    std::function<void()> m_titleChanged;
    std::function<void(const QString&)> m_pathTaken;
};
