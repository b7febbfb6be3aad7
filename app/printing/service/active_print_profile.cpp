/*
 * Works out the print settings for one job by laying stored values over a copy of the caller's
 * profile. All reads go through a strict reader that tells a missing value, which leaves room for
 * a fallback, from one of the wrong type, which throws. The paper size is settled before the
 * design templates are loaded, because it selects which template is used. An exception on the way
 * discards the partly filled copy, so a job never prints with a mix of old and new settings.
 */
#include "printing/service/active_print_profile.h"

#include <optional>
#include <stdexcept>
#include <type_traits>

#include "core/log.h"
#include "core/text.h"
#include "platform/settings_store.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/core/printer_settings_fields.h"
#include "printing/service/billing_printer_settings_store.h"

namespace lumbrisk {
namespace {

namespace K = PrinterSettingsKeys;

// Reads a stored value that must have one type: missing gives no value, a
// value of another type is an error (the whole resolution falls back).
class StrictReader {
public:
    // Keeps a reference, so the store must outlive the reader.
    explicit StrictReader(const SettingsStore& store) : _store(store) {}

    template <typename T>
    std::optional<T> read(std::string_view key) const {
        const std::string name(key);
        if (!_store.contains(name)) {
            return std::nullopt;
        }
        auto value = storedPrinterSetting<T>(_store, name);
        // The key is known to exist at this point, so an empty result means the value is not of
        // type T.
        if (!value) {
            throw std::runtime_error("The setting " + name + " is not " + _expected<T>() + ".");
        }
        return value;
    }
    std::optional<std::string> text(std::string_view key) const { return read<std::string>(key); }

private:
    template <typename T>
    static const char* _expected() {
        if constexpr (std::is_same_v<T, std::string>) {
            return "text";
        } else if constexpr (std::is_same_v<T, bool>) {
            return "true/false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return "a whole number";
        } else {
            return "a floating-point number";
        }
    }

    const SettingsStore& _store;
};

}  // namespace

// Blank templates count as missing. Errors are not caught here: a direct caller gets the
// exception, while resolveActivePrintProfile turns it into its fallback.
std::string loadPaperSizedTemplateFromPrefs(const DesignTemplateKeys& kind,
                                            std::string_view paperSize,
                                            const SettingsStore& store) {
    const StrictReader read(store);
    const std::string paper = BillingPrintDesignTemplate::normalizePaperSize(paperSize);
    const std::string base = trim(read.text(kind.baseKey).value_or(""));
    // Both templates are read before the paper size is looked at, so an 80 mm value of the wrong
    // type throws even for 58 mm paper.
    const std::string wide = trim(read.text(kind.key80mm).value_or(""));
    if (paper == "80mm") {
        if (!wide.empty()) {
            return wide;
        }
        if (!base.empty()) {
            return BillingPrintDesignTemplate::adaptTemplateJsonForPaperSize(base, "80mm");
        }
        return kind.builtIn("80mm");
    }
    // A template stored only for 80 mm paper is never shrunk for 58 mm.
    return base.empty() ? kind.builtIn("58mm") : base;
}

BillingPrintProfile resolveActivePrintProfile(const BillingPrintProfile* given,
                                              const SettingsStore& store) {
    const BillingPrintProfile& g = given ? *given : BillingPrintProfile::builtInDefault();
    try {
        const StrictReader read(store);
        // Changes go into this copy only; g stays untouched as the source of fallbacks and as the
        // result after an error.
        BillingPrintProfile p = g;

        // Treats a blank text like a missing one and trims the rest. A value of the wrong type
        // still throws.
        const auto nonBlankText = [&](std::string_view key) -> std::optional<std::string> {
            const auto value = read.text(key);
            if (value && !trim(*value).empty()) {
                return trim(*value);
            }
            return std::nullopt;
        };

        p.paperSize = nonBlankText(K::paperSize) == "80mm" ? "80mm" : g.paperSize;
        // The argument of value_or is evaluated in any case, so the store's keys are listed even
        // when a mode is stored.
        p.windowsPrintMode =
            nonBlankText(K::windowsPrintMode)
                .value_or(BillingPrintProfile::initialWindowsPrintMode(store.keys()));
        forEachPlainPrinterSetting([&](const auto& field) {
            using T = typename std::decay_t<decltype(field)>::Value;
            // Such a setting has no field in the profile. It is skipped before the read, so a
            // wrong type stored there can't trigger the fallback.
            if (field.profile == nullptr) {
                return;
            }
            const std::optional<T> stored = read.template read<T>(field.key);
            if constexpr (std::is_same_v<T, bool>) {
                // field.profile is a pointer to a member, and p.*field.profile reads as
                // p.*(field.profile). A stored false counts as stored and overrides a true from
                // the caller.
                p.*field.profile = stored.value_or(g.*field.profile);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // A text that is not stored stays as the caller gave it.
                p.*field.profile = stored ? field.held(*stored) : g.*field.profile;
            } else {
                // A number that is not stored is the caller's effective value.
                p.*field.profile = field.held(stored.value_or((g.*field.effective)()));
            }
        });
        p.footerText = nonBlankText(K::footerText).value_or(g.footerText);
        p.templateStyle = nonBlankText(K::templateStyle).value_or(g.billTemplateStyle());
        // Only the end is trimmed, so leading spaces that indent the first line of the template
        // survive.
        const std::string custom = trimRight(read.text(K::customReceiptTemplate).value_or(""));
        p.customReceiptTemplate = custom.empty() ? g.customReceiptTemplate : custom;
        for (const auto& kind : designTemplateKeys()) {
            // Uses the paper size just settled in p, not the caller's. A template that is not text
            // throws here and undoes all the settings taken over above.
            p.templateJson(kind.kind) = loadPaperSizedTemplateFromPrefs(kind, p.paperSize, store);
        }
        return p;
    } catch (const std::exception& error) {
        logLine(std::string("Active Windows print profile fallback used: ") + error.what());
        return g;
    }
}

}  // namespace lumbrisk
