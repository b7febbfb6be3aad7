/*
 * Turns the held printer settings into the values a print job reads. defaults() fills both papers'
 * design templates from the kind table, templateField() maps a kind and a paper to its member, and
 * printProfile() uses that mapping to pick one template per kind while copying the other settings.
 * The single-template getters build a profile and take one value from it, so they share its
 * fallback rules. buildUpiUri() stands apart: it reads the payee fields and its arguments, and
 * encodes each value before joining the link.
 */
#include "printing/core/billing_printer_settings.h"

#include <cmath>
#include <utility>

#include "core/number_text.h"
#include "core/text.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/core/printer_settings_fields.h"

namespace lumbrisk {
namespace {

// Encodes a value as a URI query component: unreserved characters stay, a
// space becomes "+", every other byte of the UTF-8 text becomes %XX.
std::string queryComponent(std::string_view value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : value) {
        // The cast matters for bytes above 127: where char is signed they would be negative, and
        // the shift below would index kHex out of range.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            // The high four bits give the first hex digit and the low four the second: "&" is byte
            // 0x26 and becomes "%26", so a payee "A&B" stays inside its own parameter.
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace

std::string& BillingPrinterSettings::templateField(DesignTemplateKind kind, bool wide) {
    // Reuses the const overload so that the mapping exists once. Casting const away is valid here
    // because this overload runs on a non-const object.
    return const_cast<std::string&>(std::as_const(*this).templateField(kind, wide));
}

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
        case DesignTemplateKind::TokenSummary:
            // Leaves the switch for the return below, which also gives the function a result on
            // every path. A new kind without its own case would end there too and share the token
            // summary's fields.
            break;
    }
    return wide ? tokenSummaryTemplate80mm : tokenSummaryTemplate58mm;
}

BillingPrinterSettings BillingPrinterSettings::defaults() {
    BillingPrinterSettings settings;
    // Only the templates need filling here; the remaining fields already have their values from
    // their member initialisers.
    for (const auto& kind : designTemplateKeys()) {
        settings.templateField(kind.kind, false) = kind.builtIn("58mm");
        settings.templateField(kind.kind, true) = kind.builtIn("80mm");
    }
    return settings;
}

std::string BillingPrinterSettings::_normalizedWindowsPrintMode(std::string_view mode) {
    // The match is exact and case-sensitive, so "ThermalRaw" becomes "auto". That fallback differs
    // from the "recommended" a fresh settings value starts with.
    if (mode == "recommended" || mode == "thermalRaw" || mode == "windowsGraphics") {
        return std::string(mode);
    }
    return "auto";
}

std::string BillingPrinterSettings::_normalizedTemplateStyle(std::string_view style) {
    if (style == "classic" || style == "detailed" || style == "custom" || style == "designer") {
        return std::string(style);
    }
    return "compact";
}

std::string BillingPrinterSettings::normalizedPaperSize() const {
    return BillingPrintDesignTemplate::normalizePaperSize(paperSize);
}

std::string BillingPrinterSettings::_templateForPaperSize(const DesignTemplateKeys& kind,
                                                          std::string_view paperSize,
                                                          const std::string& held58mm,
                                                          const std::string& held80mm) {
    const std::string paper = BillingPrintDesignTemplate::normalizePaperSize(paperSize);
    // Any normalised size other than "80mm" reads the 58 mm template. A blank 80 mm template is
    // replaced by the built-in one for 80 mm, not by the held 58 mm text.
    const std::string& held = paper == "80mm" ? held80mm : held58mm;
    // Trimming only decides whether the template is blank; a template that is kept is returned
    // with its white space unchanged.
    return trim(held).empty() ? kind.builtIn(paper) : held;
}

BillingPrintProfile BillingPrinterSettings::printProfile() const {
    BillingPrintProfile p;
    // Assigns just the shared base part of the profile. It has to run before the custom template
    // is set below, since it would otherwise put the raw text back.
    static_cast<ReceiptContentChoices&>(p) = *this;
    forEachPlainPrinterSetting([&](const auto& field) {
        // A null profile pointer marks a setting without a counterpart in the profile, and
        // dereferencing it would be undefined.
        if (field.profile != nullptr) {
            p.*field.profile = this->*field.setting;
        }
    });
    p.windowsPrintMode = windowsPrintMode;
    // Only the end is trimmed, so leading blanks that indent the first line survive. A text of
    // nothing but white space becomes the default template.
    const std::string custom = trimRight(customReceiptTemplate);
    p.customReceiptTemplate = custom.empty() ? std::string(kDefaultCustomReceiptTemplate) : custom;
    for (const auto& kind : designTemplateKeys()) {
        p.templateJson(kind.kind) = _templateForPaperSize(
            kind, paperSize, templateField(kind.kind, false), templateField(kind.kind, true));
    }
    return p;
}

// This getter and those below build a whole profile for one string; a caller that needs several
// templates does less work by calling printProfile() once.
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

std::string BillingPrinterSettings::buildUpiUri(std::string_view note, double amount) const {
    const std::string payee = orIfBlank(trim(upiId), kPlaceholderUpiId);
    const std::string name = orIfBlank(trim(payeeName), "LUMBRISK");
    // A negative or unreadable amount asks for nothing rather than a bad value.
    const double asked = std::isfinite(amount) && amount > 0 ? amount : 0.0;
    // Digits and "." are unreserved, so the amount passes through the encoder unchanged: 250.5
    // gives "am=250.50", and the note "Bill 12" gives "tn=Bill+12".
    return "upi://pay?pa=" + queryComponent(payee) + "&pn=" + queryComponent(name) +
           "&am=" + queryComponent(fixed(asked, 2)) + "&cu=INR&tn=" + queryComponent(note);
}

}  // namespace lumbrisk
