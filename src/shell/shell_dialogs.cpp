#include "shell/shell_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>

#include "shell/about_dialog.h"
#include "shell/resource_text.h"

namespace {

// The Open and Save As dialogs offer all files and add no extension to a name.
const QString kAllFilesFilter = QStringLiteral("All Files (*)");

std::optional<QString> Chosen(const QString& fileName) {
    return fileName.isEmpty() ? std::nullopt : std::optional<QString>(fileName);
}

}  // namespace

std::optional<QString> QtShellDialogs::AskOpenFileName(QWidget* parent) {
    return Chosen(QFileDialog::getOpenFileName(parent, {}, {}, kAllFilesFilter));
}

std::optional<QString> QtShellDialogs::AskSaveFileName(QWidget* parent, const QString& proposed) {
    return Chosen(QFileDialog::getSaveFileName(parent, {}, proposed, kAllFilesFilter));
}

void QtShellDialogs::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, StringResource(AFX_IDS_APP_TITLE), text);
}

void QtShellDialogs::ShowAbout(QWidget* parent) {
    CAboutDlg dialog(parent);
    dialog.exec();
}

void QtShellDialogs::ShowPrintSetup(QWidget* parent, QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent);
    dialog.exec();
}
