/*
 * Builds the print profile by laying the stored printer settings over a given or built-in base
 * profile. resolveActivePrintProfile reads the keys through StrictReader, holds numbers in their
 * ranges, settles the paper size and then has loadPaperSizedTemplateFromPrefs pick each design
 * template for that paper. The result is all or nothing: one stored value of the wrong type
 * throws, the catch block logs it, and the base profile is returned. A missing key is no error and
 * takes a fallback.
 */
#include "printing/active_print_profile.h"

#include <optional>
#include <stdexcept>

#include "core/log.h"
#include "core/numeric.h"
#include "core/text.h"
#include "platform/settings_store.h"
#include "printing/billing_print_design_template.h"

namespace lumbrisk {
namespace {

namespace K = PrinterSettingsKeys;

// Reads a stored value that must have one type: missing gives no value, a
// value of another type is an error (the whole resolution falls back).
class StrictReader {
public:
    explicit StrictReader(const SettingsStore& store) : _store(store) {}

    std::optional<std::string> text(std::string_view key) const {
        return _typed(key, &SettingsStore::getString, "text");
    }
    std::optional<bool> flag(std::string_view key) const {
        return _typed(key, &SettingsStore::getBool, "true/false");
    }
    std::optional<std::int64_t> integer(std::string_view key) const {
        return _typed(key, &SettingsStore::getInt, "a whole number");
    }
    std::optional<double> real(std::string_view key) const {
        return _typed(key, &SettingsStore::getDouble, "a floating-point number");
    }

private:
    // T follows from the getter passed in, so the four public readers share one rule. The contains
    // check comes first because a getter's empty result alone can't tell a missing key from a
    // value of another type.
    template <typename T>
    std::optional<T> _typed(std::string_view key,
                            std::optional<T> (SettingsStore::*getter)(const std::string&) const,
                            const char* expected) const {
        const std::string name(key);
        if (!_store.contains(name)) {
            return std::nullopt;
        }
        auto value = (_store.*getter)(name);
        if (!value) {
            throw std::runtime_error("The setting " + name + " is not " + expected + ".");
        }
        return value;
    }

