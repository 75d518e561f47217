#include "shell/document_shell.h"

#include <QFileInfo>

#include <unistd.h>

#include "link/document.h"
#include "resources/resource_ids.h"
#include "shell/file_name.h"
#include "shell/resource_text.h"
#include "shell/shell_dialogs.h"
#include "shell/terminal_file.h"
#include "terminal/terminal_view.h"

namespace {

QString CannotOpenMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open \"%1\": %2.").arg(path, reason);
}

QString CannotReadMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot read \"%1\" whole: %2.").arg(path, reason);
}

QString CannotSaveMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot save \"%1\": %2.").arg(path, reason);
}

}  // namespace

DocumentShell::DocumentShell(COmbrixtp2Doc& document, COmbrixtp2View& view, ShellDialogs& dialogs,
                             QWidget* dialogParent)
    : m_document(document), m_view(view), m_dialogs(dialogs), m_dialogParent(dialogParent) {}

QString DocumentShell::GetTitle() const {
    // An empty path means untitled; otherwise only the file part of the absolute path is shown,
    // with bytes that are not UTF-8 shown as U+FFFD.
    return m_strPathName.isEmpty() ? StringResource(AFX_IDS_UNTITLED)
                                   : DisplayedFileName(QFileInfo(m_strPathName).fileName());
}

void DocumentShell::SetDefaultTitle() {
    m_strPathName.clear();
    if (m_titleChanged) {
        m_titleChanged();
    }
}

void DocumentShell::SetPathName(const QString& path) {
    // The path is made absolute, so the recent-file list and later saves do not depend on the
    // working directory at the time.
    m_strPathName = QFileInfo(path).absoluteFilePath();
    if (m_titleChanged) {
        m_titleChanged();
    }
    if (m_pathTaken) {
        m_pathTaken(m_strPathName);
    }
}

bool DocumentShell::OnNewDocument() {
    m_strPathName.clear();
    m_view.SetWindowText({});
    m_document.OnUsbOpen();
    return true;
}

OpenResult DocumentShell::OnOpenDocument(const QString& path) {
    LoadResult loaded = LoadTerminalFile(path);
    switch (loaded.status) {
        case LoadStatus::Loaded:
            m_view.SetWindowText(std::move(loaded.text));
            return OpenResult::Opened;
        case LoadStatus::Empty:
            return OpenResult::Opened;
        case LoadStatus::CannotOpen:
            Report(CannotOpenMessage(path, loaded.error));
            return OpenResult::Untouched;
        // Unlike CannotOpen, these cases return Abandoned; this method does not clear the view
        // itself and leaves starting a new document to the caller.
        case LoadStatus::TooLarge:
            Report(StringResource(AFX_IDP_FILE_TOO_LARGE));
            return OpenResult::Abandoned;
        case LoadStatus::ReadFailed:
            Report(CannotReadMessage(path, loaded.error));
            return OpenResult::Abandoned;
    }
    // Reached only when loaded.status holds no listed enumerator, and handled as a file that could
    // not be opened.
    return OpenResult::Untouched;
}

bool DocumentShell::OnSaveDocument(const QString& path) {
    // The view's edit control holds the only copy of the text, so that text is what gets written.
    const StoreResult stored = StoreTerminalFile(path, m_view.GetEditCtrl().GetWindowText());
    if (!stored.stored) {
        Report(CannotSaveMessage(path, stored.error));
    }
    return stored.stored;
}

void DocumentShell::OnFileSave() {
    // access() is given the path's raw bytes from FileNameToBytes, so a name with non-UTF-8 bytes
    // is checked as that exact file; a missing or read-only file falls back to the save dialog.
    if (!m_strPathName.isEmpty() && ::access(FileNameToBytes(m_strPathName).c_str(), W_OK) == 0) {
        DoSave(m_strPathName);
    } else {
        DoSave(std::nullopt);
    }
}

void DocumentShell::OnFileSaveAs() {
    DoSave(std::nullopt);
}

bool DocumentShell::DoSave(const std::optional<QString>& path) {
    QString target;
    if (path) {
        target = *path;
    } else {
        // With no path, the dialog proposes the title, which is then the untitled name.
        const QString proposed = m_strPathName.isEmpty() ? GetTitle() : m_strPathName;
        const auto chosen = m_dialogs.AskSaveFileName(m_dialogParent, proposed);
        if (!chosen) {
            return false;
        }
        target = *chosen;
    }
    // The path is taken only after a successful write, so a failed save leaves the title and the
    // recent files unchanged.
    if (!OnSaveDocument(target)) {
        return false;
    }
    SetPathName(target);
    return true;
}

void DocumentShell::Report(const QString& text) const {
    m_dialogs.ShowMessage(m_dialogParent, text);
}
