/*
 * Recomputes from a store's saved records what its stock, supplier balances, borrower balances,
 * bill payments, report figures and bill numbers ought to be, and describes every mismatch found
 * as a violation. A snapshot read from a database file goes through six independent checks that
 * change nothing in it and share no state, so they can run alone or in any order. Where the
 * program has its own answer, such as the settlement rule, the dashboard index or the report
 * tables, the check works out the same figure with plain sums over the records and compares the
 * two. A mismatch is collected rather than thrown, so one run can show several problems together.
 */
#include "year/year_invariants.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/money.h"
#include "core/number_text.h"
#include "dashboard/core/billing_dashboard_index.h"
#include "platform/settings_store.h"
#include "reports/core/billing_report_tables.h"
#include "rules/purchase_settlement_service.h"
#include "store/persistence/billing_store_service.h"

#include "support/task_runner.h"

namespace lumbrisk::year {
namespace {

// Money is compared to the paisa; stock to a millionth of a unit (loose
// items and recipes move fractions of a pack thousands of times a year).
constexpr double kMoneyTolerance = 0.005;
// Used as a share of the expected amount once that passes one unit, and as an absolute limit below
// it.
constexpr double kStockTolerance = 1e-6;

// The limit is absolute, whatever the size of the amounts: 10.004 matches 10.00, 10.01 does not. A
// NaN on either side makes the comparison false, so it is reported as a mismatch.
bool sameMoney(double a, double b) {
    return std::abs(a - b) <= kMoneyTolerance;
}

std::string money(double value) {
    return "Rs " + fixed(value, 2);
}

std::string number(double value) {
    return numberText(value);
}

void add(std::vector<YearViolation>& out, std::string check, std::string detail) {
    out.push_back(YearViolation{std::move(check), std::move(detail)});
}

// The stock one line of a sale (or return) moves, per source product.
template <typename Line>
void addDeductions(std::unordered_map<std::string, double>& counter, const Line& line,
                   double sign) {
    // Uses the deductions frozen on the line, not the product's present setup, so later catalogue
    // changes do not alter past sales. Selling 3 units that each take 0.1 of a source product
    // gives 3 * 0.1 = 0.3, subtracted for a sale (sign -1) and added for a return (sign +1). A
    // line without deductions moves nothing.
    for (const BillingFrozenStockDeduction& d : line.stockDeductions) {
        counter[d.sourceProductId] += sign * d.stockQuantityPerSaleUnit * line.quantity;
    }
}

}  // namespace

// Loads a whole store through the program's own store service and closes it again before
// returning. The service needs a settings store, so it gets one in a temporary folder, which keeps
// the settings beside the database out of the reading. The folder is declared first so that it is
// destroyed last, after the reader and the settings that use it.
BillingStoreSnapshot readStoredYear(const std::filesystem::path& databasePath) {
    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid()) {
        throw std::runtime_error("No folder for the reader's settings.");
    }
    SettingsStore settings(std::filesystem::path(settingsFolder.path().toStdString()) /
                           SettingsStore::kFileName);
    BillingStoreService reader(settings);
    reader.selectDatabasePath(databasePath);
    // The checks add up whole lists, so any record left out of this load would surface later as a
    // false mismatch.
    BillingStoreSnapshot stored = testing::run(reader.load(BillingStoreLoadScope::full));
    testing::run(reader.close());
    return stored;
}

