/*
 * Turns the fields and draft lines of a purchase entry into a purchase record, or into a message
 * saying why it can't be built. The draft lines become purchase items first, their sum gives the
 * total, and the paid amount is then read and checked against that total. The due amount and
 * subtitle are worked out separately and more leniently, so half-typed text still gives a figure.
 * Nothing here keeps state or saves anything; results depend on the arguments alone.
 */
#include "dashboard/purchase_table_entry.h"

#include <cmath>
#include <utility>

#include "core/number_text.h"
#include "core/text.h"
#include "rules/billing_tax_service.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {

std::vector<BillingPurchaseItem> PurchaseTableEntry::_purchaseItemsFromDraft(
    std::string_view purchaseId, const std::vector<BillingBillItem>& lines) {
    std::vector<BillingPurchaseItem> items;
    items.reserve(lines.size());
    std::size_t position = 0;
    for (const BillingBillItem& line : lines) {
        BillingPurchaseItem item;
        // The position keeps ids apart even when one product is on two lines: purchase "P7" gives
        // "P7-0", then "P7-1". Reordering the draft therefore changes which line gets which id.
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
        items.push_back(BillingTaxService::applyPurchaseTaxSnapshot(item));
    }
    return items;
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
    // Any mode other than "credit" counts as paid in full, and the typed text is ignored.
    if (paymentMode != "credit") {
        return total;
    }
    const std::string text = trim(paidNowText);
    // Blank on credit means nothing paid yet, while text that can't be read gives no value, which
    // _buildPurchase refuses.
    if (text.empty()) {
        return 0.0;
    }
    return parseDouble(text);
}

std::variant<BillingPurchase, std::string> PurchaseTableEntry::_buildPurchase(
    const PurchaseTableFields& fields, const std::vector<BillingBillItem>& draftLines) {
    if (draftLines.empty()) {
        return std::string("Add at least one purchase item first.");
    }
    // Must come before the supplier's id and name are read below.
    if (!fields.supplier) {
        return std::string(fields.hasSuppliers
                               ? "Select a supplier before saving the purchase."
                               : "Add at least one supplier in Parties & Ledgers first.");
    }
    std::vector<BillingPurchaseItem> items = _purchaseItemsFromDraft(fields.purchaseId, draftLines);
    const double total = _purchaseTotal(items);
    const std::optional<double> paid = _paidAmount(fields.paymentMode, fields.paidNowText, total);
    // NaN passes both comparisons, hence the finite test. With a total of 500, 500 is accepted and
    // 500.01 refused. Outside credit, paid equals the total, so this also refuses a negative
    // total.
    if (!paid || !std::isfinite(*paid) || *paid < 0 || *paid > total) {
        return std::string("Paid amount must be between zero and the purchase total.");
    }
    BillingPurchase purchase;
    purchase.id = fields.purchaseId;
    purchase.date = fields.date;
    purchase.supplierId = fields.supplier->id;
    purchase.supplierName = fields.supplier->name;
    purchase.stockLocation = fields.stockLocation;
    // Moved only after the total has been summed from the items.
    purchase.items = std::move(items);
    purchase.invoiceNumber = trim(fields.invoiceText);
    purchase.invoiceDate = fields.invoiceDate.value_or(BillingDashboardKit::_dateOnly(fields.date));
    purchase.dueDate = fields.dueDate;
    purchase.paymentMode = fields.paymentMode;
    purchase.paidAmount = *paid;
    purchase.note = trim(fields.noteText);
    return purchase;
}

double PurchaseTableEntry::_dueAmount(std::string_view paymentMode, std::string_view paidNowText,
                                      double total) {
    double paid = total;
    if (paymentMode == "credit") {
        const std::optional<double> read = parseDouble(trim(paidNowText));
        // Unreadable text counts as nothing paid, so the whole total shows as due.
        paid = read && std::isfinite(*read) ? *read : 0.0;
    }
    const double due = total - paid;
    // Overpaying never shows a negative due: 600 typed against 500 gives 0.
    return due > 0 ? due : 0.0;
}

std::string PurchaseTableEntry::_detailsSubtitle(const std::optional<BillingParty>& supplier,
                                                 std::string_view paymentMode, double due) {
    return (supplier ? supplier->name : std::string("Select supplier")) + " \u2022 " +
           std::string(paymentMode) + " \u2022 Due Rs " + fixed(due, 2);
}

}  // namespace lumbrisk
