// Terminal text files, whatever they hold: loaded byte-exact up to the largest size, refused
// beyond it, and stored and loaded again unchanged.
//
// Input: one byte choosing the file's length, then the file's bytes. A choice below 0xF8 makes
// the file those bytes as they are; 0xF8 to 0xFF make it 1,048,571 to 1,048,578 bytes long,
// the bytes repeated (or 'x' when there are none), so that short inputs reach both sides of
// the largest size.

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "shell/terminal_file.h"
#include "support/temp_folder.h"

namespace {

constexpr unsigned kFirstStretchChoice = 0xF8;
constexpr std::int64_t kShortestStretchedFile = kMaxTerminalFileSize - 4;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const QString& FilePath() {
    // In memory where the system offers that, since storing syncs the file to its disk, and on a
    // real disk that would take most of each run's time.
    static const TempFolder folder(MemoryTempDirectory());
    static const QString path = QString::fromStdString((folder.Path() / "terminal.txt").string());
    return path;
}

std::string FileBytes(unsigned choice, std::string_view bytes) {
    if (choice < kFirstStretchChoice) {
        return std::string(bytes);
    }
    const auto length =
        static_cast<std::size_t>(kShortestStretchedFile + (choice - kFirstStretchChoice));
    const std::string_view pattern = bytes.empty() ? std::string_view("x") : bytes;
    std::string file(length, '\0');
    std::size_t filled = std::min(pattern.size(), length);
    pattern.copy(file.data(), filled);
    while (filled < length) {  // the pattern repeated: what is filled, copied after itself
        const std::size_t count = std::min(filled, length - filled);
        std::copy_n(file.data(), count, file.data() + filled);
        filled += count;
    }
    return file;
}

void Write(const QString& path, const std::string& bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Require(out.good());
}

// Loads the file and checks the result against the bytes it holds.
LoadResult LoadAndCheck(const std::string& bytes) {
    LoadResult loaded = LoadTerminalFile(FilePath());
    if (static_cast<std::int64_t>(bytes.size()) > kMaxTerminalFileSize) {
        Require(loaded.status == LoadStatus::TooLarge && loaded.text.empty());
    } else if (bytes.empty()) {
        Require(loaded.status == LoadStatus::Empty && loaded.text.empty());
    } else {
        Require(loaded.status == LoadStatus::Loaded && loaded.text == bytes);
    }
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string bytes =
        FileBytes(data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    Write(FilePath(), bytes);

    const LoadResult loaded = LoadAndCheck(bytes);
    if (loaded.status == LoadStatus::Loaded) {
        Require(StoreTerminalFile(FilePath(), loaded.text).stored);
        LoadAndCheck(bytes);  // what was stored reads back as the same bytes
    }
    return 0;
}