// Replays every stock movement from the opening quantities and compares the result with what the
// products hold now. The order of the loops does not matter, because they just add and subtract.
// Sales, returns and exchanges touch the counter alone; the godown changes through purchases,
// transfers and purchase returns.
std::vector<YearViolation> YearInvariants::stock(
    const BillingStoreSnapshot& store, const std::map<std::string, OpeningStock>& opening) {
    std::unordered_map<std::string, double> counter;
    std::unordered_map<std::string, double> godown;
    // The maps start a missing product at zero, so a product added after the opening needs no
    // entry here.
    for (const auto& [id, stock] : opening) {
        counter[id] += stock.counter;
        godown[id] += stock.godown;
    }
    for (const auto& purchase : store.purchases) {
        // The reference falls back to the godown for any location that is not the counter, so the
        // test below has to skip other locations before a line is added.
        auto& location = purchase->stockLocation == "counter" ? counter : godown;
        if (purchase->stockLocation != "counter" && purchase->stockLocation != "godown") {
            continue;  // bought for use, not for stock
        }
        for (const auto& line : purchase->items) {
            location[line.productId] += line.quantity;
        }
    }
    for (const auto& transfer : store.gtcTransfers) {
        for (const auto& line : transfer->items) {
            // A transfer changes both places by the same quantity, so the product's total stays as
            // it was.
            godown[line.productId] -= line.quantity;
            counter[line.productId] += line.quantity;
        }
    }
    for (const auto& bill : store.bills) {
        for (const auto& line : bill->items) {
            // The bill's status is not looked at: goods sold on credit have left the counter just
            // like paid ones.
            addDeductions(counter, line, -1);
        }
    }
    for (const auto& salesReturn : store.salesReturns) {
        for (const auto& line : salesReturn->items) {
            // Goods brought back return to the counter and the goods given in exchange leave it.
            // Bringing back 2 and taking 3 of the same product lowers the counter by 1.
            addDeductions(counter, line, +1);
        }
        for (const auto& line : salesReturn->exchangeItems) {
            addDeductions(counter, line, -1);
        }
    }
    for (const auto& purchaseReturn : store.purchaseReturns) {
        auto& location = purchaseReturn->stockLocation == "counter" ? counter : godown;
        for (const auto& line : purchaseReturn->items) {
            location[line.productId] -= line.quantity;
        }
    }

    std::vector<YearViolation> out;
    std::set<std::string> seen;
    for (const auto& product : store.products) {
        seen.insert(product->id);
        const auto check = [&](const char* where, double stored, double expected) {
            // Rounding error grows with the size of the numbers, so the limit grows too: for an
            // expected 5000 it is 0.005. The floor of 1.0 keeps it at 0.000001 for small or zero
            // quantities, where a purely relative limit would shrink to nothing.
            if (std::abs(stored - expected) > kStockTolerance * std::max(1.0, std::abs(expected))) {
                add(out, "stock",
                    product->name + " (" + product->id + ") at the " + where + ": stored " +
                        number(stored) + ", the year's records give " + number(expected));
            }
        };
        // A product that no record mentions gets an expected stock of zero from the map, so any
        // stored quantity is then a violation.
        check("counter", product->counterStock, counter[product->id]);
        check("godown", product->godownStock, godown[product->id]);
    }
    // Catches movements of products missing from the store's product list, which the loop above
    // cannot see. Movements that cancel out pass: 5 bought to the counter and 5 sold leave 0.
    for (const auto& [id, moved] : counter) {
        if (!seen.contains(id) && std::abs(moved) > kStockTolerance) {
            add(out, "stock",
                "records move " + number(moved) + " of product " + id +
                    " that the catalogue does not hold");
        }
    }
    return out;
}

