// A picture of the terminal window, offscreen: output, a selection and the caret are drawn.
// With KRDTL_TERMINAL_PICTURE set, the picture is saved there to be looked at.
#include <QImage>
#include <QPalette>

#include <cstdlib>

#include "gui/terminal_window_fixture.h"

namespace {

int CountPixels(const QImage& image, const QRect& area, const QColor& color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixelColor(x, y) == color ? 1 : 0;
        }
    }
    return count;
}

class PictureTest : public TerminalWindowTest {
  protected:
    // The terminal in a font every machine here has, at a size of its own.
    void UseTheTestFont() {
        WriteFile("KrdtlUsb.ini", "[Font]\nHeight=-15\nFaceName=DejaVu Sans Mono\n");
        view.OnInitialUpdate();
    }
    // Selects by dragging from `from` to `to`, then lets the window draw.
    void DragSelect(QPoint from, QPoint to) {
        QTest::mousePress(window->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window->viewport(), to);
        QTest::mouseRelease(window->viewport(), Qt::LeftButton, {}, to);
        ASSERT_GT(Sel().end, Sel().start);
        Settle();
    }
};

TEST_F(PictureTest, APictureShowsOutputASelectionAndTheCaret) {
    UseTheTestFont();
    view.AppendOutput("KRD-TL simulated device ready; type help for commands\r\n");
    QTest::keyClicks(window, "ver");
    QTest::keyClick(window, Qt::Key_Return);
    view.AppendOutput("KRD-TL simulated device, firmware 1.0\r\n");
    view.AppendOutput(
        "UTF-8: gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC 5 \xE6\x97\xA5\xE6\x9C\xAC; Latin-1: caf\xE9; "
        "cut: \xE2\x82; control: \x1b[0m\r\n");
    view.AppendOutput("a long line that wraps at the width of the window: " + std::string(90, '=') +
                      "\r\n> ");
    Settle();
    // Rows: "", "USB Opened", "KRD-TL ... ready ...", "ver", "KRD-TL ... firmware 1.0", ...
    DragSelect(RowPoint(2, 70), RowPoint(4, 160));

    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect viewport(window->viewport()->geometry());
    EXPECT_GT(CountPixels(picture, viewport, window->palette().color(QPalette::Highlight)), 500);
    EXPECT_GT(CountPixels(picture, viewport, window->palette().color(QPalette::Text)), 500);
    if (const char* path = std::getenv("KRDTL_TERMINAL_PICTURE")) {
        EXPECT_TRUE(picture.save(path));
    }
}

// A small repaint (the caret's blink) draws only the characters near it: the pixels it paints
// are those of the whole picture, at a run's start, inside a selection, across its edges, after a
// tab and at the caret.
TEST_F(PictureTest, APartRepaintedAloneLooksAsInTheWholePicture) {
    UseTheTestFont();
    view.AppendOutput(
        "plain text, then\ta tab and gr\xC3\xBC\xC3\x9F"
        "e; a selection runs from here\r\nto here and on\r\n> ");
    Settle();
    DragSelect(RowPoint(1, 120), RowPoint(2, 60));  // the caret at its end

    QWidget* viewport = window->viewport();
    QImage whole(viewport->size(), QImage::Format_RGB32);
    viewport->render(&whole);
    const int h = static_cast<int>(LineHeight());
    struct Case {
        const char* what;
        QRect area;
    };
    const Case cases[] = {
        {"a caret-wide strip in a row's first characters", QRect(20, h, 2, h)},
        {"a strip inside the selection", QRect(200, h, 3, h)},
        {"across the selection's start", QRect(100, h, 40, h)},
        {"across the selection's end, two rows", QRect(40, 2 * h - 3, 40, h + 6)},
        {"after the tab", QRect(140, h, 9, h)},
        {"at the caret", QRect(55, 2 * h, 12, h)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage part(c.area.size(), QImage::Format_RGB32);
        viewport->render(&part, {}, QRegion(c.area));
        EXPECT_EQ(part, whole.copy(c.area));
    }
}

}  // namespace
