#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "printing/core/billing_print_profile.h"
#include "printing/core/printer_settings_keys.h"

namespace lumbrisk {

// The printer and receipt settings (read and written by
// printing/billing_printer_settings_store.h). Stored values are normalised,
// never refused: texts trimmed, numbers held in their ranges, unknown modes,
// styles and paper sizes replaced by defaults, an empty design template read
// as the built-in one. A change is a new value: copy and assign fields.
//
// The print profile (printing/billing_print_profile.h) answers another
// question, what one print job uses, so the two stay two: these settings hold
// what the shop chose (both papers' templates, the payment link, the stored
// mode, the numbers as typed); the profile holds one paper's templates and
// gives the effective values, a fixed layout in the mode "recommended". What
// both hold alike is their ReceiptContentChoices, and one field table
// (printing/printer_settings_fields.h) reads, holds and copies the settings
// into both.
struct BillingPrinterSettings : ReceiptContentChoices {
    std::string upiId;
    std::string payeeName = "LUMBRISK";
    bool qrOnEstimate = false;
    std::string windowsPrintMode = "recommended";
    std::int64_t logoWidth = 160;
    std::string designerReceiptTemplate58mm;
    std::string designerReceiptTemplate80mm;
    std::string estimateReceiptTemplate58mm;
    std::string estimateReceiptTemplate80mm;
    std::string salesReturnTemplate58mm;
    std::string salesReturnTemplate80mm;
    std::string stockReportTemplate58mm;
    std::string stockReportTemplate80mm;
    std::string kotTemplate58mm;
    std::string kotTemplate80mm;
    std::string gtcTemplate58mm;
    std::string gtcTemplate80mm;
    std::string tokenReceiptTemplate58mm;
    std::string tokenReceiptTemplate80mm;
    std::string tokenSummaryTemplate58mm;
    std::string tokenSummaryTemplate80mm;
    std::int64_t lineWidthChars = 0;  // 0: automatic
    std::int64_t thermalLeftOffsetChars = 0;
    double windowsFontSize = 9.0;  // points
    std::int64_t marginLeft = 12;
    std::int64_t marginRight = 12;
    std::int64_t marginTop = 12;
    std::int64_t marginBottom = 12;

    // The UPI id of the payment link while none is configured.
    static constexpr std::string_view kPlaceholderUpiId = "yourname@upi";

    // The defaults, every design template the built-in one of its kind and
    // paper.
    static BillingPrinterSettings defaults();

    // The stored forms of the print mode ("recommended", "thermalRaw" and
    // "windowsGraphics" kept, anything else "auto") and of the receipt style
    // ("classic", "detailed", "custom" and "designer" kept, anything else
    // "compact").
    static std::string _normalizedWindowsPrintMode(std::string_view mode);
    static std::string _normalizedTemplateStyle(std::string_view style);

    // The print profile of the held settings for their paper size.
    BillingPrintProfile printProfile() const;
    std::string normalizedPaperSize() const;

    // The design template of each kind that the print profile carries.
    std::string designerReceiptTemplateJson() const;
    std::string estimateReceiptTemplateJson() const;
    std::string salesReturnTemplateJson() const;
    // The built-in stock report while the mode is "recommended".
    std::string stockReportTemplateJson() const;
    std::string kotTemplateJson() const;
    std::string gtcTemplateJson() const;
    std::string tokenReceiptTemplateJson() const;
    std::string tokenSummaryTemplateJson() const;

    // The UPI payment link of the estimate QR code. Every value is
    // percent-encoded, so no payee name or note can add a parameter.
    std::string buildUpiUri(std::string_view note, double amount) const;

    // The held 58 mm and 80 mm templates of a kind.
    std::string& templateField(DesignTemplateKind kind, bool wide);
    const std::string& templateField(DesignTemplateKind kind, bool wide) const;

    static std::string _templateForPaperSize(const DesignTemplateKeys& kind,
                                             std::string_view paperSize,
                                             const std::string& held58mm,
                                             const std::string& held80mm);

    bool operator==(const BillingPrinterSettings&) const = default;
};

}  // namespace lumbrisk
