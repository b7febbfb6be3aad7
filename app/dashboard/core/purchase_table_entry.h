#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/timestamp.h"
#include "dashboard/core/dashboard_sections.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"
#include "store/records/record_list.h"

namespace lumbrisk {

// What the purchase table (slot -1) holds besides its lines when it is
// saved: the purchase details of the page.
struct PurchaseTableFields {
    std::string purchaseId;
    Timestamp date;                        // the business date at the time of the save
    std::optional<BillingParty> supplier;  // the chosen one, if still a supplier
    bool hasSuppliers = false;
    std::string stockLocation = "godown";  // "godown" or "counter"
    std::string paymentMode = "cash";      // "cash", "upi" or "credit"
    std::string paidNowText;               // read on credit only
    std::string invoiceText;
    std::optional<Timestamp> invoiceDate;  // none: the business date's day
    std::optional<Timestamp> dueDate;
    std::string noteText;
};

// The purchase details the page keeps for the purchase table while it is
// shown, across slot changes: what the details panel edits.
struct PurchaseDetails {
    std::optional<std::string> supplierId;  // the chosen supplier
    std::string invoiceText;
    std::optional<Timestamp> invoiceDate;  // none: the business date's day
    std::optional<Timestamp> dueDate;
    std::string stockLocation = "godown";  // "godown" or "counter"
    std::string paymentMode = "cash";      // "cash", "upi" or "credit"
    std::string paidNowText;
    std::string noteText;

    bool operator==(const PurchaseDetails&) const = default;
};

// The editable texts of the bulk total and tax dialog when it opens.
struct PurchaseLineDetailsStart {
    std::string quantity;  // whole numbers without decimals
    std::string rate;      // shortest exact decimal, 150 as "150.0"
    std::string tax;
    std::string cess;
    std::string category;  // "gst", "vat" or "none"
    bool included = true;
};

// The purchase table's own rules: its lines as purchase lines, the paid
// amount, the refusals before the dashboard is asked, and the details
// panel's subtitle.
class PurchaseTableEntry {
public:
    // One purchase line per draft line, in order, with the line id
    // "<purchase id>-<position>" and the tax snapshot filled.
    static std::vector<BillingPurchaseItem> _purchaseItemsFromDraft(
        std::string_view purchaseId, const std::vector<BillingBillItem>& lines);
    static double _purchaseTotal(const std::vector<BillingPurchaseItem>& items);

    // The paid amount: on credit the paid-now text (empty reads as 0, no
    // typed amount as none), else the total.
    static std::optional<double> _paidAmount(std::string_view paymentMode,
                                             std::string_view paidNowText, double total);
    // The parties a purchase may name: the suppliers, in stored order.
    static std::vector<BillingParty> _suppliers(const RecordList<BillingParty>& parties);
    // The chosen supplier while it is still among `suppliers`.
    static std::optional<BillingParty> _purchaseSupplier(
        const std::optional<std::string>& id, const std::vector<BillingParty>& suppliers);
    // What the save reads from the page's details (the date is the
    // dashboard's to set).
    static PurchaseTableFields _tableFields(const PurchaseDetails& details, std::string purchaseId,
                                            const std::vector<BillingParty>& suppliers);
    // After a saved purchase: texts and dates cleared, cash and godown; the
    // supplier stays chosen.
    static PurchaseDetails _detailsAfterSave(const PurchaseDetails& details);
    // The purchase to hand to the dashboard, or the refusal to show.
    static std::variant<BillingPurchase, std::string> _buildPurchase(
        const PurchaseTableFields& fields, const std::vector<BillingBillItem>& draftLines);
    // The field of the details panel that a refusal of `_buildPurchase` is
    // about: the supplier, the paid-now amount, or none (no lines).
    enum class Field { none, supplier, paidNow };
    static Field _refusedField(const PurchaseTableFields& fields,
                               const std::vector<BillingBillItem>& draftLines);

    // What is still owed: the total less what is paid (on credit the
    // paid-now text, 0 when unreadable), never below 0.
    static double _dueAmount(std::string_view paymentMode, std::string_view paidNowText,
                             double total);
    // "Due Rs 120.00", or "Enter a valid amount" while the paid-now text of
    // a credit purchase is no amount.
    static std::string _dueText(std::string_view paymentMode, std::string_view paidNowText,
                                double total);
    // "Supplier • credit • Due Rs 120.00", with `dueText` from `_dueText`.
    static std::string _detailsSubtitle(const std::optional<BillingParty>& supplier,
                                        std::string_view paymentMode, std::string_view dueText);

    // ---- Guide entries

    // The tools menu's quick purchase entry.
    static GuideInfo _quickPurchaseGuide();
    // The checkout bar's "Save Purchase".
    static GuideInfo _savePurchaseGuide();

    // ---- The bulk total and tax dialog

    static constexpr const char* kLineDetailsErrorText =
        "Use whole quantities 1\u2013999999, a positive cost and tax rates from 0\u2013100%.";
    static PurchaseLineDetailsStart _lineDetailsStart(const BillingPurchaseItem& line);
    // The pending line for the next Add of the product, or nothing when a
    // text does not hold (the dialog then shows kLineDetailsErrorText); a
    // cost beyond 999,999,999.99 does not. Tax texts are not read without a
    // tax category.
    static std::optional<BillingPurchaseItem> _applyLineDetails(
        const BillingPurchaseItem& line, std::string_view quantityText, std::string_view rateText,
        std::string_view category, std::string_view taxText, std::string_view cessText,
        bool included);

    // ---- The purchase date fields

    // 05/03/2025.
    static std::string _purchaseDateText(const Timestamp& date);
    // 1 January of the earlier of 1900 and the initial year, 31 December of
    // the later of 2200 and the initial year (local midnights).
    static std::pair<Timestamp, Timestamp> _datePickerRange(const Timestamp& initial);
};

}  // namespace lumbrisk
