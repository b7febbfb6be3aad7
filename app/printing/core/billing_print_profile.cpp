/*
 * Turns configured print settings into the values a print job uses. The profile's layout getters
 * give fixed values while the mode is "recommended" and the configured fields otherwise, and
 * windowsOptions() gathers their results for a page printer. Limits are applied later, when the
 * safe... getters of those options are read. forDocumentTemplate() and stockReportPrintProfile()
 * work on copies, so the profile they start from stays unchanged.
 */
#include "printing/core/billing_print_profile.h"

#include <algorithm>

#include "core/json.h"
#include "core/numeric.h"
#include "core/text.h"
#include "printing/core/billing_print_design_template.h"
#include "store/records/billing_bill.h"

namespace lumbrisk {

// Clamping happens on reading and leaves the field as it was: a stored 30 still compares as 30 but
// is read here as 16.
double WindowsPrintOptions::safeFontSize() const {
    return safeClamp(fontSize, 5, 16);
}
// The match is exact, so an empty string or "80 mm" counts as 58 mm paper, the same rule as
// is58mm().
std::string WindowsPrintOptions::safePaperSize() const {
    return paperSize == "80mm" ? "80mm" : "58mm";
}
std::int64_t WindowsPrintOptions::safeMarginLeft() const {
    return clampValue<std::int64_t>(marginLeft, 0, 80);
}
std::int64_t WindowsPrintOptions::safeMarginRight() const {
    return clampValue<std::int64_t>(marginRight, 0, 80);
}
std::int64_t WindowsPrintOptions::safeMarginTop() const {
    return clampValue<std::int64_t>(marginTop, 0, 80);
}
std::int64_t WindowsPrintOptions::safeMarginBottom() const {
    return clampValue<std::int64_t>(marginBottom, 0, 80);
}
// A zero or negative width becomes 40, so the width cannot express "no logo"; printLogo is a
// separate field.
std::int64_t WindowsPrintOptions::safeLogoWidth() const {
    return clampValue<std::int64_t>(logoWidth, 40, 420);
}
std::int64_t WindowsPrintOptions::safeThermalLeftOffsetChars() const {
    return clampValue<std::int64_t>(thermalLeftOffsetChars, 0, 12);
}

// The lambda runs once, on the first call, and later calls share the same constant object, so the
// reference stays valid until static objects are destroyed at exit.
const BillingPrintProfile& BillingPrintProfile::builtInDefault() {
    static const BillingPrintProfile profile = [] {
        using T = BillingPrintDesignTemplate;
        BillingPrintProfile p;
        // The "58mm" arguments must agree with the default paperSize, which this profile keeps.
        p.designerReceiptTemplateJson = T::defaultBillJsonForPaperSize("58mm");
        p.estimateReceiptTemplateJson = T::defaultEstimateJsonForPaperSize("58mm");
        p.salesReturnTemplateJson = T::defaultSalesReturnJsonForPaperSize("58mm");
        p.configuredStockReportTemplateJson = T::legacyStockReportJson();
        p.kotTemplateJson = T::defaultKotJsonForPaperSize("58mm");
        p.gtcTemplateJson = T::defaultGtcJsonForPaperSize("58mm");
        p.tokenReceiptTemplateJson = T::defaultTokenReceiptJsonForPaperSize("58mm");
        p.tokenSummaryTemplateJson = T::defaultTokenSummaryJsonForPaperSize("58mm");
        return p;
    }();
    return profile;
}

// Gives a reference into this profile, so assigning through it changes the profile, and it must
// not outlive it. For the stock report it reaches the configured field, bypassing the replacement
// stockReportTemplateJson() makes in recommended mode.
std::string& BillingPrintProfile::templateJson(DesignTemplateKind kind) {
    switch (kind) {
        case DesignTemplateKind::Bill:
            return designerReceiptTemplateJson;
        case DesignTemplateKind::Estimate:
            return estimateReceiptTemplateJson;
        case DesignTemplateKind::SalesReturn:
            return salesReturnTemplateJson;
        case DesignTemplateKind::StockReport:
            return configuredStockReportTemplateJson;
        case DesignTemplateKind::Kot:
            return kotTemplateJson;
        case DesignTemplateKind::Gtc:
            return gtcTemplateJson;
        case DesignTemplateKind::TokenReceipt:
            return tokenReceiptTemplateJson;
        // Leaves the switch for the final return, so a value outside the listed kinds also ends at
        // the token summary field.
        case DesignTemplateKind::TokenSummary:
            break;
    }
    return tokenSummaryTemplateJson;
}

// Looks at key names only, not at stored values. One matching key is enough, and an empty list
// gives "recommended".
std::string BillingPrintProfile::initialWindowsPrintMode(
    const std::vector<std::string>& storedKeys) {
    const bool printedBefore =
        std::any_of(storedKeys.begin(), storedKeys.end(), [](const std::string& key) {
            return startsWith(key, "billingPrinter") || key == "pcSelectedWindowsPrinterName";
        });
    return printedBefore ? "auto" : "recommended";
}

// Outside recommended mode the result can be 0, meaning automatic, so a caller must choose a width
// itself, as stockReportPrintProfile() does.
std::int64_t BillingPrintProfile::lineWidthChars() const {
    if (useRecommendedPrinting()) {
        return paperSize == "80mm" ? 48 : 32;
    }
    return configuredLineWidthChars;
}

std::int64_t BillingPrintProfile::logoWidth() const {
    return useRecommendedPrinting() ? 160 : configuredLogoWidth;
}

// A path of blanks counts as no logo. Whether the file exists is not checked here.
bool BillingPrintProfile::hasLogo() const {
    return logoEnabled && !trim(logoPath).empty();
}

std::int64_t BillingPrintProfile::thermalLeftOffsetChars() const {
    return useRecommendedPrinting() ? 0 : configuredThermalLeftOffsetChars;
}

double BillingPrintProfile::windowsFontSize() const {
    return useRecommendedPrinting() ? 9.0 : configuredWindowsFontSize;
}

std::int64_t BillingPrintProfile::marginLeft() const {
    return useRecommendedPrinting() ? 12 : configuredMarginLeft;
}
std::int64_t BillingPrintProfile::marginRight() const {
    return useRecommendedPrinting() ? 12 : configuredMarginRight;
}
std::int64_t BillingPrintProfile::marginTop() const {
    return useRecommendedPrinting() ? 12 : configuredMarginTop;
}
std::int64_t BillingPrintProfile::marginBottom() const {
    return useRecommendedPrinting() ? 12 : configuredMarginBottom;
}

// The style tests such as useDesignerReceiptTemplate() go through this getter, so recommended mode
// switches the designer and custom styles off whatever templateStyle holds.
std::string BillingPrintProfile::billTemplateStyle() const {
    return useRecommendedPrinting() ? "compact" : templateStyle;
}

bool BillingPrintProfile::hasBusinessDetails() const {
    return !trim(shopName).empty() || !trim(address).empty() || !trim(mobile).empty();
}

std::string BillingPrintProfile::stockReportTemplateJson() const {
    if (useRecommendedPrinting()) {
        return BillingPrintDesignTemplate::defaultStockReportJsonForPaperSize(paperSize);
    }
    return configuredStockReportTemplateJson;
}

// Values are copied unclamped: a configured left margin of 200 stays 200 in marginLeft, and
// safeMarginLeft() reads it as 80.
WindowsPrintOptions BillingPrintProfile::windowsOptions() const {
    WindowsPrintOptions options;
    options.fontSize = windowsFontSize();
    options.paperSize = paperSize;
    options.marginLeft = marginLeft();
    options.marginRight = marginRight();
    options.marginTop = marginTop();
    options.marginBottom = marginBottom();
    options.printLogo = hasLogo();
    options.logoPath = logoPath;
    options.logoWidth = logoWidth();
    options.autoCut = thermalAutoCut;
    options.thermalLeftOffsetChars = thermalLeftOffsetChars();
    return options;
}

const std::string& BillingPrintProfile::designerReceiptTemplateFor(const BillingBill& bill) const {
    return bill.status == "estimate" ? estimateReceiptTemplateJson : designerReceiptTemplateJson;
}

// Text that decode() cannot use is replaced by the built-in bill template, and the flag is then
// read from that.
BillingPrintProfile BillingPrintProfile::forDocumentTemplate(std::string_view templateJson) const {
    const Json decoded = BillingPrintDesignTemplate::decode(templateJson);
    const Json& flag = jsonField(decoded, "windowsDesignerEnabled");
    if (!flag.is_boolean()) {
        return *this;
    }
    const bool designer = flag.get<bool>();
    BillingPrintProfile narrowed = *this;
    narrowed.windowsPrintMode = designer ? "windowsGraphics" : "recommended";
    narrowed.templateStyle = designer ? "designer" : "compact";
    // These getters run on the source profile, not on the copy, whose mode has already changed.
    // With a recommended source and a configured left margin of 30, marginLeft() gives 12 and 12
    // is stored, so moving to "windowsGraphics" does not bring the 30 back.
    narrowed.configuredLogoWidth = logoWidth();
    narrowed.configuredLineWidthChars = lineWidthChars();
    narrowed.configuredThermalLeftOffsetChars = thermalLeftOffsetChars();
    narrowed.configuredWindowsFontSize = windowsFontSize();
    narrowed.configuredMarginLeft = marginLeft();
    narrowed.configuredMarginRight = marginRight();
    narrowed.configuredMarginTop = marginTop();
    narrowed.configuredMarginBottom = marginBottom();
    return narrowed;
}

// Reads the configured template even in recommended mode, so its designer flag can still move the
// report to the page path.
BillingPrintProfile BillingPrintProfile::forStockReport() const {
    return forDocumentTemplate(configuredStockReportTemplateJson);
}

BillingPrintProfile stockReportPrintProfile(const BillingPrintProfile& profile, bool rawThermal) {
    BillingPrintProfile report = profile;
    // A recommended profile keeps its mode even for raw thermal output, so its getters go on
    // giving the fixed layout.
    if (!profile.useRecommendedPrinting() && rawThermal) {
        report.windowsPrintMode = "thermalRaw";
    }
    report.configuredLogoWidth = profile.logoWidth();
    report.templateStyle = profile.billTemplateStyle();
    report.configuredThermalLeftOffsetChars = profile.thermalLeftOffsetChars();
    report.configuredStockReportTemplateJson = profile.stockReportTemplateJson();
    const std::int64_t configured = profile.lineWidthChars();
    if (rawThermal) {
        // The paper sets the upper limit and a width of 0 or less takes it whole: on 58 mm paper 0
        // gives 32, 40 gives 32 and 28 stays 28.
        const std::int64_t cap = profile.is58mm() ? 32 : 48;
        report.configuredLineWidthChars = configured > 0 ? std::min(configured, cap) : cap;
    } else {
        // Here the paper sets a lower limit instead: on 58 mm paper 0 becomes 38, while 60 stays
        // 60.
        report.configuredLineWidthChars =
            std::max<std::int64_t>(configured, profile.is58mm() ? 38 : 50);
    }
    // The default 9 would give 3 and is raised to 5; 14 gives 8. Outside recommended mode a second
    // pass over the result would shrink the font again, so start from the original profile.
    report.configuredWindowsFontSize = safeClamp(profile.windowsFontSize() - 6, 5, 16);
    report.configuredMarginLeft = 0;
    report.configuredMarginRight = 0;
    report.configuredMarginTop = 0;
    report.configuredMarginBottom = 0;
    return report;
}

int thermalPaperDotWidth(const BillingPrintProfile* profile) {
    return profile && profile->paperSize == "80mm" ? 576 : 384;
}

}  // namespace lumbrisk
