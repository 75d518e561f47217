// Dropped file lists, whatever the drag source offers: the bytes as the dragged URI list, taken
// as the terminal window takes them, dragged over the terminal with each key state and dropped
// on it, the document echoing and sending every file named through the link double.
//
// Input: one byte choosing the other formats offered beside the list, the keys held at the
// drop and how the device behaves, then the URI list.

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "link/document.h"
#include "link/frames.h"
#include "support/link_double.h"
#include "terminal/qt/drop_data.h"
#include "terminal/terminal_view.h"

namespace {

constexpr int kTerminalLimit = COmbrixtp2View::kTerminalLimit;
// A file larger than this is not dropped: sending it would only make the run slow.
constexpr off_t kLargestDroppedFile = 64 * 1024;

// The choice byte.
constexpr unsigned kOfferPlainText = 0x01;
constexpr unsigned kOfferHtml = 0x02;
constexpr unsigned kOfferBinary = 0x04;
constexpr unsigned kDropWithShift = 0x08;
constexpr unsigned kDropWithControl = 0x10;
constexpr unsigned kNoDevice = 0x20;        // cxInit finds no device: the link stays closed
constexpr unsigned kDeviceTakesOne = 0x40;  // cxSend takes one byte of every frame

// No receiver thread runs: the drop is what is under test, and a thread per input would make
// runs slow and their results depend on timing.
class FuzzDocument : public COmbrixtp2Doc {
  public:
    using COmbrixtp2Doc::COmbrixtp2Doc;

  protected:
    std::thread LaunchReceiver(std::function<void()>) override { return {}; }
    // No sender thread either: each dropped file is then sent at once, on this thread, as the
    // sender does when no thread can be started, so that every input runs whole and in order.
    std::thread LaunchSender(std::function<void()>) override {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
};

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether sending the file at `path` ends soon: it names nothing the document sends, or a small
// file outside the kernel's file systems, whose files may be endless or vast whatever their
// size says.
bool SendsQuickly(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return true;
    }
    std::error_code error;
    const std::string real = std::filesystem::canonical(path, error).string();
    return !error && info.st_size <= kLargestDroppedFile && !real.starts_with("/proc/") &&
           !real.starts_with("/sys/");
}

// A dropped path names a file of this machine whole: absolute, and with nothing the system
// would cut it at.
bool IsLocalAbsolutePath(const std::string& path) {
    return path.starts_with('/') && path.find('\0') == std::string::npos;
}

// The echoes stand in the terminal, each path and CR LF, in the list's order.
bool EchoesInOrder(const std::string& text, const std::vector<std::string>& paths) {
    std::size_t from = 0;
    for (const std::string& path : paths) {
        const std::size_t at = text.find(path + "\r\n", from);
        if (at == std::string::npos) {
            return false;
        }
        from = at + path.size() + 2;
    }
    return true;
}

// Whether echoes and messages fit the terminal together, so that none of them is trimmed.
bool FitsTerminal(const std::vector<std::string>& paths) {
    constexpr std::size_t kMessagesPerFile = 64;  // more than one message takes
    std::size_t total = kMessagesPerFile;
    for (const std::string& path : paths) {
        total += path.size() + 2 + kMessagesPerFile;
    }
    return total < static_cast<std::size_t>(kTerminalLimit - COmbrixtp2View::kTrimReserve);
}

std::size_t EndFramesSent() {
    std::size_t count = 0;
    for (const link_double::Bytes& frame : link_double::SentFrames()) {
        if (frame.size() >= FRAME_HEADER_BYTES && ((frame[2] << 8) | frame[3]) == FRAME_FILE_END) {
            ++count;
        }
    }
    return count;
}

void CheckDragOver(COmbrixtp2View& view, const DropData& data) {
    struct Case {
        unsigned keyState;
        unsigned effect;
    };
    static constexpr Case kCases[] = {
        {0, DROPEFFECT_COPY},
        {MK_SHIFT, DROPEFFECT_MOVE},
        {MK_CONTROL, DROPEFFECT_COPY},
        {MK_SHIFT | MK_CONTROL, DROPEFFECT_LINK},
    };
    for (const Case& dragCase : kCases) {
        Require(view.OnDragOver(data, dragCase.keyState) == dragCase.effect);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned choice = data[0];
    const QByteArray list(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));

    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), list);
    if (choice & kOfferPlainText) {
        mime.setData(QStringLiteral("text/plain"), list);
    }
    if (choice & kOfferHtml) {
        mime.setData(QStringLiteral("text/html"), list);
    }
    if (choice & kOfferBinary) {
        mime.setData(QStringLiteral("application/octet-stream"), list);
    }
    const DropData drop = DropDataOf(&mime);
    if (drop.files) {
        Require(!drop.files->empty());
        for (const std::string& path : *drop.files) {
            Require(IsLocalAbsolutePath(path));
            if (!SendsQuickly(path)) {
                return 0;
            }
        }
    }

    link_double::Reset();
    if (choice & kNoDevice) {
        link_double::SetDefaultResult(link_double::Fn::Init, 0);
    }
    if (choice & kDeviceTakesOne) {
        link_double::SetDefaultResult(link_double::Fn::Send, 1);
    }
    UiHandoff handoff;
    FuzzDocument document(handoff);
    COmbrixtp2View view;
    view.SetDocument(&document);
    view.GetEditCtrl().LimitText(kTerminalLimit);

    Require(view.OnDragEnter(drop, 0) == DROPEFFECT_NONE);
    CheckDragOver(view, drop);
    unsigned keyState = 0;
    if (choice & kDropWithShift) {
        keyState |= MK_SHIFT;
    }
    if (choice & kDropWithControl) {
        keyState |= MK_CONTROL;
    }
    Require(view.OnDrop(drop, view.OnDragOver(drop, keyState)) == drop.files.has_value());

    Require(view.GetEditCtrl().GetWindowTextLength() <= kTerminalLimit);
    if (!drop.files) {
        Require(view.GetEditCtrl().GetWindowTextLength() == 0);
        Require(link_double::CallCount(link_double::Fn::Send) == 0);
        return 0;
    }
    if (FitsTerminal(*drop.files)) {
        Require(EchoesInOrder(view.GetEditCtrl().GetWindowText(), *drop.files));
    }
    if (!(choice & kDeviceTakesOne)) {
        std::size_t sendable = 0;
        for (const std::string& path : *drop.files) {
            sendable += IsRegularFile(path) && ::access(path.c_str(), R_OK) == 0 ? 1 : 0;
        }
        Require(EndFramesSent() == sendable);  // every file that can be read is sent whole
    }
    return 0;
}
