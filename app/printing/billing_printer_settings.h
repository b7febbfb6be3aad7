#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "printing/billing_print_profile.h"
#include "printing/printer_settings_keys.h"

namespace lumbrisk {

class SettingsStore;

// The stored printer and receipt settings. Stored values are normalised,
// never refused: texts trimmed, numbers held in their ranges, unknown modes,
// styles and paper sizes replaced by defaults, an empty design template read
// as the built-in one. A change is a new value: copy and assign fields.
struct BillingPrinterSettings {
    std::string upiId;
    std::string payeeName = "LUMBRISK";
    bool qrOnEstimate = false;
    std::string paperSize = "58mm";
    std::string windowsPrintMode = "recommended";
    std::string shopName;
    std::string address;
    std::string mobile;
    std::string logoPath;
    bool logoEnabled = false;
    std::int64_t logoWidth = 160;
    std::string footerText = "Thank you";
    bool showStoreUid = true;
    bool showTaxBreakup = true;
    std::string templateStyle = "compact";
    bool showBillNumber = true;
    bool showSlotLabel = true;
    bool showBillDateTime = true;
    bool showPartyName = true;
    bool showPaymentStatus = true;
    bool showItemSerial = false;
    bool showItemRate = true;
    bool showItemTotal = true;
    std::string customReceiptTemplate{kDefaultCustomReceiptTemplate};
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
    bool uppercaseItemNames = true;
    bool kotLargeItems = true;
    std::int64_t lineWidthChars = 0;  // 0: automatic
    bool thermalAutoCut = true;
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

    // Reads every printer setting. A missing key, or one holding a value of
    // another type, reads as its default; a missing payee name is the trimmed
    // `storeName`, or "LUMBRISK". With no mode stored, the mode is
    // "recommended" on a fresh store and "auto" once anything was printed.
    static BillingPrinterSettings load(const SettingsStore& store,
                                       std::optional<std::string_view> storeName = std::nullopt);

    // Writes every printer setting, normalised, in one write, and completes
    // once the file took it: on failure (false) the store keeps all its old
    // values. Touches no other key.
    [[nodiscard]] QCoro::Task<bool> save(SettingsStore& store) const;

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
    static std::string _loadPaperSizedTemplate(const DesignTemplateKeys& kind,
                                               const SettingsStore& store);

    bool operator==(const BillingPrinterSettings&) const = default;
};

}  // namespace lumbrisk
