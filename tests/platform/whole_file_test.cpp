#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/whole_file.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;

FileReadError::Step failedStep(const fs::path& path, std::uintmax_t limit) {
    try {
        readWholeFile(path, limit);
    } catch (const FileReadError& error) {
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
        return error.step();
    }
    ADD_FAILURE() << path << " was read";
    return FileReadError::Step::Open;
}

TEST(WholeFile, ReadsEveryByteUpToTheLimit) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const std::string content = std::string("a\0b\r\n", 5) + std::string(200000, 'x');
    std::ofstream(folder / "data", std::ios::binary) << content;
    std::ofstream(folder / "empty", std::ios::binary).flush();

    EXPECT_EQ(readWholeFile(folder / "data"), content);
    EXPECT_EQ(readWholeFile(folder / "data", content.size()), content);
    EXPECT_EQ(readWholeFile(folder / "empty", 0), "");
}

// Each step names itself, so callers can word their own messages.
TEST(WholeFile, FailuresNameTheirStep) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    std::ofstream(folder / "data", std::ios::binary) << "12345";
    fs::create_directory(folder / "folder");

    EXPECT_EQ(failedStep(folder / "missing", 100), FileReadError::Step::Open);
    EXPECT_EQ(failedStep(folder / "folder", 1 << 20), FileReadError::Step::Read);
    EXPECT_EQ(failedStep(folder / "data", 4), FileReadError::Step::TooLarge);
}

}  // namespace
}  // namespace lumbrisk
