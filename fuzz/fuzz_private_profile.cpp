// The settings file reader and writer, whatever the file holds.
//
// Input: a first line "section<TAB>key<TAB>value", then the file's text. The value is looked up,
// the file is read as integers, and where the entry can be written it is set and must read back.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/private_profile.h"

namespace {

std::string_view TakeField(std::string_view& line) {
    const std::size_t tab = line.find('\t');
    const std::string_view field = line.substr(0, tab);
    line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    std::string_view header = input.substr(0, newline);
    const std::string_view text =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    const std::string_view section = TakeField(header);
    const std::string_view key = TakeField(header);
    const std::string_view value = header;

    if (const auto found = FindProfileValue(text, section, key)) {
        ParseProfileInt(*found);
    }
    if (IsWritableProfileEntry(section, key, value)) {
        const std::string written = SetProfileValue(text, section, key, value);
        const auto readBack = FindProfileValue(written, section, key);
        if (!readBack || *readBack != value) {
            std::abort();  // a written key must read back exactly
        }
    }
    return 0;
}
