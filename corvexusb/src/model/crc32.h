// CRC-32 as used by Ethernet and zlib (IEEE 802.3): reflected polynomial 0xEDB88320, initial value
// and final XOR 0xFFFFFFFF. The simulated device reports it for every file the host sends, so
// that a user can compare it with the value of any common checksum tool.
#pragma once

#include <cstdint>
#include <span>

namespace corvexusb {

// A running CRC-32 over bytes fed in any number of pieces; the value of "123456789" is 0xCBF43926.
class Crc32 {
  public:
    // Adds `bytes` to the checksum; feeding a text in pieces gives the value of the whole.
    void Update(std::span<const std::uint8_t> bytes);

    // The checksum of everything fed since construction or the last Reset; 0 for no bytes.
    std::uint32_t Value() const { return ~state_; }

    void Reset() { state_ = kInitial; }

  private:
    static constexpr std::uint32_t kInitial = 0xFFFFFFFFu;
    std::uint32_t state_ = kInitial;
};

}  // namespace corvexusb
