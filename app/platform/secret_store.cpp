#include "platform/secret_store.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "core/json.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace lumbrisk {
SecretStore::SecretStore(std::filesystem::path file) : _file(std::move(file)) {
    reload();
}

void SecretStore::reload() {
    std::map<std::string, std::string> values;
    std::ifstream in(_file, std::ios::binary);
    if (in) {
        // Someone may have widened the mode by hand; narrow it again.
        ::chmod(_file.c_str(), 0600);
        std::ostringstream content;
        content << in.rdbuf();
        // A damaged file reads as empty (the user signs in again).
        if (const auto json = parseJson(content.str()); json && json->is_object()) {
            for (const auto& [key, element] : json->items()) {
                if (element.is_string()) {
                    values.emplace(key, element.get<std::string>());
                }
            }
        }
    }
    std::lock_guard lock(_mutex);
    _values = std::move(values);
}

std::optional<std::string> SecretStore::get(const std::string& key) const {
    std::lock_guard lock(_mutex);
    const auto it = _values.find(key);
    if (it == _values.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool SecretStore::set(const std::string& key, std::string value) {
    return apply({{key, std::move(value)}});
}

bool SecretStore::remove(const std::string& key) {
    return apply({{key, std::nullopt}});
}

bool SecretStore::apply(const Batch& batch) {
    std::lock_guard lock(_mutex);
    auto next = _values;
    for (const auto& [key, value] : batch) {
        if (value) {
            next.insert_or_assign(key, *value);
        } else {
            next.erase(key);
        }
    }
    if (next == _values && std::filesystem::exists(_file)) {
        return true;
    }
    if (!_write(next)) {
        return false;
    }
    _values = std::move(next);
    return true;
}

bool SecretStore::_write(const std::map<std::string, std::string>& values) {
    try {
        Json out = Json::object();
        for (const auto& [key, value] : values) {
            out[key] = value;
        }
        std::error_code ec;
        std::filesystem::create_directories(_file.parent_path(), ec);
        std::filesystem::permissions(_file.parent_path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        writeFileAtomically(_file, writeJson(out), true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace lumbrisk
