#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/json_file_map.h"

namespace lumbrisk {

// Secrets of the signed-in user (tokens) kept apart from the general settings
// file: one JSON object file in the settings folder that only the user may
// read (mode 0600), written behind like the settings (a JsonFileMap). Values
// are never logged; nothing here prints them.
class SecretStore {
public:
    // A change applied as one write: a value sets the key, no value removes it.
    using Batch = std::vector<std::pair<std::string, std::optional<std::string>>>;

    // The file's name beside the settings file.
    static constexpr const char* kFileName = "secrets.json";

    // One object per file, made at start-up (tests make their own). Its
    // destruction waits for the file to take every change.
    explicit SecretStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return _map.file(); }

    std::optional<std::string> get(const std::string& key) const;
    // In memory at once, the file behind (as SettingsStore::set); true.
    bool set(const std::string& key, std::string value);
    bool remove(const std::string& key);
    bool apply(const Batch& batch);
    // Completes with whether the file took the change (false: put back).
    QCoro::Task<bool> write(const Batch& batch);
    void flush() { _map.flush(); }

    void reload();

private:
    JsonFileMap _map;
};

}  // namespace lumbrisk
