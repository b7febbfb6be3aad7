#include "platform/settings_store.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace lumbrisk {
namespace {

Json valueToJson(const SettingsValue& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                Json list = Json::array();
                for (const auto& s : v) {
                    list.push_back(s);
                }
                return list;
            } else {
                return Json(v);
            }
        },
        value);
}

template <typename T>
std::optional<T> typed(const std::optional<SettingsValue>& value) {
    if (value && std::holds_alternative<T>(*value)) {
        return std::get<T>(*value);
    }
    return std::nullopt;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : _file(std::move(file)) {
    reload();
}

std::optional<SettingsValue> SettingsStore::valueFromJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return SettingsValue(value.get<std::string>());
        case Json::value_t::boolean:
            return SettingsValue(value.get<bool>());
        case Json::value_t::number_integer:
            return SettingsValue(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return SettingsValue(static_cast<std::int64_t>(value.get<std::uint64_t>()));
        case Json::value_t::number_float:
            return SettingsValue(value.get<double>());
        case Json::value_t::array: {
            std::vector<std::string> list;
            for (const auto& element : value) {
                if (!element.is_string()) {
                    return std::nullopt;
                }
                list.push_back(element.get<std::string>());
            }
            return SettingsValue(std::move(list));
        }
        default:
            return std::nullopt;
    }
}

void SettingsStore::reload() {
    std::map<std::string, SettingsValue> values;
    std::ifstream in(_file, std::ios::binary);
    if (in) {
        std::ostringstream content;
        content << in.rdbuf();
        // A damaged file reads as empty rather than stopping the program;
        // it is replaced by the next write.
        if (const auto json = parseJson(content.str()); json && json->is_object()) {
            for (const auto& [key, element] : json->items()) {
                if (auto value = valueFromJson(element)) {
                    values.emplace(key, std::move(*value));
                }
            }
        }
    }
    std::lock_guard lock(_mutex);
    _values = std::move(values);
}

std::optional<SettingsValue> SettingsStore::get(const std::string& key) const {
    std::lock_guard lock(_mutex);
    const auto it = _values.find(key);
    if (it == _values.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string> SettingsStore::getString(const std::string& key) const {
    return typed<std::string>(get(key));
}
std::optional<bool> SettingsStore::getBool(const std::string& key) const {
    return typed<bool>(get(key));
}
std::optional<std::int64_t> SettingsStore::getInt(const std::string& key) const {
    return typed<std::int64_t>(get(key));
}
std::optional<double> SettingsStore::getDouble(const std::string& key) const {
    return typed<double>(get(key));
}
std::optional<std::vector<std::string>> SettingsStore::getStringList(const std::string& key) const {
    return typed<std::vector<std::string>>(get(key));
}

bool SettingsStore::contains(const std::string& key) const {
    std::lock_guard lock(_mutex);
    return _values.count(key) != 0;
}

std::vector<std::string> SettingsStore::keys() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const auto& [key, value] : _values) {
        out.push_back(key);
    }
    return out;
}

bool SettingsStore::set(const std::string& key, SettingsValue value) {
    return apply({{key, std::move(value)}});
}

bool SettingsStore::remove(const std::string& key) {
    return apply({{key, std::nullopt}});
}

bool SettingsStore::apply(const Batch& batch) {
    std::lock_guard lock(_mutex);
    auto next = _values;
    for (const auto& [key, value] : batch) {
        if (value) {
            next.insert_or_assign(key, *value);
        } else {
            next.erase(key);
        }
    }
    if (!_write(next)) {
        return false;
    }
    _values = std::move(next);
    return true;
}

Json SettingsStore::toJson() const {
    std::lock_guard lock(_mutex);
    Json out = Json::object();
    for (const auto& [key, value] : _values) {
        out[key] = valueToJson(value);
    }
    return out;
}

bool SettingsStore::_write(const std::map<std::string, SettingsValue>& values) {
    try {
        Json out = Json::object();
        for (const auto& [key, value] : values) {
            out[key] = valueToJson(value);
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