// Works out each supplier's balance from the records and holds it against two other answers, the
// settlement rule and the dashboard index. It then checks the allocations invoice by invoice,
// because a supplier's balance can be right while a payment is booked to the wrong invoice.
std::vector<YearViolation> YearInvariants::supplierLedger(const BillingStoreSnapshot& store) {
    const BillingDashboardIndex index = BillingDashboardIndex::fromStore(store);
    std::vector<YearViolation> out;
    std::unordered_map<std::string, const BillingPurchase*> purchasesById;
    for (const auto& purchase : store.purchases) {
        // The pointers are borrowed from the snapshot, which must outlive this map.
        purchasesById[purchase->id] = purchase.get();
    }
    for (const auto& party : store.parties) {
        if (party->type != "supplier") {
            continue;
        }
        double dues = 0;
        for (const auto& purchase : store.purchases) {
            if (purchase->supplierId == party->id) {
                // What was paid at the purchase itself comes off here, so the supplier payments
                // summed below are later ones.
                dues += purchase->total() - purchase->paidAmount;
            }
        }
        double paid = 0;
        for (const auto& payment : store.supplierPayments) {
            if (payment->supplierId == party->id) {
                paid += payment->amount;
            }
        }
        double credited = 0;
        for (const auto& purchaseReturn : store.purchaseReturns) {
            // A return lowers the debt only when it was credited to the account; other refund
            // modes leave the balance alone.
            if (purchaseReturn->supplierId == party->id &&
                purchaseReturn->refundMode == "credit_adjustment") {
                credited += purchaseReturn->total();
            }
        }
        // Purchases of 1000 with 200 paid at once give dues of 800; a later payment of 500 and a
        // credit of 100 leave 200 owed.
        const double balance = dues - paid - credited;
        const std::string figures = " (dues " + money(dues) + ", paid " + money(paid) +
                                    ", credited back " + money(credited) + ")";
        if (balance < -kMoneyTolerance) {
            add(out, "supplier ledger",
                party->name + " was paid " + money(-balance) + " more than owed" + figures);
        }
        // An overpayment has been reported just above. Holding the balance at zero makes the next
        // two comparisons expect nothing payable instead of a negative sum.
        const double owed = std::max(0.0, balance);
        const double payable = PurchaseSettlementService::payable(
            party->id, store.purchases, store.supplierPayments, store.purchaseReturns);
        if (!sameMoney(owed, payable)) {
            add(out, "supplier ledger",
                party->name + ": the ledger gives " + money(owed) +
                    ", the settlement rule says payable " + money(payable) + figures);
        }
        // A supplier absent from the index counts as owed nothing, which is a mismatch if the
        // ledger still shows a debt.
        const double shown = index.supplierPayableByParty().valueOr(party->id, 0.0);
        if (!sameMoney(owed, shown)) {
            add(out, "supplier ledger",
                party->name + ": the ledger gives " + money(owed) + ", the dashboard shows " +
                    money(shown) + figures);
        }
    }
    // Per invoice and per payment.
    std::unordered_map<std::string, double> settled;
    // Collects in `settled` what payments and credited returns together have taken off each
    // invoice.
    for (const auto& payment : store.supplierPayments) {
        double allocated = 0;
        for (const auto& [purchaseId, amount] : payment->invoiceAllocations) {
            // Added before the invoice is looked up, so an allocation to a wrong invoice still
            // counts against the payment's amount below.
            allocated += amount;
            const auto purchase = purchasesById.find(purchaseId);
            if (purchase == purchasesById.end() ||
                purchase->second->supplierId != payment->supplierId) {
                add(out, "supplier ledger",
                    "payment " + payment->id + " allocates " + money(amount) + " to " + purchaseId +
                        ", not an invoice of " + payment->supplierName);
                continue;
            }
            settled[purchaseId] += amount;
        }
        // The test has one side only, since a payment may be left partly unallocated: 300
        // allocated out of 500 passes, 600 does not.
        if (allocated > payment->amount + kMoneyTolerance) {
            add(out, "supplier ledger",
                "payment " + payment->id + " of " + money(payment->amount) + " allocates " +
                    money(allocated));
        }
    }
    // Credits share an invoice's due with the payments, so they must be added before the limit is
    // tested.
    for (const auto& purchaseReturn : store.purchaseReturns) {
        if (purchaseReturn->refundMode == "credit_adjustment") {
            settled[purchaseReturn->originalPurchaseId] += purchaseReturn->total();
        }
    }
    for (const auto& [purchaseId, amount] : settled) {
        const auto purchase = purchasesById.find(purchaseId);
        // An id without a purchase can only come from a return here, as allocations to unknown
        // invoices were skipped above. For the rest, an invoice with 800 due that got 700 in
        // payments and 150 in credit is settled with 850 and reported.
        if (purchase != purchasesById.end() &&
            amount > purchase->second->dueAmount() + kMoneyTolerance) {
            add(out, "supplier ledger",
                "invoice " + purchase->second->invoiceNumber + " (" + purchaseId + ") owed " +
                    money(purchase->second->dueAmount()) + " but was settled with " +
                    money(amount));
        }
    }
    return out;
}

