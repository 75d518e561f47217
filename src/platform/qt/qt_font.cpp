/*
 * Converts between the platform's font records and Qt fonts. FontFromRecord builds a QFont in a
 * fixed order: family first, then style, then size. Size must come last because a positive height
 * and a width are measured from the metrics of a font that already has its family and weight.
 * ChoiceFromFont goes the other way: it fills a record and a point size in tenths from what Qt
 * reports about a chosen font. QtFontFactory keeps each record next to its QFont, so RecordOf
 * returns the record a font was made from rather than one rebuilt from the QFont.
 */
#include "platform/qt/qt_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "platform/utf8_text.h"

namespace {

// Pitch (low two bits) and family (high four bits) of lfPitchAndFamily.
constexpr std::uint8_t kFixedPitch = 1;
constexpr std::uint8_t kVariablePitch = 2;
// Family values use the high four bits, so they combine with a pitch by OR: kFixedPitch |
// kFamilyModern is 0x31.
constexpr std::uint8_t kFamilyRoman = 0x10;
constexpr std::uint8_t kFamilySwiss = 0x20;
constexpr std::uint8_t kFamilyModern = 0x30;
constexpr std::uint8_t kFamilyScript = 0x40;
constexpr std::uint8_t kFamilyDecorative = 0x50;

// Qualities, as the platform numbers them.
constexpr std::uint8_t kDraftQuality = 1;
// Only 3, and 4 to 6, change antialiasing in ChooseStyle; draft quality is what ChoiceFromFont
// writes when antialiasing is left on.
constexpr std::uint8_t kNonAntialiasedQuality = 3;
constexpr std::uint8_t kAntialiasedQuality = 4;
constexpr std::uint8_t kClearTypeNaturalQuality = 6;

// What font dialogs put in the precision fields.
constexpr std::uint8_t kStrokeOutPrecision = 3;
constexpr std::uint8_t kStrokeClipPrecision = 2;

// Both signs of height are capped at this many pixels; the probe size is the size at which a cell
// height is measured before scaling.
constexpr int kLargestPixelSize = 1000;
constexpr int kProbePixelSize = 100;

// The high nibble picks the hint, whatever the pitch: 0x32 gives TypeWriter. A zero or unknown
// family falls back on the pitch, so 0x01 gives Monospace and 0x02 gives AnyStyle.
QFont::StyleHint StyleHintOf(std::uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case kFamilyRoman:
            return QFont::Serif;
        case kFamilySwiss:
            return QFont::SansSerif;
        case kFamilyModern:
            return QFont::TypeWriter;
        case kFamilyScript:
            return QFont::Cursive;
        case kFamilyDecorative:
            return QFont::Decorative;
        default:
            return (pitchAndFamily & 3) == kFixedPitch ? QFont::Monospace : QFont::AnyStyle;
    }
}

// Fantasy shares Decorative's value, so a Fantasy font comes back from a record as Decorative;
// other hints give family 0.
std::uint8_t FamilyOf(QFont::StyleHint hint) {
    switch (hint) {
        case QFont::Serif:
            return kFamilyRoman;
        case QFont::SansSerif:
            return kFamilySwiss;
        case QFont::TypeWriter:
            return kFamilyModern;
        case QFont::Cursive:
            return kFamilyScript;
        case QFont::Decorative:
        case QFont::Fantasy:
            return kFamilyDecorative;
        default:
            return 0;
    }
}

QString FaceOf(const LogFont& record) {
    const std::u32string face = DecodeText(FaceName(record));
    return QString::fromUcs4(face.data(), static_cast<qsizetype>(face.size()));
}

// A family whose fonts are truly fixed pitch: the system's fixed font when it is one (a
// "monospace" font may hold double-width characters too), else the first such family listed.
QString FixedPitchFamily() {
    // The font system may hand back a non-fixed font for the fixed system font, so QFontInfo
    // checks what was actually matched.
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(system).fixedPitch()) {
        return system.family();
    }
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family) && QFontInfo(QFont(family)).fixedPitch()) {
            return family;
        }
    }
    // When no family passes both checks, the system's fixed font is used anyway.
    return system.family();
}

// The face, or the family the record's pitch and family ask for when the face is missing or
// unknown to the font system.
void ChooseFamily(QFont& font, const LogFont& record) {
    // Pitch is the low two bits, and only 1 counts as fixed; 0 (default) and 2 (variable) do not.
    const bool fixed = (record.lfPitchAndFamily & 3) == kFixedPitch;
    font.setStyleHint(StyleHintOf(record.lfPitchAndFamily));
    font.setFixedPitch(fixed);
    const QString face = FaceOf(record);
    // A face the database does not know never reaches setFamily; defaultFamily then follows the
    // style hint set just above.
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) {
        font.setFamily(face);
    } else {
        font.setFamily(font.defaultFamily());
    }
    // A fixed-pitch request wins over the face: a face that does not resolve to fixed pitch is
    // replaced.
    if (fixed && !QFontInfo(font).fixedPitch()) {
        font.setFamily(FixedPitchFamily());
    }
}

