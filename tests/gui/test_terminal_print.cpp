// Printing the terminal to a PDF file offscreen: the text wrapped to the page width in the
// terminal font, and paginated.
#include <QFile>
#include <QPageSize>
#include <QPrinter>

#include "gui/pdf_text.h"
#include "gui/terminal_window_fixture.h"

namespace {

class TerminalPrintTest : public TerminalWindowTest {
  protected:
    // Chooses DejaVu Sans Mono with characters `pixels` high as the terminal font.
    void ChooseFont(int pixels) {
        LogFont record;
        record.lfHeight = -pixels;
        record.lfWeight = 400;
        record.lfPitchAndFamily = 49;
        SetFaceName(record, "DejaVu Sans Mono");
        dialogs->fonts.push_back(FontChoice{record, 100});
        view.OnToolFont();
    }

    // Prints the terminal to a PDF file on A4 paper and returns the file.
    QByteArray PrintToPdf() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QString path = QString::fromStdString((dir / "terminal.pdf").string());
        printer.setOutputFileName(path);
        EXPECT_TRUE(window->Print(printer));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    static std::vector<std::string> AllRows(const std::vector<std::vector<std::string>>& pages) {
        std::vector<std::string> rows;
        for (const auto& page : pages) {
            rows.insert(rows.end(), page.begin(), page.end());
        }
        return rows;
    }
};

// 128 lines of 78 letters and CR LF: a full terminal of 10240 characters.
std::vector<std::string> FullTerminalLines() {
    std::vector<std::string> lines;
    for (int n = 0; n < 128; ++n) {
        lines.push_back(std::string(78, static_cast<char>('A' + n % 26)));
    }
    return lines;
}

TEST_F(TerminalPrintTest, AFullTerminalIsPrintedLineByLineOnFullPages) {
    std::string text;
    for (const std::string& line : FullTerminalLines()) {
        text += line + "\r\n";
    }
    ASSERT_EQ(text.size(), 10240u);
    view.SetWindowText(text);

    ChooseFont(13);
    const QByteArray small = PrintToPdf();
    const auto pages = pdf_text::PageRows(small);
    EXPECT_EQ(pdf_text::PageCount(small), static_cast<int>(pages.size()));
    EXPECT_EQ(AllRows(pages), FullTerminalLines());
    ASSERT_GE(pages.size(), 2u);
    for (std::size_t page = 1; page + 1 < pages.size(); ++page) {
        EXPECT_EQ(pages[page].size(), pages[0].size());  // every page but the last is full
    }
    EXPECT_LE(pages.back().size(), pages[0].size());

    ChooseFont(26);  // twice as high: half the rows on a page
    const auto largePages = pdf_text::PageRows(PrintToPdf());
    EXPECT_EQ(AllRows(largePages).size(), 2 * FullTerminalLines().size());  // and each wraps once
    EXPECT_NEAR(static_cast<double>(largePages[0].size()), pages[0].size() / 2.0, 1.0);
}

TEST_F(TerminalPrintTest, ALineWiderThanThePageWrapsToItsWidth) {
    std::string line;
    for (int i = 0; i < 1000; ++i) {
        line += static_cast<char>('a' + i % 26);
    }
    view.SetWindowText(line);
    ChooseFont(13);
    const std::vector<std::string> rows = AllRows(pdf_text::PageRows(PrintToPdf()));
    ASSERT_GT(rows.size(), 5u);
    std::string joined;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        joined += rows[i];
        if (i + 1 < rows.size()) {
            EXPECT_EQ(rows[i].size(), rows[0].size());  // fixed pitch: every row as wide
        }
    }
    EXPECT_EQ(joined, line);
}

TEST_F(TerminalPrintTest, AnEmptyTerminalPrintsOneEmptyPage) {
    view.SetWindowText("");
    const QByteArray pdf = PrintToPdf();
    EXPECT_EQ(pdf_text::PageCount(pdf), 1);
    EXPECT_EQ(AllRows(pdf_text::PageRows(pdf)), std::vector<std::string>{});
}

}  // namespace
