// The afternoon: money collected from the borrower, the supplier paid and
// goods sent back to them, an expense.
#include "day_afternoon_steps.h"

namespace lumbrisk::shopday::afternoon {

// The borrower of the morning's credit bill pays part of the due in cash.
void collectFromBorrower(ShopDay& day) {
    SCOPED_TRACE("collection");
    const BillingStoreSnapshot before = day.readStore();
    // Points into a record held by the snapshot, so that snapshot must stay in scope as long as
    // the pointer is used.
    const BillingParty* borrower = nullptr;
    double outstanding = 0;
    for (const auto& p : before.parties) {
        // The type is tested first, so the due is worked out for borrowers only. The assignment
        // inside the condition keeps the amount paired with the borrower on which the loop stops.
        if (p->type == "borrower" && (outstanding = borrowerOutstanding(before, p->id)) > 0) {
            borrower = p.get();
            break;
        }
    }
    ASSERT_NE(borrower, nullptr) << "the morning left no borrower with a due";
    // The date is compared with the shop's active billing day, which the controller supplies, not
    // with the computer's clock.
    const Timestamp businessDay = day.controller().activeBillingDate();
    // Half the due in whole rupees: 501.50 gives 250. Below 2 the half could be cut to zero, so a
    // due of 1.50 is paid in full.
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
            // A fatal failure inside the lambda leaves only the lambda; the code after the dialog
            // still runs.
            ASSERT_NE(field, nullptr);
            // Has to be read before the next statement types over the offered amount.
            EXPECT_EQ(field->text(), q(fixed(outstanding, 2))) << "the due is offered";
            day.typeInto(field, q(fixed(amount, 2)));
            choose(day, dialog, QStringLiteral("modeChoice"), QStringLiteral("Cash"));
        },
        QStringLiteral("saveButton")));
    const QString saved = q("Collected Rs " + fixed(amount, 2) + " from " + borrower->name + ".");
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Collected")), saved);

    // The snapshot from before the dialog is what the new record is told apart from, so it must be
    // read ahead of the save.
    const Added<BillingCollection> newCollection =
        waitForNew(day, before, &BillingStoreSnapshot::collections);
    ASSERT_NE(newCollection.record, nullptr);
    // Uses the store that came with the new record, so the record and the balances below belong to
    // the same reading.
    const BillingStoreSnapshot& after = newCollection.store;
    const BillingCollection* collection = newCollection.record.get();
    EXPECT_EQ(collection->borrowerId, borrower->id);
    EXPECT_EQ(collection->borrowerName, borrower->name);
    EXPECT_TRUE(sameMoney(collection->amount, amount));
    EXPECT_EQ(collection->paymentMode, "cash");
    EXPECT_TRUE(onDay(collection->date, businessDay));
    // The due must fall by exactly the amount paid: 501.50 less 250 leaves 251.50. If the whole
    // due was paid, nothing is left.
    EXPECT_TRUE(sameMoney(borrowerOutstanding(after, borrower->id), r2(outstanding - amount)));
    // The details window shows totals over the borrower's whole history, so they are summed from
    // the records: what is due on unpaid bills, and all collections, including earlier ones.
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
    // The party list is closed before the step moves to another section of the main window.
    closePartyList(day);
    ASSERT_TRUE(day.openSection(QStringLiteral("Bills & Returns")));
    // Polls while the event loop runs, so the page has time to show the new entry; it gives up
    // after kWaitMs.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The kind is tested first, so the collection pointer is followed only for entries
            // that are collections.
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
    // The supplier passed in was copied before this step, so the due is worked out from a fresh
    // reading of the store.
    const double payable = supplierPayable(before, supplier.id);
    ASSERT_GT(payable, 0) << supplier.name << " has no due";
    // The same rule as for the borrower: a due of 1001 gives a payment of 500, and one below 2 is
    // paid whole.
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
    // The wait above the comparison looks for the first words only; the full text, with amount and
    // name, is compared here.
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
    // Only the payment separates the two readings, so the due must drop by that amount and nothing
    // else.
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
        // A purchase without lines is passed over, because front() below needs at least one.
        if (p->supplierId == supplier.id && !p->items.empty()) {
            purchase = p.get();
            break;
        }
    }
    ASSERT_NE(purchase, nullptr) << supplier.name << " has no purchase";
    const BillingPurchaseItem& line = purchase->items.front();
    // One unit is about to go back, and the quantity is also the divisor for the refund.
    ASSERT_GE(line.quantity, 1);
    const BillingProduct* product = productById(before, line.productId);
    ASSERT_NE(product, nullptr);
    // Any location other than counter is read as the godown, and the same flag picks the stock to
    // compare after the return.
    const bool counter = purchase->stockLocation == "counter";
    const double stockBefore = counter ? product->counterStock : product->godownStock;
    // The refund is one unit's share of the line total, rounded: 100 for 3 units gives 33.33.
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
            // This choice decides the checks below: the money comes back as cash, so the
            // supplier's due must not change.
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
    // Must be fatal, because the next checks index the first item.
    ASSERT_EQ(back->items.size(), 1u);
    EXPECT_EQ(back->items[0].productId, line.productId);
    EXPECT_EQ(back->items[0].quantity, 1);
    EXPECT_EQ(back->refundMode, "cash");
    EXPECT_TRUE(sameMoney(back->cashRefund, refund)) << back->cashRefund;
    // The cash part equals the whole return, so no part of it was set against the due.
    EXPECT_TRUE(sameMoney(back->total(), refund));
    // Looked up again in the later store, since the earlier product record still holds the stock
    // from before the return.
    const BillingProduct* now = productById(after, line.productId);
    EXPECT_EQ(counter ? now->counterStock : now->godownStock, stockBefore - 1)
        << "the returned unit left the " << purchase->stockLocation;
    // A cash refund leaves the supplier's due as it was.
    EXPECT_TRUE(
        sameMoney(supplierPayable(after, supplier.id), supplierPayable(before, supplier.id)));
    // Paid money has two sources, the amount given with a purchase and the later payments. A
    // purchase of 1000 with 200 paid at once and 400 afterwards shows as paid 600.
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
    // Taken from the store rules and not from the three sums: with 1000 purchased, 600 paid and 50
    // returned for cash, the payable stays 400, not 350.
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
            // An amount ending in half a rupee tests both the stored paise and the rounding on the
            // board.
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
    // Exact comparison works here because 350.5 has an exact binary form.
    EXPECT_EQ(expense->amount, 350.5);
    EXPECT_EQ(expense->paymentMode, "cash");
    EXPECT_TRUE(onDay(expense->date, day.controller().activeBillingDate()));
    // The board lists it: the row with the date, category and mode, and its
    // amount in whole rupees.
    const QString detail = dateText(expense->date) + QStringLiteral(" | Electricity | Cash");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The tiles are looked up again on every poll, so rows added meanwhile are found. All
            // three texts must be in one tile, otherwise parts of different expenses could match
            // together.
            for (QWidget* tile : day.findAll(QStringLiteral("expenseTile"))) {
                const QString text = visibleText(tile);
                // The amount of 350.50 appears rounded up to whole rupees, as 351.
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

}  // namespace lumbrisk::shopday::afternoon
