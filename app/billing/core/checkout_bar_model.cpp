/*
 * Works out what the checkout bar shows, as plain labels, figures and button descriptions, from
 * one set of draft values. The layout variant is chosen first and then handed to the pill, figures
 * and button rows, which trust it and don't look at the mode flags again. Buttons carry an action
 * for the caller to run; nothing here performs one or changes the draft. Desktop and compact share
 * the same bill figures and differ in wording, while transfer and purchase have their own short
 * sets.
 */
#include "billing/core/checkout_bar_model.h"

#include "billing/core/billing_colors.h"
#include "core/number_text.h"
#include "dashboard/core/business_presets.h"

namespace lumbrisk {

namespace {

// The sign goes before the currency, so 50 with `negative` gives "-Rs 50"; pass the size of the
// amount, not a value that is already below zero. The explicit std::string is needed because two
// character pointers can't be joined with +.
std::string money(double value, bool negative = false) {
    return (negative ? "-" : "") + std::string("Rs ") + wholeNumberText(value);
}

CheckoutButtonSpec filled(CheckoutAction action, std::string label, std::uint32_t fill,
                          bool darkForeground = false) {
    CheckoutButtonSpec spec;
    spec.action = action;
    spec.label = std::move(label);
    spec.style = CheckoutButtonStyle::filled;
    spec.fill = fill;
    spec.darkForeground = darkForeground;
    return spec;
}

// Style and fill are left at the defaults of CheckoutButtonSpec, so changing those defaults
// changes every button made here.
CheckoutButtonSpec outlined(CheckoutAction action, std::string label) {
    CheckoutButtonSpec spec;
    spec.action = action;
    spec.label = std::move(label);
    return spec;
}

// Works on its own copy of the spec, so it can wrap either kind of button. The key cap is only
// text on the button; it binds no key.
CheckoutButtonSpec withCap(CheckoutButtonSpec spec, std::string icon, std::string keyCap) {
    spec.icon = std::move(icon);
    spec.keyCap = std::move(keyCap);
    return spec;
}

}  // namespace

std::string wholeNumberText(double value) {
    return fixed(value, 0);
}

// The modes are tested before the width, so a transfer or purchase keeps its own bar on any
// window, and transfer wins if both flags are set. For an ordinary bill 1180 is already desktop
// and 1179 is compact.
CheckoutBarVariant CheckoutBarModel::variant(const CheckoutBarValues& values, int windowWidth) {
    if (values.transferMode) {
        return CheckoutBarVariant::transfer;
    }
    if (values.purchaseMode) {
        return CheckoutBarVariant::purchase;
    }
    return windowWidth >= kDesktopWidth ? CheckoutBarVariant::desktop : CheckoutBarVariant::compact;
}

CheckoutPill CheckoutBarModel::pill(const CheckoutBarValues& values, CheckoutBarVariant variant) {
    std::string label = values.slotLabel;
    if (variant == CheckoutBarVariant::transfer) {
        label = BusinessPresets::_businessPresetTransferLabel(values.preset, true);
    } else if (variant == CheckoutBarVariant::purchase) {
        label = "Purchase";
    }
    // Counts pieces, not lines: two lines of 3 and 4 give "7 items".
    return {label, itemsText(values.itemCount)};
}

std::string CheckoutBarModel::itemsText(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " item" : " items");
}

std::vector<CheckoutFigure> CheckoutBarModel::figures(const CheckoutBarValues& values,
                                                      CheckoutBarVariant variant) {
    switch (variant) {
        case CheckoutBarVariant::transfer:
            return {{"Products", std::to_string(values.lineCount), false},
                    {"Qty", std::to_string(values.itemCount), true}};
        case CheckoutBarVariant::purchase:
            return {{"Products", std::to_string(values.lineCount), false},
                    {"Total", money(values.total), true}};
        // These two leave the switch for the shared code below, where only the label lengths
        // depend on the variant.
        case CheckoutBarVariant::desktop:
        case CheckoutBarVariant::compact:
            break;
    }
    const bool desktop = variant == CheckoutBarVariant::desktop;
    const bool tip = values.waiterTip > 0;
    std::vector<CheckoutFigure> out{
        {desktop ? "Subtotal" : "Sub", money(values.subtotal), false},
        {desktop ? "Discount" : "Disc", money(values.discountAmount, values.discountAmount > 0),
         false},
    };
    // With a tip the last figure becomes the sum to collect, and the bill total without the tip is
    // not shown. The sum is rounded after adding: a total of 100.50 and a tip of 20.50 give "Rs
    // 121", although the tip alone reads "Rs 21". Either way exactly one figure, the last, is
    // emphasised.
    if (tip) {
        out.push_back({"Tip", money(values.waiterTip), false});
        out.push_back({desktop ? "Payable" : "Pay", money(values.total + values.waiterTip), true});
    } else {
        out.push_back({"Total", money(values.total), true});
    }
    return out;
}

