#include "shell/shell_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

#include "resources/resource_ids.h"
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

// The print dialog as a setup: the printer, its properties and page, and printing to a file,
// but no page range, since nothing is printed from here. Its button says OK, not Print.
void QtShellDialogs::ShowPrintSetup(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setWindowTitle(StringResource(ID_FILE_PRINT_SETUP).section(u'\n', 1));
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
            ok->setText(QCoreApplication::translate("QPlatformTheme", "OK"));
        }
    }
    dialog.exec();
}

std::optional<LogChoice> QtShellDialogs::AskLogFile(QWidget* parent) {
    // The toolkit's own file dialog, for the check box below its fields; an existing file is
    // taken without asking, since the log is appended to it.
    QFileDialog dialog(parent, QStringLiteral("Log to File"), {}, kAllFilesFilter);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    auto* timestamps = new QCheckBox(QString::fromUtf8(kLogTimestampsText), &dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addWidget(timestamps, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return LogChoice{dialog.selectedFiles().front(), timestamps->isChecked()};
}
