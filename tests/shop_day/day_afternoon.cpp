// The afternoon of the shop's day: a sales return and an exchange on the
// Bills & Returns page, money collected from the borrower, the supplier paid
// and goods sent back to them, an expense, a staff shift with a sale inside
// it, and the day closed with a cash count.
//
// Every change goes through the windows. Each step works out what it expects
// from the records the morning left (read from the store) and checks both
// what the window shows and what the database holds afterwards.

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

#include "billing/bill_draft.h"
#include "billing/slot_boards.h"
#include "core/money.h"
#include "core/number_text.h"
#include "dashboard/billing_dashboard_controller.h"
#include "history/history_tile_views.h"
#include "reports/report_board_views.h"
#include "shop_day.h"

namespace lumbrisk::shopday {
namespace {

// ---- Texts and figures the checks build on their own.

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QString rupees(double amount) {
    return q("Rs " + fixed(amount, 2));
}

// "10 Mar 2026", as the program writes a business date.
QString dateText(const Timestamp& date) {
    const DateTimeFields f = date.toLocal().fields();
    return QLocale::c().toString(QDate(f.year, f.month, f.day), QStringLiteral("dd MMM yyyy"));
}

bool sameMoney(double a, double b) {
    return std::abs(a - b) < 0.005;
}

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

const BillingProduct* productById(const BillingStoreSnapshot& s, const std::string& id) {
    return findById(s.products, id);
}

// A product whose own counter stock a sale, a return or an exchange moves
// one for one (no source product, no recipe).
bool ownStock(const BillingProduct& p) {
    return p.isSellable && p.itemRole == BillingItemRole::stockedProduct &&
           p.inventoryBehavior == BillingInventoryBehavior::tracked &&
           p.stockSourceProductId.empty() && p.recipeComponents.empty() && p.salePrice > 0;
}

// What one unit of a sold line took from the counter, by product: the stock
// frozen on the line at the sale (loose goods name their pack), else one of
// the product's own units. Empty for goods that keep no stock.
std::map<std::string, double> stockPerUnit(const BillingStoreSnapshot& s,
                                           const BillingBillItem& line) {
    std::map<std::string, double> taken;
    for (const BillingFrozenStockDeduction& d : line.stockDeductions) {
        taken[d.sourceProductId] += d.stockQuantityPerSaleUnit;
    }
    const BillingProduct* product = productById(s, line.productId);
    if (taken.empty() && product && ownStock(*product)) {
        taken[product->id] = 1;
    }
    return taken;
}

// A sold line of `bill` that can go back one whole unit: it took stock and
// at least one unit is still on the bill.
std::optional<std::size_t> returnableLine(
    const BillingStoreSnapshot& s, const BillingBill& bill,
    double maxRate = std::numeric_limits<double>::infinity()) {
    for (std::size_t i = 0; i < bill.items.size(); ++i) {
        const BillingBillItem& line = bill.items[i];
        double returned = 0;
        for (const auto& back : s.salesReturns) {
            if (back->originalBillId != bill.id) {
                continue;
            }
            for (const auto& item : back->items) {
                if (item.productId == line.productId) {
                    returned += item.quantity;
                }
            }
        }
        if (line.quantity - returned >= 1 && line.lineDiscountValue == 0 && line.rate <= maxRate &&
            !stockPerUnit(s, line).empty()) {
            return i;
        }
    }
    return std::nullopt;
}

// Checks that each product's counter stock moved by its delta, and no other.
void expectCounterMoves(const BillingStoreSnapshot& before, const BillingStoreSnapshot& after,
                        const std::map<std::string, double>& deltas) {
    for (const auto& p : after.products) {
        const BillingProduct* was = productById(before, p->id);
        ASSERT_NE(was, nullptr);
        const auto delta = deltas.find(p->id);
        const double expected = was->counterStock + (delta == deltas.end() ? 0 : delta->second);
        EXPECT_NEAR(p->counterStock, expected, 1e-9) << p->name << " on the counter";
    }
}

// Whether a record's time falls on the business day that starts at `day`.
bool onDay(const Timestamp& time, const Timestamp& day) {
    const std::int64_t start = day.dateOnly().micros();
    return time.toLocal().micros() >= start && time.toLocal().micros() < start + 86'400'000'000LL;
}

// What a credit bill still owes: what was not paid at billing and not taken
// back since.
double billDue(const BillingStoreSnapshot& s, const BillingBill& bill) {
    double returned = 0;
    for (const auto& back : s.salesReturns) {
        if (back->originalBillId == bill.id && back->total > 0) {
            returned += back->total;
        }
    }
    return std::max(0.0, bill.total - bill.cashPaid - bill.upiPaid - returned);
}

// What a borrower still owes: their credit bills' dues, less everything
// collected from them.
double borrowerOutstanding(const BillingStoreSnapshot& s, const std::string& partyId) {
    double credit = 0;
    for (const auto& bill : s.bills) {
        if (bill->status == "unpaid" && bill->partyId == partyId) {
            credit += billDue(s, *bill);
        }
    }
    for (const auto& c : s.collections) {
        if (c->borrowerId == partyId) {
            credit -= c->amount;
        }
    }
    return std::max(0.0, r2(credit));
}

// What the shop still owes a supplier: purchase dues, less payments and
// returns set against the due.
double supplierPayable(const BillingStoreSnapshot& s, const std::string& partyId) {
    double due = 0;
    for (const auto& p : s.purchases) {
        if (p->supplierId == partyId) {
            due += p->dueAmount();
        }
    }
    for (const auto& pay : s.supplierPayments) {
        if (pay->supplierId == partyId) {
            due -= pay->amount;
        }
    }
    for (const auto& back : s.purchaseReturns) {
        if (back->supplierId == partyId && back->refundMode == "credit_adjustment") {
            due -= back->total();
        }
    }
    return std::max(0.0, r2(due));
}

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

DayFigures dayFigures(const BillingStoreSnapshot& s, const Timestamp& day) {
    DayFigures f;
    for (const auto& b : s.bills) {
        if (!onDay(b->createdAt, day)) {
            continue;
        }
        if (b->status == "paid") {
            ++f.paidBills;
        } else if (b->status == "unpaid") {
            ++f.creditBills;
            f.creditSales += std::max(0.0, r2(b->total - r2(b->cashPaid + b->upiPaid)));
        }
        f.cashSales += b->cashPaid;
        f.upiSales += b->upiPaid;
    }
    for (const auto& r : s.salesReturns) {
        if (!onDay(r->date, day)) {
            continue;
        }
        if (r->refundMode == "credit_adjustment") {
            f.creditSales -= r->total;
        } else {
            f.cashSales -= r->cashRefund;
            f.upiSales -= r->upiRefund;
        }
        f.cashSales += r->cashReceived;
        f.upiSales += r->upiReceived;
    }
    for (const auto& p : s.purchases) {
        if (onDay(p->date, day)) {
            (p->paymentMode == "upi" ? f.upiPurchasePayments : f.cashPurchasePayments) +=
                p->paidAmount;
            ++f.purchases;
        }
    }
    for (const auto& r : s.purchaseReturns) {
        if (onDay(r->date, day) && r->refundMode != "credit_adjustment") {
            f.cashPurchasePayments -= r->cashRefund;
            f.upiPurchasePayments -= r->upiRefund;
        }
    }
    for (const auto& c : s.collections) {
        if (onDay(c->date, day)) {
            (c->paymentMode == "upi" ? f.upiCollections : f.cashCollections) += c->amount;
            ++f.collections;
        }
    }
    for (const auto& e : s.expenses) {
        if (onDay(e->date, day)) {
            (e->paymentMode == "upi" ? f.upiExpenses : f.cashExpenses) += e->amount;
            ++f.expenses;
        }
    }
    for (const auto& pay : s.supplierPayments) {
        if (onDay(pay->date, day)) {
            (pay->paymentMode == "upi" ? f.upiSupplierPayments : f.cashSupplierPayments) +=
                pay->amount;
            ++f.supplierPayments;
        }
    }
    for (double* sum :
         {&f.cashSales, &f.upiSales, &f.creditSales, &f.cashCollections, &f.upiCollections,
          &f.cashPurchasePayments, &f.upiPurchasePayments, &f.cashSupplierPayments,
          &f.upiSupplierPayments, &f.cashExpenses, &f.upiExpenses}) {
        *sum = r2(*sum);
    }
    return f;
}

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

QString labelText(QWidget* parent, const QString& name) {
    auto* label = childOf<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// Clicks a point of an item view's viewport with the pointer there too (some
// views ask where the pointer is).
void clickInView(QAbstractItemView* view, const QPoint& at) {
    QCursor::setPos(view->viewport()->mapToGlobal(at));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Picks an entry of one of the dialog's combo boxes by its visible text.
void choose(ShopDay& day, QDialog& dialog, const QString& comboName, const QString& text) {
    auto* combo = childOf<QComboBox>(&dialog, comboName);
    if (!combo) {
        ADD_FAILURE() << "no " << comboName.toStdString() << " in "
                      << dialog.objectName().toStdString();
        return;
    }
    day.choose(combo, text);
}

// Clicks one of the five action buttons of a saved bill's tile on the Bills
// page.
bool clickBillAction(ShopDay& day, std::int64_t billNumber, BillTileAction action) {
    auto* list = day.waitFor<QListView>(QStringLiteral("billsHistoryList"));
    if (!list) {
        ADD_FAILURE() << "the Bills page shows no history list";
        return false;
    }
    auto* model = qobject_cast<BillsHistoryModel*>(list->model());
    if (!model) {
        ADD_FAILURE() << "the history list has no bills model";
        return false;
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const BillingHistoryEntry* entry = model->entryAt(row);
        if (entry && entry->kind == BillingHistoryEntry::Kind::bill &&
            entry->bill->billNumber == billNumber) {
            const QModelIndex index = model->index(row);
            list->scrollTo(index);
            QApplication::processEvents();
            const QRect button =
                HistoryTileDelegate::actionRect(list->visualRect(index), static_cast<int>(action));
            clickInView(list, button.center());
            return true;
        }
    }
    ADD_FAILURE() << "Bill #" << billNumber << " is not on the Bills page";
    return false;
}

// Whether the Bills page lists an entry that `matches`.
bool billsPageLists(ShopDay& day, const std::function<bool(const BillingHistoryEntry&)>& matches) {
    auto* list = day.find<QListView>(QStringLiteral("billsHistoryList"));
    auto* model = list ? qobject_cast<BillsHistoryModel*>(list->model()) : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const BillingHistoryEntry* entry = model->entryAt(row);
        if (entry && matches(*entry)) {
            return true;
        }
    }
    return false;
}

// Leaves a party list for the Parties page again.
void closePartyList(ShopDay& day) {
    if (day.find(QStringLiteral("partyListBack"))) {
        day.click(QStringLiteral("partyListBack"));
        day.waitGone(QStringLiteral("partyListScreen"));
    }
}

// Opens a party's details from its list on the Parties page: the card, the
// search, then the party's row.
QDialog* openPartyDetails(ShopDay& day, const char* card, const BillingParty& party) {
    closePartyList(day);
    if (!day.openSection(QStringLiteral("Parties & Ledgers")) || !day.click(q(card))) {
        return nullptr;
    }
    if (!day.typeInto(QStringLiteral("partyListSearch"), q(party.name))) {
        return nullptr;
    }
    auto* list = day.waitFor<QListView>(QStringLiteral("partyList"));
    if (!list) {
        ADD_FAILURE() << "no party list";
        return nullptr;
    }
    const bool listed = QTest::qWaitFor(
        [&] {
            return list->model()->rowCount() == 1 &&
                   list->model()->index(0, 0).data().toString() == q(party.name);
        },
        kWaitMs);
    if (!listed) {
        ADD_FAILURE() << "searching " << party.name << " lists " << list->model()->rowCount()
                      << " rows";
        return nullptr;
    }
    // The row's text side, away from its action button at the right.
    const QRect row = list->visualRect(list->model()->index(0, 0));
    clickInView(list, QPoint(row.left() + 40, row.center().y()));
    return day.waitForDialog(QStringLiteral("partyDetailsDialog"));
}

// A party's details again: the figures lines and the newest ledger entry's
// running balance.
void expectPartyDetails(ShopDay& day, const char* card, const BillingParty& party,
                        const QStringList& lines, const QString& newestBalance) {
    SCOPED_TRACE(party.name + " details");
    QDialog* details = openPartyDetails(day, card, party);
    ASSERT_NE(details, nullptr);
    const QString text = visibleText(details);
    for (const QString& line : lines) {
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n in:\n" << text.toStdString();
    }
    auto* newest = childOf<QLabel>(details, QStringLiteral("ledgerTile"));
    ASSERT_NE(newest, nullptr) << "no ledger entries";
    EXPECT_TRUE(newest->text().endsWith(newestBalance))
        << newest->text().toStdString() << "\n should end with " << newestBalance.toStdString();
    ASSERT_TRUE(day.answerDialog(QStringLiteral("partyDetailsDialog"), nullptr,
                                 QStringLiteral("closeButton")));
    closePartyList(day);
}

// The Parties page's two cards sum every borrower's due and every
// supplier's payable and purchases.
void expectPartyCards(ShopDay& day, const BillingStoreSnapshot& s) {
    double outstanding = 0;
    double payable = 0;
    double purchased = 0;
    for (const auto& p : s.parties) {
        if (p->type == "borrower") {
            outstanding += borrowerOutstanding(s, p->id);
        } else if (p->type == "supplier") {
            payable += supplierPayable(s, p->id);
            for (const auto& purchase : s.purchases) {
                if (purchase->supplierId == p->id) {
                    purchased += purchase->total();
                }
            }
        }
    }
    const QString borrowers = QStringLiteral("Outstanding ") + rupees(outstanding);
    const QString suppliers = QStringLiteral("Payable ") + rupees(payable) +
                              QStringLiteral(" | Purchased ") + rupees(purchased);
    ASSERT_TRUE(day.openSection(QStringLiteral("Parties & Ledgers")));
    const auto figures = [&](const char* card) {
        return labelText(day.find(QString::fromLatin1(card)), QStringLiteral("cardFigures"));
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return figures("borrowersCard") == borrowers && figures("suppliersCard") == suppliers;
        },
        kWaitMs))
        << figures("borrowersCard").toStdString() << " / " << figures("suppliersCard").toStdString()
        << "; the records give " << borrowers.toStdString() << " / " << suppliers.toStdString();
}

// Shows one focus of the Reports & Expenses page ("Overview", "Accounts",
// "Staff", "Activity").
bool showReports(ShopDay& day, const QString& focus) {
    if (!day.openSection(QStringLiteral("Reports & Expenses"))) {
        return false;
    }
    auto* page = day.waitFor(QStringLiteral("reportsPage"));
    if (!page) {
        ADD_FAILURE() << "no Reports page";
        return false;
    }
    for (auto* button : page->findChildren<ReportFocusButton*>()) {
        if (button->isVisible() && button->text().contains(focus)) {
            if (!button->isSelected()) {
                day.click(button);
            }
            return QTest::qWaitFor(
                [&] {
                    for (auto* b : page->findChildren<ReportFocusButton*>()) {
                        if (b->isVisible() && b->isSelected() && b->text().contains(focus)) {
                            return true;
                        }
                    }
                    return false;
                },
                kWaitMs);
        }
    }
    ADD_FAILURE() << "the Reports page has no " << focus.toStdString() << " focus";
    return false;
}

// Sells `quantity` of `product` for cash on the Billing page, by name.
void sellForCash(ShopDay& day, const BillingProduct& product, int quantity) {
    ASSERT_TRUE(day.openSection(QStringLiteral("Billing")));
    // An empty sale slot (the purchase and transfer slots are not sales).
    SlotTileView* free = nullptr;
    for (auto* tile : day.findAll<SlotTileView>(QStringLiteral("desktopSlotTile"))) {
        const BillDraft* draft = day.controller().drafts().find(tile->slot());
        if (tile->slot() >= 1 && (!draft || draft->isEmpty())) {
            free = tile;
            break;
        }
    }
    ASSERT_NE(free, nullptr) << "no empty sale slot";
    ASSERT_TRUE(day.selectSlot(free->slot()));
    const std::size_t billsBefore = day.snapshot().bills.size();
    ASSERT_TRUE(day.enterLine(q(product.name), quantity));
    // F9 from the entry field saves the slot as paid.
    day.key(day.find(QStringLiteral("billingProductField")), Qt::Key_F9);
    ASSERT_TRUE(day.answerDialog(QStringLiteral("paidPaymentDialog"), nullptr,
                                 QStringLiteral("cashButton")));
    ASSERT_TRUE(day.answerDialog(QStringLiteral("saveBillConfirmation"), nullptr,
                                 QStringLiteral("saveOnlyButton")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return day.snapshot().bills.size() == billsBefore + 1; }, kWaitMs))
        << "the cash bill was not saved";
}

