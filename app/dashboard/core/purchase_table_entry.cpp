/*
 * Turns the draft lines and purchase details of the billing page into a purchase record, or into
 * the message that says why it cannot be built yet. _tableFields gathers the details, the caller
 * adds the date, and _buildPurchase joins them with the draft lines, checking the lines, the
 * supplier and the paid amount in that order. _refusedField repeats that build to learn which
 * input a refusal is about. The due figures, the line details dialog and the date helpers stand
 * beside this path. The functions are static and share no changing state, so what they work on
 * comes in as arguments.
 */
#include "dashboard/core/purchase_table_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/not_an_amount.h"
#include "core/number_text.h"
#include "core/text.h"
#include "rules/billing_quantity_rules.h"
#include "rules/billing_tax_service.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {

namespace {

// _refusedField recognises a refusal by comparing its text with these constants, so _buildPurchase
// must return them unchanged and they must stay different from one another.
constexpr const char* kSelectSupplier = "Select a supplier before saving the purchase.";
constexpr const char* kNoSuppliers = "Add at least one supplier in Parties & Ledgers first.";
constexpr const char* kPaidOutOfRange = "Paid amount must be between zero and the purchase total.";

}  // namespace

std::vector<BillingPurchaseItem> PurchaseTableEntry::_purchaseItemsFromDraft(
    std::string_view purchaseId, const std::vector<BillingBillItem>& lines) {
    std::vector<BillingPurchaseItem> items;
    items.reserve(lines.size());
    std::size_t position = 0;
    for (const BillingBillItem& line : lines) {
        BillingPurchaseItem item;
        // Positions count from 0, so purchase "P7" with two lines gets "P7-0" and "P7-1". The id
        // depends on the position alone, which keeps it unique within the purchase even when a
        // product appears twice.
        item.lineId = std::string(purchaseId) + "-" + std::to_string(position++);
        item.productId = line.productId;
        item.productName = line.productName;
        item.unit = line.unit;
        item.quantity = line.quantity;
        item.rate = line.rate;
        item.hsnCode = line.hsnCode;
        item.taxCategory = line.taxCategory;
        item.taxRate = line.taxRate;
        item.cessRate = line.cessRate;
        item.taxIncluded = line.taxIncluded;
        // The snapshot is taken after the fields above are copied, so that it sees the complete
        // line, and its result is stored instead of the plain copy.
        items.push_back(BillingTaxService::applyPurchaseTaxSnapshot(item));
    }
    return items;
}

std::vector<BillingParty> PurchaseTableEntry::_suppliers(const RecordList<BillingParty>& parties) {
    std::vector<BillingParty> suppliers;
    for (const auto& party : parties) {
        // An entry of the list may be null, so the pointer is tested before the type is read.
        // Matches are copied, which leaves the result independent of the record list.
        if (party && party->type == "supplier") {
            suppliers.push_back(*party);
        }
    }
    return suppliers;
}

// A supplier that was removed or changed type since it was chosen is no longer in the list and
// gives nothing, the same as no choice. _buildPurchase then refuses instead of saving against an
// outdated id.
std::optional<BillingParty> PurchaseTableEntry::_purchaseSupplier(
    const std::optional<std::string>& id, const std::vector<BillingParty>& suppliers) {
    if (!id) {
        return std::nullopt;
    }
    for (const BillingParty& supplier : suppliers) {
        if (supplier.id == *id) {
            return supplier;
        }
    }
    return std::nullopt;
}

// The date keeps its default here and must be set before _buildPurchase runs. hasSuppliers is
// carried along because an empty supplier alone cannot tell "none chosen" from "none exist", and
// the two get different messages.
PurchaseTableFields PurchaseTableEntry::_tableFields(const PurchaseDetails& details,
                                                     std::string purchaseId,
                                                     const std::vector<BillingParty>& suppliers) {
    PurchaseTableFields fields;
    fields.purchaseId = std::move(purchaseId);
    fields.supplier = _purchaseSupplier(details.supplierId, suppliers);
    fields.hasSuppliers = !suppliers.empty();
    fields.stockLocation = details.stockLocation;
    fields.paymentMode = details.paymentMode;
    fields.paidNowText = details.paidNowText;
    fields.invoiceText = details.invoiceText;
    fields.invoiceDate = details.invoiceDate;
    fields.dueDate = details.dueDate;
    fields.noteText = details.noteText;
    return fields;
}

PurchaseDetails PurchaseTableEntry::_detailsAfterSave(const PurchaseDetails& details) {
    // Starting from a fresh object gives the other fields their declared defaults. A field added
    // to PurchaseDetails is therefore reset after a save unless it is copied here.
    PurchaseDetails next;
    next.supplierId = details.supplierId;
    return next;
}

