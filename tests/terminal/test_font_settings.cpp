/*
 * Loads and writes font settings through a FakeFontFactory that keeps the record each font was
 * made from, so a loaded font compares field by field with an expected LogFont. Each fixture test
 * uses a KrdtlUsb.ini in its own temporary folder. Load passes the factory and that path to
 * LoadFontSettings and turns the returned font, or none, into its record. The cases cover missing
 * files and keys, values cut to a byte or to 31 characters, the point font requested before the
 * terminal font, either font failing, and rewriting the fifteen keys while the rest of the file
 * stays as it was.
 */
#include "terminal/font_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_font_factory.h"
#include "support/temp_folder.h"

// Shows a record field by field when a comparison fails.
void PrintTo(const LogFont& r, std::ostream* out) {
    *out << "{height " << r.lfHeight << ", width " << r.lfWidth << ", escapement " << r.lfEscapement
         << ", orientation " << r.lfOrientation << ", weight " << r.lfWeight << ", italic "
         << int{r.lfItalic} << ", underline " << int{r.lfUnderline} << ", strike-out "
         << int{r.lfStrikeOut} << ", charset " << int{r.lfCharSet} << ", out "
         << int{r.lfOutPrecision} << ", clip " << int{r.lfClipPrecision} << ", quality "
         << int{r.lfQuality} << ", pitch and family " << int{r.lfPitchAndFamily} << ", face \""
         << FaceName(r) << "\"}";
}

namespace {

namespace fs = std::filesystem;

// The record a file without any keys loads to; change, when given, edits that record before it is
// returned.
LogFont Record(const std::function<void(LogFont&)>& change = {}) {
    LogFont record;
    record.lfWeight = 400;
    record.lfOutPrecision = 1;
    record.lfClipPrecision = 2;
    record.lfQuality = 1;
    record.lfPitchAndFamily = 49;
    SetFaceName(record, "FixedSys");
    if (change) {
        change(record);
    }
    return record;
}

// Every key the loader reads, in the order WriteFontSettings writes them. Size is not in
// kAllKeysRecord: it changes only the point font's height.
const std::string kAllKeys =
    "[Font]\n"
    "Size=120\n"
    "Height=-16\n"
    "Width=7\n"
    "Escapement=900\n"
    "Orientation=450\n"
    "Weight=700\n"
    "Italic=1\n"
    "Underline=1\n"
    "StrikeOut=1\n"
    "CharSet=128\n"
    "OutPrecision=3\n"
    "ClipPrecision=4\n"
    "Quality=255\n"
    "PitchAndFamily=50\n"
    "FaceName=DejaVu Sans Mono\n";

const LogFont kAllKeysRecord = Record([](LogFont& r) {
    r.lfHeight = -16;
    r.lfWidth = 7;
    r.lfEscapement = 900;
    r.lfOrientation = 450;
    r.lfWeight = 700;
    r.lfItalic = 1;
    r.lfUnderline = 1;
    r.lfStrikeOut = 1;
    r.lfCharSet = 128;
    r.lfOutPrecision = 3;
    r.lfClipPrecision = 4;
    r.lfQuality = 255;
    r.lfPitchAndFamily = 50;
    SetFaceName(r, "DejaVu Sans Mono");
});

// Erases the first occurrence of line. The line must be in text: a failed find gives npos, and
// erasing from npos throws std::out_of_range.
std::string Without(const std::string& text, const std::string& line) {
    std::string result = text;
    result.erase(result.find(line), line.size());
    return result;
}

class FontSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { path_ = scratch_.File("KrdtlUsb.ini"); }

