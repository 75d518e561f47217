/*
 * Builds a version's dotted text, writing a dot before each number after the first.
 */
#include "resources/version.h"

std::string DottedVersion(const std::array<std::uint16_t, 4>& version) {
    std::string text;
    for (std::uint16_t part : version) {
        if (!text.empty()) {
            text += '.';
        }
        text += std::to_string(part);
    }
    return text;
}
