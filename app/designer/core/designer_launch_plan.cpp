/*
 * Maps a document kind and a paper size to what the designer opens with, and puts the saved design
 * back into the same slot. Opening combines fixed titles, flags and help text with the held or
 * built-in template; saving returns changed settings for the caller to keep. Both directions
 * choose the slot through the same 80 mm test, so a saved design is the one found on the next
 * opening for that paper. The flags and the title set here also steer the designer's toolbar,
 * preview mode and reset.
 */
#include "designer/core/designer_launch_plan.h"

#include "core/text.h"
#include "printing/core/billing_print_design_template.h"

namespace lumbrisk {
namespace {

using Template = BillingPrintDesignTemplate;

// Bill and estimate share this text because both previews are filled by the bill builder with the
// same values and row fields. The names in braces must match the keys used there, such as
// "line_total".
constexpr const char* kBillHelp =
    "Useful fields: {shop_name}, {address}, {mobile}, {title}, {bill_no}, {slot}, {date}, "
    "{time}, {party}, {subtotal}, {discount}, {total_tax}, {total}, {payable}, "
    "{payment_status}, {footer}. Bill item row fields: {serial}, {item}, {qty}, {unit}, "
    "{rate}, {line_total}, {hsn}, {tax_rate}.";

const DesignTemplateKeys& keysOf(DesignTemplateKind kind) {
    for (const auto& keys : designTemplateKeys()) {
        if (keys.kind == kind) {
            return keys;
        }
    }
    // A kind without an entry falls back to the first entry, so the list must not be empty.
    return designTemplateKeys().front();
}

// Each kind has two template slots, and whatever does not normalise to "80mm" uses the narrow one.
bool wide(std::string_view paperSize) {
    return Template::normalizePaperSize(paperSize) == "80mm";
}

// Flags not set in a case keep the defaults of the options type, so a case names only the tools
// its kind adds.
PrintTemplateDesignerOptions kindDefaults(DesignTemplateKind kind) {
    PrintTemplateDesignerOptions o;
    switch (kind) {
        case DesignTemplateKind::Bill:
            o.title = "Bill Print Designer";
            o.allowBillItemsArea = true;
            o.helpText = kBillHelp;
            break;
        case DesignTemplateKind::Estimate:
            // The word "Estimate" in this title is functional: the designer state tells an
            // estimate from a bill by looking for it, as both set the same flag. Without it,
            // preview and reset would use the bill.
            o.title = "Estimate Designer";
            o.allowBillItemsArea = true;
            o.helpText = kBillHelp;
            break;
        case DesignTemplateKind::SalesReturn:
            o.title = "Return / Exchange Designer";
            // Either of these two flags selects the return preview, but each one brings its own
            // toolbar button, so both are set.
            o.allowReturnItemsTable = true;
            o.allowExchangeItemsTable = true;
            o.helpText =
                "Useful fields: {shop_name}, {address}, {mobile}, {title}, {return_id}, {bill_no}, "
                "{date}, {time}, {party}, {return_total}, {exchange_total}, {difference_label}, "
                "{payment_status}, {footer}.";
            break;
        case DesignTemplateKind::Kot:
            o.title = "KOT Designer";
            o.allowKotItemsTable = true;
            o.helpText =
                "Useful fields: {shop_name}, {title}, {slot}, {date}, {time}, {footer}. Use the "
                "KOT "
                "table object for item rows.";
            break;
        case DesignTemplateKind::Gtc:
            o.title = "GTC Designer";
            o.allowGtcTable = true;
            o.helpText =
                "Useful fields: {shop_name}, {title}, {gtc_id}, {date}, {time}, {total_out}, "
                "{footer}. Use the GTC table object for rows.";
            break;
        case DesignTemplateKind::TokenReceipt:
            o.title = "Token Receipt Designer";
            o.allowTokenItemsTable = true;
            o.helpText =
                "Useful fields: {shop_name}, {date}, {time}, {token_id}, {total_amount}, {footer}. "
                "Use the Token items table object for rows. QR tokens continue on the fast thermal "
                "print path.";
            break;
        case DesignTemplateKind::TokenSummary:
            o.title = "Token Summary Designer";
            o.allowTokenSummaryTable = true;
            o.helpText =
                "Useful fields: {shop_name}, {summary_label}, {date}, {time}, {token_count}, "
                "{total_amount}, {footer}. Use the Token summary table object for rows.";
            break;
        case DesignTemplateKind::StockReport:
            o.title = "Stock Report Designer";
            // Besides adding the stock table button, this flag takes precedence over the others
            // when the preview mode is chosen and changes the label of the reset button.
            o.stockReportMode = true;
            o.helpText =
                "Starts with the app stock columns and report order. Fonts can vary between native "
                "thermal and Windows graphics printers. Useful fields: {title}, {range_label}, "
                "{item_count}, {printed_at}, {footer}.";
            break;
    }
    return o;
}

// The caller keeps the result by reference, so the settings must outlive its use.
const std::string& heldTemplate(const BillingPrinterSettings& settings, DesignTemplateKind kind,
                                std::string_view paperSize) {
    return settings.templateField(kind, wide(paperSize));
}

}  // namespace

PrintTemplateDesignerOptions DesignerLaunchPlan::optionsFor(DesignTemplateKind kind,
                                                            const BillingPrinterSettings& settings,
                                                            std::string_view paperSize) {
    PrintTemplateDesignerOptions o = kindDefaults(kind);
    o.paperSize = Template::normalizePaperSize(paperSize);
    const std::string& held = heldTemplate(settings, kind, paperSize);
    // Trimming only decides whether the slot counts as blank; a held template is handed over
    // exactly as stored. The built-in one is made for the normalised paper size, the same value
    // the designer receives.
    o.templateJson = trim(held).empty() ? keysOf(kind).builtIn(o.paperSize) : held;
    return o;
}

std::optional<BillingPrinterSettings> DesignerLaunchPlan::withSavedDesign(
    BillingPrinterSettings settings, DesignTemplateKind kind, std::string_view paperSize,
    const std::optional<std::string>& designJson) {
    // Returning none for a blank design keeps it from overwriting the held template and tells the
    // caller there is nothing to store.
    if (!designJson || trim(*designJson).empty()) {
        return std::nullopt;
    }
    // The settings were taken by value, so this changes the copy that is returned and not the
    // caller's object.
    settings.templateField(kind, wide(paperSize)) = Template::enableWindowsDesigner(*designJson);
    return settings;
}

}  // namespace lumbrisk