    void WriteFile(const std::string& bytes) const {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    std::optional<std::string> FileText() const {
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A missing font becomes nullopt, so a load that failed differs from one that fell back to the
    // defaults.
    std::optional<LogFont> Load() {
        const std::unique_ptr<Font> font = LoadFontSettings(fonts_, path_);
        return font ? std::optional(fonts_.RecordOf(*font)) : std::nullopt;
    }

    TempFolder scratch_;
    std::string path_;
    FakeFontFactory fonts_;
};

// Numeric values keep their low 8 bits, so 257 (0x101) gives 1 and -1 gives 255. Faces longer than
// 31 characters keep only their first 31. An empty FaceName still replaces the default face.
TEST_F(FontSettingsTest, TheFontIsBuiltFromTheFileKeyByKey) {
    const std::string face40(40, 'a');
    const std::string face70(70, 'b');
    struct Case {
        const char* what;
        std::optional<std::string> file;  // none: no settings file
        LogFont font;
    };
    const std::vector<Case> cases = {
        {"no file: the defaults", std::nullopt, Record()},
        {"Height -16", "[Font]\nHeight=-16\n", Record([](LogFont& r) { r.lfHeight = -16; })},
        {"Italic 257 keeps its low 8 bits", "[Font]\nItalic=257\n",
         Record([](LogFont& r) { r.lfItalic = 1; })},
        {"Quality -1 keeps its low 8 bits", "[Font]\nQuality=-1\n",
         Record([](LogFont& r) { r.lfQuality = 255; })},
        {"a face of 40 characters: 31 used", "[Font]\nFaceName=" + face40 + "\n",
         Record([&](LogFont& r) { SetFaceName(r, face40.substr(0, 31)); })},
        {"a face of 70 characters: 31 used", "[Font]\nFaceName=" + face70 + "\n",
         Record([&](LogFont& r) { SetFaceName(r, face70.substr(0, 31)); })},
        {"an empty face is used, not the default", "[Font]\nFaceName=\n",
         Record([](LogFont& r) { SetFaceName(r, ""); })},
        {"only Size changed: the font does not change", "[Font]\nSize=200\n", Record()},
        {"every key", kAllKeys, kAllKeysRecord},
        {"Height removed: height 0", Without(kAllKeys, "Height=-16\n"),
         [] {
             LogFont r = kAllKeysRecord;
             r.lfHeight = 0;
             return r;
         }()},
        {"names in any case", "[FONT]\nweight=700\n", Record([](LogFont& r) { r.lfWeight = 700; })},
        {"another section's keys count for nothing", "[Other]\nWeight=700\n", Record()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed first so that a file from the previous case can never be read. The
        // second check shows that loading neither creates the file nor rewrites it.
        fs::remove(path_);
        if (c.file) {
            WriteFile(*c.file);
        }
        EXPECT_EQ(Load(), c.font);
        EXPECT_EQ(FileText(), c.file) << "reading leaves the file as it was";
    }
}

// The point font's height is minus Size times 96 over 720, cut toward zero. So 90 gives -12, 200
// gives -26 (from -26.67), -90 also gives -12, and 5 gives 0. The largest int gives -286331152,
// which needs the product formed without overflowing an int.
TEST_F(FontSettingsTest, ThePointFontCarriesTheFaceAndTheHeightOfTheSize) {
    struct Case {
        const char* size;
        std::int32_t height;  // of the point font, at 96 dots per inch
    };
    const std::vector<Case> cases = {
        {"90", -12},  // 96 * 90 / 720
        {"200", -26}, {"-90", -12},
        {"5", 0},     {"2147483647", -286331152},  // computed without overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        WriteFile(std::string("[Font]\nFaceName=Mono\nSize=") + c.size + "\n");
        fonts_.requested.clear();
        ASSERT_TRUE(Load());
        ASSERT_EQ(fonts_.requested.size(), 2u) << "the point font, then the terminal font";
        // Only the charset, the height and the face are set; every other field stays as a freshly
        // made LogFont has it, not as Record sets it.
        LogFont point;
        point.lfCharSet = 1;
        point.lfHeight = c.height;
        SetFaceName(point, "Mono");
        EXPECT_EQ(fonts_.requested[0], point);
    }
}

// When only the point font fails, the terminal font is still made and carries the file's face.
// When the terminal font fails, the load gives no font at all.
TEST_F(FontSettingsTest, AFontThatCannotBeMadeLeavesNoFontButTheFaceStillComesThrough) {
    WriteFile("[Font]\nFaceName=Mono\n");
    fonts_.failingAttempt = 1;  // the point font
    EXPECT_EQ(Load(), Record([](LogFont& r) { SetFaceName(r, "Mono"); }));

    fonts_.requested.clear();
    fonts_.failingAttempt = 2;  // the terminal font
    EXPECT_EQ(Load(), std::nullopt);
}

// The size is passed apart from the record, since LogFont has no field for it. Matching kAllKeys
// exactly pins down the key order and the line format.
TEST_F(FontSettingsTest, AConfirmedFontWritesTheFifteenKeysInOrderWithTheFaceLast) {
    ASSERT_TRUE(WriteFontSettings(kAllKeysRecord, 120, path_));
    EXPECT_EQ(FileText(), kAllKeys);
    EXPECT_EQ(Load(), kAllKeysRecord) << "the file gives back the font written";
}

// Keys already in [Font] are rewritten in place, even with spaces around the equals sign. Missing
// keys follow the section's last key, before its blank line. The CR LF endings, other sections,
// comments and unknown keys all stay as they were.
TEST_F(FontSettingsTest, RewritingTheFontKeepsTheRestOfTheFile) {
    const std::string before =
        "; my terminal\r\n"
        "[Other]\r\n"
        "Size=1\r\n"
        "[Font]\r\n"
        "FaceName = Old Face\r\n"
        "Weight=400\r\n"
        "Comment=kept\r\n"
        "\r\n"
        "[Tail]\r\n"
        "x=y\r\n";
    const std::string after =
        "; my terminal\r\n"
        "[Other]\r\n"
        "Size=1\r\n"
        "[Font]\r\n"
        "FaceName=DejaVu Sans Mono\r\n"
        "Weight=700\r\n"
        "Comment=kept\r\n"
        "Size=120\r\n"
        "Height=-16\r\n"
        "Width=7\r\n"
        "Escapement=900\r\n"
        "Orientation=450\r\n"
        "Italic=1\r\n"
        "Underline=1\r\n"
        "StrikeOut=1\r\n"
        "CharSet=128\r\n"
        "OutPrecision=3\r\n"
        "ClipPrecision=4\r\n"
        "Quality=255\r\n"
        "PitchAndFamily=50\r\n"
        "\r\n"
        "[Tail]\r\n"
        "x=y\r\n";
    WriteFile(before);
    ASSERT_TRUE(WriteFontSettings(kAllKeysRecord, 120, path_));
    EXPECT_EQ(FileText(), after);
    EXPECT_EQ(Load(), kAllKeysRecord);
}

// The variable is saved first and then set back or unset. EXPECT_EQ never returns early, so the
// restore always runs and later tests see the environment unchanged.
TEST(SettingsFilePathTest, IsKrdtlUsbIniInTheUsersConfigDirectory) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(SettingsFilePath(), "/somewhere/config/KrdtlUsb.ini");
    saved ? ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
