/*
 * Turns the character-art pictures below into Qt images: each picture is an array of equal-length
 * rows, and Render maps each character through the palette to one pixel of an ARGB32 image. Static
 * asserts check at compile time that every picture has its stated size and uses only palette keys
 * or '.', so Render and the lookups need no run-time checks. Toolbar pictures are indexed by
 * button position, which ToolbarIcon reaches by finding a command in ToolbarButtons(), and
 * ToolbarStrip lays them side by side; the application icon comes in a 32 and a 16 pixel size.
 */
#include "resources/images.h"

#include <QPainter>
#include <QPixmap>

#include <span>
#include <string_view>

#include "resources/toolbar.h"

namespace {

// Each picture is drawn as rows of characters, one character a pixel: '.' is transparent,
// every other character one colour of the palette.
constexpr char kTransparentKey = '.';

struct PaletteEntry {
    char key;
    QRgb colour;
};

// Lookups scan this table in order, so the first entry with a given key wins; '.' must stay out of
// it, or ColourOf would give it a colour instead of transparency.
constexpr std::array<PaletteEntry, kPaletteSize> kPalette = {{
    {'k', qRgb(0, 0, 0)},        // black
    {'r', qRgb(128, 0, 0)},      // maroon
    {'g', qRgb(0, 128, 0)},      // green
    {'y', qRgb(128, 128, 0)},    // olive
    {'n', qRgb(0, 0, 128)},      // navy
    {'p', qRgb(128, 0, 128)},    // purple
    {'t', qRgb(0, 128, 128)},    // teal
    {'s', qRgb(192, 192, 192)},  // silver
    {'d', qRgb(128, 128, 128)},  // gray
    {'R', qRgb(255, 0, 0)},      // red
    {'G', qRgb(0, 255, 0)},      // lime
    {'Y', qRgb(255, 255, 0)},    // yellow
    {'B', qRgb(0, 0, 255)},      // blue
    {'M', qRgb(255, 0, 255)},    // fuchsia
    {'C', qRgb(0, 255, 255)},    // aqua
    {'w', qRgb(255, 255, 255)},  // white
}};

// Copies the colours in table order, so index i of ImagePalette() is the colour of kPalette[i];
// kPaletteColours is built at compile time and lives for the whole program, which lets
// ImagePalette return a reference to it.
constexpr std::array<QRgb, kPaletteSize> PaletteColours() {
    std::array<QRgb, kPaletteSize> colours{};
    for (std::size_t i = 0; i < kPaletteSize; ++i) {
        colours[i] = kPalette[i].colour;
    }
    return colours;
}

constexpr std::array<QRgb, kPaletteSize> kPaletteColours = PaletteColours();

// A blank page.
constexpr std::string_view kNewPage[] = {
    "................", "...kkkkkkk......", "...kwwwwwkk.....", "...kwwwwwkwk....",
    "...kwwwwwkkkk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...",
    "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...",
    "...kwwwwwwwwk...", "...kkkkkkkkkk...", "................",
};

// An opening folder.
constexpr std::string_view kOpenFolder[] = {
    "................", "................", "..kkkk..........", ".kYYYYk.........",
    "kYyyyyykkkkkk...", "kYyyyyyyyyyyk...", "kYyyyyyyyyyyk...", "kYyyykkkkkkkkkkk",
    "kYyykYYYYYYYYYYk", "kYykYYYYYYYYYYk.", "kYykYYYYYYYYYk..", "kykYYYYYYYYYk...",
    "kykYYYYYYYYk....", "kkkkkkkkkkk.....", "................",
};

// A diskette.
constexpr std::string_view kDiskette[] = {
    "................", ".kkkkkkkkkkkkkk.", ".knkssssssskntk.", ".knksskknsskntk.",
    ".knksskknsskntk.", ".knksskknsskntk.", ".knkkkkkkkkkntk.", ".knnnnnnnnnnntk.",
    ".knnkkkkkkkknnk.", ".knkwwwwwwwwknk.", ".knkwddddddwknk.", ".knkwwwwwwwwknk.",
    ".knkwddddddwknk.", ".kkkwwwwwwwwkkk.", ".kkkkkkkkkkkkkk.",
};

// An upward arrow above a device.
constexpr std::string_view kSendToDevice[] = {
    ".......kk.......", "......kGGk......", ".....kGGGGk.....", "....kGGGGGGk....",
    "...kGGGGGGGGk...", "..kkkkGGGGkkkk..", ".....kGGGGk.....", ".....kGGGGk.....",
    ".....kkkkkk.....", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kwnnnnnnnsssdk.",
    ".kwnCCCCnnsGsdk.", ".kddddddddddddk.", ".kkkkkkkkkkkkkk.",
};

// Scissors.
constexpr std::string_view kScissors[] = {
    "....k......k....", "....ks....sk....", "....ks....sk....", ".....ks..sk.....",
    ".....ks..sk.....", "......kssk......", ".......kk.......", "......rkkr......",
    ".....r....r.....", "..rrrr....rrrr..", ".r...r....r...r.", ".r...r....r...r.",
    ".r...r....r...r.", "..rrr......rrr..", "................",
};

// Two pages.
constexpr std::string_view kTwoPages[] = {
    "kkkkkk..........", "kwwwwkk.........", "kwnnwkwk........", "kwwwwkkkk.......",
    "kwnnnnnwk.......", "kwwwwkkkkkkk....", "kwnnnkwwwwwkk...", "kwwwwkwnnwwkwk..",
    "kwnnnkwwwwwkkkk.", "kwwwwkwnnnnnnwk.", "kkkkkkwwwwwwwwk.", "......kwnnnnnwk.",
    "......kwwwwwwwk.", "......kkkkkkkkk.", "................",
};

// A clipboard.
constexpr std::string_view kClipboard[] = {
    ".....kkkk.......", ".kkkkksskkkkk...", "kyyykssssskyyk..", "kyykkkkkkkkkyk..",
    "kyyyyyyyyyyyyk..", "kyyyyykkkkkkkkk.", "kyyyyykwwwwwkwk.", "kyyyyykwnnnwkkkk",
    "kyyyyykwwwwwwwwk", "kyyyyykwnnnnnnwk", "kyyyyykwwwwwwwwk", "kyyyyykwnnnnnnwk",
    "kkkkkkkwwwwwwwwk", "......kkkkkkkkkk", "................",
};

// A printer.
constexpr std::string_view kPrinter[] = {
    "................", "....kkkkkkkk....", "....kwwwwwwk....", "....kwnnnnwk....",
    "....kwwwwwwk....", "..kkkwnnnnwkkk..", ".ksskkkkkkkkssk.", "kssssssssssssssk",
    "kwwwwwwwwwwwwGsk", "ksssssssssssssdk", "kddddddddddddddk", ".kkkwwwwwwwwkkk.",
    "...kwnnnnnnwk...", "...kkkkkkkkkk...", "................",
};

// A question mark.
constexpr std::string_view kQuestionMark[] = {
    "................", ".....nnnnnn.....", "....nBBBBBBn....", "...nBBnnnnBBn...",
    "...nBBn..nBBn...", "....nn...nBBn...", "........nBBn....", ".......nBBn.....",
    "......nBBn......", "......nBBn......", ".......nn.......", "......nBBn......",
    "......nBBn......", ".......nn.......", "................",
};

// Icon 128: a terminal on its stand, its cable ending in a USB plug.
constexpr std::string_view kIcon32[] = {
    "................................", ".kkkkkkkkkkkkkkkkkkkkkkkk.......",
    ".kwwwwwwwwwwwwwwwwwwwwwwk.......", ".kwsdddddddddddddddddwsdk.......",
    ".kwsdkkkkkkkkkkkkkkkkwsdk.......", ".kwsdkkkkkkkkkkkkkkkkwsdk.......",
    ".kwsdkGkkkkkkkkkkkkkkwsdk.......", ".kwsdkkGkgggggggkkkkkwsdk.......",
    ".kwsdkGkkkkkkkkkkkkkkwsdk.......", ".kwsdkkkkkkkkkkkkkkkkwsdk.......",
    ".kwsdkgggggggkkkkkkkkwsdkkkk....", ".kwsdkkkkkkkkkkkkkkkkwsdk..kd...",
    ".kwsdkGkkGGkkkkkkkkkkwsdk..kd...", ".kwsdkkGkGGkkkkkkkkkkwsdk..kd...",
    ".kwsdkGkkGGkkkkkkkkkkwsdk..kd...", ".kwsdkkkkkkkkkkkkkkkkwsdk..kd...",
    ".kwswwwwwwwwwwwwwwwwwwsdk..kd...", ".kwssssssssssssssssgGssdk..kd...",
    ".kwdddddddddddddddddddddk..kd...", ".kkkkkkkkkkkkkkkkkkkkkkkk..kd...",
    ".........ksdddddk......kkkkkkkkk", ".........ksdddddk......ksssssssk",
    ".....kkkkkkkkkkkkkkkk..ksddddddk", ".....kwwwwwwwwwwwwwwk..ksddddddk",
    ".....ksdddddddddddddk..ksddddddk", ".....kkkkkkkkkkkkkkkk..ksddddddk",
    ".......................kkkkkkkkk", "........................kwwwwwk.",
    "........................ksksksk.", "........................ksksksk.",
    "........................ksssssk.", "........................kkkkkkk.",
};

// The same at 16 by 16 pixels.
constexpr std::string_view kIcon16[] = {
    "kkkkkkkkkkk.....", "kwwwwwwwwsk.....", "kwkkkkkkkdk.....", "kwkGkkkkkdk.....",
    "kwkkGkggkdkkk...", "kwkGkkkkkdk.k...", "kwkkkkkkkdk.k...", "kwkgggkkkdk.k...",
    "kwdddddddsk.k...", "kkkkkkkkkkk.k...", "...kdddk..kkkkkk", "..kkkkkkk.ksdddk",
    "..kwwwwwk.ksdddk", "..kkkkkkk.kkkkkk", "...........kwwk.", "...........kkkk.",
};

// The toolbar images in button order.
constexpr std::array<std::span<const std::string_view>, 9> kToolbarArt = {
    kNewPage,  kOpenFolder, kDiskette, kSendToDevice, kScissors,
    kTwoPages, kClipboard,  kPrinter,  kQuestionMark,
};
// Together with the button order of kToolbarArt, this keeps button index i paired with its
// picture, which ToolbarIcon relies on.
static_assert(kToolbarArt.size() == ToolbarButtonCount(), "one image per toolbar button");

// True for a palette key or for the transparent key '.', which the palette itself does not list.
constexpr bool IsPaletteKey(char key) {
    for (const PaletteEntry& entry : kPalette) {
        if (entry.key == key) {
            return true;
        }
    }
    return key == kTransparentKey;
}

// A picture is well formed when it has `height` rows of `width` palette keys each.
constexpr bool IsWellFormed(std::span<const std::string_view> art, int width, int height) {
    if (art.size() != static_cast<std::size_t>(height)) {
        return false;
    }
    for (std::string_view row : art) {
        if (row.size() != static_cast<std::size_t>(width)) {
            return false;
        }
        // Each character must be a known key, so a typo such as 'x' in a row stops the build at a
        // static_assert instead of drawing a transparent pixel.
        for (char key : row) {
            if (!IsPaletteKey(key)) {
                return false;
            }
        }
    }
    return true;
}

// Every toolbar picture here is 16 characters wide and 15 rows high; the assert below holds them
// to kToolbarButtonWidth by kToolbarButtonHeight, so changing either constant means redrawing all
// nine.
constexpr bool ToolbarArtIsWellFormed() {
    for (auto art : kToolbarArt) {
        if (!IsWellFormed(art, kToolbarButtonWidth, kToolbarButtonHeight)) {
            return false;
        }
    }
    return true;
}
static_assert(ToolbarArtIsWellFormed());
// The icons are checked against literal sizes, the same two sizes AppIconImage accepts.
static_assert(IsWellFormed(kIcon32, 32, 32));
static_assert(IsWellFormed(kIcon16, 16, 16));

// A linear scan over the sixteen entries; '.' and any key not in the palette give fully
// transparent black with alpha 0, while the palette colours made by qRgb are opaque.
QRgb ColourOf(char key) {
    for (const PaletteEntry& entry : kPalette) {
        if (entry.key == key) {
            return entry.colour;
        }
    }
    return qRgba(0, 0, 0, 0);
}

// Takes the width from the first row, so a picture must hold at least one row and all rows must
// match it; every caller passes a picture the static asserts have checked. Format_ARGB32 is not
// premultiplied, so each QRgb is stored as it is: a 16 by 15 toolbar picture becomes a 16 by 15
// image.
QImage Render(std::span<const std::string_view> art) {
    const int height = static_cast<int>(art.size());
    const int width = static_cast<int>(art.front().size());
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, ColourOf(art[y][x]));
        }
    }
    return image;
}

}  // namespace

