#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lumbrisk {

// Settings-store keys of the printer settings. Every print job re-reads them,
// so they are the contract between the settings sheet and printing.
namespace PrinterSettingsKeys {
inline constexpr std::string_view upiId = "billingPrinterUpiId";
inline constexpr std::string_view payeeName = "billingPrinterPayeeName";
inline constexpr std::string_view qrOnEstimate = "billingPrinterQrOnEstimate";
inline constexpr std::string_view paperSize = "billingPrinterPaperSize";
inline constexpr std::string_view windowsPrintMode = "billingPrinterWindowsPrintMode";
inline constexpr std::string_view shopName = "billingPrinterShopName";
inline constexpr std::string_view address = "billingPrinterAddress";
inline constexpr std::string_view mobile = "billingPrinterMobile";
inline constexpr std::string_view logoPath = "billingPrinterLogoPath";
inline constexpr std::string_view logoEnabled = "billingPrinterLogoEnabled";
inline constexpr std::string_view logoWidth = "billingPrinterLogoWidth";
inline constexpr std::string_view footerText = "billingPrinterFooterText";
inline constexpr std::string_view showStoreUid = "billingPrinterShowStoreUid";
inline constexpr std::string_view showTaxBreakup = "billingPrinterShowTaxBreakup";
inline constexpr std::string_view templateStyle = "billingPrinterTemplateStyle";
inline constexpr std::string_view showBillNumber = "billingPrinterShowBillNumber";
inline constexpr std::string_view showSlotLabel = "billingPrinterShowSlotLabel";
inline constexpr std::string_view showBillDateTime = "billingPrinterShowBillDateTime";
inline constexpr std::string_view showPartyName = "billingPrinterShowPartyName";
inline constexpr std::string_view showPaymentStatus = "billingPrinterShowPaymentStatus";
inline constexpr std::string_view showItemSerial = "billingPrinterShowItemSerial";
inline constexpr std::string_view showItemRate = "billingPrinterShowItemRate";
inline constexpr std::string_view showItemTotal = "billingPrinterShowItemTotal";
inline constexpr std::string_view customReceiptTemplate = "billingPrinterCustomReceiptTemplate";
inline constexpr std::string_view uppercaseItemNames = "billingPrinterUppercaseItemNames";
inline constexpr std::string_view kotLargeItems = "billingPrinterKotLargeItems";
inline constexpr std::string_view lineWidthChars = "billingPrinterLineWidthChars";
inline constexpr std::string_view thermalAutoCut = "billingPrinterThermalAutoCut";
inline constexpr std::string_view thermalLeftOffsetChars = "billingPrinterThermalLeftOffsetChars";
inline constexpr std::string_view windowsFontSize = "billingPrinterWindowsFontSize";
inline constexpr std::string_view marginLeft = "billingPrinterMarginLeft";
inline constexpr std::string_view marginRight = "billingPrinterMarginRight";
inline constexpr std::string_view marginTop = "billingPrinterMarginTop";
inline constexpr std::string_view marginBottom = "billingPrinterMarginBottom";
// The saved Windows printer; not one of the printer settings, but its
// presence tells an installation that has printed before.
inline constexpr std::string_view selectedWindowsPrinterName = "pcSelectedWindowsPrinterName";
}  // namespace PrinterSettingsKeys

// The document kinds that print from a design template, in the order their
// templates stand in the settings record and the print profile.
enum class DesignTemplateKind {
    Bill,
    Estimate,
    SalesReturn,
    StockReport,
    Kot,
    Gtc,
    TokenReceipt,
    TokenSummary,
};

struct DesignTemplateKeys {
    DesignTemplateKind kind;
    std::string_view baseKey;  // the 58 mm template
    std::string_view key80mm;
    // The built-in template of the kind for a paper size.
    std::string (*builtIn)(std::string_view paperSize);
};

// The eight kinds in record order.
const std::array<DesignTemplateKeys, 8>& designTemplateKeys();

}  // namespace lumbrisk
