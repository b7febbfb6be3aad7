/*
 * Pins down which edits to the printer settings need the admin. A table pairs an edit, written as
 * a lambda that changes a settings object in place, with the answer expected from
 * printerSettingsChangeNeedsAdmin. The one test applies every row to its own copy of a common
 * baseline, so no row can influence another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dashboard/core/dashboard_printer_rules.h"

namespace lumbrisk {
namespace {

using Change = std::function<void(BillingPrinterSettings&)>;

struct Case {
    const char* name;
    Change change;
    bool needsAdmin;
};

TEST(PrinterSettingsChange, OnlyProtectedChangesNeedTheAdmin) {
    // Spaces at either end of the shop name do not count as a change. In the receipt template
    // trailing blank lines are ignored too, but leading spaces do count.
    const std::vector<Case> cases = {
        {"nothing", [](auto&) {}, false},
        {"paper size", [](auto& s) { s.paperSize = "80mm"; }, false},
        {"footer", [](auto& s) { s.footerText = "Come again"; }, true},
        {"shop name trailing spaces", [](auto& s) { s.shopName += "  "; }, false},
        {"shop name leading spaces", [](auto& s) { s.shopName = " " + s.shopName; }, false},
        {"upi id", [](auto& s) { s.upiId = "shop@upi"; }, true},
        {"custom template trailing blank lines",
         [](auto& s) { s.customReceiptTemplate += "\n\n  \n"; }, false},
        {"custom template leading spaces",
         [](auto& s) { s.customReceiptTemplate = "  " + s.customReceiptTemplate; }, true},
        {"print mode", [](auto& s) { s.windowsPrintMode = "thermalRaw"; }, true},
        {"receipt style", [](auto& s) { s.templateStyle = "classic"; }, true},
        {"kot template 80mm trailing newline", [](auto& s) { s.kotTemplate80mm += "\n"; }, false},
        {"kot template 80mm", [](auto& s) { s.kotTemplate80mm = "{}"; }, true},
        {"token summary 58mm", [](auto& s) { s.tokenSummaryTemplate58mm = "{}"; }, true},
        {"switch: tax breakup", [](auto& s) { s.showTaxBreakup = !s.showTaxBreakup; }, true},
        {"switch: auto cut", [](auto& s) { s.thermalAutoCut = !s.thermalAutoCut; }, true},
        {"switch: kot large items", [](auto& s) { s.kotLargeItems = !s.kotLargeItems; }, true},
        {"logo width", [](auto& s) { s.logoWidth += 1; }, true},
        {"margin bottom", [](auto& s) { s.marginBottom += 1; }, true},
        {"font size at the second decimal", [](auto& s) { s.windowsFontSize = 9.04; }, false},
        {"font size at the first decimal", [](auto& s) { s.windowsFontSize = 9.1; }, true},
    };
    // The font size is fixed at 9.0 because two rows depend on it: 9.04 still reads 9.0 at one
    // decimal and needs no admin, while 9.1 differs there and does.
    const BillingPrinterSettings current = [] {
        BillingPrinterSettings s = BillingPrinterSettings::defaults();
        s.shopName = "Anand Stores";
        s.windowsFontSize = 9.0;
        return s;
    }();
    for (const Case& c : cases) {
        // A fresh copy keeps the edits of earlier rows out of this comparison.
        BillingPrinterSettings next = current;
        c.change(next);
        EXPECT_EQ(printerSettingsChangeNeedsAdmin(current, next), c.needsAdmin) << c.name;
    }
}

}  // namespace
}  // namespace lumbrisk