// ---- The afternoon's steps.

// Customers bring back one unit each: from the morning's cash bill, refunded
// in cash, and from the credit bill, set against the borrower's due. The
// unit goes back on the counter either way.
struct ReturnCase {
    const char* name;
    bool creditBill;     // the credit bill, else a bill paid in cash only
    const char* button;  // the refund mode chosen
    const char* mode;    // as stored
};

void takeSalesReturn(ShopDay& day, const ReturnCase& c) {
    SCOPED_TRACE(c.name);
    const BillingStoreSnapshot before = day.readStore();
    const BillingBill* bill = nullptr;
    std::size_t lineIndex = 0;
    for (const auto& b : before.bills) {
        const bool fits = c.creditBill ? b->status == "unpaid" && b->partyId.has_value()
                                       : b->status == "paid" && b->upiPaid == 0 && b->cashPaid > 0;
        // Set against a due, the unit must not be worth more than the bill
        // still owes: a cashier refunds the rest, which this day does not.
        const double cap =
            c.creditBill ? billDue(before, *b) : std::numeric_limits<double>::infinity();
        if (fits && b->discountAmount == 0) {
            if (const auto line = returnableLine(before, *b, cap)) {
                bill = b.get();
                lineIndex = *line;
                break;
            }
        }
    }
    ASSERT_NE(bill, nullptr) << "the morning left no such bill with a whole unit to return";
    const BillingBillItem line = bill->items[lineIndex];
    const double refund = line.rate;
    const double dueBefore = c.creditBill ? borrowerOutstanding(before, *bill->partyId) : 0;

    ASSERT_TRUE(day.openSection(QStringLiteral("Bills & Returns")));
    ASSERT_TRUE(clickBillAction(day, bill->billNumber, BillTileAction::returnItems));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("salesReturnDialog"),
        [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), q("Return Bill #" + std::to_string(bill->billNumber)));
            QWidget* row = childOf(&dialog, QStringLiteral("returnRow%1").arg(lineIndex));
            ASSERT_NE(row, nullptr) << line.productName << " is not offered for return";
            EXPECT_EQ(labelText(row, QStringLiteral("returnRowName")), q(line.productName));
            day.click(childOf(row, QStringLiteral("returnPlus")));
            EXPECT_EQ(labelText(row, QStringLiteral("returnQuantity")), QStringLiteral("1"));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("returnAmount")),
                      QStringLiteral("Refund amount ") + rupees(refund));
        },
        QStringLiteral("returnConfirm")));
    // A paid bill asks how the money goes back. A return on a credit bill that
    // fits what the bill still owes settles the due without a question.
    if (!c.creditBill) {
        ASSERT_TRUE(day.answerDialog(
            QStringLiteral("refundModeDialog"),
            [&](QDialog& dialog) {
                EXPECT_EQ(labelText(&dialog, QStringLiteral("modeAmount")),
                          QStringLiteral("Refund: ") + rupees(refund));
                EXPECT_EQ(childOf(&dialog, QStringLiteral("refundCredit")), nullptr);
            },
            QString::fromLatin1(c.button)));
    }
    const QString saved =
        q("Sales return saved for Bill #" + std::to_string(bill->billNumber) + ".");
    EXPECT_EQ(day.waitForSnack(saved), saved);

    const Added<BillingSalesReturn> newBack =
        waitForNew(day, before, &BillingStoreSnapshot::salesReturns);
    ASSERT_NE(newBack.record, nullptr);
    const BillingStoreSnapshot& after = newBack.store;
    const BillingSalesReturn& back = *newBack.record;
    EXPECT_EQ(back.originalBillId, bill->id);
    EXPECT_EQ(back.originalBillNumber, bill->billNumber);
    EXPECT_EQ(back.partyId, bill->partyId);
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.items[0].productId, line.productId);
    EXPECT_EQ(back.items[0].quantity, 1);
    EXPECT_TRUE(sameMoney(back.total, refund)) << back.total;
    EXPECT_EQ(back.refundMode, c.mode);
    EXPECT_TRUE(sameMoney(back.cashRefund, c.creditBill ? 0 : refund)) << back.cashRefund;
    EXPECT_EQ(back.upiRefund, 0);
    EXPECT_TRUE(back.exchangeItems.empty());
    // The returned unit is back on the counter.
    expectCounterMoves(before, after, stockPerUnit(before, line));
    if (c.creditBill) {
        EXPECT_TRUE(sameMoney(borrowerOutstanding(after, *bill->partyId),
                              std::max(0.0, r2(dueBefore - refund))));
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return billsPageLists(day, [&](const BillingHistoryEntry& e) {
                return e.kind == BillingHistoryEntry::Kind::salesReturn &&
                       e.salesReturn->id == back.id;
            });
        },
        kWaitMs))
        << "the Bills page lists the return";
}

