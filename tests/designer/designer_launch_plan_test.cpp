/*
 * Checks how a design kind, the printer settings and a paper size become the options a designer
 * opens with, and how a saved design goes back into the settings. optionsFor is the way in: it
 * takes the held template, or the built-in one when that is blank. withSavedDesign is the way out:
 * it gives updated settings, or nothing when there is no design to store.
 */
#include <gtest/gtest.h>

#include "designer/core/designer_launch_plan.h"
#include "printing/core/billing_print_design_template.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

using Template = BillingPrintDesignTemplate;

// Reads the flag from the decoded template instead of searching the text, so spacing and member
// order make no difference.
bool marked(const std::string& json) {
    return BillingJson::trueOnlyWhenTrue(
        jsonField(Template::decode(json), "windowsDesignerEnabled"));
}

// Has no windowsDesignerEnabled member, which lets the save test see that storing a design adds
// it.
const char* kDesign =
    R"({"pageWidth":576,"pageHeight":500,"elements":[{"id":"k","type":"kotItemsTable"}]})";

TEST(DesignerLaunchers, EachKindOpensWithItsTitleToolsAndTemplate) {
    BillingPrinterSettings settings;  // every template held blank
    struct Case {
        DesignTemplateKind kind;
        const char* title;
        const char* mode;
    };
    const Case cases[] = {
        {DesignTemplateKind::Bill, "Bill Print Designer", "bill"},
        {DesignTemplateKind::Estimate, "Estimate Designer", "estimate"},
        {DesignTemplateKind::SalesReturn, "Return / Exchange Designer", "salesReturn"},
        {DesignTemplateKind::Kot, "KOT Designer", "kot"},
        {DesignTemplateKind::Gtc, "GTC Designer", "gtc"},
        {DesignTemplateKind::TokenReceipt, "Token Receipt Designer", "tokenReceipt"},
        {DesignTemplateKind::TokenSummary, "Token Summary Designer", "tokenSummary"},
        {DesignTemplateKind::StockReport, "Stock Report Designer", "stock"},
    };
    for (const auto& c : cases) {
        const auto o = DesignerLaunchPlan::optionsFor(c.kind, settings, "80mm");
        EXPECT_EQ(o.title, c.title);
        // The mode is worked out from the options alone, so options set up for the wrong kind show
        // here as another kind's mode.
        EXPECT_EQ(PrintTemplateDesignerState::_previewModeFor(o), c.mode) << c.title;
        EXPECT_EQ(o.paperSize, "80mm");
        // Blank held templates open the kind's built-in one for the paper.
        EXPECT_EQ(o.templateJson, PrintTemplateDesignerState::_resetTemplateJsonFor(o)) << c.title;
        EXPECT_FALSE(o.helpText.empty());
    }
    const auto kot = DesignerLaunchPlan::optionsFor(DesignTemplateKind::Kot, settings, "58mm");
    EXPECT_EQ(kot.helpText,
              "Useful fields: {shop_name}, {title}, {slot}, {date}, {time}, {footer}. Use the KOT "
              "table object for item rows.");
    EXPECT_TRUE(kot.allowKotItemsTable);
    EXPECT_FALSE(kot.allowBillItemsArea);
    const auto bill = DesignerLaunchPlan::optionsFor(DesignTemplateKind::Bill, settings, "58mm");
    const auto estimate =
        DesignerLaunchPlan::optionsFor(DesignTemplateKind::Estimate, settings, "58mm");
    EXPECT_EQ(bill.helpText, estimate.helpText);
    EXPECT_TRUE(estimate.allowBillItemsArea);
    const auto salesReturn =
        DesignerLaunchPlan::optionsFor(DesignTemplateKind::SalesReturn, settings, "58mm");
    EXPECT_TRUE(salesReturn.allowReturnItemsTable && salesReturn.allowExchangeItemsTable);

    // Once the 80 mm entry is filled, its text comes back exactly as held; opening a design does
    // not add the mark.
    settings.kotTemplate80mm = kDesign;
    EXPECT_EQ(
        DesignerLaunchPlan::optionsFor(DesignTemplateKind::Kot, settings, "80mm").templateJson,
        kDesign);
}

TEST(DesignerLaunchers, SavedKotDesignOn80mmChangesOnlyThatEntryAndIsMarked) {
    BillingPrinterSettings settings = BillingPrinterSettings::defaults();
    const BillingPrinterSettings before = settings;
    const auto updated = DesignerLaunchPlan::withSavedDesign(settings, DesignTemplateKind::Kot,
                                                             "80mm", std::string(kDesign));
    ASSERT_TRUE(updated);
    EXPECT_TRUE(marked(updated->kotTemplate80mm));  // returned without the mark
    EXPECT_EQ(updated->kotTemplate80mm, Template::enableWindowsDesigner(kDesign));
    // Puts the one changed entry back and compares the whole object, so a change to another
    // setting fails without each one being listed here.
    BillingPrinterSettings rest = *updated;
    rest.kotTemplate80mm = before.kotTemplate80mm;
    EXPECT_EQ(rest, before) << "the 58 mm KOT and every other kind stay as they were";

    // A missing design and one of only white space both give no settings, so a held design is not
    // replaced by a blank.
    for (const std::optional<std::string>& nothing :
         {std::optional<std::string>(), std::optional<std::string>(" \n ")}) {
        EXPECT_FALSE(DesignerLaunchPlan::withSavedDesign(settings, DesignTemplateKind::Kot, "80mm",
                                                         nothing));
    }
}

}  // namespace
}  // namespace lumbrisk
