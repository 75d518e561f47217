// Received frames, whatever the device sends: results from -5 to 5000 and any bytes, through the
// receiver's handling into the receive sink and the terminal model.
//
// Input: records of a two-byte result selector, a two-byte byte count and that many frame bytes.

#include <cstdint>
#include <filesystem>
#include <string>

#include "link/document.h"
#include "support/link_double.h"
#include "support/temp_folder.h"
#include "terminal/terminal_view.h"

namespace {

constexpr int kTerminalLimit = 10240;

// The receiver driven one iteration at a time on this thread, without its pauses.
class FuzzDocument : public COmbrixtp2Doc {
  public:
    using COmbrixtp2Doc::COmbrixtp2Doc;

  protected:
    void Pause(std::chrono::milliseconds) override {}
};

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Done() const { return offset_ + 4 > size_; }
    int TakeU16() {
        const int value = (data_[offset_] << 8) | data_[offset_ + 1];
        offset_ += 2;
        return value;
    }
    link_double::Bytes TakeBytes(std::size_t count) {
        count = std::min(count, size_ - offset_);
        link_double::Bytes bytes(data_ + offset_, data_ + offset_ + count);
        offset_ += count;
        return bytes;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// A folder of this process for the receive file, in memory where the machine offers it: emptying
// and rewriting a file on a journalling disk makes every input wait for the disk. Removed when
// the process ends, so that runs leave nothing behind.
class ReceiveFolder {
  public:
    std::string File() const { return folder_.File("received.bin"); }

  private:
    TempFolder folder_{MemoryTempDirectory()};
};

const std::string& ReceivePath() {
    static const ReceiveFolder folder;
    static const std::string path = folder.File();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    link_double::Reset();
    COmbrixtp2View view;
    view.GetEditCtrl().LimitText(kTerminalLimit);
    UiHandoff handoff;
    FuzzDocument document(handoff);
    document.SetView(&view);
    document.SetReceivePath(ReceivePath());

    for (Reader reader(data, size); !reader.Done();) {
        const int result = reader.TakeU16() % 5006 - 5;
        const link_double::Bytes frame = reader.TakeBytes(reader.TakeU16() % 4101);
        if (result <= 0) {
            link_double::QueueResult(link_double::Fn::Rcv, result);
        } else {
            link_double::QueueFrame(frame, result);
        }
        document.ReceiveOnce();
        if (view.GetEditCtrl().GetWindowTextLength() > kTerminalLimit) {
            std::abort();  // output must never push the terminal past its limit
        }
    }
    return 0;
}
