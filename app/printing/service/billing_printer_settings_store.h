#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "platform/settings_store.h"
#include "printing/core/billing_printer_settings.h"

namespace lumbrisk {

// Reads every printer setting. A missing key, or one holding a value of
// another type, reads as its default; a missing payee name is the trimmed
// `storeName`, or "LUMBRISK". With no mode stored, the mode is "recommended"
// on a fresh store and "auto" once anything was printed.
BillingPrinterSettings loadBillingPrinterSettings(
    const SettingsStore& store, std::optional<std::string_view> storeName = std::nullopt);

// Writes every printer setting, normalised, in one write, and completes once
// the file took it: on failure (false) the store keeps all its old values.
// Touches no other key.
[[nodiscard]] QCoro::Task<bool> saveBillingPrinterSettings(BillingPrinterSettings settings,
                                                           SettingsStore& store);

// A stored printer setting of type T; none when the key is missing or holds
// another type.
template <typename T>
std::optional<T> storedPrinterSetting(const SettingsStore& store, std::string_view key) {
    const std::string name(key);
    if constexpr (std::is_same_v<T, std::string>) {
        return store.getString(name);
    } else if constexpr (std::is_same_v<T, bool>) {
        return store.getBool(name);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return store.getInt(name);
    } else {
        static_assert(std::is_same_v<T, double>);
        return store.getDouble(name);
    }
}

}  // namespace lumbrisk
