/*
 * Plays the selling steps: each sets the scripted answers in `counter`, runs a dashboard flow to
 * its end and reads the snapshot again to see whether the record arrived. Only then is the record
 * counted and acknowledged; a commit that left none ends the year through fail(), while a step
 * with nothing to do returns quietly. New records are expected at the front of their list. The
 * random draws share one seeded generator, so adding, dropping or reordering a draw changes the
 * rest of the year.
 */
#include "year/year_simulation_impl.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The counter's side of the year: bills, returns and exchanges, borrower
// collections.
namespace lumbrisk::year {

// Lines go to whichever slot is selected, so a step calls this before its first addLine().
void YearSimulation::Impl::selectSlot(std::int64_t slot) {
    if (dashboard->selectedSlot() != slot) {
        settle(dashboard->_selectSlot(slot));
    }
}

void YearSimulation::Impl::addLine(const BillingProduct& p, std::int64_t quantity,
                                   EntrySlotMode mode, double rate) {
    const BillingProductCatalog catalog(snapshot().products);
    EntryLineRequest request;
    // The request holds only a pointer, so the caller's product has to stay alive until the line
    // is added.
    request.product = &p;
    request.rate = rate;
    request.quantity = quantity;
    request.mode = mode;
    settle(dashboard->_addItemToSelectedSlot(BillingEntryRules::buildLine(request, catalog),
                                             "manual"));
}

void YearSimulation::Impl::sellBill() {
    counter.clearStep();
    selectSlot(1);
    const std::int64_t lines = between(1, 3);
    for (std::int64_t i = 0; i < lines; ++i) {
        const auto p = product(sellableIds[pick(sellableIds.size())]);
        addLine(*p, between(1, 2), EntrySlotMode::bill, p->salePrice);
    }
    // Read before the save, because the check afterwards expects this number on the newest bill
    // and the next number exactly one higher.
    const std::int64_t number = snapshot().nextBillNumber;
    const double roll = uniform();
    std::string status = "paid";
    std::int64_t* tally = &counts.cashBills;
    // One roll shares out the bills: 45% cash, 20% UPI, 15% split and the remaining 20% credit. A
    // roll of 0.7, for instance, makes a split bill, whose cash share then falls between 0.3 and
    // 0.7.
    if (roll < 0.45) {
        counter.paidChoice = PaidPaymentChoice{"cash", 0};
    } else if (roll < 0.65) {
        counter.paidChoice = PaidPaymentChoice{"upi", 0};
        counter.splitCashShare = 0;
        tally = &counts.upiBills;
    } else if (roll < 0.8) {
        counter.paidChoice = PaidPaymentChoice{"upi", 0};
        counter.splitCashShare = 0.3 + 0.4 * uniform();
        tally = &counts.splitBills;
    } else {
        status = "unpaid";
        counter.borrowerIndex = pick(24);
        counter.paidNowShare = uniform() < 0.3 ? 0.25 : 0;
        tally = &counts.creditBills;
    }
    settle(checkout->_saveSelectedBill(status));
    const auto& bills = snapshot().bills;
    if (snapshot().nextBillNumber != number + 1 || bills.empty() ||
        bills.front()->billNumber != number) {
        fail("bill #" + std::to_string(number));
    }
    ++counts.bills;
    ++*tally;
    acknowledge("bill", bills.front()->id);
}

// A bill sold earlier this year, drawn from the most recent ones.
std::shared_ptr<const BillingBill> YearSimulation::Impl::recentBill(bool paidOnly) {
    const auto& bills = snapshot().bills;
    // The empty test comes before pick(), which would wrap around on a size of 0. Twenty tries
    // bound the search, so a run of unpaid bills ends in nullptr rather than an endless loop.
    for (int attempt = 0; attempt < 20 && !bills.empty(); ++attempt) {
        const auto& bill = bills[pick(std::min<std::size_t>(bills.size(), 400))];
        if (bill && (!paidOnly || bill->status == "paid")) {
            return bill;
        }
    }
    return nullptr;
}

void YearSimulation::Impl::returnGoods(bool exchange) {
    counter.clearStep();
    auto bill = recentBill(exchange);
    if (!bill) {
        return;
    }
    const std::size_t before = snapshot().salesReturns.size();
    counter.returnQuantity = 1;
    // On a credit bill the return settles the due first; what is left,
    // when the borrower owes less, goes back in cash or UPI.
    counter.refundMode = bill->billNumber % 3 == 0 ? "upi" : "cash";
    if (exchange) {
        // Something the counter has plenty of goes out.
        const auto plenty = leastStocked([](const BillingProduct& p) { return -p.counterStock; });
        // The sort key is negated, so 500 at the counter (-500) comes ahead of 300 (-300), and the
        // draw is among the three fullest products.
        counter.exchangeProductId = plenty[pick(3)]->id;
        settle(adjustments->_openSalesExchange(*bill));
    } else {
        settle(adjustments->_openSalesReturn(*bill));
    }
    const auto& returns = snapshot().salesReturns;
    // A refusal is excused only if no record was added, no unexpected dialog came up and the
    // message is one of these; anything else goes on to the check that fails.
    if (returns.size() == before && counter.unexpected.empty() &&
        (counter.lastMessage.find("no stock items") != std::string::npos ||
         counter.lastMessage.find("already") != std::string::npos ||
         counter.lastMessage == kNothingLeftText)) {
        return;  // everything of the bill came back before
    }
    if (returns.size() != before + 1 || returns.front()->originalBillId != bill->id) {
        fail(std::string(exchange ? "exchange" : "return") + " of bill #" +
             std::to_string(bill->billNumber));
    }
    if (exchange) {
        ++counts.exchanges;
    } else {
        ++counts.salesReturns;
    }
    acknowledge(exchange ? "exchange" : "sales_return", returns.front()->id);
}

void YearSimulation::Impl::collect() {
    counter.clearStep();
    counter.collectionOption = pick(24);
    // Four in ten collections ask for the full share, the others for 0.2 to 0.7 of it.
    counter.collectionShare = uniform() < 0.4 ? 1.0 : 0.2 + 0.5 * uniform();
    counter.collectionMode = uniform() < 0.7 ? "cash" : "upi";
    const std::size_t before = snapshot().collections.size();
    const DashboardCommitResult result = settle(records->_openBorrowerCollectionFromHome());
    if (!result.ok() && counter.lastMessage == "No borrower has outstanding credit.") {
        return;
    }
    const auto& collections = snapshot().collections;
    if (!result.ok() || collections.size() != before + 1) {
        fail("collection");
    }
    ++counts.collections;
    acknowledge("collection", collections.front()->id);
}

}  // namespace lumbrisk::year
