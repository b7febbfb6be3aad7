// BillingPageController's guide entries: what each part of the page says in
// guide mode instead of acting.
#include "billing/page/controller/billing_page_controller.h"

#include "core/text.h"
#include "dashboard/core/business_presets.h"

namespace lumbrisk {

// Builds the explanations for the billing page's controls and decides whether one takes the place
// of the control's action. _guide answers true only if both port hooks are set, guide mode is on
// and guideTap accepts the entry; callers then stop without acting. The order of its tests keeps
// an unset hook from being called and guideTap from being reached outside guide mode. The other
// methods only compose entries, a title, a summary and a list of points, from the slot mode, the
// action or the business preset, and change no controller state.
bool BillingPageController::_guide(const GuideInfo& entry) const {
    return _port.guideTap && _port.guideMode && _port.guideMode() && _port.guideTap(entry);
}

// Depends on neither slot nor preset, so the text is the same wherever it is asked for.
GuideInfo BillingPageController::pageGuide() {
    return {"Guide Mode is ON",
            "Buttons now explain their use instead of performing actions.",
            {"Use this mode to learn the billing screen safely.",
             "Turn it off from the help icon in the top bar when you want to work normally."}};
}

GuideInfo BillingPageController::addItemGuide() const {
    // Shared by the three answers below, so the rule about repeated adds reads the same in each
    // mode.
    const std::string repeat =
        "Repeated adds of the same item increase quantity instead of creating duplicate rows.";
    switch (mode()) {
        case EntrySlotMode::purchase:
            return {"Purchase Product",
                    "Adds the selected stock product to the purchase draft.",
                    {"Only saved stock products can be used here.", repeat,
                     "Purchase is finalized when you Save Purchase."}};
        case EntrySlotMode::transfer:
            return {"Transfer Product",
                    "Adds the selected stock product to the stock transfer draft.",
                    {"Only saved stock products can be used here.", repeat,
                     "Stock transfer is finalized when you Save or Save & Print."}};
        // The bill's entry stands after the switch, so it also serves as the answer for a mode
        // without a case of its own.
        case EntrySlotMode::bill:
            break;
    }
    // Only the first point depends on the preset: KOT is mentioned just where the preset uses it.
    // The summary and the other points stay the same.
    return {
        "Add Product",
        "Adds the selected product, quantity and rate to the active bill.",
        {BusinessPresets::_businessPresetUsesKot(_port.businessPreset())
             ? "Saved products can update stock, KOT and token settings automatically."
             : "Saved products can update stock and token settings automatically.",
         repeat, "The bill is not finalized until Paid, Credit, or another save action is used."}};
}

// The product's name goes into the summary as it is stored: for one named Tea, the purchase draft
// gives "Adds quantity 1 of Tea to the purchase draft." The quantity is fixed at 1 in the text and
// does not follow the entry quantity.
GuideInfo BillingPageController::quickAddGuide(const BillingProduct& product) const {
    const std::string best = "Quick Add is best for high-selling products.";
    switch (mode()) {
        case EntrySlotMode::purchase:
            return {"Quick Purchase",
                    "Adds quantity 1 of " + product.name + " to the purchase draft.",
                    {best, "It uses the saved purchase rate for supplier stock entry."}};
        case EntrySlotMode::transfer:
            return {"Quick Transfer",
                    "Adds quantity 1 of " + product.name + " to the transfer draft.",
                    {best, "It uses godown stock as the source for transfer."}};
        case EntrySlotMode::bill:
            break;
    }
    return {"Quick Add",
            "Adds quantity 1 of " + product.name + " to the current bill instantly.",
            {best, "It uses the saved product rate and product rules."}};
}

// The flag picks between two different quantities: true explains the one on an item already in the
// bill, false the one that the next add will use. The slot mode plays no part.
GuideInfo BillingPageController::quantityGuide(bool line) const {
    if (line) {
        return {"Current Item Quantity",
                "Changes the quantity of an item already added to the active bill.",
                {"Plus increases the existing item quantity.",
                 "Minus reduces quantity and can create kitchen cancellation logs for Kitchen KOT "
                 "items."}};
    }
    return {
        "Entry Quantity",
        "Sets how many items will be added next.",
        {"Use plus/minus before pressing Add.", "For Quick Add, each tap adds 1 item directly."}};
}

// Covers the five actions that runIntent sends through its checkout step: token, KOT, estimate,
// credit and paid. buttonGuide builds on these entries, so a change of wording here also shows on
// the paid, credit, token and KOT buttons.
GuideInfo BillingPageController::keyGuide(BillingCheckoutAction action) const {
    switch (action) {
        case BillingCheckoutAction::token:
            // The empty list means the entry has no points, only its title and summary.
            return {"Token", "Prints old token format for token-enabled items.", {}};
        case BillingCheckoutAction::kot:
            return {"KOT", "Prints kitchen/bar preparation order for KOT-enabled items.", {}};
        case BillingCheckoutAction::estimate:
            return {"Estimate",
                    "Prints a temporary customer bill without closing the active slot.",
                    {}};
        case BillingCheckoutAction::credit:
            return {"Credit Bill",
                    "Saves the bill under a borrower when the customer has not paid fully.",
                    {"Borrower name is required. Mobile number is optional.",
                     "The amount appears in borrower ledger and outstanding balance."}};
        // Paid is the default, so shift, merge and the transfer actions would get this text too.
        // Ask buttonGuide for those.
        default:
            return {"Paid Bill",
                    "Saves the bill after customer payment.",
                    {"You can choose Cash, UPI, or split payment.",
                     "Paid bills update sales reports, payment totals and stock."}};
    }
}

// runCheckoutButton builds the entry before _guide looks at the mode, so this also runs on
// ordinary presses with guide mode off. It must stay cheap and free of side effects.
GuideInfo BillingPageController::buttonGuide(BillingCheckoutAction action) const {
    const std::string preset = _port.businessPreset();
    const std::string term = BusinessPresets::_businessPresetSlotTerm(preset);
    const std::string label = BusinessPresets::_businessPresetTransferLabel(preset);
    switch (action) {
        case BillingCheckoutAction::paid: {
            // keyGuide returns a fresh entry, so the added point stays with the button: paid has
            // two points from the key and three here. Credit grows in the same way.
            GuideInfo entry = keyGuide(action);
            entry.points.push_back("The app can ask whether to print the final receipt.");
            return entry;
        }
        case BillingCheckoutAction::credit: {
            GuideInfo entry = keyGuide(action);
            entry.points.push_back("Collection can be recorded later.");
            return entry;
        }
        case BillingCheckoutAction::estimate:
            // Written out apart from keyGuide's entry because it names the preset's own term. With
            // the term "table" the summary ends "the active table", where the key's version says
            // "the active slot".
            return {"Estimate",
                    "Prints a temporary customer bill without closing the active " + term + ".",
                    {"Use this when the customer wants to check the bill before paying.",
                     "Estimate can include a dynamic UPI QR when printer settings are "
                     "configured.",
                     "It does not save the bill as paid or credit."}};
        case BillingCheckoutAction::shift:
            return {"Shift Slot",
                    "Moves the current active bill from one " + term + " to another empty " + term +
                        ".",
                    {"Use when the bill was started on the wrong " + term + ".",
                     "Target " + term + " must be available."}};
        case BillingCheckoutAction::merge:
            return {"Merge Slot",
                    "Combines the current bill into another active " + term + ".",
                    {"Use when two bills should be paid together.",
                     "Items and totals are merged into the target " + term + "."}};
        case BillingCheckoutAction::transferPrintOnly:
            // The label keeps its capitals in the title and is lowered inside the sentence: "Stock
            // Transfer" would give "Print Stock Transfer Only" and "Prints the current stock
            // transfer draft without saving it."
            return {"Print " + label + " Only",
                    "Prints the current " + toLower(label) + " draft without saving it.",
                    {"Use this only when someone needs a paper check before final save.",
                     "Stock transfer is not finalized by print-only action."}};
        case BillingCheckoutAction::transferSave:
            // Also shown for the keys: on slot 0 the savePaid intent goes through
            // runCheckoutButton and arrives here, as saveCredit does at the entry below.
            return {"Save " + label,
                    "Finalizes godown to counter transfer without printing.",
                    {"Moves selected product quantities from godown stock to counter stock.",
                     "Creates a stock transfer record visible in Bills and Logs."}};
        case BillingCheckoutAction::transferSaveAndPrint:
            return {"Save & Print " + label,
                    "Finalizes godown to counter transfer and prints a saved transfer slip.",
                    {"Use this when stock transfer should be saved and physically verified.",
                     "Creates the same saved stock transfer record as Save."}};
        // Token and KOT have no longer button text and fall through to the key's entry.
        // runCheckoutButton does not ask for them, as its condition leaves them out first.
        case BillingCheckoutAction::token:
        case BillingCheckoutAction::kot:
            break;
    }
    return keyGuide(action);
}

}  // namespace lumbrisk