// Works out what each borrower owes from credit bills, returns and collections. It tests that
// result for overpayment, for money that does not add up, and against the outstanding amount the
// dashboard index gives.
std::vector<YearViolation> YearInvariants::borrowers(const BillingStoreSnapshot& store) {
    const BillingDashboardIndex index = BillingDashboardIndex::fromStore(store);
    std::unordered_map<std::string, double> returnedByBill;
    std::unordered_map<std::string, std::string> partyOfBill;
    for (const auto& bill : store.bills) {
        // Only credit bills that name a party are kept, so returns on other bills find no entry
        // below and stay out of the borrower's sums.
        if (bill->status == "unpaid" && bill->partyId) {
            partyOfBill[bill->id] = *bill->partyId;
        }
    }
    // Per borrower, what came back on their credit bills, by refund mode,
    // and what of it was paid back as money.
    std::unordered_map<std::string, std::map<std::string, double>> returnedByMode;
    std::unordered_map<std::string, double> goodsBack;
    std::unordered_map<std::string, double> refunded;
    for (const auto& salesReturn : store.salesReturns) {
        // What was refunded as money never also comes off a due.
        returnedByBill[salesReturn->originalBillId] +=
            salesReturn->total - salesReturn->cashRefund - salesReturn->upiRefund;
        if (const auto party = partyOfBill.find(salesReturn->originalBillId);
            party != partyOfBill.end()) {
            returnedByMode[party->second][salesReturn->refundMode] += salesReturn->total;
            goodsBack[party->second] += salesReturn->total;
            refunded[party->second] += salesReturn->cashRefund + salesReturn->upiRefund;
        }
    }
    std::unordered_map<std::string, double> dues;
    std::unordered_map<std::string, double> billed;
    std::unordered_map<std::string, double> paidAtBilling;
    std::unordered_map<std::string, std::int64_t> creditBills;
    for (const auto& bill : store.bills) {
        if (bill->status != "unpaid" || !bill->partyId) {
            continue;
        }
        // A bill of 1000 with 300 paid at billing and 200 taken off by returns leaves 500 due.
        const double due = bill->total - bill->cashPaid - bill->upiPaid - returnedByBill[bill->id];
        // Held at zero per bill, so too much returned on one bill cannot lower what is owed on
        // another.
        dues[*bill->partyId] += std::max(0.0, due);
        billed[*bill->partyId] += bill->total;
        paidAtBilling[*bill->partyId] += bill->cashPaid + bill->upiPaid;
        ++creditBills[*bill->partyId];
    }
    std::unordered_map<std::string, double> collected;
    for (const auto& collection : store.collections) {
        collected[collection->borrowerId] += collection->amount;
    }
    std::vector<YearViolation> out;
    for (const auto& party : store.parties) {
        if (party->type != "borrower") {
            continue;
        }
        // Collections are set against the borrower's whole debt, not against single bills. A
        // borrower without credit bills has dues of zero, so any collection from them shows up as
        // an overpayment.
        const double balance = dues[party->id] - collected[party->id];
        std::string figures = " (" + std::to_string(creditBills[party->id]) + " credit bills due " +
                              money(dues[party->id]) + " after returns";
        for (const auto& [mode, amount] : returnedByMode[party->id]) {
            figures += ", returned " + money(amount) + " as " + mode;
        }
        figures += ", collected " + money(collected[party->id]) + ")";
        if (balance < -kMoneyTolerance) {
            add(out, "borrowers",
                party->name + " paid " + money(-balance) + " more than owed" + figures);
        }
        // Every rupee billed on credit is still owed, was paid, or came back
        // as goods; what went back as money had been paid before.
        const double accounted =
            balance + paidAtBilling[party->id] + collected[party->id] - refunded[party->id];
        // Take a bill of 1000 with 300 paid at billing, goods of 200 back, 50 of it refunded, and
        // 100 collected. The due is 1000 - 300 - 150 = 550 and the balance 450, so 450 + 300 + 100
        // - 50 = 800 matches 1000 - 200. The sides part when a bill's due was held at zero: 500
        // billed, 400 paid and 200 back without a refund gives 300 against 400.
        if (!sameMoney(billed[party->id] - goodsBack[party->id], accounted)) {
            add(out, "borrowers",
                party->name + ": billed " + money(billed[party->id]) + " less goods back " +
                    money(goodsBack[party->id]) + ", but owed, paid and refunded come to " +
                    money(accounted) + figures);
        }
        const double shown = index.borrowerOutstandingFor(*party);
        if (!sameMoney(std::max(0.0, balance), shown)) {
            add(out, "borrowers",
                party->name + ": the bills give " + money(std::max(0.0, balance)) +
                    " outstanding, the dashboard shows " + money(shown) + figures);
        }
    }
    return out;
}

