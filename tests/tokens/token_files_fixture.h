#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "core/timestamp.h"
#include "platform/settings_store.h"

namespace lumbrisk {

// A private settings store, documents and temporary folder, and a clock
// fixed at 2026-03-05T14:07:09.045 local time.
class TokenFilesFixture : public ::testing::Test {
protected:
    TokenFilesFixture()
        : _root(std::filesystem::path(_dir.path().toStdString())),
          clock(Timestamp::local(2026, 3, 5, 14, 7, 9, 45).micros()),
          _scope(clock) {
        settings = std::make_unique<SettingsStore>(settingsFile());
    }

    std::filesystem::path settingsFile() const { return _root / "settings" / "settings.json"; }
    std::filesystem::path documents() const { return _root / "Documents"; }
    std::filesystem::path temporary() const { return _root / "tmp"; }

    static void writeFile(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every later settings write fails: a folder that is not empty stands
    // where the file would be renamed to. The values in memory stay.
    void blockSettingsWrites() {
        std::filesystem::remove(settingsFile());
        std::filesystem::create_directories(settingsFile() / "blocked");
    }

    QTemporaryDir _dir;
    std::filesystem::path _root;
    ManualClock clock;
    ScopedClock _scope;
    std::unique_ptr<SettingsStore> settings;
};

}  // namespace lumbrisk