const std::array<QRgb, kPaletteSize>& ImagePalette() {
    return kPaletteColours;
}

// An index past the last picture gives a null QImage instead of reading out of range; each call
// renders the picture anew.
QImage ToolbarImage(std::size_t button) {
    return button < kToolbarArt.size() ? Render(kToolbarArt[button]) : QImage();
}

// Renders the picture at the index of the first button whose command matches; a command with no
// button gives an empty QIcon.
QIcon ToolbarIcon(unsigned command) {
    const auto buttons = ToolbarButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == command) {
            return QIcon(QPixmap::fromImage(ToolbarImage(i)));
        }
    }
    return QIcon();
}

// One image holding every toolbar picture from left to right, as wide as all nine buttons
// together.
QImage ToolbarStrip() {
    QImage strip(kToolbarButtonWidth * static_cast<int>(kToolbarArt.size()), kToolbarButtonHeight,
                 QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    // Source mode copies each image's pixels, alpha included, instead of blending them over the
    // strip; button i lands at x equal to i times the button width, so button 3 starts at 48 when
    // buttons are 16 pixels wide.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (std::size_t i = 0; i < kToolbarArt.size(); ++i) {
        painter.drawImage(static_cast<int>(i) * kToolbarButtonWidth, 0, ToolbarImage(i));
    }
    return strip;
}

// Only 32 and 16 have pictures; any other size gives a null QImage.
QImage AppIconImage(int size) {
    switch (size) {
        case 32:
            return Render(kIcon32);
        case 16:
            return Render(kIcon16);
        default:
            return QImage();
    }
}

// Holds both sizes so Qt can pick the pixmap nearest the size it draws at.
QIcon AppIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(AppIconImage(32)));
    icon.addPixmap(QPixmap::fromImage(AppIconImage(16)));
    return icon;
}
