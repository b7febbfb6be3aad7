#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Each step names itself, so callers can word their own messages. A named
// pipe without a writer would block an open for ever: it is refused from its
// status (this test would hang otherwise), as is a folder or a device.
TEST(WholeFile, FailuresNameTheirStep) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    std::ofstream(folder / "data", std::ios::binary) << "12345";
    fs::create_directory(folder / "folder");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink(folder / "pipe", folder / "link-to-pipe");

    EXPECT_EQ(failedStep(folder / "missing", 100), FileReadError::Step::Open);
    EXPECT_EQ(failedStep(folder / "folder", 1 << 20), FileReadError::Step::NotAFile);
    EXPECT_EQ(failedStep(folder / "pipe", 1 << 20), FileReadError::Step::NotAFile);
    EXPECT_EQ(failedStep(folder / "link-to-pipe", 1 << 20), FileReadError::Step::NotAFile);
    EXPECT_EQ(failedStep("/dev/zero", 1 << 20), FileReadError::Step::NotAFile);
    EXPECT_EQ(failedStep(folder / "data", 4), FileReadError::Step::TooLarge);
}

// The reader hands out a regular file piece by piece, to its end.
TEST(WholeFile, RegularFileReaderReadsInPieces) {
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "data";
    const std::string content(10000, 'q');
    std::ofstream(file, std::ios::binary) << content;
    RegularFileReader reader(file);
    EXPECT_EQ(reader.size(), content.size());
    std::string read;
    char piece[3000];
    while (const std::size_t n = reader.read(piece, sizeof piece)) {
        read.append(piece, n);
    }
    EXPECT_EQ(read, content);
}

}  // namespace
}  // namespace lumbrisk
