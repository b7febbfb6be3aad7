#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printing/core/printer_settings_keys.h"

namespace lumbrisk {

struct BillingBill;

// The options of one print on an ordinary (page) printer. The clamp getters
// are what the page paths and the raw text stream read.
struct WindowsPrintOptions {
    double fontSize = 9.0;  // points
    std::string paperSize = "58mm";
    std::int64_t marginLeft = 12;  // hundredths of an inch
    std::int64_t marginRight = 12;
    std::int64_t marginTop = 12;
    std::int64_t marginBottom = 12;
    bool printLogo = false;
    std::string logoPath;
    std::int64_t logoWidth = 160;
    bool autoCut = false;
    std::int64_t thermalLeftOffsetChars = 0;

    double safeFontSize() const;
    std::string safePaperSize() const;
    std::int64_t safeMarginLeft() const;
    std::int64_t safeMarginRight() const;
    std::int64_t safeMarginTop() const;
    std::int64_t safeMarginBottom() const;
    std::int64_t safeLogoWidth() const;
    std::int64_t safeThermalLeftOffsetChars() const;

    bool operator==(const WindowsPrintOptions&) const = default;
};

// The custom text receipt template used when none is stored.
inline constexpr std::string_view kDefaultCustomReceiptTemplate =
    "[C][B]{shop_name}\n"
    "[C]{address}\n"
    "[C]Mobile: {mobile}\n"
    "--------------------------------\n"
    "[B]{title} #{bill_no} {slot}\n"
    "{date} {time}\n"
    "Party: {party}\n"
    "--------------------------------\n"
    "{{items}}\n"
    "{qty} x {item}\n"
    "Rate {rate}  Amt {line_total}\n"
    "{{/items}}\n"
    "--------------------------------\n"
    "Subtotal {subtotal}\n"
    "Discount {discount}\n"
    "Tax {total_tax}\n"
    "TOTAL {total}\n"
    "{payment_status}\n"
    "{footer}\n";

// What a receipt shows and how it is laid out, held alike (same names, same
// defaults) by the stored printer settings and by the print profile of one
// job: the paper, the business details and logo, the lines shown, the style,
// the custom text template and the thermal options.
struct ReceiptContentChoices {
    std::string paperSize = "58mm";
    std::string shopName;
    std::string address;
    std::string mobile;
    std::string logoPath;
    bool logoEnabled = false;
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
    bool uppercaseItemNames = true;
    bool kotLargeItems = true;
    bool thermalAutoCut = true;

    bool operator==(const ReceiptContentChoices&) const = default;
};

// The effective print settings of one print job. The fields hold what is
// configured; the getters give what printing uses: in the mode "recommended"
// a fixed, safe layout whatever is configured. Read the getters wherever one
// exists.
struct BillingPrintProfile : ReceiptContentChoices {
    std::string windowsPrintMode = "auto";
    std::int64_t configuredLogoWidth = 160;
    std::string designerReceiptTemplateJson;
    std::string estimateReceiptTemplateJson;
    std::string salesReturnTemplateJson;
    std::string configuredStockReportTemplateJson;
    std::string kotTemplateJson;
    std::string gtcTemplateJson;
    std::string tokenReceiptTemplateJson;
    std::string tokenSummaryTemplateJson;
    std::int64_t configuredLineWidthChars = 0;  // 0: automatic
    std::int64_t configuredThermalLeftOffsetChars = 0;
    double configuredWindowsFontSize = 9.0;
    std::int64_t configuredMarginLeft = 12;
    std::int64_t configuredMarginRight = 12;
    std::int64_t configuredMarginTop = 12;
    std::int64_t configuredMarginBottom = 12;

    // The design template the profile carries for a document kind (for the
    // stock report the configured one).
    std::string& templateJson(DesignTemplateKind kind);

    // The built-in default profile: the defaults above with the built-in
    // 58 mm templates and the older stock report layout.
    static const BillingPrintProfile& builtInDefault();

    // The mode to assume when none is stored: "auto" once the store has any
    // printer setting or a saved printer name, "recommended" on a fresh
    // installation.
    static std::string initialWindowsPrintMode(const std::vector<std::string>& storedKeys);

    bool useRecommendedPrinting() const { return windowsPrintMode == "recommended"; }
    bool useThermalRawPrinting() const { return windowsPrintMode == "thermalRaw"; }
    bool useWindowsGraphicsPrinting() const { return windowsPrintMode == "windowsGraphics"; }
    bool is58mm() const { return paperSize != "80mm"; }
    std::int64_t lineWidthChars() const;
    std::int64_t logoWidth() const;
    bool hasLogo() const;
    std::int64_t thermalLeftOffsetChars() const;
    double windowsFontSize() const;
    std::int64_t marginLeft() const;
    std::int64_t marginRight() const;
    std::int64_t marginTop() const;
    std::int64_t marginBottom() const;
    std::string billTemplateStyle() const;
    bool useClassicItemLayout() const { return billTemplateStyle() == "classic"; }
    bool useDetailedItemLayout() const { return billTemplateStyle() == "detailed"; }
    bool useCustomReceiptTemplate() const { return billTemplateStyle() == "custom"; }
    bool useDesignerReceiptTemplate() const { return billTemplateStyle() == "designer"; }
    bool hasBusinessDetails() const;
    std::string stockReportTemplateJson() const;
    WindowsPrintOptions windowsOptions() const;

    // The estimate template for a bill built for an estimate print, else the
    // bill template.
    const std::string& designerReceiptTemplateFor(const BillingBill& bill) const;

    // The profile narrowed to one document's design template: its designer
    // flag, when set, picks the page path in the designer style (true) or the
    // recommended compact layout (false), and fixes the effective layout
    // values. No flag leaves the profile as it is.
    BillingPrintProfile forDocumentTemplate(std::string_view templateJson) const;
    BillingPrintProfile forStockReport() const;

    bool operator==(const BillingPrintProfile&) const = default;
};

// The profile of one stock report print; `rawThermal` when it goes out as raw
// thermal text.
BillingPrintProfile stockReportPrintProfile(const BillingPrintProfile& profile, bool rawThermal);

// Printer dots per line: 576 on 80 mm paper, else 384 (also without a profile).
int thermalPaperDotWidth(const BillingPrintProfile* profile);

}  // namespace lumbrisk
