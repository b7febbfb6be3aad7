#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/timestamp.h"
#include "dashboard/core/dashboard_record_rules.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"

namespace lumbrisk {

using PartyNewId = std::function<std::string()>;

// A dialog's answer: what it closes with, or the message it shows while
// staying open.
template <typename T>
using PartyFormResult = std::variant<T, std::string>;

// Adding or editing a borrower or a supplier.
class PartyDialogRules {
public:
    // "Add Borrower", "Edit Supplier", …
    static std::string title(bool editing, std::string_view type);
    // "Supplier" for "supplier", else "Borrower".
    static std::string typeWord(std::string_view type);
    static std::string phoneLabel(std::string_view type);
    // The edited party keeps its id and type; a new one takes a new id.
    static PartyFormResult<BillingParty> save(const std::optional<BillingParty>& edited,
                                              std::string_view type, std::string_view name,
                                              std::string_view phone, const PartyNewId& newId);
};

// Choosing or typing the borrower of a credit bill.
class BorrowerPickerRules {
public:
    // All in order for a blank search, else the fuzzy matches on name and
    // phone, best first.
    static std::vector<BillingParty> filtered(const std::vector<BillingParty>& borrowers,
                                              std::string_view search);
    // The selection, when it is still among the filtered borrowers.
    static std::optional<std::string> keptSelection(const std::optional<std::string>& selectedId,
                                                    const std::vector<BillingParty>& filtered);
    // A typed name wins over the selection.
    static PartyFormResult<BillingParty> save(const std::vector<BillingParty>& offered,
                                              const std::optional<std::string>& selectedId,
                                              std::string_view name, std::string_view phone,
                                              const PartyNewId& newId);
};

// Taking money back from a borrower.
class CollectionRules {
public:
    static std::vector<BorrowerCollectionOption> filtered(
        const std::vector<BorrowerCollectionOption>& options, std::string_view search);
    // The outstanding with two decimals when above 0, else empty.
    static std::string prefill(double outstanding);
    // The amount as typed, held to the outstanding rounded to two decimals
    // (the figure shown), with no further tolerance.
    static PartyFormResult<BillingCollection> save(const BillingParty& borrower, double outstanding,
                                                   const Timestamp& date,
                                                   std::string_view amountText,
                                                   std::string_view paymentMode,
                                                   std::string_view note, std::string id);
};

// An open invoice of the payment screen and its due.
struct SupplierPaymentInvoice {
    BillingPurchase purchase;
    double due = 0;
};

// Paying a supplier, optionally against its invoices.
class SupplierPaymentRules {
public:
    static std::string prefill(double payable);
    // What this supplier's earlier payments left unallocated.
    static double earlierUnallocated(std::string_view supplierId,
                                     const std::vector<BillingSupplierPayment>& payments);
    // Invoices with a due above 0.000001, in purchase order.
    static std::vector<SupplierPaymentInvoice> openInvoices(
        const std::vector<BillingPurchase>& purchases,
        const std::vector<BillingSupplierPayment>& payments,
        const std::vector<BillingPurchaseReturn>& purchaseReturns);
    // "Invoice 12" or "Purchase 05 Mar 2026".
    static std::string invoiceLabel(const BillingPurchase& purchase);
    // A blank text removes the allocation; one that does not read is kept
    // as not-a-number so the save refuses it. Order of first entry kept.
    static void setAllocation(BillingInvoiceAllocations& allocations, const std::string& purchaseId,
                              std::string_view text);
    // "Unallocated Rs 200.00", or "Check allocation amounts".
    static std::string allocationSubtitle(std::string_view amountText,
                                          const BillingInvoiceAllocations& allocations);
    // A text that does not read gives an amount of 0.
    static BillingSupplierPayment build(std::string id, const Timestamp& date,
                                        const BillingParty& supplier, std::string_view amountText,
                                        std::string_view paymentMode, std::string_view note,
                                        const BillingInvoiceAllocations& allocations);
};

// Returning goods of one purchase to its supplier.
class PurchaseReturnFormRules {
public:
    static double returnable(const BillingPurchase& purchase, const BillingPurchaseItem& line,
                             const std::vector<BillingPurchaseReturn>& returns);
    static double returnable(const BillingPurchase& purchase,
                             const std::vector<BillingPurchaseReturn>& returns);
    // The first purchase with something returnable, else the first; none
    // for no purchases.
    static std::optional<std::size_t> initialPurchase(
        const std::vector<BillingPurchase>& purchases,
        const std::vector<BillingPurchaseReturn>& returns);
    // Lines listed with a quantity field: returnable above 0.0001.
    static bool listed(double returnable) { return returnable > 0.0001; }
    // Taxable value, tax and cess pro rata to the quantity, two decimals.
    static BillingPurchaseReturnItem returnLine(const BillingPurchaseItem& line, double quantity);
    // "All": the returnable quantity to two decimals, without them when
    // whole; empty when nothing is left.
    static std::string fillText(double returnable);
    // Display only: entries held to what each line may return.
    static double selectedTotal(const BillingPurchase& purchase,
                                const std::vector<BillingPurchaseReturn>& returns,
                                const std::vector<std::string>& quantityTexts);
    // The return lines of the entries (one text per purchase line, in
    // line order), or the refusal of the first line above its limit. The
    // limit is that of the purchase return rule, so nothing passed here is
    // refused once the dialog has closed.
    static PartyFormResult<std::vector<BillingPurchaseReturnItem>> selectedItems(
        const BillingPurchase& purchase, const std::vector<BillingPurchaseReturn>& returns,
        const std::vector<std::string>& quantityTexts);
    static PartyFormResult<BillingPurchaseReturn> save(
        const BillingParty& supplier, const BillingPurchase* purchase,
        const std::vector<BillingPurchaseReturn>& returns,
        const std::vector<std::string>& quantityTexts, std::string_view refundMode,
        std::string_view note, const Timestamp& date, const PartyNewId& newId);
    // "05 Mar 2026 | Inv 12 | Rs 1180".
    static std::string purchaseChoiceLabel(const BillingPurchase& purchase);
    // "Godown Stock | Returnable qty 6 | Total Rs 118.00".
    static std::string summaryLine(const BillingPurchase& purchase,
                                   const std::vector<BillingPurchaseReturn>& returns,
                                   double selectedTotal);
    // "Max 6 kg | Rs 100.00".
    static std::string lineLimitText(const BillingPurchaseItem& line, double returnable);
};

}  // namespace lumbrisk