// Checks each bill by itself: a paid one received its total plus the tip, and a credit one
// received less than its total and names a borrower in the store.
std::vector<YearViolation> YearInvariants::billPayments(const BillingStoreSnapshot& store) {
    std::set<std::string> borrowerIds;
    for (const auto& party : store.parties) {
        if (party->type == "borrower") {
            borrowerIds.insert(party->id);
        }
    }
    std::vector<YearViolation> out;
    for (const auto& bill : store.bills) {
        const double received = bill->cashPaid + bill->upiPaid;
        const std::string name = "bill #" + std::to_string(bill->billNumber) + " (" + bill->id +
                                 ", " + bill->status + ", total " + money(bill->total) + ")";
        // The tip is not part of the total: a bill of 500 with a tip of 20 must have received 520.
        if (bill->status == "paid" && !sameMoney(received, bill->total + bill->waiterTip)) {
            add(out, "bill payments",
                name + " received " + money(received) + " with a tip of " + money(bill->waiterTip));
        } else if (bill->status == "unpaid") {
            // Something must be left to pay, beyond the tolerance, so a credit bill with a total
            // of zero fails as well. The negated form also reports a NaN, which a plain >= would
            // let through.
            if (!(received < bill->total - kMoneyTolerance)) {
                add(out, "bill payments", name + " is on credit but received " + money(received));
            }
            // The set holds parties of type borrower, so the id of a supplier does not pass.
            if (!bill->partyId || !borrowerIds.contains(*bill->partyId)) {
                add(out, "bill payments", name + " names no stored borrower");
            }
        } else if (bill->status != "paid") {
            // A correctly paid bill also gets as far as this branch's condition, because the first
            // branch takes mismatches only; the repeated status test keeps it out.
            add(out, "bill payments", name + " has an unknown status");
        }
    }
    return out;
}

