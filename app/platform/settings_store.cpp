#include "platform/settings_store.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/numeric.h"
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

JsonFileMap::Batch toFileBatch(const SettingsStore::Batch& batch) {
    JsonFileMap::Batch out;
    out.reserve(batch.size());
    for (const auto& [key, value] : batch) {
        out.emplace_back(key, value ? std::optional<Json>(valueToJson(*value)) : std::nullopt);
    }
    return out;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file)
    : _map(std::move(file), [](const Json& value) { return valueFromJson(value).has_value(); }) {}

std::optional<SettingsValue> SettingsStore::valueFromJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return SettingsValue(value.get<std::string>());
        case Json::value_t::boolean:
            return SettingsValue(value.get<bool>());
        case Json::value_t::number_integer:
            return SettingsValue(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return SettingsValue(saturatingUnsignedToInt64(value.get<std::uint64_t>()));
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

std::optional<SettingsValue> SettingsStore::get(const std::string& key) const {
    const auto value = _map.get(key);
    return value ? valueFromJson(*value) : std::nullopt;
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
    return _map.contains(key);
}

std::vector<std::string> SettingsStore::keys() const {
    return _map.keys();
}

bool SettingsStore::set(const std::string& key, SettingsValue value) {
    return apply({{key, std::move(value)}});
}

bool SettingsStore::remove(const std::string& key) {
    return apply({{key, std::nullopt}});
}

bool SettingsStore::apply(const Batch& batch) {
    _map.apply(toFileBatch(batch));
    return true;
}

QCoro::Task<bool> SettingsStore::write(const Batch& batch) {
    return _map.write(toFileBatch(batch));
}

}  // namespace lumbrisk
