/*
 * Tells whether a save touches a protected printer setting by comparing the old and new settings
 * field by field, in four groups: texts, templates, switches and numbers. One difference in any
 * group is enough. A field is protected only by being listed here, so a new setting left out of
 * these groups could be changed without the permission.
 */
#include "dashboard/core/dashboard_printer_rules.h"

#include <cmath>
#include <cstdint>

#include "core/text.h"

namespace lumbrisk {
namespace {

// Spaces inside the text still count: "Shop " equals "Shop", but "My  Shop" differs from "My
// Shop".
bool sameTrimmed(const std::string& a, const std::string& b) {
    return trim(a) == trim(b);
}

// The font size as written with one decimal, in tenths.
std::int64_t tenths(double points) {
    // Whole numbers compare exactly where doubles may differ by a trace: 9.04 and 9.0 both give
    // 90, while 9.06 gives 91.
    return std::llround(points * 10.0);
}

}  // namespace

bool printerSettingsChangeNeedsAdmin(const BillingPrinterSettings& current,
                                     const BillingPrinterSettings& next) {
    const BillingPrinterSettings& a = current;
    const BillingPrinterSettings& b = next;
    const bool textsSame =
        sameTrimmed(a.upiId, b.upiId) && sameTrimmed(a.payeeName, b.payeeName) &&
        sameTrimmed(a.shopName, b.shopName) && sameTrimmed(a.address, b.address) &&
        sameTrimmed(a.mobile, b.mobile) && sameTrimmed(a.logoPath, b.logoPath) &&
        sameTrimmed(a.footerText, b.footerText) && a.windowsPrintMode == b.windowsPrintMode &&
        a.templateStyle == b.templateStyle &&
        trimRight(a.customReceiptTemplate) == trimRight(b.customReceiptTemplate);
    // Both paper widths are compared whichever is in use, so editing the 80mm template while
    // printing on 58mm still needs the permission. These templates are trimmed at both ends, so a
    // change in their outer spaces alone does not count.
    const bool templatesSame =
        sameTrimmed(a.designerReceiptTemplate58mm, b.designerReceiptTemplate58mm) &&
        sameTrimmed(a.designerReceiptTemplate80mm, b.designerReceiptTemplate80mm) &&
        sameTrimmed(a.estimateReceiptTemplate58mm, b.estimateReceiptTemplate58mm) &&
        sameTrimmed(a.estimateReceiptTemplate80mm, b.estimateReceiptTemplate80mm) &&
        sameTrimmed(a.salesReturnTemplate58mm, b.salesReturnTemplate58mm) &&
        sameTrimmed(a.salesReturnTemplate80mm, b.salesReturnTemplate80mm) &&
        sameTrimmed(a.stockReportTemplate58mm, b.stockReportTemplate58mm) &&
        sameTrimmed(a.stockReportTemplate80mm, b.stockReportTemplate80mm) &&
        sameTrimmed(a.kotTemplate58mm, b.kotTemplate58mm) &&
        sameTrimmed(a.kotTemplate80mm, b.kotTemplate80mm) &&
        sameTrimmed(a.gtcTemplate58mm, b.gtcTemplate58mm) &&
        sameTrimmed(a.gtcTemplate80mm, b.gtcTemplate80mm) &&
        sameTrimmed(a.tokenReceiptTemplate58mm, b.tokenReceiptTemplate58mm) &&
        sameTrimmed(a.tokenReceiptTemplate80mm, b.tokenReceiptTemplate80mm) &&
        sameTrimmed(a.tokenSummaryTemplate58mm, b.tokenSummaryTemplate58mm) &&
        sameTrimmed(a.tokenSummaryTemplate80mm, b.tokenSummaryTemplate80mm);
    // A switch counts when it is flipped either way, including those that only change the look,
    // such as kotLargeItems.
    const bool switchesSame =
        a.qrOnEstimate == b.qrOnEstimate && a.logoEnabled == b.logoEnabled &&
        a.showStoreUid == b.showStoreUid && a.showTaxBreakup == b.showTaxBreakup &&
        a.showBillNumber == b.showBillNumber && a.showSlotLabel == b.showSlotLabel &&
        a.showBillDateTime == b.showBillDateTime && a.showPartyName == b.showPartyName &&
        a.showPaymentStatus == b.showPaymentStatus && a.showItemSerial == b.showItemSerial &&
        a.showItemRate == b.showItemRate && a.showItemTotal == b.showItemTotal &&
        a.uppercaseItemNames == b.uppercaseItemNames && a.kotLargeItems == b.kotLargeItems &&
        a.thermalAutoCut == b.thermalAutoCut;
    // Widths, offset and margins compare exactly, so the smallest change counts; only the font
    // size goes through tenths.
    const bool numbersSame = a.logoWidth == b.logoWidth && a.lineWidthChars == b.lineWidthChars &&
                             a.thermalLeftOffsetChars == b.thermalLeftOffsetChars &&
                             a.marginLeft == b.marginLeft && a.marginRight == b.marginRight &&
                             a.marginTop == b.marginTop && a.marginBottom == b.marginBottom &&
                             tenths(a.windowsFontSize) == tenths(b.windowsFontSize);
    // All four groups must match for the save to be free. Settings that differ only in a field not
    // compared above, such as the paper size, give false.
    return !(textsSame && templatesSame && switchesSame && numbersSame);
}

}  // namespace lumbrisk
