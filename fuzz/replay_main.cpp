// Replays the stored inputs of one fuzz target, one test per file: its seed corpus and every
// input that once made it fail.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// Runs one fuzz target's entry point once for each stored input file, as a googletest
// value-parameterized suite. StoredInputs gathers every regular file in each folder listed in
// KRDTL_FUZZ_INPUT_DIRS. Each file becomes one test, which reads the file whole and expects the
// entry point to return 0. Each test is named after its folder and file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> StoredInputs() {
    std::vector<std::filesystem::path> inputs;
    std::stringstream folders(KRDTL_FUZZ_INPUT_DIRS);
    // The list is split at each ':', so "a:b" gives folders "a" and "b"; a name that is not a
    // directory is skipped rather than failing.
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!std::filesystem::is_directory(folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        }
    }
    return inputs;
}

class StoredInput : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(StoredInput, RunsCleanly) {
    std::ifstream in(GetParam(), std::ios::binary);
    // An empty file gives an empty vector, so the target is called with size 0.
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, StoredInput, ::testing::ValuesIn(StoredInputs()),
                         [](const auto& input) {
                             std::string name = input.param.parent_path().filename().string() +
                                                "_" + input.param.filename().string();
                             // Test names may hold only letters, digits and underscores, so
                             // "seeds/a-1.bin" becomes "seeds_a_1_bin".
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