std::vector<std::vector<CheckoutButtonSpec>> CheckoutBarModel::buttonRows(
    const CheckoutBarValues& values, CheckoutBarVariant variant) {
    using billing_colors::credit;
    using billing_colors::printBlue;
    // The preset decides a single button: the KOT menu, which also leads to tokens, or a direct
    // token print.
    const bool kot = BusinessPresets::_businessPresetUsesKot(values.preset);
    switch (variant) {
        case CheckoutBarVariant::transfer:
            // The transfer is saved by the keys that save a bill.
            return {
                {outlined(CheckoutAction::transferPrintOnly, "Print Only"),
                 withCap(filled(CheckoutAction::transferSave, "Save", billing_colors::transferSave),
                         "save", "F9"),
                 withCap(filled(CheckoutAction::transferSaveAndPrint, "Save & Print",
                                billing_colors::darkTeal),
                         "receipt", "F10")}};
        case CheckoutBarVariant::purchase:
            return {{withCap(
                filled(CheckoutAction::savePurchase, "Save Purchase", billing_colors::purchaseSave),
                "save", "F9")}};
        case CheckoutBarVariant::desktop: {
            CheckoutButtonSpec collect =
                withCap(outlined(CheckoutAction::collect, "Collect"), "wallet", "F11");
            // Set by hand because neither helper takes a border option; it marks Collect out from
            // the other outlined buttons.
            collect.accentBorder = true;
            CheckoutButtonSpec print =
                kot ? withCap(filled(CheckoutAction::kotMenu, "KOT", printBlue), "menu", "F7")
                    : withCap(filled(CheckoutAction::token, "Token", printBlue), "ticket", "F6");
            // A fill of 0 is not black here: it asks for the theme's accent-strong colour. F9 and
            // F10 sit on different actions in the other variants, so a cap has meaning only
            // together with the variant on screen.
            return {{withCap(filled(CheckoutAction::paid, "Paid", 0), "payments", "F9"),
                     withCap(filled(CheckoutAction::credit, "Credit", credit, true), "addPerson",
                             "F10"),
                     collect, print},
                    {withCap(outlined(CheckoutAction::estimate, "Print"), "receipt", "F8"),
                     withCap(outlined(CheckoutAction::shift, "Shift"), "swap", ""),
                     withCap(outlined(CheckoutAction::merge, "Merge"), "merge", "")}};
        }
        case CheckoutBarVariant::compact:
            break;
    }
    // Compact buttons have no icons or key caps, and Paid takes a fixed teal instead of the
    // theme's accent. The actions are the same seven as on desktop, so a new bill action belongs
    // in both layouts.
    return {{outlined(CheckoutAction::estimate, "Print"),
             filled(CheckoutAction::paid, "Paid", billing_colors::darkTeal),
             filled(CheckoutAction::credit, "Credit", credit, true),
             outlined(CheckoutAction::collect, "Collect")},
            {kot ? filled(CheckoutAction::kotMenu, "KOT", printBlue)
                 : filled(CheckoutAction::token, "Token", printBlue),
             outlined(CheckoutAction::shift, "Shift"), outlined(CheckoutAction::merge, "Merge")}};
}

// The wider size starts at 1480 inclusive, the same step as the discount field's, so both grow
// together.
int CheckoutBarModel::desktopSummaryWidth(int windowWidth) {
    return windowWidth >= kWideDesktopWidth ? 470 : 390;
}

int CheckoutBarModel::desktopDiscountWidth(int windowWidth) {
    return windowWidth >= kWideDesktopWidth ? 250 : 220;
}

// Any type other than exactly "percent" reads as rupees, the same rule BillDraft applies when it
// normalises a discount type.
std::string CheckoutBarModel::discountHint(const std::string& discountType) {
    return discountType == "percent" ? "Disc %" : "Disc Rs";
}

BillingGuideEntry CheckoutBarModel::tokenGuide() {
    return {
        "Token",
        "Prints token-enabled billing items without closing the active bill.",
        {"Only token-enabled products are included.", "Printed tokens are stored in token history.",
         "The active bill stays open after token print."}};
}

// Covers both kinds of print because the KOT button opens a choice instead of printing at once.
BillingGuideEntry CheckoutBarModel::kotTokenGuide() {
    return {"KOT / Token",
            "Opens print options for preparation KOT or old token workflow.",
            {"Token prints token-enabled products and saves token history.",
             "KOT prints KOT-enabled products for kitchen/bar preparation.",
             "Both actions keep the active bill open."}};
}

// Desktop gets the title and summary with an empty list of points; only the other layouts get the
// three points.
BillingGuideEntry CheckoutBarModel::collectGuide(bool desktop) {
    BillingGuideEntry entry{"Collect", "Records money collected from an existing borrower.", {}};
    if (!desktop) {
        entry.points = {"Use this when a credit customer pays some or all pending amount.",
                        "Collection creates a collection bill and updates borrower ledger.",
                        "The collection appears in reports and bills section."};
    }
    return entry;
}

BillingGuideEntry CheckoutBarModel::discountGuide() {
    return {"Discount",
            "Applies a discount to the current active bill.",
            {"Use Rs for fixed amount discount.", "Use % for percentage discount.",
             "Discounts are tracked in reports after the bill is saved."}};
}

}  // namespace lumbrisk
