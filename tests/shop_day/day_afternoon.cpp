// The afternoon of the shop's day: a sales return and an exchange on the
// Bills & Returns page, money collected from the borrower, the supplier paid
// and goods sent back to them, an expense, a staff shift with a sale inside
// it, and the day closed with a cash count.
//
// Every change goes through the windows. Each step works out what it expects
// from the records the morning left (read from the store) and checks both
// what the window shows and what the database holds afterwards. The steps
// are in day_afternoon_returns.cpp, day_afternoon_accounts.cpp and
// day_afternoon_close.cpp; this plays them in order.

#include <gtest/gtest.h>

#include <vector>

#include "day_afternoon_steps.h"
#include "shop_day.h"

namespace lumbrisk::shopday {

using namespace afternoon;

void runAfternoon(ShopDay& day) {
    SCOPED_TRACE("afternoon");
    const std::vector<void (*)(ShopDay&)> beforeSuppliers = {takeSalesReturns, takeExchange,
                                                             collectFromBorrower};
    for (auto step : beforeSuppliers) {
        step(day);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    const BillingStoreSnapshot stored = day.readStore();
    const BillingParty* supplier = nullptr;
    for (const auto& p : stored.parties) {
        if (p->type == "supplier" && supplierPayable(stored, p->id) > 0) {
            supplier = p.get();
            break;
        }
    }
    ASSERT_NE(supplier, nullptr) << "the morning left no supplier with a due";
    const BillingParty owed = *supplier;
    paySupplier(day, owed);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    returnToSupplier(day, owed);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    for (auto step : {recordExpense, runStaffShift, closeTheDay, closedDayRefusesChanges}) {
        step(day);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace lumbrisk::shopday