void takeSalesReturns(ShopDay& day) {
    SCOPED_TRACE("sales returns");
    const ReturnCase cases[] = {
        {"cash bill, cash refund", false, "refundCash", "cash"},
        {"credit bill, set against the due", true, "refundCredit", "credit_adjustment"},
    };
    for (const ReturnCase& c : cases) {
        takeSalesReturn(day, c);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// A customer of the UPI split bill swaps one unit for a dearer product and
// pays the difference in cash.
void takeExchange(ShopDay& day) {
    SCOPED_TRACE("exchange");
    const BillingStoreSnapshot before = day.readStore();
    const BillingBill* bill = nullptr;
    std::size_t lineIndex = 0;
    for (const auto& b : before.bills) {
        if (b->status == "paid" && b->upiPaid > 0 && b->discountAmount == 0) {
            if (const auto line = returnableLine(before, *b)) {
                bill = b.get();
                lineIndex = *line;
                break;
            }
        }
    }
    ASSERT_NE(bill, nullptr) << "the morning left no UPI bill with a whole unit to exchange";
    const BillingBillItem line = bill->items[lineIndex];
    const double returnValue = line.rate;
    // Goods going out: another product of the counter, enough units to cost
    // more than what comes back.
    const BillingProduct* out = nullptr;
    int outQuantity = 0;
    for (const auto& p : before.products) {
        if (p->id != line.productId && ownStock(*p)) {
            const int needed = static_cast<int>(std::floor(returnValue / p->salePrice)) + 1;
            if (p->counterStock >= needed) {
                out = p.get();
                outQuantity = needed;
                break;
            }
        }
    }
    ASSERT_NE(out, nullptr) << "no other product on the counter to exchange for";
    const double exchangeTotal = r2(out->salePrice * outQuantity);
    const double extra = r2(exchangeTotal - returnValue);

    ASSERT_TRUE(day.openSection(QStringLiteral("Bills & Returns")));
    ASSERT_TRUE(clickBillAction(day, bill->billNumber, BillTileAction::exchangeItems));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("salesReturnDialog"),
        [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(),
                      q("Exchange Bill #" + std::to_string(bill->billNumber)));
            QWidget* row = childOf(&dialog, QStringLiteral("returnRow%1").arg(lineIndex));
            ASSERT_NE(row, nullptr) << line.productName << " is not offered for exchange";
            day.click(childOf(row, QStringLiteral("returnPlus")));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("returnAmount")),
                      QStringLiteral("Return value ") + rupees(returnValue));
        },
        QStringLiteral("returnConfirm")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("salesExchangeDialog"),
        [&](QDialog& dialog) {
            day.typeInto(childOf(&dialog, QStringLiteral("exchangeSearch")), q(out->name));
            auto* products = childOf<QListView>(&dialog, QStringLiteral("exchangeProducts"));
            ASSERT_NE(products, nullptr) << "searching " << out->name << " finds nothing";
            int row = -1;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (int r = 0; r < products->model()->rowCount(); ++r) {
                        if (products->model()->index(r, 0).data().toString() == q(out->name)) {
                            row = r;
                            return true;
                        }
                    }
                    return false;
                },
                kWaitMs));
            clickInView(products, products->visualRect(products->model()->index(row, 0)).center());
            EXPECT_TRUE(labelText(&dialog, QStringLiteral("exchangePicked"))
                            .startsWith(q(out->name + " | Stock ")));
            day.typeInto(childOf(&dialog, QStringLiteral("exchangeQuantity")),
                         QString::number(outQuantity));
            day.click(childOf(&dialog, QStringLiteral("exchangeAdd")));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("exchangeTotal")), rupees(exchangeTotal));
        },
        QStringLiteral("exchangeSave")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("exchangeReceiveModeDialog"),
        [&](QDialog& dialog) {
            EXPECT_EQ(labelText(&dialog, QStringLiteral("modeAmount")),
                      QStringLiteral("Extra amount: ") + rupees(extra));
        },
        QStringLiteral("receiveCash")));
    const QString saved = q("Exchange saved for Bill #" + std::to_string(bill->billNumber) +
                            ". Received extra Rs " + fixed(extra, 2) + ".");
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Exchange saved")), saved);

    const Added<BillingSalesReturn> newSwap =
        waitForNew(day, before, &BillingStoreSnapshot::salesReturns);
    ASSERT_NE(newSwap.record, nullptr);
    const BillingStoreSnapshot& after = newSwap.store;
    const BillingSalesReturn& swap = *newSwap.record;
    EXPECT_EQ(swap.originalBillNumber, bill->billNumber);
    ASSERT_EQ(swap.items.size(), 1u);
    EXPECT_EQ(swap.items[0].productId, line.productId);
    EXPECT_EQ(swap.items[0].quantity, 1);
    EXPECT_TRUE(sameMoney(swap.total, returnValue));
    ASSERT_EQ(swap.exchangeItems.size(), 1u);
    EXPECT_EQ(swap.exchangeItems[0].productId, out->id);
    EXPECT_EQ(swap.exchangeItems[0].quantity, outQuantity);
    EXPECT_TRUE(sameMoney(swap.exchangeTotal, exchangeTotal)) << swap.exchangeTotal;
    EXPECT_EQ(swap.settlementMode, "cash");
    EXPECT_TRUE(sameMoney(swap.cashReceived, extra)) << swap.cashReceived;
    EXPECT_EQ(swap.upiReceived, 0);
    EXPECT_EQ(swap.cashRefund, 0);
    EXPECT_EQ(swap.upiRefund, 0);
    std::map<std::string, double> moves = stockPerUnit(before, line);
    moves[out->id] -= outQuantity;
    expectCounterMoves(before, after, moves);
}

