// Print Setup with the real dialogs, offscreen: the printer is chosen there, and printing uses
// that choice.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "gui/pdf_text.h"
#include "resources/resource_ids.h"
#include "shell/app_fixture.h"
#include "shell/shell_dialogs.h"
#include "terminal/qt/terminal_window.h"

namespace {

// PrinterChoice picks out the printer list as the combo box that contains this entry, and the
// first test selects it so that printing produces a file the test can check.
const QString kPrintToFile = QStringLiteral("Print to File (PDF)");

class PrintSetupTest : public AppFixture {
  protected:
    // The application is built over realDialogs, so print commands show actual QPrintDialog
    // windows that AnswerPrintDialog can find. Start has to succeed before the window is
    // activated.
    void SetUp() override {
        AppFixture::SetUp();
        app = std::make_unique<COmbrixtp2App>(realDialogs);
        ASSERT_TRUE(Start());
        Activate();
    }

    // Runs `answer` on the next modal dialog once it shows, from within its own event loop,
    // when it is a print dialog; closes whatever is left open. Returns whether a print dialog
    // was answered before the command that opened it returned.
    bool AnswerPrintDialog(unsigned command, const std::function<void(QPrintDialog&)>& answer) {
        bool shown = false;
        bool answered = false;
        // The timer fires every 10 ms, and it keeps firing while trigger() is blocked inside the
        // dialog's modal event loop. That is how the answer runs while the command is still open.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // This waits until a modal dialog is actually visible. Once one has been handled,
            // `shown` makes every later modal dialog be ignored.
            if (modal == nullptr || !modal->isVisible() || shown) {
                return;
            }
            shown = true;
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                answered = true;
                answer(*dialog);
            } else {
                ADD_FAILURE() << "not a print dialog: " << modal->metaObject()->className();
            }
            // If `answer` left the dialog open, for example because a failed ASSERT returned from
            // it early, the dialog is rejected here. Otherwise trigger() would never return.
            if (modal->isVisible()) {
                modal->reject();
            }
        });
        poll.start(10);
        // trigger() runs the command synchronously, so by the time it returns the dialog has been
        // answered or rejected. If no dialog ever appeared, `answered` is still false.
        Frame().CommandAction(command)->trigger();
        return answered;
    }

    static QComboBox* PrinterChoice(QPrintDialog& dialog) {
        for (auto* combo : dialog.findChildren<QComboBox*>()) {
            if (combo->findText(kPrintToFile) >= 0) {
                return combo;
            }
        }
        return nullptr;
    }

    // This returns null when the dialog has no button box.
    static QPushButton* OkButton(QPrintDialog& dialog) {
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        return buttons == nullptr ? nullptr : buttons->button(QDialogButtonBox::Ok);
    }

    QtShellDialogs realDialogs;
};

TEST_F(PrintSetupTest, ThePrinterChosenInPrintSetupIsTheOnePrintingUses) {
    View().AppendOutput("printed through the chosen printer");
    const QString pdf = Path("chosen.pdf");

    // Print Setup must list every printer the system knows. The test picks the print-to-file
    // entry, types the PDF path into the field named "filename", and confirms with a real mouse
    // click on OK.
    ASSERT_TRUE(AnswerPrintDialog(ID_FILE_PRINT_SETUP, [&](QPrintDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Print Setup");
        QComboBox* printers = PrinterChoice(dialog);
        ASSERT_NE(printers, nullptr);
        EXPECT_TRUE(printers->isEnabled());
        for (const QString& name : QPrinterInfo::availablePrinterNames()) {
            EXPECT_GE(printers->findText(name), 0) << name.toStdString();
        }
        printers->setCurrentIndex(printers->findText(kPrintToFile));
        auto* fileName = dialog.findChild<QLineEdit*>("filename");
        ASSERT_NE(fileName, nullptr);
        fileName->setText(pdf);
        QPushButton* ok = OkButton(dialog);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "OK");
        QTest::mouseClick(ok, Qt::LeftButton);
    }));
    EXPECT_FALSE(QFile::exists(pdf));  // setting up prints nothing

    // Print opens on the printer chosen, and prints there.
    ASSERT_TRUE(AnswerPrintDialog(ID_FILE_PRINT, [&](QPrintDialog& dialog) {
        QComboBox* printers = PrinterChoice(dialog);
        ASSERT_NE(printers, nullptr);
        EXPECT_EQ(printers->currentText(), kPrintToFile);
        dialog.accept();
    }));
    // Output can finish after the dialog closes, so the test waits for the file to appear.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(pdf); }));
    EXPECT_EQ(pdf_text::PageCount(ReadFile(pdf)), 1);
}

TEST_F(PrintSetupTest, ACancelledPrintSetupKeepsThePrinterAsItWas) {
    // The test gives the view window's printer a known output file, so it can check that a
    // cancelled setup leaves it unchanged.
    QPrinter& printer = app->GetViewWindow()->Printer();
    printer.setOutputFileName(Path("kept.pdf"));

    // The filename field is edited and then the dialog is rejected; the edit must not reach the
    // printer.
    ASSERT_TRUE(AnswerPrintDialog(ID_FILE_PRINT_SETUP, [&](QPrintDialog& dialog) {
        dialog.findChild<QLineEdit*>("filename")->setText(Path("other.pdf"));
        dialog.reject();
    }));
    EXPECT_EQ(printer.outputFileName(), Path("kept.pdf"));
}

}  // namespace
