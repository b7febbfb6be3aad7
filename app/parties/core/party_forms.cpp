/*
 * Turns typed texts and existing records into new party, collection, supplier payment and purchase
 * return records, or into the message that tells the user why not. Nothing is stored here: results
 * go back to the caller, and the one argument changed in place is the allocation list in
 * setAllocation, which allocationSubtitle and build then read. Where an id is drawn from `newId`,
 * that happens after the checks, so a refused entry uses up no id. For purchase returns,
 * selectedTotal is a lenient preview that caps entries, while save goes through selectedItems,
 * which refuses them.
 */
#include "parties/core/party_forms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "rules/fuzzy_search.h"
#include "rules/purchase_return_rules.h"
#include "rules/purchase_settlement_service.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {
namespace {

// Balances within this of 0 count as settled.
constexpr double kSettledTolerance = 0.000001;

// A typed quantity: a plain decimal ("1e3" and "1,000" are none), or none.
std::optional<double> readAmount(std::string_view text) {
    return parsePlainDecimal(text);
}

// A typed amount of money (TypedAmount, so never beyond 999,999,999.99), or
// none.
std::optional<double> readMoney(std::string_view text) {
    const TypedAmount typed = TypedAmount::read(text);
    if (typed.kind != TypedAmount::Kind::number) {
        return std::nullopt;
    }
    return typed.value;
}

// A missing text reads as empty, so a list shorter than the purchase's lines leaves the remaining
// lines unfilled instead of reading past its end. Surplus texts are ignored, because the callers
// loop over the purchase lines.
std::string textAt(const std::vector<std::string>& texts, std::size_t position) {
    return position < texts.size() ? texts[position] : std::string();
}

}  // namespace

// ---- Party dialog

std::string PartyDialogRules::typeWord(std::string_view type) {
    return type == "supplier" ? "Supplier" : "Borrower";
}

std::string PartyDialogRules::title(bool editing, std::string_view type) {
    return (editing ? "Edit " : "Add ") + typeWord(type);
}

// Tests for "borrower" where typeWord tests for "supplier", so a type that is neither gets the
// Borrower title with the plain phone label.
std::string PartyDialogRules::phoneLabel(std::string_view type) {
    return type == "borrower" ? "Mobile number optional" : "Phone optional";
}

// Builds the record afresh, so besides the id and type nothing is carried over from `edited`: a
// blank phone clears the stored one. The `type` argument counts for a new party only.
PartyFormResult<BillingParty> PartyDialogRules::save(const std::optional<BillingParty>& edited,
                                                     std::string_view type, std::string_view name,
                                                     std::string_view phone,
                                                     const PartyNewId& newId) {
    std::string trimmedName = trim(name);
    // Tested after trimming, so a name of spaces alone is refused as well.
    if (trimmedName.empty()) {
        return std::string("Enter party name.");
    }
    BillingParty party;
    // `newId` is called for a new party only; an edit works without a callable one.
    party.id = edited ? edited->id : newId();
    party.name = std::move(trimmedName);
    party.phone = trim(phone);
    party.type = edited ? edited->type : std::string(type);
    return party;
}

// ---- Borrower picker

std::vector<BillingParty> BorrowerPickerRules::filtered(const std::vector<BillingParty>& borrowers,
                                                        std::string_view search) {
    // A search of spaces alone counts as blank and skips the fuzzy search, which would otherwise
    // reorder the list.
    if (trim(search).empty()) {
        return borrowers;
    }
    FuzzySearchOptions<BillingParty> options;
    options.extraTerms = [](const BillingParty& party) {
        return std::vector<std::string>{party.phone};
    };
    return fuzzySearch(
        borrowers, trim(search), [](const BillingParty& party) { return party.name; }, options);
}

// Compares ids only. With "b2" selected and a list of "b1" and "b3" the answer is none, and save
// then asks for a borrower unless a name was typed.
std::optional<std::string> BorrowerPickerRules::keptSelection(
    const std::optional<std::string>& selectedId, const std::vector<BillingParty>& filtered) {
    if (!selectedId) {
        return std::nullopt;
    }
    for (const BillingParty& party : filtered) {
        if (party.id == *selectedId) {
            return selectedId;
        }
    }
    return std::nullopt;
}

