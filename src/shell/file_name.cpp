/*
 * Converts between a file name's raw bytes and a QString without losing a byte. FileNameFromBytes
 * copies each run of valid UTF-8 in one piece and maps every other byte b to the single unit
 * 0xDC00 + b. FileNameToBytes reverses this: it converts the runs between such units back to UTF-8
 * and emits each such unit as its byte.
 */
#include "shell/file_name.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + a byte from 0x80 to 0xFF

// The length of the valid UTF-8 sequence at the start of `bytes`; 0 when there is none.
std::size_t ValidSequenceLength(std::string_view bytes) {
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    // Lead bytes C0, C1 and F5 to FF are refused outright; the smallest value then refuses
    // overlong forms, e.g. E0 80 80 decodes to 0, below 0x800, and gives 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid, so only its lead byte is escaped.
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Encoded surrogates such as ED A0 80 (U+D800) are refused, which keeps U+DC80 to U+DCFF free
    // to mean escaped bytes.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return (code < smallest || code > 0x10FFFF || surrogate) ? 0 : length;
}

// Whether `name[i]` stands for a byte: the same units also end real surrogate pairs (U+1F080
// is D83C DC80), which follow their high half.
bool IsEscapedByte(const QString& name, qsizetype i) {
    const char16_t unit = name[i].unicode();
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF &&
           !(i > 0 && name[i - 1].isHighSurrogate());
}

}  // namespace

QString FileNameFromBytes(std::string_view bytes) {
    QString name;
    std::size_t validStart = 0;
    std::size_t i = 0;
    const auto takeValid = [&] {
        name += QString::fromUtf8(bytes.data() + validStart, qsizetype(i - validStart));
    };
    while (i < bytes.size()) {
        const std::size_t length = ValidSequenceLength(bytes.substr(i));
        if (length > 0) {
            i += length;
            continue;
        }
        takeValid();
        name += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i])));
        // Only the bad byte is escaped and scanning resumes at the next byte: 'a' FF 'b' gives
        // "a", U+DCFF, "b".
        validStart = ++i;
    }
    takeValid();
    return name;
}

std::string FileNameToBytes(const QString& name) {
    std::string bytes;
    qsizetype runStart = 0;
    const auto takeRun = [&](qsizetype end) {
        bytes += QStringView(name).mid(runStart, end - runStart).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsEscapedByte(name, i)) {
            takeRun(i);
            // Subtracting the base gives the byte back: U+DCFF becomes 0xFF.
            bytes += static_cast<char>(name[i].unicode() - kEscapeBase);
            runStart = i + 1;
        }
    }
    takeRun(name.size());
    return bytes;
}

QString DisplayedFileName(const QString& name) {
    const std::string bytes = FileNameToBytes(name);
    // Decoding the restored bytes with Qt's UTF-8 decoder is what turns the bytes that are not
    // UTF-8 into U+FFFD.
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}
