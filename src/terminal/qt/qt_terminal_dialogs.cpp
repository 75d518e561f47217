#include "terminal/qt/qt_terminal_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>

#include "platform/qt/qt_font.h"

namespace {

// A chosen path as the file system spells it; none when the dialog was cancelled.
std::optional<std::string> PathOf(const QString& chosen) {
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(chosen).toStdString();
}

}  // namespace

std::optional<std::string> QtTerminalDialogs::ChooseFileToSend() {
    return PathOf(QFileDialog::getOpenFileName(m_parent));
}

std::optional<std::string> QtTerminalDialogs::ChooseReceiveFile() {
    return PathOf(QFileDialog::getSaveFileName(m_parent));
}

std::optional<FontChoice> QtTerminalDialogs::ChooseFont(const LogFont* initial) {
    const int dpi = m_parent->logicalDpiY();
    QFont start = initial != nullptr ? FontFromRecord(*initial) : m_parent->font();
    if (start.pixelSize() > 0) {
        start.setPointSizeF(start.pixelSize() * 72.0 / dpi);  // the dialog lists point sizes
    }
    // Without its style name the dialog would select the face's first style ("Oblique" for
    // some faces), so that OK alone would change the font.
    start.setStyleName(QFontInfo(start).styleName());
    QFontDialog dialog(start, m_parent);
    const QFont offered = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    FontChoice choice = ChoiceFromFont(dialog.selectedFont(), dpi);
    if (initial != nullptr && dialog.selectedFont() == offered) {
        choice.record = *initial;
    }
    return choice;
}