// Builds the program's report for four windows of different length and compares its figures with
// sums taken straight from the records. The last day must not lie before the first, or the windows
// run backwards.
std::vector<YearViolation> YearInvariants::reports(const BillingStoreSnapshot& store,
                                                   const Timestamp& firstDay,
                                                   const Timestamp& lastDay) {
    const DateTimeFields first = firstDay.fields();
    // Half the days between the two ends are added to the first day: 364 days apart gives 182. The
    // day number then runs far past the month's end, so this needs Timestamp::local to carry the
    // excess into later months.
    const Timestamp middle = Timestamp::local(
        first.year, first.month,
        first.day + static_cast<int>((lastDay.micros() - firstDay.micros()) / 86'400'000'000 / 2));
    // Day 0 of the next month stands for the last day of this one. The earlier of the two dates is
    // taken so that a short run does not get a window past its own end.
    const Timestamp monthEnd = std::min(lastDay, Timestamp::local(first.year, first.month + 1, 0));
    const struct {
        const char* name;
        Timestamp from;
        Timestamp to;
    } windows[] = {
        {"the first day", firstDay, firstDay},
        {"a day mid-year", middle, middle},
        {"the first month", firstDay, monthEnd},
        {"the year", firstDay, lastDay},
    };
    std::vector<YearViolation> out;
    for (const auto& w : windows) {
        BillingReportInputs inputs = BillingReportInputs::listsOf(store);
        inputs.activeDate = lastDay;
        // The report's present moment is set to 23:00 on the last day instead of the real clock,
        // so the result does not depend on when the check runs.
        inputs.now = Timestamp::local(lastDay.fields().year, lastDay.fields().month,
                                      lastDay.fields().day, 23, 0);
        inputs.from = w.from;
        inputs.to = w.to;
        const BillingReportData data = BillingReportTables::build(inputs);
        // Records are picked with the report's own window, so both sides agree on which days count
        // and a difference points to the figures.
        const BillingReportWindow& window = data.window;

        std::int64_t paid = 0;
        std::int64_t credit = 0;
        double cash = 0;
        double upi = 0;
        double subtotal = 0;
        double total = 0;
        for (const auto& bill : store.bills) {
            if (!window.contains(bill->createdAt)) {
                continue;
            }
            // A bill with any other status counts as neither paid nor credit, though its money is
            // still summed; billPayments reports such a status.
            paid += bill->status == "paid" ? 1 : 0;
            credit += bill->status == "unpaid" ? 1 : 0;
            cash += bill->cashPaid;
            upi += bill->upiPaid;
            subtotal += bill->subtotal;
            total += bill->total;
        }
        std::int64_t returns = 0;
        double exchangedOut = 0;
        double exchangeDifference = 0;
        for (const auto& salesReturn : store.salesReturns) {
            if (window.contains(salesReturn->date)) {
                ++returns;
                exchangedOut += salesReturn->exchangeSubtotal;
                // The effect on net sales: a plain return of 300 with nothing in exchange gives
                // -300, while 300 brought back against goods of 450 gives +150.
                exchangeDifference += salesReturn->exchangeTotal - salesReturn->total;
            }
        }
        double collected = 0;
        for (const auto& collection : store.collections) {
            if (window.contains(collection->date)) {
                collected += collection->amount;
            }
        }
        std::int64_t purchases = 0;
        for (const auto& purchase : store.purchases) {
            purchases += window.contains(purchase->date) ? 1 : 0;
        }
        const BillingReportFigures& f = data.figures;
        // Counts must match exactly; amounts, in the next helper, may differ by the money
        // tolerance.
        const auto count = [&](const char* what, std::int64_t shown, std::int64_t summed) {
            if (shown != summed) {
                add(out, "reports",
                    std::string(w.name) + " (" + window.rangeLabel() + "): " + what + " " +
                        std::to_string(shown) + ", the stored records hold " +
                        std::to_string(summed));
            }
        };
        const auto amount = [&](const char* what, double shown, double summed) {
            if (!sameMoney(shown, summed)) {
                add(out, "reports",
                    std::string(w.name) + " (" + window.rangeLabel() + "): " + what + " " +
                        money(shown) + ", the stored records sum to " + money(summed));
            }
        };
        count("bills", f.billCount, paid + credit);
        count("paid bills", f.paidBillCount, paid);
        count("credit bills", f.creditBillCount, credit);
        count("sales returns", f.salesReturnCount, returns);
        count("purchases", f.purchaseCount, purchases);
        amount("bill cash", f.billCash, cash);
        amount("bill UPI", f.billUpi, upi);
        // Gross sales take in the goods handed out in exchanges and are not lowered by returns;
        // net sales below carry the difference instead.
        amount("gross sales", f.grossSales, subtotal + exchangedOut);
        amount("net sales", f.netSales, total + exchangeDifference);
        amount("collected", f.collected, collected);
    }
    return out;
}

// Sorts the numbers and compares neighbours, so the order of the stored bills does not matter. The
// first number may be anything. Numbers 1, 2, 2, 5 give two violations: #2 is used twice, and
// there is no bill between #2 and #5.
std::vector<YearViolation> YearInvariants::billNumbers(const BillingStoreSnapshot& store) {
    std::vector<std::int64_t> numbers;
    numbers.reserve(store.bills.size());
    for (const auto& bill : store.bills) {
        numbers.push_back(bill->billNumber);
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<YearViolation> out;
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == numbers[i - 1]) {
            add(out, "bill numbers", "#" + std::to_string(numbers[i]) + " is used twice");
        } else if (numbers[i] != numbers[i - 1] + 1) {
            add(out, "bill numbers",
                "no bill between #" + std::to_string(numbers[i - 1]) + " and #" +
                    std::to_string(numbers[i]));
        }
    }
    // After a last bill #5 the store must offer 6. Without bills there is nothing to compare with,
    // so the stored value is taken as its own expectation and passes.
    const std::int64_t next = numbers.empty() ? store.nextBillNumber : numbers.back() + 1;
    if (store.nextBillNumber != next) {
        add(out, "bill numbers",
            "the next bill number is " + std::to_string(store.nextBillNumber) +
                " after the last bill #" + std::to_string(next - 1));
    }
    return out;
}

// Runs the six checks and joins their results in a fixed order, stock first. The facts supply what
// the snapshot is not asked for: the opening stock and the first and last day.
std::vector<YearViolation> YearInvariants::all(const BillingStoreSnapshot& store,
                                               const YearFacts& facts) {
    std::vector<YearViolation> out = stock(store, facts.opening);
    // The elements of a braced list are const, so `more` is a copy by value; its strings can then
    // be moved into the result.
    for (auto more : {supplierLedger(store), borrowers(store), billPayments(store),
                      reports(store, facts.firstDay, facts.lastDay), billNumbers(store)}) {
        out.insert(out.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
    }
    return out;
}

// Turns violations into text, one line each, up to `limit` lines. With 12 violations and a limit
// of 10 it ends in "... and 2 more"; without violations the text is empty.
std::string describeViolations(const std::vector<YearViolation>& violations, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < violations.size() && i < limit; ++i) {
        text += violations[i].check + ": " + violations[i].detail + "\n";
    }
    // Testing the size first also keeps the unsigned subtraction from wrapping round when there
    // are fewer violations than the limit.
    if (violations.size() > limit) {
        text += "... and " + std::to_string(violations.size() - limit) + " more\n";
    }
    return text;
}

}  // namespace lumbrisk::year