// The order of the checks decides the outcome: a typed name first, then a phone without a name,
// then the selection. What fits none of these ends at the last message.
PartyFormResult<BillingParty> BorrowerPickerRules::save(
    const std::vector<BillingParty>& offered, const std::optional<std::string>& selectedId,
    std::string_view name, std::string_view phone, const PartyNewId& newId) {
    const std::string trimmedName = trim(name);
    const std::string trimmedPhone = trim(phone);
    if (!trimmedName.empty()) {
        // A typed name makes a new borrower with a new id, even when `offered` already holds one
        // of the same name.
        return BillingParty{newId(), trimmedName, trimmedPhone, "borrower"};
    }
    // A phone without a name is refused even when a borrower is selected; going on to the
    // selection would silently drop the typed phone.
    if (!trimmedPhone.empty()) {
        return std::string("Enter borrower name.");
    }
    // The id is looked up in `offered`, so one that is no longer there falls through to the
    // request to select or add. A match is returned unchanged.
    if (selectedId) {
        for (const BillingParty& party : offered) {
            if (party.id == *selectedId) {
                return party;
            }
        }
    }
    return std::string("Select or add a borrower.");
}

// ---- Collections

std::vector<BorrowerCollectionOption> CollectionRules::filtered(
    const std::vector<BorrowerCollectionOption>& options, std::string_view search) {
    if (trim(search).empty()) {
        return options;
    }
    FuzzySearchOptions<BorrowerCollectionOption> fuzzy;
    fuzzy.extraTerms = [](const BorrowerCollectionOption& option) {
        return std::vector<std::string>{option.borrower.phone};
    };
    return fuzzySearch(
        options, trim(search),
        [](const BorrowerCollectionOption& option) { return option.borrower.name; }, fuzzy);
}

// Rounds before testing, so an outstanding of 0.004 becomes 0 and leaves the field empty instead
// of offering "0.00", an amount that save refuses.
std::string CollectionRules::prefill(double outstanding) {
    const double rounded = r2(outstanding);
    return rounded > 0 ? fixed(rounded, 2) : std::string();
}

PartyFormResult<BillingCollection> CollectionRules::save(const BillingParty& borrower,
                                                         double outstanding, const Timestamp& date,
                                                         std::string_view amountText,
                                                         std::string_view paymentMode,
                                                         std::string_view note, std::string id) {
    // The limit is rounded so that the figure shown can be collected in full: 99.996 outstanding
    // is shown as 100.00, and a typed 100.00 passes although it is above the raw value. A typed
    // 100.01 is refused.
    const double limit = r2(outstanding);
    const double amount = readMoney(amountText).value_or(0);
    // Comes before the amount check, so a borrower who owes nothing gets this message whatever was
    // typed. Written as a negation so that a not-a-number limit is refused too, since its
    // comparisons are false.
    if (!(limit > 0)) {
        return std::string("No outstanding amount to collect.");
    }
    // Text that is no amount reads as none, so it is refused as a missing one.
    if (!(amount > 0)) {
        return std::string("Enter collected amount.");
    }
    if (amount > limit) {
        return "Amount cannot be more than outstanding Rs " + fixed(limit, 2) + ".";
    }
    BillingCollection collection;
    collection.id = std::move(id);
    collection.date = date;
    collection.borrowerId = borrower.id;
    // The name is stored next to the id, so the collection keeps the name the borrower had when it
    // was saved.
    collection.borrowerName = borrower.name;
    collection.amount = amount;
    // Anything other than exactly "upi" is stored as "cash"; an unknown mode is not refused.
    collection.paymentMode = paymentMode == "upi" ? "upi" : "cash";
    collection.note = trim(note);
    return collection;
}

// ---- Supplier payments

std::string SupplierPaymentRules::prefill(double payable) {
    return payable > 0 ? fixed(r2(payable), 2) : std::string();
}

// Adds up the payments whose supplier id matches exactly. A supplier without payments gives 0.
double SupplierPaymentRules::earlierUnallocated(
    std::string_view supplierId, const std::vector<BillingSupplierPayment>& payments) {
    double total = 0;
    for (const BillingSupplierPayment& payment : payments) {
        if (payment.supplierId == supplierId) {
            total += PurchaseSettlementService::unallocated(payment);
        }
    }
    return total;
}

