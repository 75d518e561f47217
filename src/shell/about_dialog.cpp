#include "shell/about_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "resources/about_dialog.h"
#include "resources/images.h"
#include "shell/resource_text.h"

namespace {

// Dialog units turn into pixels by the average character of the dialog's font. The template's
// font is rarely installed; the dialog keeps the desktop's font and lays out by its measures.
struct DialogUnits {
    int charWidth;
    int charHeight;
};

constexpr int kIconSize = 32;

QRect ToPixels(const DialogRect& rect, DialogUnits units) {
    const DialogRect pixels = DialogUnitsToPixels(rect, units.charWidth, units.charHeight);
    return {pixels.x, pixels.y, pixels.width, pixels.height};
}

QWidget* CreateControl(const DialogControl& control, QDialog& dialog) {
    switch (control.kind) {
        case DialogControlKind::Icon: {
            // An icon control takes its icon's size, whatever the template says.
            auto* icon = new QLabel(&dialog);
            icon->setPixmap(QPixmap::fromImage(AppIconImage(kIconSize)));
            icon->setMinimumSize(kIconSize, kIconSize);
            icon->setAccessibleName(
                StringResource(AFX_IDS_APP_TITLE));  // what a screen reader calls it
            return icon;
        }
        case DialogControlKind::Label: {
            auto* label = new QLabel(ToQString(control.text), &dialog);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case DialogControlKind::DefaultPushButton: {
            auto* button = new QPushButton(ToQString(control.text), &dialog);
            button->setDefault(true);
            if (control.id == IDOK) {
                QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
            }
            return button;
        }
    }
    return nullptr;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(ToQString(kAboutDialog.caption));
    setWindowIcon(AppIcon());
    const QFontMetrics metrics(font());
    const DialogUnits units{metrics.averageCharWidth(), metrics.height()};
    for (const DialogControl& control : kAboutDialog.controls) {
        QWidget* widget = CreateControl(control, *this);
        const QRect rect = ToPixels(control.rect, units);
        widget->setGeometry(QRect(rect.topLeft(), rect.size().expandedTo(widget->minimumSize())));
    }
    setFixedSize(ToPixels({0, 0, kAboutDialog.width, kAboutDialog.height}, units).size());
}
