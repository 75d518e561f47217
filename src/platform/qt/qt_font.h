#pragma once
// Font records turned into Qt fonts and back.

#include <QFont>

#include <memory>
#include <utility>

#include "platform/font_record.h"

// The Qt font nearest to `record`:
//   - the face, when the font system has it; otherwise (or with an empty face) the family
//     that the record's family and pitch suggest, and a fixed-pitch font whenever fixed pitch
//     is asked for;
//   - a negative height as the characters' height in pixels, a positive one as the height of
//     the character cell, 0 as the default size;
//   - a width as the stretch that gives that average character width;
//   - the weight (0 normal, else 1 to 1000), italic, underline and strike-out;
//   - non-antialiased quality (3) without antialiasing, antialiased qualities (4 to 6) with.
// The angles of escapement and orientation are not applied: terminal text is horizontal.
QFont FontFromRecord(const LogFont& record);

// The record and point size (tenths of a point) of `font`, as the font dialog chose it on a
// screen of `dpiY` dots per inch: the height from the point size, the weight, italic,
// underline, strike-out, pitch and family from what the font is, and the family as the face.
FontChoice ChoiceFromFont(const QFont& font, int dpiY);

// A font made from a record: the Qt font and the record it was made from.
class QtFont : public Font {
  public:
    QtFont(QFont font, const LogFont& record) : m_font(std::move(font)), m_record(record) {}
    const QFont& GetQFont() const { return m_font; }
    const LogFont& Record() const { return m_record; }

  private:
    QFont m_font;
    LogFont m_record;
};

// The font services on Qt, for the screen the terminal is shown on.
class QtFontFactory : public FontFactory {
  public:
    // Makes the nearest Qt font (FontFromRecord); never fails.
    std::unique_ptr<Font> CreateFontIndirect(const LogFont& record) override;
    // `font` must be a QtFont.
    LogFont RecordOf(const Font& font) const override;
    // The primary screen's logical dots per inch (96 when there is no screen).
    int ScreenDpiY() const override;
};