// Works out the due of one purchase at a time against the full payment and return lists. There is
// no filter by supplier, so the caller passes just the purchases it wants offered.
std::vector<SupplierPaymentInvoice> SupplierPaymentRules::openInvoices(
    const std::vector<BillingPurchase>& purchases,
    const std::vector<BillingSupplierPayment>& payments,
    const std::vector<BillingPurchaseReturn>& purchaseReturns) {
    std::vector<SupplierPaymentInvoice> open;
    for (const BillingPurchase& purchase : purchases) {
        const double due =
            PurchaseSettlementService::invoice(purchase, payments, purchaseReturns).due();
        // Sums of doubles can leave a trace where the true result is 0: 0.1 + 0.2 - 0.3 gives
        // about 5.6e-17. A plain test against 0 would list such a settled invoice as open.
        if (due > kSettledTolerance) {
            open.push_back({purchase, due});
        }
    }
    return open;
}

std::string SupplierPaymentRules::invoiceLabel(const BillingPurchase& purchase) {
    if (purchase.invoiceNumber.empty()) {
        return "Purchase " + DashboardFormats::_formatDateOnly(purchase.date);
    }
    return "Invoice " + purchase.invoiceNumber;
}

// Looks the purchase up first, so a changed text replaces its entry in place and no purchase gets
// a second one. That matters because allocationSubtitle subtracts every entry.
void SupplierPaymentRules::setAllocation(BillingInvoiceAllocations& allocations,
                                         const std::string& purchaseId, std::string_view text) {
    const auto found = std::find_if(allocations.begin(), allocations.end(),
                                    [&](const auto& entry) { return entry.first == purchaseId; });
    // Must come before the text is read as money: a blank field means no allocation, whereas the
    // reading below would turn it into not-a-number.
    if (trim(text).empty()) {
        if (found != allocations.end()) {
            allocations.erase(found);
        }
        return;
    }
    // The bad entry stays in the list on purpose. Dropping it would make the invoice look
    // unallocated, while not-a-number carries through the sum in allocationSubtitle and brings up
    // its warning.
    const double value = readMoney(text).value_or(std::numeric_limits<double>::quiet_NaN());
    if (found != allocations.end()) {
        found->second = value;
    } else {
        allocations.emplace_back(purchaseId, value);
    }
}

// Subtracts the allocations from the typed amount: 500 with allocations of 200 and 100 gives
// "Unallocated Rs 200.00". The result is not held at 0, so allocating more than the amount shows
// as a negative figure.
std::string SupplierPaymentRules::allocationSubtitle(std::string_view amountText,
                                                     const BillingInvoiceAllocations& allocations) {
    double difference = readMoney(amountText).value_or(0);
    for (const auto& entry : allocations) {
        difference -= entry.second;
    }
    // One not-a-number entry makes the whole difference not-a-number, so this single test covers
    // all entries.
    if (!std::isfinite(difference)) {
        return "Check allocation amounts";
    }
    return "Unallocated Rs " + fixed(difference, 2);
}

// Refuses nothing: an unreadable amount becomes 0 and the allocations are copied as they stand,
// not-a-number included. The record therefore has to be checked before it is stored.
BillingSupplierPayment SupplierPaymentRules::build(std::string id, const Timestamp& date,
                                                   const BillingParty& supplier,
                                                   std::string_view amountText,
                                                   std::string_view paymentMode,
                                                   std::string_view note,
                                                   const BillingInvoiceAllocations& allocations) {
    BillingSupplierPayment payment;
    payment.id = std::move(id);
    payment.date = date;
    payment.supplierId = supplier.id;
    payment.supplierName = supplier.name;
    payment.amount = readMoney(amountText).value_or(0);
    payment.paymentMode = paymentMode == "upi" ? "upi" : "cash";
    payment.note = trim(note);
    payment.invoiceAllocations = allocations;
    return payment;
}

// ---- Purchase returns