// The borrower of the morning's credit bill pays part of the due in cash.
void collectFromBorrower(ShopDay& day) {
    SCOPED_TRACE("collection");
    const BillingStoreSnapshot before = day.readStore();
    const BillingParty* borrower = nullptr;
    double outstanding = 0;
    for (const auto& p : before.parties) {
        if (p->type == "borrower" && (outstanding = borrowerOutstanding(before, p->id)) > 0) {
            borrower = p.get();
            break;
        }
    }
    ASSERT_NE(borrower, nullptr) << "the morning left no borrower with a due";
    const Timestamp businessDay = day.controller().activeBillingDate();
    const double amount = outstanding >= 2 ? std::floor(outstanding / 2) : outstanding;

    QDialog* details = openPartyDetails(day, "borrowersCard", *borrower);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->windowTitle(), q(borrower->name));
    day.click(childOf(details, QStringLiteral("collectButton")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("collectionDialog"),
        [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), q("Collect from " + borrower->name));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("outstandingPanel")),
                      QStringLiteral("Outstanding ") + rupees(outstanding));
            auto* field = childOf<QLineEdit>(&dialog, QStringLiteral("amountField"));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), q(fixed(outstanding, 2))) << "the due is offered";
            day.typeInto(field, q(fixed(amount, 2)));
            choose(day, dialog, QStringLiteral("modeChoice"), QStringLiteral("Cash"));
        },
        QStringLiteral("saveButton")));
    const QString saved = q("Collected Rs " + fixed(amount, 2) + " from " + borrower->name + ".");
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Collected")), saved);

    const Added<BillingCollection> newCollection =
        waitForNew(day, before, &BillingStoreSnapshot::collections);
    ASSERT_NE(newCollection.record, nullptr);
    const BillingStoreSnapshot& after = newCollection.store;
    const BillingCollection* collection = newCollection.record.get();
    EXPECT_EQ(collection->borrowerId, borrower->id);
    EXPECT_EQ(collection->borrowerName, borrower->name);
    EXPECT_TRUE(sameMoney(collection->amount, amount));
    EXPECT_EQ(collection->paymentMode, "cash");
    EXPECT_TRUE(onDay(collection->date, businessDay));
    EXPECT_TRUE(sameMoney(borrowerOutstanding(after, borrower->id), r2(outstanding - amount)));
    double billed = 0;
    for (const auto& bill : after.bills) {
        if (bill->status == "unpaid" && bill->partyId == borrower->id) {
            billed += billDue(after, *bill);
        }
    }
    double collected = 0;
    for (const auto& c : after.collections) {
        if (c->borrowerId == borrower->id) {
            collected += c->amount;
        }
    }
    const double left = borrowerOutstanding(after, borrower->id);
    closePartyList(day);
    ASSERT_TRUE(day.openSection(QStringLiteral("Bills & Returns")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return billsPageLists(day, [&](const BillingHistoryEntry& e) {
                return e.kind == BillingHistoryEntry::Kind::collection &&
                       e.collection->id == collection->id;
            });
        },
        kWaitMs))
        << "the Bills page lists the collection";
    expectPartyDetails(day, "borrowersCard", *borrower,
                       {QStringLiteral("Outstanding credit: ") + rupees(left),
                        QStringLiteral("Total bills ") + rupees(billed) +
                            QStringLiteral(" | Collected ") + rupees(collected)},
                       QStringLiteral("Balance ") + rupees(left));
    expectPartyCards(day, after);
}

