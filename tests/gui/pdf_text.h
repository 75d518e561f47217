#pragma once
// Reading back what Qt's PDF writer put on the pages: enough of PDF for Qt's own output, so
// that tests can check the printed text and the pagination.

#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace pdf_text {

// The pages of the document: "/Type /Page" entries, not "/Type /Pages".
inline int PageCount(const QByteArray& pdf) {
    int count = 0;
    auto matches = QRegularExpression("/Type /Page(?!s)").globalMatch(QString::fromLatin1(pdf));
    while (matches.hasNext()) {
        matches.next();
        ++count;
    }
    return count;
}

// The body of object `number`, from its header to "endobj".
inline QByteArray Object(const QByteArray& pdf, int number) {
    const QByteArray header = "\n" + QByteArray::number(number) + " 0 obj";
    const qsizetype start = pdf.indexOf(header);
    if (start < 0) {
        return {};
    }
    return pdf.mid(start, pdf.indexOf("endobj", start) - start);
}

// The data of an object's stream, inflated when it is compressed.
inline QByteArray StreamOf(const QByteArray& object) {
    const qsizetype begin = object.indexOf("stream\n") + 7;
    const QByteArray data = object.mid(begin, object.lastIndexOf("\nendstream") - begin);
    if (!object.contains("/FlateDecode")) {
        return data;
    }
    QByteArray sized(4, '\0');  // qUncompress wants the expected size first; it grows as needed
    sized[2] = 0x10;
    return qUncompress(sized + data);
}

inline std::vector<int> References(const QByteArray& text) {
    std::vector<int> numbers;
    auto matches = QRegularExpression(R"((\d+) 0 R)").globalMatch(QString::fromLatin1(text));
    while (matches.hasNext()) {
        numbers.push_back(matches.next().captured(1).toInt());
    }
    return numbers;
}

inline QString Utf16(const QString& hex) {
    QString text;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
        text.append(QChar(static_cast<char16_t>(hex.mid(i, 4).toUInt(nullptr, 16))));
    }
    return text;
}

// Glyph codes to characters, from every ToUnicode map of the document.
inline QMap<unsigned, QString> GlyphMap(const QByteArray& pdf) {
    QMap<unsigned, QString> glyphs;
    const QString text = QString::fromLatin1(pdf);
    auto ranges =
        QRegularExpression(R"(<(\w+)> <(\w+)> (?:<(\w+)>|\[([^\]]*)\]))").globalMatch(text);
    while (ranges.hasNext()) {
        const auto match = ranges.next();
        const unsigned low = match.captured(1).toUInt(nullptr, 16);
        const unsigned high = match.captured(2).toUInt(nullptr, 16);
        if (!match.captured(3).isEmpty()) {
            const unsigned first = match.captured(3).toUInt(nullptr, 16);
            for (unsigned code = low; code <= high; ++code) {
                glyphs[code] = QString(QChar(static_cast<char16_t>(first + code - low)));
            }
        } else {
            auto targets = QRegularExpression(R"(<(\w+)>)").globalMatch(match.captured(4));
            for (unsigned code = low; code <= high && targets.hasNext(); ++code) {
                glyphs[code] = Utf16(targets.next().captured(1));
            }
        }
    }
    return glyphs;
}

// The rows of text on each page, in order: each of Qt's text objects (BT ... ET) is one row.
inline std::vector<std::vector<std::string>> PageRows(const QByteArray& pdf) {
    const QMap<unsigned, QString> glyphs = GlyphMap(pdf);
    const qsizetype kids = pdf.indexOf("/Kids");
    const QByteArray kidList = pdf.mid(kids, pdf.indexOf("]", kids) - kids);
    std::vector<std::vector<std::string>> pages;
    for (const int page : References(kidList)) {
        const QByteArray pageObject = Object(pdf, page);
        const qsizetype contents = pageObject.indexOf("/Contents");
        const int content = References(pageObject.mid(contents, 20)).front();
        const QString drawn = QString::fromLatin1(StreamOf(Object(pdf, content)));
        std::vector<std::string> rows;
        QString row;
        auto tokens = QRegularExpression(R"(\bBT\b|\bET\b|<(\w+)> Tj)").globalMatch(drawn);
        while (tokens.hasNext()) {
            const auto token = tokens.next();
            if (token.captured(0) == "ET") {
                rows.push_back(row.toStdString());
                row.clear();
            } else if (!token.captured(1).isEmpty()) {
                const QString codes = token.captured(1);
                for (qsizetype i = 0; i + 4 <= codes.size(); i += 4) {
                    row += glyphs.value(codes.mid(i, 4).toUInt(nullptr, 16), "?");
                }
            }
        }
        pages.push_back(rows);
    }
    return pages;
}

}  // namespace pdf_text
