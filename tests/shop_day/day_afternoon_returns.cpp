// The afternoon: sales returns and an exchange on the Bills & Returns page.
#include "day_afternoon_steps.h"

namespace lumbrisk::shopday::afternoon {

namespace {

// Customers bring back one unit each: from the morning's cash bill, refunded
// in cash, and from the credit bill, set against the borrower's due. The
// unit goes back on the counter either way.
struct ReturnCase {
    // Put on the trace, so a failure tells which of the cases was running.
    const char* name;
    bool creditBill;     // the credit bill, else a bill paid in cash only
    const char* button;  // the refund mode chosen
    const char* mode;    // as stored
};

void takeSalesReturn(ShopDay& day, const ReturnCase& c) {
    SCOPED_TRACE(c.name);
    // Read anew for each case, so a return made by an earlier case is already part of the baseline
    // and is not taken for the new one.
    const BillingStoreSnapshot before = day.readStore();
    const BillingBill* bill = nullptr;
    std::size_t lineIndex = 0;
    for (const auto& b : before.bills) {
        // One of two tests applies. A credit bill must be unpaid and have a party, because partyId
        // is read below to look up the due. A cash bill must be paid with no UPI part, so that the
        // whole refund can go back as cash.
        const bool fits = c.creditBill ? b->status == "unpaid" && b->partyId.has_value()
                                       : b->status == "paid" && b->upiPaid == 0 && b->cashPaid > 0;
        // Set against a due, the unit must not be worth more than the bill
        // still owes: a cashier refunds the rest, which this day does not.
        const double cap =
            c.creditBill ? billDue(before, *b) : std::numeric_limits<double>::infinity();
        // Only undiscounted bills are used, so that one unit is worth exactly its line rate. The
        // cap matters for credit alone: with 120 still due, a unit worth 150 is passed over, while
        // a paid bill has no limit.
        if (fits && b->discountAmount == 0) {
            if (const auto line = returnableLine(before, *b, cap)) {
                bill = b.get();
                lineIndex = *line;
                break;
            }
        }
    }
    // The pointer leads into the before snapshot, which stays alive for the whole function, so the
    // bill can still be compared after the return is stored.
    ASSERT_NE(bill, nullptr) << "the morning left no such bill with a whole unit to return";
    const BillingBillItem line = bill->items[lineIndex];
    const double refund = line.rate;
    // Taken from the snapshot before the return, to be compared with the due afterwards. The
    // search above made sure that a credit bill has a partyId.
    const double dueBefore = c.creditBill ? borrowerOutstanding(before, *bill->partyId) : 0;

    ASSERT_TRUE(day.openSection(QStringLiteral("Bills & Returns")));
    ASSERT_TRUE(clickBillAction(day, bill->billNumber, BillTileAction::returnItems));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("salesReturnDialog"),
        [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), q("Return Bill #" + std::to_string(bill->billNumber)));
            // Rows are named after the position of the line in the bill, counted from 0, so the
            // third item is returnRow2.
            QWidget* row = childOf(&dialog, QStringLiteral("returnRow%1").arg(lineIndex));
            // A fatal check here leaves only this lambda, not takeSalesReturn. It keeps the clicks
            // below from working on a row that is not there.
            ASSERT_NE(row, nullptr) << line.productName << " is not offered for return";
            EXPECT_EQ(labelText(row, QStringLiteral("returnRowName")), q(line.productName));
            // One click takes the quantity to 1, and the refund amount follows it. With a rate of
            // 45 the dialog must then offer 45.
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
                // A paid bill has no due to set the money against, so the credit choice must be
                // absent and not merely left unpressed.
                EXPECT_EQ(childOf(&dialog, QStringLiteral("refundCredit")), nullptr);
            },
            QString::fromLatin1(c.button)));
    }
    const QString saved =
        q("Sales return saved for Bill #" + std::to_string(bill->billNumber) + ".");
    // The bill number in the text ties the message to this return, so one about another bill does
    // not pass.
    EXPECT_EQ(day.waitForSnack(saved), saved);

    const Added<BillingSalesReturn> newBack =
        waitForNew(day, before, &BillingStoreSnapshot::salesReturns);
    ASSERT_NE(newBack.record, nullptr);
    const BillingStoreSnapshot& after = newBack.store;
    const BillingSalesReturn& back = *newBack.record;
    EXPECT_EQ(back.originalBillId, bill->id);
    EXPECT_EQ(back.originalBillNumber, bill->billNumber);
    // A bill without a party must give a return without one: two empty values compare equal.
    EXPECT_EQ(back.partyId, bill->partyId);
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.items[0].productId, line.productId);
    EXPECT_EQ(back.items[0].quantity, 1);
    EXPECT_TRUE(sameMoney(back.total, refund)) << back.total;
    EXPECT_EQ(back.refundMode, c.mode);
    // On a credit bill no money leaves the drawer, so the cash refund is 0 and only the due goes
    // down. UPI stays at 0 in both cases.
    EXPECT_TRUE(sameMoney(back.cashRefund, c.creditBill ? 0 : refund)) << back.cashRefund;
    EXPECT_EQ(back.upiRefund, 0);
    // Returns and exchanges are stored in the same list. A plain return is the one with no goods
    // going out.
    EXPECT_TRUE(back.exchangeItems.empty());
    // The returned unit is back on the counter.
    expectCounterMoves(before, after, stockPerUnit(before, line));
    if (c.creditBill) {
        // A due of 120 less a refund of 45 leaves 75. The result is held at 0 or above, so the
        // borrower is never expected to end up with a negative due.
        EXPECT_TRUE(sameMoney(borrowerOutstanding(after, *bill->partyId),
                              std::max(0.0, r2(dueBefore - refund))));
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The kind is tested first, so salesReturn is read only on entries that are returns.
            return billsPageLists(day, [&](const BillingHistoryEntry& e) {
                return e.kind == BillingHistoryEntry::Kind::salesReturn &&
                       e.salesReturn->id == back.id;
            });
        },
        kWaitMs))
        << "the Bills page lists the return";
}

}  // namespace