// The shop pays part of what it owes the morning's supplier, in cash.
void paySupplier(ShopDay& day, const BillingParty& supplier) {
    SCOPED_TRACE("supplier payment");
    const BillingStoreSnapshot before = day.readStore();
    const double payable = supplierPayable(before, supplier.id);
    ASSERT_GT(payable, 0) << supplier.name << " has no due";
    const double amount = payable >= 2 ? std::floor(payable / 2) : payable;

    QDialog* details = openPartyDetails(day, "suppliersCard", supplier);
    ASSERT_NE(details, nullptr);
    day.click(childOf(details, QStringLiteral("payButton")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("supplierPaymentDialog"),
        [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), q("Pay " + supplier.name));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("payableLine")),
                      QStringLiteral("Supplier payable ") + rupees(payable));
            day.typeInto(childOf(&dialog, QStringLiteral("amountField")), q(fixed(amount, 2)));
            choose(day, dialog, QStringLiteral("modeChoice"), QStringLiteral("Cash"));
        },
        QStringLiteral("saveButton")));
    const QString paid = q("Paid Rs " + fixed(amount, 2) + " to " + supplier.name + ".");
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Paid Rs")), paid);

    const Added<BillingSupplierPayment> newPayment =
        waitForNew(day, before, &BillingStoreSnapshot::supplierPayments);
    ASSERT_NE(newPayment.record, nullptr);
    const BillingStoreSnapshot& after = newPayment.store;
    const BillingSupplierPayment* payment = newPayment.record.get();
    EXPECT_EQ(payment->supplierId, supplier.id);
    EXPECT_TRUE(sameMoney(payment->amount, amount));
    EXPECT_EQ(payment->paymentMode, "cash");
    EXPECT_TRUE(sameMoney(supplierPayable(after, supplier.id), r2(payable - amount)));
    closePartyList(day);
    expectPartyCards(day, after);
}

