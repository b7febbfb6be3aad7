/*
 * Plays the supply steps, which read stock and dues from the snapshot, decide what to buy, move,
 * pay or send back, and commit it through `records`. Purchases and transfers are built up as lines
 * in their own dashboard slot, while supplier payments and purchase returns are built as finished
 * records and saved directly. Each commit is checked against the front of its list before it is
 * counted and acknowledged, and a mismatch ends the year through fail(). A step that finds nothing
 * to do returns without a commit.
 */
#include "year/year_simulation_impl.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The supply side of the year: purchases, godown-to-counter transfers,
// supplier payments and purchase returns.
namespace lumbrisk::year {

// The order of this list matters to buyStock(), which takes the last supplier as the bar's
// distributor.
std::vector<BillingParty> YearSimulation::Impl::suppliers() const {
    return PurchaseTableEntry::_suppliers(snapshot().parties);
}

// Stocked products, those with the least stock (`where`) first.
std::vector<std::shared_ptr<const BillingProduct>> YearSimulation::Impl::leastStocked(
    const std::function<double(const BillingProduct&)>& where) const {
    std::vector<std::shared_ptr<const BillingProduct>> stocked;
    for (const auto& id : packIds) {
        stocked.push_back(product(id));
    }
    // A stable sort keeps products with equal stock in `packIds` order, so ties fall the same way
    // whenever the year is replayed.
    std::stable_sort(stocked.begin(), stocked.end(),
                     [&](const auto& a, const auto& b) { return where(*a) < where(*b); });
    return stocked;
}

void YearSimulation::Impl::buyStock() {
    counter.clearStep();
    selectSlot(SlotLayout::kPurchaseSlot);
    const std::vector<BillingParty> all = suppliers();
    // The bar's pack comes from its own distributor; the rest from any
    // of the others. The shop buys what runs lowest.
    const bool bar = uniform() < 0.1;
    // Leaving the last supplier out of the draw takes a list of at least two; with one, pick()
    // would get a size of 0.
    const BillingParty supplier = bar ? all.back() : all[pick(all.size() - 1)];
    std::vector<std::shared_ptr<const BillingProduct>> wanted;
    if (bar) {
        wanted.push_back(product(packIds.back()));
    } else {
        for (const auto& p :
             leastStocked([](const BillingProduct& p) { return p.counterStock + p.godownStock; })) {
            // The bar's pack is passed over even when it runs lowest, since these suppliers do not
            // sell it; the three lowest of the rest are bought.
            if (p->id != packIds.back() && wanted.size() < 3) {
                wanted.push_back(p);
            }
        }
    }
    for (const auto& p : wanted) {
        // At 274 bills a day the target is 2192, so a product with 1500 in both places together is
        // bought 692 times. The bar's pack aims at a twentieth, 109.6; with 100 left the gap
        // rounds to 10 and is raised to 12. That lower bound also keeps the quantity positive when
        // stock is already above the target.
        const double gap =
            (bar ? stockTarget() / 20 : stockTarget()) - (p->counterStock + p->godownStock);
        const auto quantity =
            static_cast<std::int64_t>(std::clamp(std::round(gap), 12.0, 999999.0));
        // The rate typed from the supplier's invoice: the catalogue's cost
        // (the product's purchase price follows the cost net of tax).
        addLine(*p, quantity, EntrySlotMode::purchase, invoiceRate.at(p->id));
    }
    PurchaseTableFields fields;
    // The id is made here rather than read back, so the check after the commit can tell this
    // purchase from an earlier one.
    fields.purchaseId = store.newId();
    fields.supplier = supplier;
    fields.hasSuppliers = true;
    fields.stockLocation = uniform() < 0.75 ? "godown" : "counter";
    const double roll = uniform();
    // 40% of purchases are paid in cash, 15% by UPI and 45% bought on credit; three in ten of the
    // credit ones pay 100 at once.
    fields.paymentMode = roll < 0.4 ? "cash" : roll < 0.55 ? "upi" : "credit";
    if (fields.paymentMode == "credit" && uniform() < 0.3) {
        fields.paidNowText = "100";
    }
    fields.invoiceText = "INV-" + std::to_string(counts.purchases + 1);
    settle(records->_commitPurchaseDraft(fields));
    const auto& purchases = snapshot().purchases;
    if (purchases.empty() || purchases.front()->id != fields.purchaseId) {
        fail("purchase " + fields.invoiceText);
    }
    ++counts.purchases;
    if (fields.paymentMode == "credit") {
        ++counts.creditPurchases;
    }
    acknowledge("purchase", fields.purchaseId);
}

void YearSimulation::Impl::moveToCounter() {
    counter.clearStep();
    std::vector<std::shared_ptr<const BillingProduct>> moved;
    for (const auto& p : leastStocked([](const BillingProduct& p) { return p.counterStock; })) {
        // Requiring at least one unit in the godown means the rounded-down quantity below cannot
        // become 0.
        if (p->godownStock >= 1 && p->counterStock < counterTarget() && moved.size() < 3) {
            moved.push_back(p);
        }
    }
    if (moved.empty()) {
        return;
    }
    selectSlot(SlotLayout::kTransferSlot);
    for (const auto& p : moved) {
        // With a target of 274, a counter stock of 200 asks for 74, but a godown holding 50.5
        // gives only 50 whole units. A counter at 273.8 would round to 0, so at least one is asked
        // for.
        const double want = std::max(1.0, std::round(counterTarget() - p->counterStock));
        addLine(*p, static_cast<std::int64_t>(std::min(std::floor(p->godownStock), want)),
                EntrySlotMode::transfer, p->salePrice);
    }
    const std::size_t before = snapshot().gtcTransfers.size();
    const DashboardCommitResult result = settle(records->_saveSelectedGtc(false));
    const auto& transfers = snapshot().gtcTransfers;
    if (!result.ok() || transfers.size() != before + 1) {
        fail("transfer to the counter");
    }
    ++counts.gtcTransfers;
    acknowledge("gtc_transfer", transfers.front()->id);
}

void YearSimulation::Impl::paySupplier() {
    counter.clearStep();
    const BillingStoreSnapshot& s = snapshot();
    const std::vector<BillingParty> all = suppliers();
    const BillingParty supplier = all[pick(all.size())];
    const double payable = PurchaseSettlementService::payable(
        supplier.id, s.purchases, s.supplierPayments, s.purchaseReturns);
    // Written as a negation so that zero, a negative balance and a NaN all leave the step here.
    if (!(r2(payable) > 0)) {
        return;
    }
    // The payment screen's open invoices, the oldest settled first.
    std::vector<BillingPurchase> purchases;
    std::vector<BillingSupplierPayment> payments;
    std::vector<BillingPurchaseReturn> returns;
    for (const auto& p : s.purchases) {
        if (p->supplierId == supplier.id) {
            purchases.push_back(*p);
        }
    }
    for (const auto& p : s.supplierPayments) {
        if (p->supplierId == supplier.id) {
            payments.push_back(*p);
        }
    }
    for (const auto& r : s.purchaseReturns) {
        if (r->supplierId == supplier.id) {
            returns.push_back(*r);
        }
    }
    std::vector<SupplierPaymentInvoice> open =
        SupplierPaymentRules::openInvoices(purchases, payments, returns);
    std::reverse(open.begin(), open.end());
    // Between half and all of the payable is paid: on 1000, a draw of 0.5 gives a budget of 750.
    double budget = r2(std::min(payable, payable * (0.5 + 0.5 * uniform())));
    double amount = 0;
    BillingInvoiceAllocations allocations;
    for (const auto& invoice : open) {
        // Each invoice takes its due or what is left of the budget, whichever is less. A budget of
        // 750 against dues of 300 and 600 gives parts of 300 and 450, and the next invoice gets 0,
        // which ends the loop.
        const double part = std::min(r2(invoice.due), r2(budget - amount));
        if (!(part > 0)) {
            break;
        }
        SupplierPaymentRules::setAllocation(allocations, invoice.purchase.id, fixed(part, 2));
        // The payment is made out for this running sum and not for the budget, so it matches the
        // allocations even when the open invoices add up to less.
        amount = r2(amount + part);
    }
    if (!(amount > 0)) {
        return;
    }
    const BillingSupplierPayment payment = SupplierPaymentRules::build(
        store.newId(), dashboard->_activeDateTimeNow(), supplier, fixed(amount, 2),
        uniform() < 0.6 ? "cash" : "upi", "", allocations);
    const DashboardCommitResult result = settle(records->_saveSupplierPayment(payment));
    if (!result.ok() || s.supplierPayments.empty() ||
        snapshot().supplierPayments.front()->id != payment.id) {
        fail("supplier payment of Rs " + fixed(amount, 2) + " to " + supplier.name);
    }
    ++counts.supplierPayments;
    acknowledge("supplier_payment", payment.id);
}

void YearSimulation::Impl::returnToSupplier() {
    counter.clearStep();
    const BillingStoreSnapshot& s = snapshot();
    std::vector<BillingPurchaseReturn> returns;
    // Earlier returns go into both the returnable quantity and the form rules, so goods already
    // sent back are taken into account.
    for (const auto& r : s.purchaseReturns) {
        returns.push_back(*r);
    }
    // A recent purchase with goods still on hand where they were put.
    for (std::size_t i = 0; i < std::min<std::size_t>(s.purchases.size(), 10); ++i) {
        const BillingPurchase& purchase = *s.purchases[i];
        std::vector<std::string> texts;
        bool any = false;
        for (const auto& line : purchase.items) {
            const auto p = product(line.productId);
            const double onHand =
                purchase.stockLocation == "counter" ? p->counterStock : p->godownStock;
            const double left = PurchaseReturnFormRules::returnable(purchase, line, returns);
            // Only the first line with two units both returnable and on hand is taken. The texts
            // stay parallel to the purchase's items: with 1, 5 and 8 returnable and ample stock
            // they are "", "2" and "".
            const bool take = !any && left >= 2 && onHand >= 2;
            texts.push_back(take ? "2" : "");
            any = any || take;
        }
        if (!any) {
            continue;
        }
        std::optional<BillingParty> supplier;
        for (const auto& party : suppliers()) {
            if (party.id == purchase.supplierId) {
                supplier = party;
            }
        }
        const PurchaseSettlement settlement =
            PurchaseSettlementService::invoice(purchase, s.supplierPayments, s.purchaseReturns);
        // Credit is adjusted only while more than a fifth of the invoice is still due: on a total
        // of 1000, a due of 250 is adjusted and a due of 150 is refunded in cash.
        const std::string mode =
            purchase.paymentMode == "credit" && settlement.due() > purchase.total() * 0.2
                ? "credit_adjustment"
                : "cash";
        PartyFormResult<BillingPurchaseReturn> built = PurchaseReturnFormRules::save(
            *supplier, &purchase, returns, texts, mode, "", dashboard->_activeDateTimeNow(),
            [this] { return store.newId(); });
        // The form rules hand back either a record or a refusal text; the text is put where fail()
        // looks for the last message, so the error names the reason.
        if (auto* refusal = std::get_if<std::string>(&built)) {
            counter.lastMessage = *refusal;
            fail("purchase return of " + purchase.invoiceNumber);
        }
        const BillingPurchaseReturn record = std::get<BillingPurchaseReturn>(built);
        const DashboardCommitResult result = settle(records->_savePurchaseReturn(record));
        if (!result.ok() || snapshot().purchaseReturns.front()->id != record.id) {
            fail("purchase return of " + purchase.invoiceNumber);
        }
        ++counts.purchaseReturns;
        acknowledge("purchase_return", record.id);
        // One return per call; if none of the ten newest purchases qualifies, the loop runs out
        // and nothing is recorded.
        return;
    }
}

}  // namespace lumbrisk::year
