#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data/MappedFile.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// A file's bytes read through its mapping are the file's, also after the mapping moves to another holder; what
// is not a file with something in it is empty, and a folder is not taken for one.
TEST(MappedFileTest, HoldsAFilesBytesAndNothingForWhatIsNotAFile) {
    const fs::path dir = fs::temp_directory_path() / ("skycut-mapped-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    std::ofstream(dir / "some.bin", std::ios::binary) << bytes;
    std::ofstream(dir / "empty.bin", std::ios::binary);

    MappedFile file(dir / "some.bin");
    ASSERT_EQ(file.size(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), bytes);
    MappedFile moved(std::move(file));
    EXPECT_TRUE(file.empty());
    ASSERT_EQ(moved.bytes().size(), bytes.size());
    EXPECT_EQ(moved.bytes()[69999], static_cast<std::uint8_t>(bytes[69999]));
    moved = MappedFile(dir / "some.bin");
    EXPECT_EQ(moved.bytes()[1234], static_cast<std::uint8_t>(bytes[1234])) << "mapped again in its place";

    for (const fs::path& none : {dir / "empty.bin", dir / "missing.bin", dir}) {
        const MappedFile f(none);
        EXPECT_TRUE(f.empty()) << none;
        EXPECT_EQ(f.data(), nullptr) << none;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sky