double PurchaseReturnFormRules::returnable(const BillingPurchase& purchase,
                                           const BillingPurchaseItem& line,
                                           const std::vector<BillingPurchaseReturn>& returns) {
    // Bought 10 and returned 4 leaves 6. Held at 0, so a line with more returned than bought
    // counts as used up, not as negative.
    return maxZero(line.quantity - PurchaseReturnRules::returnedFor(purchase, line, returns));
}

// Sums lines already held at 0, so a line returned beyond its quantity cannot hide what another
// line still has left.
double PurchaseReturnFormRules::returnable(const BillingPurchase& purchase,
                                           const std::vector<BillingPurchaseReturn>& returns) {
    double total = 0;
    for (const BillingPurchaseItem& line : purchase.items) {
        total += returnable(purchase, line, returns);
    }
    return total;
}

// The answer is an index into `purchases`, so it holds only while that list keeps its order. The
// first hit wins, which makes the caller's order the preference.
std::optional<std::size_t> PurchaseReturnFormRules::initialPurchase(
    const std::vector<BillingPurchase>& purchases,
    const std::vector<BillingPurchaseReturn>& returns) {
    for (std::size_t i = 0; i < purchases.size(); ++i) {
        if (returnable(purchases[i], returns) > 0) {
            return i;
        }
    }
    return purchases.empty() ? std::nullopt : std::optional<std::size_t>(0);
}

// Scales the amounts stored on the purchase line instead of working them out from the rates. For
// 10 bought with taxable value 1000 and tax 180, returning 3 gives 300 and 54. Since every return
// is rounded on its own, three returns of a third of 10.00 come to 9.99.
BillingPurchaseReturnItem PurchaseReturnFormRules::returnLine(const BillingPurchaseItem& line,
                                                              double quantity) {
    // A purchase line without a quantity gets ratio 0, hence amounts of 0, instead of a division
    // by zero.
    const double ratio = line.quantity > 0 ? quantity / line.quantity : 0;
    BillingPurchaseReturnItem item;
    item.purchaseLineId = line.lineId;
    item.productId = line.productId;
    item.productName = line.productName;
    item.unit = line.unit;
    item.quantity = quantity;
    item.rate = line.rate;
    item.hsnCode = line.hsnCode;
    item.taxCategory = line.taxCategory;
    item.taxRate = line.taxRate;
    item.cessRate = line.cessRate;
    item.taxIncluded = line.taxIncluded;
    item.taxableValue = r2(line.taxableValue * ratio);
    item.taxAmount = r2(line.taxAmount * ratio);
    item.cessAmount = r2(line.cessAmount * ratio);
    return item;
}

std::string PurchaseReturnFormRules::fillText(double returnable) {
    if (!(returnable > 0)) {
        return {};
    }
    // Rounded before the whole-number test, so 5.999 gives "6" and not "6.00", while 2.5 gives
    // "2.50".
    const double rounded = r2(returnable);
    return rounded == std::floor(rounded) ? fixed(rounded, 0) : fixed(rounded, 2);
}

double PurchaseReturnFormRules::selectedTotal(const BillingPurchase& purchase,
                                              const std::vector<BillingPurchaseReturn>& returns,
                                              const std::vector<std::string>& quantityTexts) {
    double total = 0;
    for (std::size_t i = 0; i < purchase.items.size(); ++i) {
        const std::optional<double> typed = readAmount(textAt(quantityTexts, i));
        // An unreadable, zero or negative entry adds nothing to the preview. The presence test has
        // to come first, as reading an empty optional is undefined.
        if (!typed || !(*typed > 0)) {
            continue;
        }
        const BillingPurchaseItem& line = purchase.items[i];
        // Typing 9 where 6 are left counts as 6 here; selectedItems refuses the same entry. A line
        // with nothing left gives 0 and is skipped below.
        const double quantity = std::min(*typed, returnable(purchase, line, returns));
        if (quantity > 0) {
            total += returnLine(line, quantity).total();
        }
    }
    return r2(total);
}

