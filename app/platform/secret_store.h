#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbrisk {

// Secrets of the signed-in user (tokens) kept apart from the general settings
// file: one JSON object file in the settings folder that only the user may
// read (mode 0600), replaced atomically on every write. Values are never
// logged; nothing here prints them.
class SecretStore {
public:
    // A change applied as one write: a value sets the key, no value removes it.
    using Batch = std::vector<std::pair<std::string, std::optional<std::string>>>;

    // The file's name beside the settings file.
    static constexpr const char* kFileName = "secrets.json";

    // One object per file, made at start-up (tests make their own).
    explicit SecretStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return _file; }

    std::optional<std::string> get(const std::string& key) const;
    // False (file and memory unchanged) when the file cannot be written.
    bool set(const std::string& key, std::string value);
    bool remove(const std::string& key);
    bool apply(const Batch& batch);

    void reload();

private:
    bool _write(const std::map<std::string, std::string>& values);

    std::filesystem::path _file;
    mutable std::mutex _mutex;
    std::map<std::string, std::string> _values;
};

}  // namespace lumbrisk