// One unit of the supplier's purchase goes back to them for a cash refund;
// it leaves the stock where the purchase put it.
void returnToSupplier(ShopDay& day, const BillingParty& supplier) {
    SCOPED_TRACE("purchase return");
    const BillingStoreSnapshot before = day.readStore();
    const BillingPurchase* purchase = nullptr;
    for (const auto& p : before.purchases) {
        if (p->supplierId == supplier.id && !p->items.empty()) {
            purchase = p.get();
            break;
        }
    }
    ASSERT_NE(purchase, nullptr) << supplier.name << " has no purchase";
    const BillingPurchaseItem& line = purchase->items.front();
    ASSERT_GE(line.quantity, 1);
    const BillingProduct* product = productById(before, line.productId);
    ASSERT_NE(product, nullptr);
    const bool counter = purchase->stockLocation == "counter";
    const double stockBefore = counter ? product->counterStock : product->godownStock;
    const double refund = r2(line.total() / line.quantity);

    QDialog* details = openPartyDetails(day, "suppliersCard", supplier);
    ASSERT_NE(details, nullptr);
    day.click(childOf(details, QStringLiteral("returnButton")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("purchaseReturnDialog"),
        [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), q("Return to " + supplier.name));
            // The first listed line is the purchase's first line.
            auto* rowName = childOf<QLabel>(childOf(&dialog, QStringLiteral("returnLine")),
                                            QStringLiteral("lineName"));
            ASSERT_NE(rowName, nullptr);
            EXPECT_EQ(rowName->text(), q(line.productName));
            day.typeInto(childOf(childOf(&dialog, QStringLiteral("returnLine")),
                                 QStringLiteral("quantityField")),
                         QStringLiteral("1"));
            choose(day, dialog, QStringLiteral("refundChoice"),
                   QStringLiteral("Cash refund from supplier"));
        },
        QStringLiteral("saveButton")));
    const QString returned =
        q("Returned Rs " + fixed(refund, 2) + " stock to " + supplier.name + ".");
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Returned Rs")), returned);

    const Added<BillingPurchaseReturn> newBack =
        waitForNew(day, before, &BillingStoreSnapshot::purchaseReturns);
    ASSERT_NE(newBack.record, nullptr);
    const BillingStoreSnapshot& after = newBack.store;
    const BillingPurchaseReturn* back = newBack.record.get();
    EXPECT_EQ(back->originalPurchaseId, purchase->id);
    EXPECT_EQ(back->supplierId, supplier.id);
    ASSERT_EQ(back->items.size(), 1u);
    EXPECT_EQ(back->items[0].productId, line.productId);
    EXPECT_EQ(back->items[0].quantity, 1);
    EXPECT_EQ(back->refundMode, "cash");
    EXPECT_TRUE(sameMoney(back->cashRefund, refund)) << back->cashRefund;
    EXPECT_TRUE(sameMoney(back->total(), refund));
    const BillingProduct* now = productById(after, line.productId);
    EXPECT_EQ(counter ? now->counterStock : now->godownStock, stockBefore - 1)
        << "the returned unit left the " << purchase->stockLocation;
    // A cash refund leaves the supplier's due as it was.
    EXPECT_TRUE(
        sameMoney(supplierPayable(after, supplier.id), supplierPayable(before, supplier.id)));
    double purchased = 0;
    double paid = 0;
    double returnedTotal = 0;
    for (const auto& p : after.purchases) {
        if (p->supplierId == supplier.id) {
            purchased += p->total();
            paid += p->paidAmount;
        }
    }
    for (const auto& pay : after.supplierPayments) {
        if (pay->supplierId == supplier.id) {
            paid += pay->amount;
        }
    }
    for (const auto& r : after.purchaseReturns) {
        if (r->supplierId == supplier.id) {
            returnedTotal += r->total();
        }
    }
    const double payable = supplierPayable(after, supplier.id);
    expectPartyDetails(
        day, "suppliersCard", supplier,
        {QStringLiteral("Total purchases: ") + rupees(purchased),
         QStringLiteral("Paid ") + rupees(paid) + QStringLiteral(" | Returned ") +
             rupees(returnedTotal) + QStringLiteral(" | Payable ") + rupees(payable)},
        QStringLiteral("Payable ") + rupees(payable));
    expectPartyCards(day, after);
}

// The electricity bill, paid in cash from the drawer.
void recordExpense(ShopDay& day) {
    SCOPED_TRACE("expense");
    const BillingStoreSnapshot before = day.readStore();
    ASSERT_TRUE(showReports(day, QStringLiteral("Accounts")));
    ASSERT_TRUE(day.click(QStringLiteral("addExpense")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("expenseDialog"),
        [&](QDialog& dialog) {
            choose(day, dialog, QStringLiteral("category"), QStringLiteral("Electricity"));
            day.typeInto(childOf(&dialog, QStringLiteral("expenseName")),
                         QStringLiteral("Shop electricity bill"));
            day.typeInto(childOf(&dialog, QStringLiteral("amount")), QStringLiteral("350.50"));
            choose(day, dialog, QStringLiteral("paymentMode"), QStringLiteral("Cash"));
        },
        QStringLiteral("saveExpense")));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Expense")), QStringLiteral("Expense saved."));

    const Added<BillingExpense> newExpense =
        waitForNew(day, before, &BillingStoreSnapshot::expenses);
    ASSERT_NE(newExpense.record, nullptr);
    const BillingExpense* expense = newExpense.record.get();
    EXPECT_EQ(expense->category, "Electricity");
    EXPECT_EQ(expense->title, "Shop electricity bill");
    EXPECT_EQ(expense->amount, 350.5);
    EXPECT_EQ(expense->paymentMode, "cash");
    EXPECT_TRUE(onDay(expense->date, day.controller().activeBillingDate()));
    // The board lists it: the row with the date, category and mode, and its
    // amount in whole rupees.
    const QString detail = dateText(expense->date) + QStringLiteral(" | Electricity | Cash");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* tile : day.findAll(QStringLiteral("expenseTile"))) {
                const QString text = visibleText(tile);
                if (text.contains(QStringLiteral("Shop electricity bill")) &&
                    text.contains(detail) && text.contains(QStringLiteral("Rs 351"))) {
                    return true;
                }
            }
            return false;
        },
        kWaitMs))
        << visibleText(day.find(QStringLiteral("expenseBoard"))).toStdString();
}

