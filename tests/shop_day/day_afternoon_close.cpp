// The afternoon: a staff shift with a sale inside it, the day closed with a
// cash count, and the closed day refusing changes.
#include "day_afternoon_steps.h"

namespace lumbrisk::shopday::afternoon {

// Meena opens a shift with a float, sells for cash inside it, counts the
// drawer and closes the shift.
void runStaffShift(ShopDay& day) {
    SCOPED_TRACE("staff shift");
    const QString staff = QStringLiteral("Meena");
    const double opening = 500;
    // The baseline for this shift: waitForNew is given this snapshot to tell the new shift record
    // from those already stored, so it has to be read before the dialog is confirmed.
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
    // This store already holds the shift but not the sale. It serves as the baseline for the bill
    // and as the source of the stock figure that the sale is measured against.
    const BillingStoreSnapshot& started = newShift.store;
    const BillingStaffShift shift = *newShift.record;
    EXPECT_EQ(shift.staffName, "Meena");
    EXPECT_EQ(shift.openingCash, opening);
    EXPECT_FALSE(shift.closedAt.has_value());

    // A sale inside the shift is Meena's.
    const BillingProduct* sold = nullptr;
    for (const auto& p : started.products) {
        // Two units are sold below, so a product with only one left on the counter is passed over.
        // The first match is taken, and sold points into the started snapshot, which lives until
        // the function ends.
        if (ownStock(*p) && p->counterStock >= 2) {
            sold = p.get();
            break;
        }
    }
    ASSERT_NE(sold, nullptr) << "nothing left on the counter to sell";
    sellForCash(day, *sold, 2);
    // A fatal assertion ends only the function it stands in, so a failure inside sellForCash would
    // not stop this one. Without this check the test would go on to wait for a bill that may never
    // have been made.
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
    // The whole bill is two units at the sale price, all paid in cash. At a price of 45 that makes
    // a total of 90 and 90 in cashPaid, while the counter drops by 2.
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
            // The expected line is read before anything is typed, so it comes from the shift and
            // its sale alone. These checks are not fatal: if one fails, the count is still typed
            // and the dialog can still be confirmed.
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
    // Closing changes a shift that is already stored and adds no record, so waitForNew has nothing
    // to find here. The wait looks the shift up by id instead and holds until closedAt is filled
    // in.
    const BillingStoreSnapshot closed = day.waitForStore([&](const BillingStoreSnapshot& s) {
        const BillingStaffShift* stored = findById(s.staffShifts, shift.id);
        return stored && stored->closedAt.has_value();
    });
    // The lookup is repeated on the returned snapshot, because the pointer inside the wait was
    // local to its predicate. Both optional values are asserted before they are read, as reading
    // an empty one is undefined.
    const BillingStaffShift* stored = findById(closed.staffShifts, shift.id);
    ASSERT_NE(stored, nullptr);
    ASSERT_TRUE(stored->closedAt.has_value()) << "the shift was not closed in the store";
    ASSERT_TRUE(stored->closingCash.has_value());
    EXPECT_TRUE(sameMoney(*stored->closingCash, expected));
    // Equal times pass too: the shift may close in the same microsecond as the bill, but not
    // before it.
    EXPECT_GE(stored->closedAt->micros(), bill->createdAt.micros());

    // The Staff focus: Meena's sales, and her drawer matched. (Whole rupees
    // on these boards.)
    const QString whole = q(fixed(bill->total, 0));
    const QString salesLine = QStringLiteral("1 paid | 0 credit | Returns Rs 0");
    const QString drawer = QStringLiteral("Expected Rs ") + q(fixed(expected, 0));
    // True when a single tile shows the staff name together with every part given. Parts spread
    // over several tiles do not count as a match.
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
    // The tiles may be redrawn some time after the store has changed, so they are polled. The
    // sales and the drawer are asked for in two calls, which lets them stand on the same tile or
    // on separate ones.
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
    // Every figure below is worked out from this snapshot, and it is also the baseline for finding
    // the new day close. A sale or payment recorded between here and the confirm button would make
    // the two disagree.
    const BillingStoreSnapshot before = day.readStore();
    // The day comes from the controller's active billing date and not from the clock, so the
    // figures cover the same day that the dialog closes.
    const Timestamp businessDay = day.controller().activeBillingDate();
    const DayFigures f = dayFigures(before, businessDay);
    // The morning's float: a round 1000 more than the day paid out beyond
    // what came in.
    const double opening = 1000 + 100 * std::ceil(std::max(0.0, f.cashOut() - f.cashIn()) / 100);
    // Continuing the example, 1400 + 1500 - 1830 gives 1070 expected and 1060 counted. As the gap
    // is rounded up, the expected cash does not fall below 1000, which keeps the count well above
    // zero.
    const double expected = r2(opening + f.cashIn() - f.cashOut());
    const double counted = r2(expected - shortBy);
    ASSERT_GT(counted, 0);

    // The Bills page's strip: what customers paid today, after refunds.
    ASSERT_TRUE(day.openSection(QStringLiteral("Bills & Returns")));
    const QString cashLine = QStringLiteral("Cash: ") + rupees(f.cashSales + f.cashCollections);
    const QString upiLine = QStringLiteral("UPI: ") + rupees(f.upiSales + f.upiCollections);
    const QString total =
        rupees(r2(f.cashSales + f.cashCollections) + r2(f.upiSales + f.upiCollections));
    // The label is looked up again on each call, so the polling below sees refreshed text and the
    // failure message prints what the strip showed last.
    const auto strip = [&](const char* name) {
        return labelText(day.find(QStringLiteral("billsOverview")), QString::fromLatin1(name));
    };
    // All three labels must be right in the same pass; a strip that is only partly refreshed keeps
    // the wait going.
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
    // Checked before the close so that the wait for the other sign, further down, proves a change
    // and not a sign that was there from the start.
    EXPECT_EQ(dateChip(), QStringLiteral("\u25A6")) << "the day is open";

    ASSERT_TRUE(showReports(day, QStringLiteral("Overview")));
    ASSERT_TRUE(day.click(QStringLiteral("dayCloseButton")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("dayCloseDialog"),
        [&](QDialog& dialog) {
            // The float goes in first because the expected cash is built on it: opening plus cash
            // in, less cash out. The count follows, since the status line compares it with that
            // result.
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
    // The message names the business day being closed, whereas the board checked at the end shows
    // the date on which the closing was done.
    const QString closedText = QStringLiteral("Day closed for ") + dateText(businessDay) + ".";
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Day close")), closedText);

    const Added<BillingDayClose> newClose =
        waitForNew(day, before, &BillingStoreSnapshot::dayCloses);
    ASSERT_NE(newClose.record, nullptr);
    const BillingDayClose* close = newClose.record.get();
    // The stored date carries no time of day, so the active date is cut down to its date before
    // the two are compared.
    EXPECT_EQ(close->businessDate.micros(), businessDay.dateOnly().micros());
    EXPECT_EQ(close->openingCash, opening);
    EXPECT_TRUE(sameMoney(close->expectedClosingCash, expected)) << close->expectedClosingCash;
    EXPECT_TRUE(sameMoney(close->countedCash, counted));
    // The difference is counted less expected, so a shortage is negative: 1060 - 1070 = -10. The
    // dialog shows the same amount as a positive number after the word Short.
    EXPECT_TRUE(sameMoney(close->difference, -shortBy)) << close->difference;
    EXPECT_EQ(close->note, "Ten short, counted twice");
    // Each row pairs the stored amount with the one summed from the records. The loop uses
    // non-fatal checks, so one run names every amount that differs.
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
    // Counts are compared exactly, unlike the money above, and the table allows for the stored
    // counts being wider integers than the computed ones.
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
    // The tables above would also agree if both sides were 0. These lower bounds make sure that
    // the day really contained such entries, so the earlier afternoon steps must have run.
    EXPECT_GE(f.supplierPayments, 1);
    EXPECT_GE(f.expenses, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dateChip() == QStringLiteral("\u29B8"); }, kWaitMs))
        << "the top bar still shows the day open";
    // The board now shows the day as closed, and short.
    const QString closedOn = QStringLiteral("Closed ") + dateText(close->closedAt);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The board is looked up on every pass, and a missing one gives empty text, so the
            // wait carries on instead of reading through a null pointer.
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
    // The day must have been closed before this step runs. The message below reads the first day
    // close, and front() on an empty list is undefined.
    ASSERT_FALSE(before.dayCloses.empty());
    ASSERT_TRUE(showReports(day, QStringLiteral("Accounts")));
    ASSERT_TRUE(day.click(QStringLiteral("addExpense")));
    // The expense dialog still opens and takes input on a closed day. The refusal comes only after
    // the save button, as a message.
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
    // A wait for a change cannot show that nothing happened, which is why a fixed pause comes
    // first. An expense that had slipped through would make the count one higher than before.
    EXPECT_EQ(day.readStore().expenses.size(), before.expenses.size());
}

}  // namespace lumbrisk::shopday::afternoon
