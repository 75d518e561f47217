// The "usb" backend. No USB transport is built into the library yet, so it finds no device:
// Init and Open fail, and with nothing open Send and Receive report the link lost at once.
#include "backend.h"

namespace corvexusb {
namespace {

class UsbBackend final : public LinkBackend {
  public:
    bool Init() override { return false; }
    bool Open() override { return false; }
    int Send(const std::uint8_t*, int) override { return kLinkLost; }
    int Receive(std::uint8_t*, int) override { return kLinkLost; }
    void Close() override {}
};

}  // namespace

LinkBackend& UsbLinkBackend() {
    static UsbBackend& backend = *new UsbBackend;
    return backend;
}

}  // namespace corvexusb