void takeSalesReturns(ShopDay& day) {
    SCOPED_TRACE("sales returns");
    const ReturnCase cases[] = {
        {"cash bill, cash refund", false, "refundCash", "cash"},
        {"credit bill, set against the due", true, "refundCredit", "credit_adjustment"},
    };
    // The cases share one running app and one store, so the second is not tried after a fatal
    // failure in the first, which could have left a dialog open or a return half done.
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
        // The UPI part sets this bill apart from the cash-only one used for the return. No cap is
        // passed, since a paid bill owes nothing, and a discount is ruled out again so that the
        // rate is the unit's value.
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
        // The goods going out must be a different product, or the unit coming back and the units
        // leaving would be netted in a single stock figure.
        if (p->id != line.productId && ownStock(*p)) {
            // Rounding down and adding one makes the new goods cost strictly more. For a return
            // worth 100, a price of 40 gives 2 + 1 = 3 units, or 120. A price of 50 also gives 3,
            // where 2 would cost exactly 100 and leave nothing to pay.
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
    // In the first example this is 120 - 100 = 20. It is above zero by the choice of quantity, and
    // the dialog for receiving money further down depends on that.
    const double extra = r2(exchangeTotal - returnValue);

    ASSERT_TRUE(day.openSection(QStringLiteral("Bills & Returns")));
    ASSERT_TRUE(clickBillAction(day, bill->billNumber, BillTileAction::exchangeItems));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("salesReturnDialog"),
        [&](QDialog& dialog) {
            // The exchange starts in the same dialog as a plain return, told apart by its title
            // and by the words Return value in place of Refund amount.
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
            // Stays at -1 until the product is found. The fatal check around the wait leaves the
            // lambda on a timeout, so the click below is not reached without a real row.
            int row = -1;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (int r = 0; r < products->model()->rowCount(); ++r) {
                        // The name must match in full, as a search may also list products whose
                        // names merely contain the typed text. The model is read again on every
                        // pass while the list fills.
                        if (products->model()->index(r, 0).data().toString() == q(out->name)) {
                            row = r;
                            return true;
                        }
                    }
                    return false;
                },
                kWaitMs));
            // The rows of a list view are painted and are not widgets of their own, so the click
            // is aimed at the middle of the row's rectangle.
            clickInView(products, products->visualRect(products->model()->index(row, 0)).center());
            EXPECT_TRUE(labelText(&dialog, QStringLiteral("exchangePicked"))
                            .startsWith(q(out->name + " | Stock ")));
            // The quantity has to be typed before the add button is pressed, and the total is read
            // after it, when the goods are on the list.
            day.typeInto(childOf(&dialog, QStringLiteral("exchangeQuantity")),
                         QString::number(outQuantity));
            day.click(childOf(&dialog, QStringLiteral("exchangeAdd")));
            EXPECT_EQ(labelText(&dialog, QStringLiteral("exchangeTotal")), rupees(exchangeTotal));
        },
        QStringLiteral("exchangeSave")));
    // This question comes up because the customer owes the difference. Choosing cash here decides
    // the settlement mode and the amounts checked in the stored record.
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("exchangeReceiveModeDialog"),
        [&](QDialog& dialog) {
            EXPECT_EQ(labelText(&dialog, QStringLiteral("modeAmount")),
                      QStringLiteral("Extra amount: ") + rupees(extra));
        },
        QStringLiteral("receiveCash")));
    const QString saved = q("Exchange saved for Bill #" + std::to_string(bill->billNumber) +
                            ". Received extra Rs " + fixed(extra, 2) + ".");
    // The wait looks for the opening words, and the comparison then covers the full text,
    // including the extra with two decimals, such as Rs 20.00.
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Exchange saved")), saved);

    // An exchange is stored as one sales return record: items holds what came back and
    // exchangeItems what went out.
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
    // Money flows only towards the shop here, so the extra stands in cashReceived and both refund
    // fields stay at 0.
    EXPECT_EQ(swap.settlementMode, "cash");
    EXPECT_TRUE(sameMoney(swap.cashReceived, extra)) << swap.cashReceived;
    EXPECT_EQ(swap.upiReceived, 0);
    EXPECT_EQ(swap.cashRefund, 0);
    EXPECT_EQ(swap.upiRefund, 0);
    std::map<std::string, double> moves = stockPerUnit(before, line);
    // A product not yet in the map starts at 0, so three units going out become -3. If it is
    // already there, the two moves are added together.
    moves[out->id] -= outQuantity;
    expectCounterMoves(before, after, moves);
}

}  // namespace lumbrisk::shopday::afternoon
