/*
 * Loads, normalises and saves the printer settings, and turns them into the print profile and the
 * UPI payment link. load reads leniently, with a fallback for each missing key, and save
 * normalises again before writing because the public fields can be assigned freely in between.
 * Each design template is held twice, for 58 mm and 80 mm paper, and templateField maps a kind and
 * a width to its field, so that defaults, load, save and printProfile can loop over
 * designTemplateKeys(). The template getters go through printProfile and therefore follow the held
 * paper size.
 */
#include "printing/billing_printer_settings.h"

#include <cmath>
#include <utility>

#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "platform/settings_store.h"
#include "printing/billing_print_design_template.h"

namespace lumbrisk {
namespace {

namespace K = PrinterSettingsKeys;

// The match is exact, including case and spaces: "thermalRaw" is kept, while "ThermalRaw" or "
// thermalRaw" becomes "auto". load trims before calling this; save passes the field as held.
std::string normalizedMode(std::string_view mode) {
    if (mode == "recommended" || mode == "thermalRaw" || mode == "windowsGraphics") {
        return std::string(mode);
    }
    return "auto";
}

// Exact match as in normalizedMode; anything unknown, blank included, becomes "compact".
std::string normalizedStyle(std::string_view style) {
    if (style == "classic" || style == "detailed" || style == "custom" || style == "designer") {
        return std::string(style);
    }
    return "compact";
}

// Blankness is judged on a trimmed copy, but a text that isn't blank is returned untrimmed.
// Callers that want it trimmed do that first, and save relies on this to write templates as held.
std::string orIfBlank(std::string text, std::string_view fallback) {
    return trim(text).empty() ? std::string(fallback) : std::move(text);
}

// Encodes a value as a URI query component: unreserved characters stay, a
// space becomes "+", every other byte of the UTF-8 text becomes %XX.
std::string queryComponent(std::string_view value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : value) {
        // Where char is signed, bytes from 0x80 up would be negative and the shift below would
        // index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            // The high four bits come first, then the low four: "@" is 0x40 and gives "%40", and
            // "é", the bytes C3 A9, gives "%C3%A9".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace

// as_const selects the const overload; without it this method would call itself forever. Casting
// const away is allowed because the object is not const here.
std::string& BillingPrinterSettings::templateField(DesignTemplateKind kind, bool wide) {
    return const_cast<std::string&>(std::as_const(*this).templateField(kind, wide));
}

// The returned reference points into this object, so it is valid only as long as the settings are.
const std::string& BillingPrinterSettings::templateField(DesignTemplateKind kind, bool wide) const {
    switch (kind) {
        case DesignTemplateKind::Bill:
            return wide ? designerReceiptTemplate80mm : designerReceiptTemplate58mm;
        case DesignTemplateKind::Estimate:
            return wide ? estimateReceiptTemplate80mm : estimateReceiptTemplate58mm;
        case DesignTemplateKind::SalesReturn:
            return wide ? salesReturnTemplate80mm : salesReturnTemplate58mm;
        case DesignTemplateKind::StockReport:
            return wide ? stockReportTemplate80mm : stockReportTemplate58mm;
        case DesignTemplateKind::Kot:
            return wide ? kotTemplate80mm : kotTemplate58mm;
        case DesignTemplateKind::Gtc:
            return wide ? gtcTemplate80mm : gtcTemplate58mm;
        case DesignTemplateKind::TokenReceipt:
            return wide ? tokenReceiptTemplate80mm : tokenReceiptTemplate58mm;
        // TokenSummary leaves the switch for the final return, which also gives the function a
        // result on every path. A new kind without its own case would end up sharing the token
        // summary fields.
        case DesignTemplateKind::TokenSummary:
            break;
    }
    return wide ? tokenSummaryTemplate80mm : tokenSummaryTemplate58mm;
}

// The member initialisers leave the design templates empty, so a plain BillingPrinterSettings
// differs from this one in those fields.
BillingPrinterSettings BillingPrinterSettings::defaults() {
    BillingPrinterSettings settings;
    for (const auto& kind : designTemplateKeys()) {
        settings.templateField(kind.kind, false) = kind.builtIn("58mm");
        settings.templateField(kind.kind, true) = kind.builtIn("80mm");
    }
    return settings;
}

// Picks the 80 mm template only. Unlike loadPaperSizedTemplateFromPrefs it reads leniently: a
// value that getString can't give as text counts as missing instead of throwing.
std::string BillingPrinterSettings::_loadPaperSizedTemplate(const DesignTemplateKeys& kind,
                                                            const SettingsStore& store) {
    const std::string wide = trim(store.getString(std::string(kind.key80mm)).value_or(""));
    if (!wide.empty()) {
        return wide;
    }
    // A design made only for 58 mm paper carries over to 80 mm paper, scaled.
    const std::string base = trim(store.getString(std::string(kind.baseKey)).value_or(""));
    if (!base.empty()) {
        return BillingPrintDesignTemplate::adaptTemplateJsonForPaperSize(base, "80mm");
    }
    return kind.builtIn("80mm");
}

// Builds the settings key by key without writing anything back, so the store keeps its raw values
// until save is called.
BillingPrinterSettings BillingPrinterSettings::load(const SettingsStore& store,
                                                    std::optional<std::string_view> storeName) {
    const auto text = [&](std::string_view key) { return store.getString(std::string(key)); };
    // The fallback covers a missing key only. A stored blank footer loads as an empty text,
    // whereas a missing one loads as "Thank you".
    const auto trimmedOr = [&](std::string_view key, std::string_view fallback) {
        const auto value = text(key);
        return value ? trim(*value) : std::string(fallback);
    };
    const auto flag = [&](std::string_view key, bool fallback) {
        return store.getBool(std::string(key)).value_or(fallback);
    };
    const auto integer = [&](std::string_view key, std::int64_t fallback, std::int64_t lo,
                             std::int64_t hi) {
        return clampValue(store.getInt(std::string(key)).value_or(fallback), lo, hi);
    };

    BillingPrinterSettings s;
    s.upiId = trimmedOr(K::upiId, "");
    // The payee name is the stored one, then the store name, then "LUMBRISK"; a blank at either
    // step counts as missing.
    const std::string storeDefault = orIfBlank(trim(storeName.value_or("")), "LUMBRISK");
    s.payeeName = orIfBlank(trimmedOr(K::payeeName, ""), storeDefault);
    s.qrOnEstimate = flag(K::qrOnEstimate, false);
    s.paperSize = trimmedOr(K::paperSize, "58mm") == "80mm" ? "80mm" : "58mm";
    // Only a missing mode is derived from the keys in the store. A stored but blank or unknown
    // mode goes through normalizedMode and becomes "auto".
    if (const auto mode = text(K::windowsPrintMode)) {
        s.windowsPrintMode = normalizedMode(trim(*mode));
    } else {
        s.windowsPrintMode = BillingPrintProfile::initialWindowsPrintMode(store.keys());
    }
    s.shopName = trimmedOr(K::shopName, "");
    s.address = trimmedOr(K::address, "");
    s.mobile = trimmedOr(K::mobile, "");
    s.logoPath = trimmedOr(K::logoPath, "");
    s.logoEnabled = flag(K::logoEnabled, false);
    // The arguments are the default, the lowest and the highest value: a missing width gives 160,
    // a stored 30 gives 40.
    s.logoWidth = integer(K::logoWidth, 160, 40, 420);
    s.footerText = trimmedOr(K::footerText, "Thank you");
    s.showStoreUid = flag(K::showStoreUid, true);
    s.showTaxBreakup = flag(K::showTaxBreakup, true);
    s.templateStyle = normalizedStyle(trimmedOr(K::templateStyle, "compact"));
    s.showBillNumber = flag(K::showBillNumber, true);
    s.showSlotLabel = flag(K::showSlotLabel, true);
    s.showBillDateTime = flag(K::showBillDateTime, true);
    s.showPartyName = flag(K::showPartyName, true);
    s.showPaymentStatus = flag(K::showPaymentStatus, true);
    s.showItemSerial = flag(K::showItemSerial, false);
    s.showItemRate = flag(K::showItemRate, true);
    s.showItemTotal = flag(K::showItemTotal, true);
    // With nothing stored, the field keeps the default template from its member initialiser.
    if (const auto custom = text(K::customReceiptTemplate)) {
        s.customReceiptTemplate = trimRight(*custom);
    }
    for (const auto& kind : designTemplateKeys()) {
        const auto base = text(kind.baseKey);
        // A stored blank 58 mm template stays empty in the field; _templateForPaperSize and save
        // put the built-in one in its place. The 80 mm field is filled with a carried-over or
        // built-in template right away.
        s.templateField(kind.kind, false) = base ? trim(*base) : kind.builtIn("58mm");
        s.templateField(kind.kind, true) = _loadPaperSizedTemplate(kind, store);
    }
    s.uppercaseItemNames = flag(K::uppercaseItemNames, true);
    s.kotLargeItems = flag(K::kotLargeItems, true);
    s.lineWidthChars = integer(K::lineWidthChars, 0, 0, 80);
    s.thermalAutoCut = flag(K::thermalAutoCut, true);
    s.thermalLeftOffsetChars = integer(K::thermalLeftOffsetChars, 0, 0, 12);
    s.windowsFontSize =
        safeClamp(store.getDouble(std::string(K::windowsFontSize)).value_or(9.0), 7, 16);
    s.marginLeft = integer(K::marginLeft, 12, 0, 80);
    s.marginRight = integer(K::marginRight, 12, 0, 80);
    s.marginTop = integer(K::marginTop, 12, 0, 80);
    s.marginBottom = integer(K::marginBottom, 12, 0, 80);
    return s;
}

// The batch is filled completely before the co_await, so the settings object isn't read after the
// task suspends. The store is held by reference across that point and must live until the task
// completes.
QCoro::Task<bool> BillingPrinterSettings::save(SettingsStore& store) const {
    SettingsStore::Batch batch;
    const auto put = [&](std::string_view key, SettingsValue value) {
        batch.emplace_back(std::string(key), std::move(value));
    };
    const auto putText = [&](std::string_view key, std::string value) {
        put(key, SettingsValue(std::move(value)));
    };
    // Clamped again on writing, with the same limits as in load, since a field may have been
    // assigned any number. Change a range in both places, and in resolveActivePrintProfile.
    const auto putInt = [&](std::string_view key, std::int64_t value, std::int64_t lo,
                            std::int64_t hi) {
        put(key, SettingsValue(clampValue(value, lo, hi)));
    };

    putText(K::upiId, trim(upiId));
    // Falls back to the fixed name, as the store name is known only to load. Once this is written
    // the key is no longer blank, so a later load doesn't use its storeName.
    putText(K::payeeName, orIfBlank(trim(payeeName), "LUMBRISK"));
    put(K::qrOnEstimate, qrOnEstimate);
    // Compared without trimming, so anything but exactly "80mm" is stored as "58mm".
    putText(K::paperSize, paperSize == "80mm" ? "80mm" : "58mm");
    putText(K::windowsPrintMode, normalizedMode(windowsPrintMode));
    putText(K::shopName, trim(shopName));
    putText(K::address, trim(address));
    putText(K::mobile, trim(mobile));
    putText(K::logoPath, trim(logoPath));
    put(K::logoEnabled, logoEnabled);
    putInt(K::logoWidth, logoWidth, 40, 420);
    putText(K::footerText, orIfBlank(trim(footerText), "Thank you"));
    put(K::showStoreUid, showStoreUid);
    put(K::showTaxBreakup, showTaxBreakup);
    putText(K::templateStyle, normalizedStyle(templateStyle));
    put(K::showBillNumber, showBillNumber);
    put(K::showSlotLabel, showSlotLabel);
    put(K::showBillDateTime, showBillDateTime);
    put(K::showPartyName, showPartyName);
    put(K::showPaymentStatus, showPaymentStatus);
    put(K::showItemSerial, showItemSerial);
    put(K::showItemRate, showItemRate);
    put(K::showItemTotal, showItemTotal);
    // Only the end is trimmed, which keeps indentation at the start of the template. A blank
    // template is stored as the default one.
    putText(K::customReceiptTemplate,
            orIfBlank(trimRight(customReceiptTemplate), kDefaultCustomReceiptTemplate));
    for (const auto& kind : designTemplateKeys()) {
        // Templates are written as held (not trimmed); only a blank one is
        // replaced, so no template key is ever left empty.
        putText(kind.baseKey, orIfBlank(templateField(kind.kind, false), kind.builtIn("58mm")));
        // After the first save the 80 mm key holds a template of its own. From then on
        // _loadPaperSizedTemplate returns that one, and later changes to the 58 mm design no
        // longer carry over to 80 mm paper.
        putText(kind.key80mm, orIfBlank(templateField(kind.kind, true), kind.builtIn("80mm")));
    }
    put(K::uppercaseItemNames, uppercaseItemNames);
    put(K::kotLargeItems, kotLargeItems);
    putInt(K::lineWidthChars, lineWidthChars, 0, 80);
    put(K::thermalAutoCut, thermalAutoCut);
    putInt(K::thermalLeftOffsetChars, thermalLeftOffsetChars, 0, 12);
    put(K::windowsFontSize, SettingsValue(safeClamp(windowsFontSize, 7, 16)));
    putInt(K::marginLeft, marginLeft, 0, 80);
    putInt(K::marginRight, marginRight, 0, 80);
    putInt(K::marginTop, marginTop, 0, 80);
    putInt(K::marginBottom, marginBottom, 0, 80);
    // One write: a failed save leaves every stored setting as it was.
    co_return co_await store.write(batch);
}

std::string BillingPrinterSettings::normalizedPaperSize() const {
    return BillingPrintDesignTemplate::normalizePaperSize(paperSize);
}

// Chooses by the normalised paper size, with 58 mm as the choice for everything that isn't "80mm".
// A held template is returned as it is, and a blank one gives way to the built-in template for the
// same paper.
std::string BillingPrinterSettings::_templateForPaperSize(const DesignTemplateKeys& kind,
                                                          std::string_view paperSize,
                                                          const std::string& held58mm,
                                                          const std::string& held80mm) {
    const std::string paper = BillingPrintDesignTemplate::normalizePaperSize(paperSize);
    const std::string& held = paper == "80mm" ? held80mm : held58mm;
    return trim(held).empty() ? kind.builtIn(paper) : held;
}

// Copies the fields as held: apart from blank templates nothing is normalised or clamped here, so
// a margin of 200 assigned by a caller reaches the profile unchanged. The ranges are applied by
// load and save.
BillingPrintProfile BillingPrinterSettings::printProfile() const {
    BillingPrintProfile p;
    p.shopName = shopName;
    p.address = address;
    p.mobile = mobile;
    p.paperSize = paperSize;
    p.windowsPrintMode = windowsPrintMode;
    p.logoPath = logoPath;
    p.logoEnabled = logoEnabled;
    p.configuredLogoWidth = logoWidth;
    p.footerText = footerText;
    p.showStoreUid = showStoreUid;
    p.showTaxBreakup = showTaxBreakup;
    p.templateStyle = templateStyle;
    p.showBillNumber = showBillNumber;
    p.showSlotLabel = showSlotLabel;
    p.showBillDateTime = showBillDateTime;
    p.showPartyName = showPartyName;
    p.showPaymentStatus = showPaymentStatus;
    p.showItemSerial = showItemSerial;
    p.showItemRate = showItemRate;
    p.showItemTotal = showItemTotal;
    const std::string custom = trimRight(customReceiptTemplate);
    p.customReceiptTemplate = custom.empty() ? std::string(kDefaultCustomReceiptTemplate) : custom;
    // Same order as designTemplateKeys(), one pointer for each entry, because the loop pairs them
    // by index. Swapping two would print one kind of receipt with another's template without any
    // error.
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
        const auto& kind = designTemplateKeys()[i];
        *templates[i] = _templateForPaperSize(kind, paperSize, templateField(kind.kind, false),
                                              templateField(kind.kind, true));
    }
    p.uppercaseItemNames = uppercaseItemNames;
    p.kotLargeItems = kotLargeItems;
    p.configuredLineWidthChars = lineWidthChars;
    p.thermalAutoCut = thermalAutoCut;
    p.configuredThermalLeftOffsetChars = thermalLeftOffsetChars;
    p.configuredWindowsFontSize = windowsFontSize;
    p.configuredMarginLeft = marginLeft;
    p.configuredMarginRight = marginRight;
    p.configuredMarginTop = marginTop;
    p.configuredMarginBottom = marginBottom;
    return p;
}

// Builds the whole profile to return one template, so that paper choice and blank handling stay in
// one place. A caller that needs several templates does better to call printProfile once and read
// them from it.
std::string BillingPrinterSettings::designerReceiptTemplateJson() const {
    return printProfile().designerReceiptTemplateJson;
}
std::string BillingPrinterSettings::estimateReceiptTemplateJson() const {
    return printProfile().estimateReceiptTemplateJson;
}
std::string BillingPrinterSettings::salesReturnTemplateJson() const {
    return printProfile().salesReturnTemplateJson;
}
std::string BillingPrinterSettings::stockReportTemplateJson() const {
    // Asks the profile's method instead of its configuredStockReportTemplateJson field, because
    // the field holds the configured template whatever the print mode is.
    return printProfile().stockReportTemplateJson();
}
std::string BillingPrinterSettings::kotTemplateJson() const {
    return printProfile().kotTemplateJson;
}
std::string BillingPrinterSettings::gtcTemplateJson() const {
    return printProfile().gtcTemplateJson;
}
std::string BillingPrinterSettings::tokenReceiptTemplateJson() const {
    return printProfile().tokenReceiptTemplateJson;
}
std::string BillingPrinterSettings::tokenSummaryTemplateJson() const {
    return printProfile().tokenSummaryTemplateJson;
}

// Blank ids and names are replaced before encoding, so pa and pn are never empty. A payee "Tea &
// Co" becomes "Tea+%26+Co", which keeps its "&" from starting a new parameter. The finite check is
// needed for infinity, which is greater than 0 and would otherwise pass; NaN, like a negative
// amount, already fails the comparison and gives 0.
std::string BillingPrinterSettings::buildUpiUri(std::string_view note, double amount) const {
    const std::string payee = orIfBlank(trim(upiId), kPlaceholderUpiId);
    const std::string name = orIfBlank(trim(payeeName), "LUMBRISK");
    // A negative or unreadable amount asks for nothing rather than a bad value.
    const double asked = std::isfinite(amount) && amount > 0 ? amount : 0.0;
    return "upi://pay?pa=" + queryComponent(payee) + "&pn=" + queryComponent(name) +
           "&am=" + queryComponent(fixed(asked, 2)) + "&cu=INR&tn=" + queryComponent(note);
}

}  // namespace lumbrisk