// Meena opens a shift with a float, sells for cash inside it, counts the
// drawer and closes the shift.
void runStaffShift(ShopDay& day) {
    SCOPED_TRACE("staff shift");
    const QString staff = QStringLiteral("Meena");
    const double opening = 500;
    const BillingStoreSnapshot before = day.readStore();
    ASSERT_TRUE(showReports(day, QStringLiteral("Staff")));
    ASSERT_TRUE(day.click(QStringLiteral("startShift")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("startShiftDialog"),
        [&](QDialog& dialog) {
            day.typeInto(childOf(&dialog, QStringLiteral("staffName")), staff);
            day.typeInto(childOf(&dialog, QStringLiteral("openingCash")), QStringLiteral("500"));
        },
        QStringLiteral("startShift")));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("shift started")),
              QStringLiteral("Meena shift started."));
    const Added<BillingStaffShift> newShift =
        waitForNew(day, before, &BillingStoreSnapshot::staffShifts);
    ASSERT_NE(newShift.record, nullptr);
    const BillingStoreSnapshot& started = newShift.store;
    const BillingStaffShift shift = *newShift.record;
    EXPECT_EQ(shift.staffName, "Meena");
    EXPECT_EQ(shift.openingCash, opening);
    EXPECT_FALSE(shift.closedAt.has_value());

    // A sale inside the shift is Meena's.
    const BillingProduct* sold = nullptr;
    for (const auto& p : started.products) {
        if (ownStock(*p) && p->counterStock >= 2) {
            sold = p.get();
            break;
        }
    }
    ASSERT_NE(sold, nullptr) << "nothing left on the counter to sell";
    sellForCash(day, *sold, 2);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    const Added<BillingBill> newBill = waitForNew(day, started, &BillingStoreSnapshot::bills);
    ASSERT_NE(newBill.record, nullptr);
    const BillingStoreSnapshot& afterSale = newBill.store;
    const BillingBill* bill = newBill.record.get();
    EXPECT_EQ(bill->staffShiftId, shift.id);
    EXPECT_EQ(bill->staffName, "Meena");
    EXPECT_EQ(bill->status, "paid");
    EXPECT_TRUE(sameMoney(bill->total, r2(sold->salePrice * 2)));
    EXPECT_TRUE(sameMoney(bill->cashPaid, bill->total));
    EXPECT_EQ(productById(afterSale, sold->id)->counterStock, sold->counterStock - 2);

    // The drawer holds the float and the sale.
    const double expected = r2(opening + bill->cashPaid);
    ASSERT_TRUE(showReports(day, QStringLiteral("Staff")));
    ASSERT_TRUE(day.click(QStringLiteral("closeShift")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("closeShiftDialog"),
        [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Close Meena Shift"));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("expectedLine")),
                      QStringLiteral("Expected ") + rupees(expected));
            day.typeInto(childOf(&dialog, QStringLiteral("countedCash")), q(fixed(expected, 2)));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("cashStatus")),
                      QStringLiteral("Cash matched"));
        },
        QStringLiteral("closeShift")));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("shift closed")),
              QStringLiteral("Meena shift closed."));
    const BillingStoreSnapshot closed = day.waitForStore([&](const BillingStoreSnapshot& s) {
        const BillingStaffShift* stored = findById(s.staffShifts, shift.id);
        return stored && stored->closedAt.has_value();
    });
    const BillingStaffShift* stored = findById(closed.staffShifts, shift.id);
    ASSERT_NE(stored, nullptr);
    ASSERT_TRUE(stored->closedAt.has_value()) << "the shift was not closed in the store";
    ASSERT_TRUE(stored->closingCash.has_value());
    EXPECT_TRUE(sameMoney(*stored->closingCash, expected));
    EXPECT_GE(stored->closedAt->micros(), bill->createdAt.micros());

    // The Staff focus: Meena's sales, and her drawer matched. (Whole rupees
    // on these boards.)
    const QString whole = q(fixed(bill->total, 0));
    const QString salesLine = QStringLiteral("1 paid | 0 credit | Returns Rs 0");
    const QString drawer = QStringLiteral("Expected Rs ") + q(fixed(expected, 0));
    const auto staffTileWith = [&](const QStringList& parts) {
        for (QWidget* tile : day.findAll(QStringLiteral("staffTile"))) {
            const QString text = visibleText(tile);
            bool all = text.contains(staff);
            for (const QString& part : parts) {
                all = all && text.contains(part);
            }
            if (all) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return staffTileWith({salesLine, QStringLiteral("Rs ") + whole}) &&
                   staffTileWith(
                       {QStringLiteral("Matched"), drawer, QStringLiteral("Opening Rs 500")});
        },
        kWaitMs))
        << visibleText(day.find(QStringLiteral("reportsContent"))).toStdString();
}