GuideInfo PurchaseTableEntry::_quickPurchaseGuide() {
    return {"Purchase",
            "Opens purchase entry over the current billing work so the active bill can continue "
            "after saving purchase.",
            {"Use this when stock arrives while billing is still active.",
             "The current bill slot and typed billing items are kept as they are.",
             "Saved purchase updates stock and supplier ledger normally."}};
}

GuideInfo PurchaseTableEntry::_savePurchaseGuide() {
    return {"Save Purchase",
            "Saves purchase items to stock and supplier ledger without leaving Billing.",
            {"Stock updates in the selected godown or counter location.",
             "Credit purchase creates supplier payable balance.",
             "Switching slots before saving keeps this purchase draft active."}};
}

double PurchaseTableEntry::_purchaseTotal(const std::vector<BillingPurchaseItem>& items) {
    double total = 0;
    for (const BillingPurchaseItem& item : items) {
        total += item.total();
    }
    return total;
}

std::optional<double> PurchaseTableEntry::_paidAmount(std::string_view paymentMode,
                                                      std::string_view paidNowText, double total) {
    // Any mode other than credit counts as paid in full, an unknown one included, and the paid-now
    // text is then ignored even if it is unreadable.
    if (paymentMode != "credit") {
        return total;
    }
    const TypedAmount typed = TypedAmount::read(paidNowText);
    if (typed.invalid()) {
        return std::nullopt;
    }
    return typed.valueOr(0.0);
}

// The checks stop at the first failure, so one message is shown at a time, and nothing is stored
// here: the caller gets either the finished record or a text.
std::variant<BillingPurchase, std::string> PurchaseTableEntry::_buildPurchase(
    const PurchaseTableFields& fields, const std::vector<BillingBillItem>& draftLines) {
    if (draftLines.empty()) {
        return std::string("Add at least one purchase item first.");
    }
    if (!fields.supplier) {
        return std::string(fields.hasSuppliers ? kSelectSupplier : kNoSuppliers);
    }
    std::vector<BillingPurchaseItem> items = _purchaseItemsFromDraft(fields.purchaseId, draftLines);
    const double total = _purchaseTotal(items);
    const std::optional<double> paid = _paidAmount(fields.paymentMode, fields.paidNowText, total);
    // Both ends are allowed: on credit with a total of 500, 0 and 500 pass while 600 is refused.
    // The finite test is needed because NaN would slip through both comparisons. In the other
    // modes the paid amount is the total itself, so only a negative or non-finite total fails.
    if (!paid || !std::isfinite(*paid) || *paid < 0 || *paid > total) {
        return std::string(kPaidOutOfRange);
    }
    BillingPurchase purchase;
    purchase.id = fields.purchaseId;
    purchase.date = fields.date;
    purchase.supplierId = fields.supplier->id;
    purchase.supplierName = fields.supplier->name;
    purchase.stockLocation = fields.stockLocation;
    // The total had to be summed before this point, since the items must not be read after the
    // move.
    purchase.items = std::move(items);
    purchase.invoiceNumber = trim(fields.invoiceText);
    // Without an invoice date the day of the purchase date is used, so a date left unset would
    // spoil this field too.
    purchase.invoiceDate = fields.invoiceDate.value_or(BillingDashboardKit::_dateOnly(fields.date));
    purchase.dueDate = fields.dueDate;
    purchase.paymentMode = fields.paymentMode;
    purchase.paidAmount = *paid;
    purchase.note = trim(fields.noteText);
    return purchase;
}

// Builds the whole purchase and discards it, so that the marked field follows the same checks in
// the same order as the save.
PurchaseTableEntry::Field PurchaseTableEntry::_refusedField(
    const PurchaseTableFields& fields, const std::vector<BillingBillItem>& draftLines) {
    const auto built = _buildPurchase(fields, draftLines);
    const auto* refusal = std::get_if<std::string>(&built);
    if (!refusal) {
        return Field::none;
    }
    if (*refusal == kSelectSupplier) {
        return Field::supplier;
    }
    // Missing lines and a store without suppliers both end as none, so neither marks a field of
    // the panel.
    return *refusal == kPaidOutOfRange ? Field::paidNow : Field::none;
}

double PurchaseTableEntry::_dueAmount(std::string_view paymentMode, std::string_view paidNowText,
                                      double total) {
    double paid = total;
    if (paymentMode == "credit") {
        // An unreadable text counts as nothing paid and leaves the whole total due. _dueText
        // catches that case before it calls this method.
        paid = TypedAmount::read(paidNowText).valueOr(0.0);
    }
    const double due = total - paid;
    // An overpayment shows as 0: a total of 500 with 600 paid leaves -100, which is replaced. A
    // NaN difference also becomes 0, because it is not greater than 0.
    return due > 0 ? due : 0.0;
}