PartyFormResult<std::vector<BillingPurchaseReturnItem>> PurchaseReturnFormRules::selectedItems(
    const BillingPurchase& purchase, const std::vector<BillingPurchaseReturn>& returns,
    const std::vector<std::string>& quantityTexts) {
    std::vector<BillingPurchaseReturnItem> items;
    for (std::size_t i = 0; i < purchase.items.size(); ++i) {
        const std::string text = trim(textAt(quantityTexts, i));
        if (text.empty()) {
            continue;
        }
        const std::optional<double> quantity = readAmount(text);
        // Text that is no number, 0 and negative quantities are skipped like a blank field,
        // without a message. If no line remains, save asks for a quantity.
        if (!quantity || !(*quantity > 0)) {
            continue;
        }
        const BillingPurchaseItem& line = purchase.items[i];
        const double limit = returnable(purchase, line, returns);
        // The tolerance lets through a quantity that is over the limit by rounding alone. It is
        // then kept as typed, not cut down to the limit.
        if (*quantity > limit + PurchaseReturnRules::kQuantityTolerance) {
            return line.productName + " can return only " + formatStockQty(limit) + " " +
                   line.unit + ".";
        }
        items.push_back(returnLine(line, *quantity));
    }
    return items;
}

// Runs the strict check before anything is built, then moves the checked lines into the record and
// takes the refund from their sum.
PartyFormResult<BillingPurchaseReturn> PurchaseReturnFormRules::save(
    const BillingParty& supplier, const BillingPurchase* purchase,
    const std::vector<BillingPurchaseReturn>& returns,
    const std::vector<std::string>& quantityTexts, std::string_view refundMode,
    std::string_view note, const Timestamp& date, const PartyNewId& newId) {
    // A null purchase is a valid input and means that no bill has been chosen.
    if (purchase == nullptr) {
        return std::string("Select a purchase bill.");
    }
    auto selected = selectedItems(*purchase, returns, quantityTexts);
    // selectedItems answers with a message or a list, so once the message is ruled out the
    // `std::get` below finds the list.
    if (auto* refusal = std::get_if<std::string>(&selected)) {
        return std::move(*refusal);
    }
    auto& items = std::get<std::vector<BillingPurchaseReturnItem>>(selected);
    if (items.empty()) {
        return std::string("Enter quantity for at least one item.");
    }
    BillingPurchaseReturn result;
    result.id = newId();
    result.date = date;
    result.originalPurchaseId = purchase->id;
    result.originalInvoiceNumber = purchase->invoiceNumber;
    result.supplierId = supplier.id;
    result.supplierName = supplier.name;
    // The goods leave from the stock location that the purchase was booked to; the user is not
    // asked for one.
    result.stockLocation = purchase->stockLocation;
    result.items = std::move(items);
    result.refundMode = std::string(refundMode);
    double total = 0;
    // Sums `result.items`, because `items` has been moved from by now and must not be read again.
    for (const BillingPurchaseReturnItem& item : result.items) {
        total += item.total();
    }
    total = r2(total);
    // A total of 118.00 goes wholly to cash or wholly to UPI. Any other mode leaves both refunds
    // at 0, and the mode itself is stored as given, not mapped to a default.
    result.cashRefund = refundMode == "cash" ? total : 0;
    result.upiRefund = refundMode == "upi" ? total : 0;
    result.note = trim(note);
    return result;
}

std::string PurchaseReturnFormRules::purchaseChoiceLabel(const BillingPurchase& purchase) {
    return DashboardFormats::_formatDateOnly(purchase.date) + " | " +
           (purchase.invoiceNumber.empty() ? std::string("No invoice")
                                           : "Inv " + purchase.invoiceNumber) +
           " | Rs " + fixed(purchase.total(), 0);
}

// The returnable quantity is a sum over all lines whatever their units, so it is shown without
// one. `selectedTotal` is printed as passed in.
std::string PurchaseReturnFormRules::summaryLine(const BillingPurchase& purchase,
                                                 const std::vector<BillingPurchaseReturn>& returns,
                                                 double selectedTotal) {
    return DashboardFormats::_stockLocationLabel(purchase.stockLocation) + " | Returnable qty " +
           formatStockQty(returnable(purchase, returns)) + " | Total Rs " + fixed(selectedTotal, 2);
}

std::string PurchaseReturnFormRules::lineLimitText(const BillingPurchaseItem& line,
                                                   double returnable) {
    return "Max " + formatStockQty(returnable) + " " + line.unit + " | Rs " + fixed(line.rate, 2);
}

}  // namespace lumbrisk
