#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/numeric.h"
#include "core/text.h"
#include "printing/core/billing_print_profile.h"
#include "printing/core/billing_printer_settings.h"
#include "printing/core/printer_settings_keys.h"

namespace lumbrisk {

// `text` itself, or `fallback` when it is blank.
inline std::string orIfBlank(std::string text, std::string_view fallback) {
    return trim(text).empty() ? std::string(fallback) : std::move(text);
}

// One printer setting that every reader and writer treats alike: its key,
// its member in the settings record and in the print profile, and the form
// in which it is held (texts trimmed, numbers in their range).
template <typename T>
struct PrinterSetting {
    using Value = T;

    std::string_view key;
    T BillingPrinterSettings::*setting = nullptr;
    // Null when the print profile does not carry the setting.
    T BillingPrintProfile::*profile = nullptr;
    // Numbers: the profile's effective value, which stands in for a setting
    // that is not stored.
    T (BillingPrintProfile::*effective)() const = nullptr;
    // Numbers: the range the value is held in.
    T lo{};
    T hi{};

    T held(const T& value) const {
        if constexpr (std::is_same_v<T, std::string>) {
            return trim(value);
        } else if constexpr (std::is_same_v<T, double>) {
            return safeClamp(value, lo, hi);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return clampValue(value, lo, hi);
        } else {
            return value;
        }
    }
};

// Calls `visit` with each plain printer setting, in record order. Not in
// the table, because each has rules of its own: the payee name, paper size,
// print mode, footer, receipt style, custom text template and the design
// templates (`designTemplateKeys`).
template <typename Visit>
void forEachPlainPrinterSetting(Visit&& visit) {
    using S = BillingPrinterSettings;
    using P = BillingPrintProfile;
    using Text = PrinterSetting<std::string>;
    using Flag = PrinterSetting<bool>;
    using Whole = PrinterSetting<std::int64_t>;
    using Real = PrinterSetting<double>;
    namespace K = PrinterSettingsKeys;

    visit(Text{.key = K::upiId, .setting = &S::upiId});
    visit(Flag{.key = K::qrOnEstimate, .setting = &S::qrOnEstimate});
    visit(Text{.key = K::shopName, .setting = &S::shopName, .profile = &P::shopName});
    visit(Text{.key = K::address, .setting = &S::address, .profile = &P::address});
    visit(Text{.key = K::mobile, .setting = &S::mobile, .profile = &P::mobile});
    visit(Text{.key = K::logoPath, .setting = &S::logoPath, .profile = &P::logoPath});
    visit(Flag{.key = K::logoEnabled, .setting = &S::logoEnabled, .profile = &P::logoEnabled});
    visit(Whole{.key = K::logoWidth,
                .setting = &S::logoWidth,
                .profile = &P::configuredLogoWidth,
                .effective = &P::logoWidth,
                .lo = 40,
                .hi = 420});
    visit(Flag{.key = K::showStoreUid, .setting = &S::showStoreUid, .profile = &P::showStoreUid});
    visit(Flag{
        .key = K::showTaxBreakup, .setting = &S::showTaxBreakup, .profile = &P::showTaxBreakup});
    visit(Flag{
        .key = K::showBillNumber, .setting = &S::showBillNumber, .profile = &P::showBillNumber});
    visit(
        Flag{.key = K::showSlotLabel, .setting = &S::showSlotLabel, .profile = &P::showSlotLabel});
    visit(Flag{.key = K::showBillDateTime,
               .setting = &S::showBillDateTime,
               .profile = &P::showBillDateTime});
    visit(
        Flag{.key = K::showPartyName, .setting = &S::showPartyName, .profile = &P::showPartyName});
    visit(Flag{.key = K::showPaymentStatus,
               .setting = &S::showPaymentStatus,
               .profile = &P::showPaymentStatus});
    visit(Flag{
        .key = K::showItemSerial, .setting = &S::showItemSerial, .profile = &P::showItemSerial});
    visit(Flag{.key = K::showItemRate, .setting = &S::showItemRate, .profile = &P::showItemRate});
    visit(
        Flag{.key = K::showItemTotal, .setting = &S::showItemTotal, .profile = &P::showItemTotal});
    visit(Flag{.key = K::uppercaseItemNames,
               .setting = &S::uppercaseItemNames,
               .profile = &P::uppercaseItemNames});
    visit(
        Flag{.key = K::kotLargeItems, .setting = &S::kotLargeItems, .profile = &P::kotLargeItems});
    visit(Whole{.key = K::lineWidthChars,
                .setting = &S::lineWidthChars,
                .profile = &P::configuredLineWidthChars,
                .effective = &P::lineWidthChars,
                .lo = 0,
                .hi = 80});
    visit(Flag{
        .key = K::thermalAutoCut, .setting = &S::thermalAutoCut, .profile = &P::thermalAutoCut});
    visit(Whole{.key = K::thermalLeftOffsetChars,
                .setting = &S::thermalLeftOffsetChars,
                .profile = &P::configuredThermalLeftOffsetChars,
                .effective = &P::thermalLeftOffsetChars,
                .lo = 0,
                .hi = 12});
    visit(Real{.key = K::windowsFontSize,
               .setting = &S::windowsFontSize,
               .profile = &P::configuredWindowsFontSize,
               .effective = &P::windowsFontSize,
               .lo = 7,
               .hi = 16});
    visit(Whole{.key = K::marginLeft,
                .setting = &S::marginLeft,
                .profile = &P::configuredMarginLeft,
                .effective = &P::marginLeft,
                .lo = 0,
                .hi = 80});
    visit(Whole{.key = K::marginRight,
                .setting = &S::marginRight,
                .profile = &P::configuredMarginRight,
                .effective = &P::marginRight,
                .lo = 0,
                .hi = 80});
    visit(Whole{.key = K::marginTop,
                .setting = &S::marginTop,
                .profile = &P::configuredMarginTop,
                .effective = &P::marginTop,
                .lo = 0,
                .hi = 80});
    visit(Whole{.key = K::marginBottom,
                .setting = &S::marginBottom,
                .profile = &P::configuredMarginBottom,
                .effective = &P::marginBottom,
                .lo = 0,
                .hi = 80});
}

}  // namespace lumbrisk