    // Only a reference, so the store has to outlive the reader.
    const SettingsStore& _store;
};

}  // namespace

// For 80 mm paper the order is the 80 mm template, then the base template adapted to 80 mm, then
// the built-in one; other paper uses the base template or the built-in one.
std::string loadPaperSizedTemplateFromPrefs(const DesignTemplateKeys& kind,
                                            std::string_view paperSize,
                                            const SettingsStore& store) {
    const StrictReader read(store);
    const std::string paper = BillingPrintDesignTemplate::normalizePaperSize(paperSize);
    // Both keys are read before the paper is looked at, so an 80 mm template of the wrong type
    // throws even when 58 mm paper is asked for. A blank template counts as missing.
    const std::string base = trim(read.text(kind.baseKey).value_or(""));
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
    // The base serves twice: it supplies the fallback for single fields, and it is the whole
    // result when reading fails.
    const BillingPrintProfile& g = given ? *given : BillingPrintProfile::builtInDefault();
    try {
        const StrictReader read(store);
        BillingPrintProfile p = g;

        // A stored blank text wins over the fallback here, so a user can clear the shop name or
        // address. nonBlankText below treats the same blank as missing.
        const auto storedText = [&](std::string_view key, const std::string& fallback) {
            const auto value = read.text(key);
            return value ? trim(*value) : fallback;
        };
        const auto nonBlankText = [&](std::string_view key) -> std::optional<std::string> {
            const auto value = read.text(key);
            if (value && !trim(*value).empty()) {
                return trim(*value);
            }
            return std::nullopt;
        };
        const auto flag = [&](std::string_view key, bool fallback) {
            return read.flag(key).value_or(fallback);
        };
        // The fallback is clamped as well: with nothing stored, a base margin of 100 still comes
        // out as 80.
        const auto integer = [&](std::string_view key, std::int64_t fallback, std::int64_t lo,
                                 std::int64_t hi) {
            return clampValue(read.integer(key).value_or(fallback), lo, hi);
        };

        // Only a stored "80mm" changes the paper; a missing, blank or other value compares unequal
        // and keeps the base profile's size. This has to be settled before the templates are
        // loaded below, which depend on p.paperSize.
        p.paperSize = nonBlankText(K::paperSize) == "80mm" ? "80mm" : g.paperSize;
        p.shopName = storedText(K::shopName, g.shopName);
        p.address = storedText(K::address, g.address);
        p.mobile = storedText(K::mobile, g.mobile);
        p.logoPath = storedText(K::logoPath, g.logoPath);
        // The fallback is worked out from the keys present in the store, not taken from the base
        // profile.
        p.windowsPrintMode =
            nonBlankText(K::windowsPrintMode)
                .value_or(BillingPrintProfile::initialWindowsPrintMode(store.keys()));
        p.logoEnabled = flag(K::logoEnabled, g.logoEnabled);
        p.showStoreUid = flag(K::showStoreUid, g.showStoreUid);
        p.showTaxBreakup = flag(K::showTaxBreakup, g.showTaxBreakup);
        p.showBillNumber = flag(K::showBillNumber, g.showBillNumber);
        p.showSlotLabel = flag(K::showSlotLabel, g.showSlotLabel);
        p.showBillDateTime = flag(K::showBillDateTime, g.showBillDateTime);
        p.showPartyName = flag(K::showPartyName, g.showPartyName);
        p.showPaymentStatus = flag(K::showPaymentStatus, g.showPaymentStatus);
        p.showItemSerial = flag(K::showItemSerial, g.showItemSerial);
        p.showItemRate = flag(K::showItemRate, g.showItemRate);
        p.showItemTotal = flag(K::showItemTotal, g.showItemTotal);
        p.uppercaseItemNames = flag(K::uppercaseItemNames, g.uppercaseItemNames);
        p.kotLargeItems = flag(K::kotLargeItems, g.kotLargeItems);
        p.thermalAutoCut = flag(K::thermalAutoCut, g.thermalAutoCut);
        // A stored width of 500 becomes 420, and one of 10 becomes 40.
        p.configuredLogoWidth = integer(K::logoWidth, g.logoWidth(), 40, 420);
        p.footerText = nonBlankText(K::footerText).value_or(g.footerText);
        p.templateStyle = nonBlankText(K::templateStyle).value_or(g.billTemplateStyle());
        // Trimmed at the end only, so spaces that indent the first line of the template survive.
        const std::string custom = trimRight(read.text(K::customReceiptTemplate).value_or(""));
        p.customReceiptTemplate = custom.empty() ? g.customReceiptTemplate : custom;

        // The pointers must stand in the same order as designTemplateKeys(), with one for each of
        // its entries: the loop pairs them by index and runs to the size of that list. A new kind
        // needs its pointer here and in BillingPrinterSettings::printProfile.
        std::string* templates[] = {
            &p.designerReceiptTemplateJson,
            &p.estimateReceiptTemplateJson,
            &p.salesReturnTemplateJson,
            &p.configuredStockReportTemplateJson,
            &p.kotTemplateJson,
            &p.gtcTemplateJson,
            &p.tokenReceiptTemplateJson,
            &p.tokenSummaryTemplateJson,
        };
        for (std::size_t i = 0; i < designTemplateKeys().size(); ++i) {
            *templates[i] =
                loadPaperSizedTemplateFromPrefs(designTemplateKeys()[i], p.paperSize, store);
        }

        p.configuredLineWidthChars = integer(K::lineWidthChars, g.lineWidthChars(), 0, 80);
        p.configuredThermalLeftOffsetChars =
            integer(K::thermalLeftOffsetChars, g.thermalLeftOffsetChars(), 0, 12);
        p.configuredWindowsFontSize =
            safeClamp(read.real(K::windowsFontSize).value_or(g.windowsFontSize()), 7, 16);
        p.configuredMarginLeft = integer(K::marginLeft, g.marginLeft(), 0, 80);
        p.configuredMarginRight = integer(K::marginRight, g.marginRight(), 0, 80);
        p.configuredMarginTop = integer(K::marginTop, g.marginTop(), 0, 80);
        p.configuredMarginBottom = integer(K::marginBottom, g.marginBottom(), 0, 80);
        return p;
    } catch (const std::exception& error) {
        // The half-filled copy p is dropped with the try block, so the caller never sees stored
        // and fallback values mixed by an error.
        logLine(std::string("Active Windows print profile fallback used: ") + error.what());
        return g;
    }
}

}  // namespace lumbrisk
