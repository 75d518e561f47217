#include "model/crc32.h"

#include <array>

namespace corvexusb {
namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320u;

// One entry per byte value: the register after shifting that byte through eight rounds.
constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < table.size(); ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
        }
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

void Crc32::Update(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
        state_ = kTable[(state_ ^ byte) & 0xFFu] ^ (state_ >> 8);
    }
}

}  // namespace corvexusb