// A positive height is the cell's: ascent and descent together, scaled from a probe.
int PixelSizeForCellHeight(const QFont& font, int cellHeight) {
    // Cell height scales linearly with pixel size. If ascent plus descent is 120 at 100 px, a
    // 24-pixel cell gives lround(24 * 100 / 120) = 20 px.
    QFont probe(font);
    probe.setPixelSize(kProbePixelSize);
    const QFontMetricsF metrics(probe);
    const double cell = metrics.ascent() + metrics.descent();
    // When the metrics report no height, the cell height itself is taken as the pixel size.
    return cell > 0 ? static_cast<int>(std::lround(cellHeight * kProbePixelSize / cell))
                    : cellHeight;
}

void ChooseSize(QFont& font, const LogFont& record) {
    const long long height = record.lfHeight;
    // Height 0 matches neither branch, so the font keeps its default size.
    if (height < 0) {
        font.setPixelSize(static_cast<int>(std::min<long long>(-height, kLargestPixelSize)));
    } else if (height > 0) {
        const int cell = static_cast<int>(std::min<long long>(height, kLargestPixelSize));
        // The scaled size is clamped again, since scaling can round to 0 or pass the cap.
        font.setPixelSize(std::clamp(PixelSizeForCellHeight(font, cell), 1, kLargestPixelSize));
    }
    // The width is applied after the size, so the natural width is measured at the final size. A
    // natural width of 8 and a wanted width of 10 give stretch 125; a negative width counts by its
    // magnitude.
    if (record.lfWidth != 0) {
        const double natural = QFontMetricsF(font).averageCharWidth();
        if (natural > 0) {
            const double wanted = std::abs(static_cast<double>(record.lfWidth));
            font.setStretch(
                std::clamp(static_cast<int>(std::lround(100 * wanted / natural)), 1, 4000));
        }
    }
}

void ChooseStyle(QFont& font, const LogFont& record) {
    // Weight 0 means normal; any other value is clamped to 1..1000 and passed to Qt's weight scale
    // as it stands.
    font.setWeight(record.lfWeight == 0
                       ? QFont::Normal
                       : static_cast<QFont::Weight>(std::clamp(record.lfWeight, 1, 1000)));
    font.setItalic(record.lfItalic != 0);
    font.setUnderline(record.lfUnderline != 0);
    font.setStrikeOut(record.lfStrikeOut != 0);
    // Other quality values leave the default style strategy.
    if (record.lfQuality == kNonAntialiasedQuality) {
        font.setStyleStrategy(QFont::NoAntialias);
    } else if (record.lfQuality >= kAntialiasedQuality &&
               record.lfQuality <= kClearTypeNaturalQuality) {
        font.setStyleStrategy(QFont::PreferAntialias);
    }
}

}  // namespace

// The order is required: ChooseSize measures the font, which needs the family and style already
// set.
QFont FontFromRecord(const LogFont& record) {
    QFont font;
    ChooseFamily(font, record);
    ChooseStyle(font, record);
    ChooseSize(font, record);
    return font;
}

FontChoice ChoiceFromFont(const QFont& font, int dpiY) {
    const QFontInfo info(font);
    // A pixel-sized font has no point size, so one is derived: 16 px at 96 dpi gives 12 pt. The
    // max guards against a dpi of 0.
    const double points =
        font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / std::max(dpiY, 1);
    FontChoice choice;
    LogFont& record = choice.record;
    // A negative height means character height in pixels: 12 pt at 96 dpi gives -16, and pointSize
    // becomes 120.
    record.lfHeight = -static_cast<std::int32_t>(std::lround(points * dpiY / 72));
    record.lfWeight = font.weight();
    record.lfItalic = font.italic() ? 1 : 0;
    record.lfUnderline = font.underline() ? 1 : 0;
    record.lfStrikeOut = font.strikeOut() ? 1 : 0;
    record.lfOutPrecision = kStrokeOutPrecision;
    record.lfClipPrecision = kStrokeClipPrecision;
    // Any font without NoAntialias is written as draft quality. FontFromRecord leaves that
    // quality's strategy at the default.
    record.lfQuality =
        font.styleStrategy() & QFont::NoAntialias ? kNonAntialiasedQuality : kDraftQuality;
    // Pitch comes from the resolved font, not the request: a fixed font is always written as 0x31,
    // and a variable one takes its family from the style hint.
    record.lfPitchAndFamily = info.fixedPitch() ? kFixedPitch | kFamilyModern
                                                : kVariablePitch | FamilyOf(font.styleHint());
    SetFaceName(record, font.family().toUtf8().toStdString());
    choice.pointSize = static_cast<int>(std::lround(points * 10));
    return choice;
}

std::unique_ptr<Font> QtFontFactory::CreateFontIndirect(const LogFont& record) {
    return std::make_unique<QtFont>(FontFromRecord(record), record);
}

LogFont QtFontFactory::RecordOf(const Font& font) const {
    // The cast is unchecked; only fonts made by CreateFontIndirect may be passed.
    return static_cast<const QtFont&>(font).Record();
}

int QtFontFactory::ScreenDpiY() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The logical dpi is rounded to an integer; 96 stands in when there is no primary screen.
    return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
}
