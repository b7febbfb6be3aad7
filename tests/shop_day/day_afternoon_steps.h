#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "billing/core/bill_draft.h"
#include "billing/views/slot_boards.h"
#include "core/money.h"
#include "core/number_text.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "history/views/history_tile_views.h"
#include "reports/views/report_board_views.h"
#include "shop_day.h"

// What the afternoon's steps share: the figures they work out from the
// records, the acts on windows the shared fixture has no helper for, and the
// steps themselves.
namespace lumbrisk::shopday::afternoon {

// ---- Texts and figures the checks build on their own.
QString q(const std::string& text);

QString rupees(double amount);

// "10 Mar 2026", as the program writes a business date.
QString dateText(const Timestamp& date);

bool sameMoney(double a, double b);

template <typename Record>
const Record* findById(const RecordList<Record>& list, const std::string& id) {
    for (const auto& record : list) {
        if (record->id == id) {
            return record.get();
        }
    }
    return nullptr;
}

// The store once it holds one record more in `list` than `before` did, and
// that record (none when the store never grew, after a failure).
template <typename Record>
struct Added {
    BillingStoreSnapshot store;
    std::shared_ptr<const Record> record;
};

template <typename Record>
Added<Record> waitForNew(ShopDay& day, const BillingStoreSnapshot& before,
                         RecordList<Record> BillingStoreSnapshot::*list) {
    Added<Record> added;
    added.store = day.waitForStore(
        [&](const BillingStoreSnapshot& s) { return (s.*list).size() > (before.*list).size(); });
    EXPECT_EQ((added.store.*list).size(), (before.*list).size() + 1) << "one new record";
    for (const auto& record : added.store.*list) {
        if (!findById(before.*list, record->id)) {
            added.record = record;
        }
    }
    if (!added.record) {
        ADD_FAILURE() << "nothing new was stored";
    }
    return added;
}

const BillingProduct* productById(const BillingStoreSnapshot& s, const std::string& id);

// A product whose own counter stock a sale, a return or an exchange moves
// one for one (no source product, no recipe).
bool ownStock(const BillingProduct& p);

// What one unit of a sold line took from the counter, by product: the stock
// frozen on the line at the sale (loose goods name their pack), else one of
// the product's own units. Empty for goods that keep no stock.
std::map<std::string, double> stockPerUnit(const BillingStoreSnapshot& s,
                                           const BillingBillItem& line);

// A sold line of `bill` that can go back one whole unit: it took stock and
// at least one unit is still on the bill.
std::optional<std::size_t> returnableLine(const BillingStoreSnapshot& s, const BillingBill& bill,
                                          double maxRate = std::numeric_limits<double>::infinity());

// Checks that each product's counter stock moved by its delta, and no other.
void expectCounterMoves(const BillingStoreSnapshot& before, const BillingStoreSnapshot& after,
                        const std::map<std::string, double>& deltas);

// Whether a record's time falls on the business day that starts at `day`.
bool onDay(const Timestamp& time, const Timestamp& day);

// What a credit bill still owes: what was not paid at billing and not taken
// back since.
double billDue(const BillingStoreSnapshot& s, const BillingBill& bill);

// What a borrower still owes: their credit bills' dues, less everything
// collected from them.
double borrowerOutstanding(const BillingStoreSnapshot& s, const std::string& partyId);

// What the shop still owes a supplier: purchase dues, less payments and
// returns set against the due.
double supplierPayable(const BillingStoreSnapshot& s, const std::string& partyId);

// The cash drawer of one business day, summed from the stored records.
struct DayFigures {
    double cashSales = 0, upiSales = 0, creditSales = 0;
    double cashCollections = 0, upiCollections = 0;
    double cashPurchasePayments = 0, upiPurchasePayments = 0;
    double cashSupplierPayments = 0, upiSupplierPayments = 0;
    double cashExpenses = 0, upiExpenses = 0;
    int paidBills = 0, creditBills = 0, purchases = 0, collections = 0, expenses = 0,
        supplierPayments = 0;

    double cashIn() const { return r2(cashSales + cashCollections); }
    double cashOut() const {
        return r2(cashPurchasePayments + cashSupplierPayments + cashExpenses);
    }
};

DayFigures dayFigures(const BillingStoreSnapshot& s, const Timestamp& day);

// ---- Acting on widgets the shared fixture has no helper for.

template <typename T = QWidget>
T* childOf(QWidget* parent, const QString& name) {
    if (!parent) {
        return nullptr;
    }
    for (T* child : parent->findChildren<T*>(name)) {
        if (child->isVisible()) {
            return child;
        }
    }
    return nullptr;
}

QString labelText(QWidget* parent, const QString& name);

// Clicks a point of an item view's viewport with the pointer there too (some
// views ask where the pointer is).
void clickInView(QAbstractItemView* view, const QPoint& at);

// Picks an entry of one of the dialog's combo boxes by its visible text.
void choose(ShopDay& day, QDialog& dialog, const QString& comboName, const QString& text);

// Clicks one of the five action buttons of a saved bill's tile on the Bills
// page.
bool clickBillAction(ShopDay& day, std::int64_t billNumber, BillTileAction action);

// Whether the Bills page lists an entry that `matches`.
bool billsPageLists(ShopDay& day, const std::function<bool(const BillingHistoryEntry&)>& matches);

// Leaves a party list for the Parties page again.
void closePartyList(ShopDay& day);

// Opens a party's details from its list on the Parties page: the card, the
// search, then the party's row.
QDialog* openPartyDetails(ShopDay& day, const char* card, const BillingParty& party);

// A party's details again: the figures lines and the newest ledger entry's
// running balance.
void expectPartyDetails(ShopDay& day, const char* card, const BillingParty& party,
                        const QStringList& lines, const QString& newestBalance);

// The Parties page's two cards sum every borrower's due and every
// supplier's payable and purchases.
void expectPartyCards(ShopDay& day, const BillingStoreSnapshot& s);

// Shows one focus of the Reports & Expenses page ("Overview", "Accounts",
// "Staff", "Activity").
bool showReports(ShopDay& day, const QString& focus);

// Sells `quantity` of `product` for cash on the Billing page, by name.
void sellForCash(ShopDay& day, const BillingProduct& product, int quantity);

// ---- The afternoon's steps: day_afternoon_returns.cpp,
// day_afternoon_accounts.cpp and day_afternoon_close.cpp.

void takeSalesReturns(ShopDay& day);
void takeExchange(ShopDay& day);
void collectFromBorrower(ShopDay& day);
void paySupplier(ShopDay& day, const BillingParty& supplier);
void returnToSupplier(ShopDay& day, const BillingParty& supplier);
void recordExpense(ShopDay& day);
void runStaffShift(ShopDay& day);
void closeTheDay(ShopDay& day);
void closedDayRefusesChanges(ShopDay& day);

}  // namespace lumbrisk::shopday::afternoon
