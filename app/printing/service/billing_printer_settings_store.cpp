/*
 * Loads the printer settings into one struct and writes them back as one batch under the same
 * keys. Plain fields pass through a shared field list in both directions, while the fields with
 * rules of their own (payee name, paper size, print mode, footer, style and templates) are handled
 * one by one. Each kind of design template has two keys, one for 58 mm and one for 80 mm paper. A
 * new setting with its own rule needs a line in both functions, or it will not survive a save and
 * reload.
 */
#include "printing/service/billing_printer_settings_store.h"

#include <utility>

#include "core/numeric.h"
#include "core/text.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/core/printer_settings_fields.h"

namespace lumbrisk {
namespace {

namespace K = PrinterSettingsKeys;
using S = BillingPrinterSettings;

// The 80 mm template of a kind: the stored one, else the 58 mm design scaled
// up (a design made only for 58 mm paper carries over), else the built-in.
std::string loadPaperSizedTemplate(const DesignTemplateKeys& kind, const SettingsStore& store) {
    // A blank value counts as missing here, so the search goes on to the 58 mm design.
    const std::string wide = trim(store.getString(std::string(kind.key80mm)).value_or(""));
    if (!wide.empty()) {
        return wide;
    }
    const std::string base = trim(store.getString(std::string(kind.baseKey)).value_or(""));
    if (!base.empty()) {
        return BillingPrintDesignTemplate::adaptTemplateJsonForPaperSize(base, "80mm");
    }
    return kind.builtIn("80mm");
}

}  // namespace

BillingPrinterSettings loadBillingPrinterSettings(const SettingsStore& store,
                                                  std::optional<std::string_view> storeName) {
    const auto text = [&](std::string_view key) {
        return storedPrinterSetting<std::string>(store, key);
    };
    // The fallback stands in for a missing value only. A stored blank comes back as an empty
    // string, which is why the payee name passes through orIfBlank as well.
    const auto trimmedOr = [&](std::string_view key, std::string_view fallback) {
        const auto value = text(key);
        return value ? trim(*value) : std::string(fallback);
    };

    S s;
    forEachPlainPrinterSetting([&](const auto& field) {
        using T = typename std::decay_t<decltype(field)>::Value;
        // The default of a plain field is whatever a freshly built struct holds, and held() is
        // applied to that default as well as to a stored value.
        s.*field.setting =
            field.held(storedPrinterSetting<T>(store, field.key).value_or(s.*field.setting));
    });
    const std::string storeDefault = orIfBlank(trim(storeName.value_or("")), "LUMBRISK");
    s.payeeName = orIfBlank(trimmedOr(K::payeeName, ""), storeDefault);
    // Only "80mm" after trimming selects the wide paper; any other text, such as "80 mm", reads as
    // "58mm".
    s.paperSize = trimmedOr(K::paperSize, "58mm") == "80mm" ? "80mm" : "58mm";
    if (const auto mode = text(K::windowsPrintMode)) {
        s.windowsPrintMode = S::_normalizedWindowsPrintMode(trim(*mode));
    } else {
        s.windowsPrintMode = BillingPrintProfile::initialWindowsPrintMode(store.keys());
    }
    s.footerText = trimmedOr(K::footerText, "Thank you");
    s.templateStyle = S::_normalizedTemplateStyle(trimmedOr(K::templateStyle, "compact"));
    if (const auto custom = text(K::customReceiptTemplate)) {
        // Only the right end is trimmed, so leading spaces that indent the first line survive.
        s.customReceiptTemplate = trimRight(*custom);
    }
    for (const auto& kind : designTemplateKeys()) {
        const auto base = text(kind.baseKey);
        s.templateField(kind.kind, false) = base ? trim(*base) : kind.builtIn("58mm");
        s.templateField(kind.kind, true) = loadPaperSizedTemplate(kind, store);
    }
    return s;
}

// The settings are taken by value so that they live in the coroutine while the write is pending;
// the store is a reference and must outlive the task.
QCoro::Task<bool> saveBillingPrinterSettings(BillingPrinterSettings s, SettingsStore& store) {
    SettingsStore::Batch batch;
    const auto put = [&](std::string_view key, SettingsValue value) {
        batch.emplace_back(std::string(key), std::move(value));
    };

    forEachPlainPrinterSetting(
        [&](const auto& field) { put(field.key, SettingsValue(field.held(s.*field.setting))); });
    put(K::payeeName, orIfBlank(trim(s.payeeName), "LUMBRISK"));
    // Compared without trimming, unlike on load, so the struct must hold exactly "80mm".
    put(K::paperSize, std::string(s.paperSize == "80mm" ? "80mm" : "58mm"));
    put(K::windowsPrintMode, S::_normalizedWindowsPrintMode(s.windowsPrintMode));
    put(K::footerText, orIfBlank(trim(s.footerText), "Thank you"));
    put(K::templateStyle, S::_normalizedTemplateStyle(s.templateStyle));
    put(K::customReceiptTemplate,
        orIfBlank(trimRight(s.customReceiptTemplate), kDefaultCustomReceiptTemplate));
    for (const auto& kind : designTemplateKeys()) {
        // Templates are written as held (not trimmed); only a blank one is
        // replaced, so no template key is ever left empty.
        put(kind.baseKey, orIfBlank(s.templateField(kind.kind, false), kind.builtIn("58mm")));
        put(kind.key80mm, orIfBlank(s.templateField(kind.kind, true), kind.builtIn("80mm")));
    }
    // One write: a failed save leaves every stored setting as it was.
    co_return co_await store.write(batch);
}

}  // namespace lumbrisk