// The cashier counts the drawer, finds it 10 short and closes the day.
void closeTheDay(ShopDay& day) {
    SCOPED_TRACE("day close");
    const double shortBy = 10;
    const BillingStoreSnapshot before = day.readStore();
    const Timestamp businessDay = day.controller().activeBillingDate();
    const DayFigures f = dayFigures(before, businessDay);
    // The morning's float: a round 1000 more than the day paid out beyond
    // what came in.
    const double opening = 1000 + 100 * std::ceil(std::max(0.0, f.cashOut() - f.cashIn()) / 100);
    const double expected = r2(opening + f.cashIn() - f.cashOut());
    const double counted = r2(expected - shortBy);
    ASSERT_GT(counted, 0);

    // The Bills page's strip: what customers paid today, after refunds.
    ASSERT_TRUE(day.openSection(QStringLiteral("Bills & Returns")));
    const QString cashLine = QStringLiteral("Cash: ") + rupees(f.cashSales + f.cashCollections);
    const QString upiLine = QStringLiteral("UPI: ") + rupees(f.upiSales + f.upiCollections);
    const QString total =
        rupees(r2(f.cashSales + f.cashCollections) + r2(f.upiSales + f.upiCollections));
    const auto strip = [&](const char* name) {
        return labelText(day.find(QStringLiteral("billsOverview")), QString::fromLatin1(name));
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return strip("customer-collection-cash") == cashLine &&
                   strip("customer-collection-upi") == upiLine &&
                   strip("customer-collection-amount") == total;
        },
        kWaitMs))
        << strip("customer-collection-cash").toStdString() << " / "
        << strip("customer-collection-upi").toStdString() << " / "
        << strip("customer-collection-amount").toStdString() << "; the records give "
        << cashLine.toStdString() << " / " << upiLine.toStdString() << " / " << total.toStdString();

    // The date chip of the top bar marks a closed day.
    const auto dateChip = [&] {
        return labelText(day.find(QStringLiteral("desktopDateChip")),
                         QStringLiteral("desktopDateChipIcon"));
    };
    EXPECT_EQ(dateChip(), QStringLiteral("\u25A6")) << "the day is open";

    ASSERT_TRUE(showReports(day, QStringLiteral("Overview")));
    ASSERT_TRUE(day.click(QStringLiteral("dayCloseButton")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("dayCloseDialog"),
        [&](QDialog& dialog) {
            day.typeInto(childOf(&dialog, QStringLiteral("openingCash")), q(fixed(opening, 0)));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("cashIn")), rupees(f.cashIn()));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("cashOut")), rupees(f.cashOut()));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("expectedCash")), rupees(expected));
            day.typeInto(childOf(&dialog, QStringLiteral("countedCash")), q(fixed(counted, 2)));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("cashStatus")),
                      QStringLiteral("Short ") + rupees(shortBy));
            day.typeInto(childOf<QPlainTextEdit>(&dialog, QStringLiteral("note")),
                         QStringLiteral("Ten short, counted twice"), false);
        },
        QStringLiteral("confirmButton")));
    const QString closedText = QStringLiteral("Day closed for ") + dateText(businessDay) + ".";
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Day close")), closedText);

    const Added<BillingDayClose> newClose =
        waitForNew(day, before, &BillingStoreSnapshot::dayCloses);
    ASSERT_NE(newClose.record, nullptr);
    const BillingDayClose* close = newClose.record.get();
    EXPECT_EQ(close->businessDate.micros(), businessDay.dateOnly().micros());
    EXPECT_EQ(close->openingCash, opening);
    EXPECT_TRUE(sameMoney(close->expectedClosingCash, expected)) << close->expectedClosingCash;
    EXPECT_TRUE(sameMoney(close->countedCash, counted));
    EXPECT_TRUE(sameMoney(close->difference, -shortBy)) << close->difference;
    EXPECT_EQ(close->note, "Ten short, counted twice");
    const std::pair<const char*, std::pair<double, double>> money[] = {
        {"cash sales", {close->cashSales, f.cashSales}},
        {"UPI sales", {close->upiSales, f.upiSales}},
        {"credit sales", {close->creditSales, f.creditSales}},
        {"cash collections", {close->cashCollections, f.cashCollections}},
        {"UPI collections", {close->upiCollections, f.upiCollections}},
        {"cash purchase payments", {close->cashPurchasePayments, f.cashPurchasePayments}},
        {"UPI purchase payments", {close->upiPurchasePayments, f.upiPurchasePayments}},
        {"cash supplier payments", {close->cashSupplierPayments, f.cashSupplierPayments}},
        {"UPI supplier payments", {close->upiSupplierPayments, f.upiSupplierPayments}},
        {"cash expenses", {close->cashExpenses, f.cashExpenses}},
        {"UPI expenses", {close->upiExpenses, f.upiExpenses}},
    };
    for (const auto& [name, values] : money) {
        EXPECT_TRUE(sameMoney(values.first, values.second))
            << name << ": stored " << values.first << ", records sum to " << values.second;
    }
    const std::pair<const char*, std::pair<std::int64_t, int>> counts[] = {
        {"paid bills", {close->paidBillCount, f.paidBills}},
        {"credit bills", {close->creditBillCount, f.creditBills}},
        {"purchases", {close->purchaseCount, f.purchases}},
        {"collections", {close->collectionCount, f.collections}},
        {"expenses", {close->expenseCount, f.expenses}},
        {"supplier payments", {close->supplierPaymentCount, f.supplierPayments}},
    };
    for (const auto& [name, values] : counts) {
        EXPECT_EQ(values.first, values.second) << name;
    }
    // The afternoon's money is in it: the refund, the exchange's extra, the
    // collection, the payment, the supplier's refund and the expense.
    EXPECT_GE(f.collections, 1);
    EXPECT_GE(f.supplierPayments, 1);
    EXPECT_GE(f.expenses, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dateChip() == QStringLiteral("\u29B8"); }, kWaitMs))
        << "the top bar still shows the day open";
    // The board now shows the day as closed, and short.
    const QString closedOn = QStringLiteral("Closed ") + dateText(close->closedAt);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* board = day.find(QStringLiteral("dayCloseBoard"));
            const QString text = board ? visibleText(board) : QString();
            return text.contains(closedOn) && text.contains(QStringLiteral("short cash"));
        },
        kWaitMs))
        << visibleText(day.find(QStringLiteral("dayCloseBoard"))).toStdString();
}

// A late expense on the closed day is refused: with Admin Control off the
// day stays locked and nothing is stored.
void closedDayRefusesChanges(ShopDay& day) {
    SCOPED_TRACE("closed day");
    const BillingStoreSnapshot before = day.readStore();
    ASSERT_FALSE(before.dayCloses.empty());
    ASSERT_TRUE(showReports(day, QStringLiteral("Accounts")));
    ASSERT_TRUE(day.click(QStringLiteral("addExpense")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("expenseDialog"),
        [&](QDialog& dialog) {
            day.typeInto(childOf(&dialog, QStringLiteral("expenseName")),
                         QStringLiteral("Late tea for staff"));
            day.typeInto(childOf(&dialog, QStringLiteral("amount")), QStringLiteral("60"));
        },
        QStringLiteral("saveExpense")));
    const QString locked =
        QStringLiteral("Closed day ") + dateText(before.dayCloses.front()->businessDate) +
        QStringLiteral(" is locked. Turn on Admin Control to unlock corrections.");
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Closed day")), locked);
    // Whatever was on its way to the file has landed by now.
    QTest::qWait(500);
    EXPECT_EQ(day.readStore().expenses.size(), before.expenses.size());
}

}  // namespace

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
