#pragma once
// 8-bit text (the terminal's, a font's face name) read as characters: a byte sequence that forms
// valid UTF-8 is one character, and every other byte is a character of its own (the
// Windows-1252 character of that byte). Reading never fails, whatever the bytes: a sequence cut
// short by trimming is just a run of single-byte characters.
//
// A valid sequence never contains CR, LF or ASCII, so reading may start at any line start;
// and whether a position lies inside a sequence is decided by the few bytes around it alone.

#include <cstddef>
#include <string>
#include <string_view>

struct TextChar {
    int length = 1;          // bytes: 2 to 4 for a multi-byte UTF-8 sequence, else 1
    char32_t codePoint = 0;  // the character the bytes stand for
};

// The character that begins at `position`, which must lie inside `text`.
TextChar DecodeChar(std::string_view text, std::size_t position);

// The character a byte stands for when it is not part of a valid UTF-8 sequence: ASCII as
// itself, 0x80 to 0xFF as in Windows-1252 (U+FFFD for the five bytes it leaves undefined).
char32_t ByteAsCharacter(unsigned char byte);

// `position` itself when it stands between two characters (or at either end of the text),
// otherwise the start of the sequence it stands inside. Positions past the end count as the end.
std::size_t CharacterStart(std::string_view text, std::size_t position);
// `position` itself when it stands between two characters, otherwise the end of the sequence
// it stands inside.
std::size_t CharacterEnd(std::string_view text, std::size_t position);

// The whole text as characters, each byte or sequence as DecodeChar reads it.
std::u32string DecodeText(std::string_view text);
