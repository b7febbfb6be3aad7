/*
 * Stores string secrets through a JSON file map, adding owner-only file mode and conversion
 * between strings and JSON. The mode is narrowed before each load, and reads, changes and
 * write-behind are left to the map.
 */
#include "platform/secret_store.h"

#include <sys/stat.h>

namespace lumbrisk {
namespace {

// A missing value stays missing, which the map takes as removal; an empty string is stored as a
// value.
JsonFileMap::Batch toFileBatch(const SecretStore::Batch& batch) {
    JsonFileMap::Batch out;
    out.reserve(batch.size());
    for (const auto& [key, value] : batch) {
        out.emplace_back(key, value ? std::optional<Json>(Json(*value)) : std::nullopt);
    }
    return out;
}

// Someone may have widened the mode by hand; narrow it again.
std::filesystem::path narrowed(std::filesystem::path file) {
    ::chmod(file.c_str(), 0600);
    return file;
}

}  // namespace

// The mode is narrowed while the map's argument is built, because the map reads the file in its
// constructor.
SecretStore::SecretStore(std::filesystem::path file)
    // A damaged file reads as empty (the user signs in again).
    : _map(narrowed(std::move(file)), [](const Json& value) { return value.is_string(); }) {}

void SecretStore::reload() {
    ::chmod(_map.file().c_str(), 0600);
    _map.reload();
}

std::optional<std::string> SecretStore::get(const std::string& key) const {
    const auto value = _map.get(key);
    // The conversion finds a string: loading drops other types and every change is built from
    // strings.
    return value ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

bool SecretStore::set(const std::string& key, std::string value) {
    return apply({{key, std::move(value)}});
}

bool SecretStore::remove(const std::string& key) {
    return apply({{key, std::nullopt}});
}

bool SecretStore::apply(const Batch& batch) {
    _map.apply(toFileBatch(batch));
    return true;
}

QCoro::Task<bool> SecretStore::write(const Batch& batch) {
    return _map.write(toFileBatch(batch));
}

}  // namespace lumbrisk