std::string PurchaseTableEntry::_dueText(std::string_view paymentMode, std::string_view paidNowText,
                                         double total) {
    // The other modes skip this test since their paid-now text plays no part; with a finite total
    // they read "Due Rs 0.00".
    if (paymentMode == "credit" && TypedAmount::read(paidNowText).invalid()) {
        return kNotAnAmount;
    }
    return "Due Rs " + fixed(_dueAmount(paymentMode, paidNowText, total), 2);
}

std::string PurchaseTableEntry::_detailsSubtitle(const std::optional<BillingParty>& supplier,
                                                 std::string_view paymentMode,
                                                 std::string_view dueText) {
    return (supplier ? supplier->name : std::string("Select supplier")) + " \u2022 " +
           std::string(paymentMode) + " \u2022 " + std::string(dueText);
}

PurchaseLineDetailsStart PurchaseTableEntry::_lineDetailsStart(const BillingPurchaseItem& line) {
    PurchaseLineDetailsStart start;
    // A quantity of 12.0 is shown as "12", while 2.5 goes through numberText. The size limit keeps
    // the cast below inside the range of a 64-bit integer, outside of which its result would be
    // undefined.
    const bool whole = std::isfinite(line.quantity) && std::trunc(line.quantity) == line.quantity &&
                       std::fabs(line.quantity) < 1e15;
    start.quantity = whole ? std::to_string(static_cast<std::int64_t>(line.quantity))
                           : numberText(line.quantity);
    start.rate = numberText(line.rate);
    start.tax = numberText(line.taxRate);
    start.cess = numberText(line.cessRate);
    start.category = BillingTaxCategory::normalize(line.taxCategory);
    start.included = line.taxIncluded;
    return start;
}

std::optional<BillingPurchaseItem> PurchaseTableEntry::_applyLineDetails(
    const BillingPurchaseItem& line, std::string_view quantityText, std::string_view rateText,
    std::string_view category, std::string_view taxText, std::string_view cessText, bool included) {
    const std::optional<std::int64_t> quantity = parseBillingEntryQuantity(quantityText);
    const std::optional<double> rate = TypedAmount::inRangeOrNone(parseDouble(rateText));
    // Asking for "not greater than 0" turns away NaN as well as zero and negative rates.
    if (!quantity || !rate || !(*rate > 0)) {
        return std::nullopt;
    }
    const std::string normalized = BillingTaxCategory::normalize(category);
    const bool taxed = normalized != BillingTaxCategory::none;
    double tax = 0;
    double cess = 0;
    // Without a tax category both rates stay 0 and their texts are not read, so whatever they
    // contain cannot make the line fail.
    if (taxed) {
        const std::optional<double> readTax = parseDouble(taxText);
        const std::optional<double> readCess = parseDouble(cessText);
        // Tax and cess are each held to 0 through 100, both ends included, and their sum is not
        // limited. The value is tested for presence first, so a text that did not parse fails here
        // too.
        const auto percent = [](const std::optional<double>& value) {
            return value && std::isfinite(*value) && *value >= 0 && *value <= 100;
        };
        if (!percent(readTax) || !percent(readCess)) {
            return std::nullopt;
        }
        tax = *readTax;
        cess = *readCess;
    }
    if (!std::isfinite(static_cast<double>(*quantity) * *rate)) {
        return std::nullopt;
    }
    BillingPurchaseItem result;
    // The line has no place in a purchase yet, so it carries no id; _purchaseItemsFromDraft
    // numbers lines by position.
    result.lineId = "";
    result.productId = line.productId;
    result.productName = line.productName;
    result.unit = line.unit;
    result.hsnCode = line.hsnCode;
    result.quantity = static_cast<double>(*quantity);
    result.rate = *rate;
    result.taxCategory = normalized;
    result.taxRate = tax;
    result.cessRate = cess;
    // An untaxed line is marked as tax included whatever the caller passed, so equal untaxed lines
    // do not differ by a flag that has no meaning for them.
    result.taxIncluded = taxed ? included : true;
    return result;
}

std::string PurchaseTableEntry::_purchaseDateText(const Timestamp& date) {
    const DateTimeFields f = date.fields();
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%d", f.day, f.month, f.year);
    return text;
}

// Stretching the limits to the initial year keeps that year selectable: 2025 gives 1900 to 2200,
// 1875 gives 1875 to 2200, and 2210 gives 1900 to 2210.
std::pair<Timestamp, Timestamp> PurchaseTableEntry::_datePickerRange(const Timestamp& initial) {
    const int year = initial.fields().year;
    return {Timestamp::local(std::min(1900, year), 1, 1),
            Timestamp::local(std::max(2200, year), 12, 31)};
}

}  // namespace lumbrisk
