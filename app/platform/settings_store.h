#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/json.h"
#include "platform/json_file_map.h"

namespace lumbrisk {

// A stored setting keeps the type it was written with.
using SettingsValue =
    std::variant<std::string, bool, std::int64_t, double, std::vector<std::string>>;

// The per-user key-value settings store: one JSON object file in the settings
// folder (a JsonFileMap). Memory is the truth at once; the file is written
// behind on a writer thread, in order, each change whole and owner-only. A
// typed getter gives no value when the key is missing or holds another type.
class SettingsStore {
public:
    // A change applied as one write: a value sets the key, no value removes it.
    using Batch = std::vector<std::pair<std::string, std::optional<SettingsValue>>>;

    // The file's name inside a settings folder (older folders use the same).
    static constexpr const char* kFileName = "settings.json";

    // One object per file, made at start-up (tests make their own). Its
    // destruction waits for the file to take every change.
    explicit SettingsStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return _map.file(); }

    std::optional<SettingsValue> get(const std::string& key) const;
    std::optional<std::string> getString(const std::string& key) const;
    std::optional<bool> getBool(const std::string& key) const;
    std::optional<std::int64_t> getInt(const std::string& key) const;
    std::optional<double> getDouble(const std::string& key) const;
    std::optional<std::vector<std::string>> getStringList(const std::string& key) const;
    bool contains(const std::string& key) const;
    std::vector<std::string> keys() const;

    // Take the change in memory at once and queue its write; true. Should
    // the file refuse it later, the values are put back and the failure is
    // logged. A caller that must know the outcome awaits `write` instead.
    bool set(const std::string& key, SettingsValue value);
    bool setString(const std::string& key, std::string value) { return set(key, std::move(value)); }
    bool setBool(const std::string& key, bool value) { return set(key, value); }
    bool setInt(const std::string& key, std::int64_t value) { return set(key, value); }
    bool setDouble(const std::string& key, double value) { return set(key, value); }
    bool setStringList(const std::string& key, std::vector<std::string> value) {
        return set(key, std::move(value));
    }
    bool remove(const std::string& key);
    bool apply(const Batch& batch);
    // The change in memory at once; completes with whether the file took it
    // (false: its values were put back). Resumes through the event loop.
    QCoro::Task<bool> write(const Batch& batch);
    // Blocks until the file has every queued change (shutdown, tests).
    void flush() { _map.flush(); }

    // Reads the file again (another writer may have changed it).
    void reload() { _map.reload(); }

    // The stored values as one JSON object (for merging older stores).
    Json toJson() const { return _map.toJson(); }
    static std::optional<SettingsValue> valueFromJson(const Json& value);

private:
    JsonFileMap _map;
};

}  // namespace lumbrisk
