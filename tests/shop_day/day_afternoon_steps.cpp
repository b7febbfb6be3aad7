// The afternoon's shared figures and acts on windows.
#include "day_afternoon_steps.h"

namespace lumbrisk::shopday::afternoon {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QString rupees(double amount) {
    // Checks compare the result with text shown on screen, as expectPartyCards does with the card
    // figures, so a change of prefix or spacing here makes them fail.
    return q("Rs " + fixed(amount, 2));
}

QString dateText(const Timestamp& date) {
    // The date comes from the local fields, so a moment near midnight gives the local day and not
    // the UTC one. The C locale keeps the month names English whatever the machine's language.
    const DateTimeFields f = date.toLocal().fields();
    return QLocale::c().toString(QDate(f.year, f.month, f.day), QStringLiteral("dd MMM yyyy"));
}

bool sameMoney(double a, double b) {
    // The tolerance is half of the smallest two-decimal step: 10.004 equals 10.00, while 10.01
    // does not.
    return std::abs(a - b) < 0.005;
}

const BillingProduct* productById(const BillingStoreSnapshot& s, const std::string& id) {
    // The pointer is borrowed from the snapshot's own record, so the snapshot must outlive its
    // use. It is null when no product has the id.
    return findById(s.products, id);
}

bool ownStock(const BillingProduct& p) {
    // Every condition has to hold. One source product, one recipe component or a zero price is
    // enough to fail, and stockPerUnit then gives nothing for a line without frozen deductions.
    return p.isSellable && p.itemRole == BillingItemRole::stockedProduct &&
           p.inventoryBehavior == BillingInventoryBehavior::tracked &&
           p.stockSourceProductId.empty() && p.recipeComponents.empty() && p.salePrice > 0;
}

std::map<std::string, double> stockPerUnit(const BillingStoreSnapshot& s,
                                           const BillingBillItem& line) {
    std::map<std::string, double> taken;
    for (const BillingFrozenStockDeduction& d : line.stockDeductions) {
        // Deductions naming the same source add up: 0.5 and 0.25 from one pack give 0.75. A new
        // key starts at zero.
        taken[d.sourceProductId] += d.stockQuantityPerSaleUnit;
    }
    const BillingProduct* product = productById(s, line.productId);
    // The product record is asked only when the line froze no deductions. It is the product as `s`
    // holds it, and it may be absent, in which case the map stays empty.
    if (taken.empty() && product && ownStock(*product)) {
        taken[product->id] = 1;
    }
    return taken;
}

std::optional<std::size_t> returnableLine(const BillingStoreSnapshot& s, const BillingBill& bill,
                                          double maxRate) {
    for (std::size_t i = 0; i < bill.items.size(); ++i) {
        const BillingBillItem& line = bill.items[i];
        // Returns are matched by product and not by line. If a bill has two lines of 2 of the same
        // product and 2 came back, each line counts as having none left.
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
        // With 3 sold and 2 returned, 1 is left and the line qualifies; with 2.5 sold and 2
        // returned, 0.5 is too little. Any line discount rules the line out, and maxRate is
        // inclusive, its default of infinity setting no ceiling.
        if (line.quantity - returned >= 1 && line.lineDiscountValue == 0 && line.rate <= maxRate &&
            !stockPerUnit(s, line).empty()) {
            return i;
        }
    }
    return std::nullopt;
}

void expectCounterMoves(const BillingStoreSnapshot& before, const BillingStoreSnapshot& after,
                        const std::map<std::string, double>& deltas) {
    for (const auto& p : after.products) {
        const BillingProduct* was = productById(before, p->id);
        ASSERT_NE(was, nullptr);
        const auto delta = deltas.find(p->id);
        // Deltas are signed and keyed by product id: a product at 10 with a delta of -2 must now
        // stand at 8, and one without a delta must still stand at 10. The small tolerance below
        // only absorbs floating-point noise.
        const double expected = was->counterStock + (delta == deltas.end() ? 0 : delta->second);
        EXPECT_NEAR(p->counterStock, expected, 1e-9) << p->name << " on the counter";
    }
}

bool onDay(const Timestamp& time, const Timestamp& day) {
    // The day is a fixed 24 hours in microseconds, start included and end excluded, so a record at
    // midnight belongs to the day it opens and not also to the one before. Only `time` is
    // converted to local here.
    const std::int64_t start = day.dateOnly().micros();
    return time.toLocal().micros() >= start && time.toLocal().micros() < start + 86'400'000'000LL;
}

double billDue(const BillingStoreSnapshot& s, const BillingBill& bill) {
    double returned = 0;
    for (const auto& back : s.salesReturns) {
        // A return with a zero or negative total is skipped, so it cannot raise the due. For a
        // bill of 500 with 100 cash, 50 UPI and 80 returned, 270 is left.
        if (back->originalBillId == bill.id && back->total > 0) {
            returned += back->total;
        }
    }
    return std::max(0.0, bill.total - bill.cashPaid - bill.upiPaid - returned);
}

double borrowerOutstanding(const BillingStoreSnapshot& s, const std::string& partyId) {
    double credit = 0;
    for (const auto& bill : s.bills) {
        // Each bill's due is already floored at zero by billDue, so returns beyond one bill's due
        // do not lower another's. Collections are set against the sum instead: dues of 300 and 200
        // less 150 collected leave 350.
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
        // Returns refunded in another way leave the payable alone. Dues of 1000, less 400 paid and
        // a credit return of 100, leave 500; the final floor turns an overpaid supplier into zero.
        if (back->supplierId == partyId && back->refundMode == "credit_adjustment") {
            due -= back->total();
        }
    }
    return std::max(0.0, r2(due));
}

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
            // A bill of 500 with 100 cash and 50 UPI adds 350. Returns are not taken off here, as
            // billDue does, but in the next loop and on their own date.
            f.creditSales += std::max(0.0, r2(b->total - r2(b->cashPaid + b->upiPaid)));
        }
        // This stands outside the status test, so the part paid at once on a credit bill also
        // reaches the drawer figures.
        f.cashSales += b->cashPaid;
        f.upiSales += b->upiPaid;
    }
    for (const auto& r : s.salesReturns) {
        // The return's own date decides, not the bill's. Goods sold yesterday and brought back
        // today lower today's sales, which can even become negative.
        if (!onDay(r->date, day)) {
            continue;
        }
        if (r->refundMode == "credit_adjustment") {
            f.creditSales -= r->total;
        } else {
            f.cashSales -= r->cashRefund;
            f.upiSales -= r->upiRefund;
        }
        // Money received with a return is added whichever refund mode it has, hence its place
        // after the branch.
        f.cashSales += r->cashReceived;
        f.upiSales += r->upiReceived;
    }
    for (const auto& p : s.purchases) {
        // The conditional below picks one of two fields and the sum is added to that field;
        // without its parentheses the addition would belong to the cash side alone. Any mode other
        // than "upi" counts as cash.
        if (onDay(p->date, day)) {
            (p->paymentMode == "upi" ? f.upiPurchasePayments : f.cashPurchasePayments) +=
                p->paidAmount;
            ++f.purchases;
        }
    }
    for (const auto& r : s.purchaseReturns) {
        // A refund from a supplier is netted against purchase payments. A credit adjustment is
        // left out because it lowers the payable and not the money paid out.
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
    // Rounding once at the end keeps the rounding of single additions from piling up. A new money
    // field in DayFigures has to join this list, or it stays unrounded.
    for (double* sum :
         {&f.cashSales, &f.upiSales, &f.creditSales, &f.cashCollections, &f.upiCollections,
          &f.cashPurchasePayments, &f.upiPurchasePayments, &f.cashSupplierPayments,
          &f.upiSupplierPayments, &f.cashExpenses, &f.upiExpenses}) {
        *sum = r2(*sum);
    }
    return f;
}

QString labelText(QWidget* parent, const QString& name) {
    auto* label = childOf<QLabel>(parent, name);
    // The placeholder, such as "<no cardFigures>", lets a comparison fail with a readable message.
    // A null parent ends here too, because childOf accepts one.
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

void clickInView(QAbstractItemView* view, const QPoint& at) {
    // `at` is in viewport coordinates, so the cursor needs it mapped to the screen while the click
    // takes it as it is. The click goes to the viewport, where an item view receives its mouse
    // events.
    QCursor::setPos(view->viewport()->mapToGlobal(at));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void choose(ShopDay& day, QDialog& dialog, const QString& comboName, const QString& text) {
    auto* combo = childOf<QComboBox>(&dialog, comboName);
    if (!combo) {
        // This failure is not fatal: the caller carries on with the combo unchanged.
        ADD_FAILURE() << "no " << comboName.toStdString() << " in "
                      << dialog.objectName().toStdString();
        return;
    }
    day.choose(combo, text);
}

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
        // The kind is tested before the bill is read, since the list can hold entries that are not
        // bills.
        if (entry && entry->kind == BillingHistoryEntry::Kind::bill &&
            entry->bill->billNumber == billNumber) {
            const QModelIndex index = model->index(row);
            // Scrolling comes first because the rectangle of a row out of view lies outside the
            // viewport, where a click would miss it. The pending events then run before the row is
            // measured.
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

bool billsPageLists(ShopDay& day, const std::function<bool(const BillingHistoryEntry&)>& matches) {
    auto* list = day.find<QListView>(QStringLiteral("billsHistoryList"));
    // A missing list or another kind of model simply gives false and records no failure, unlike
    // clickBillAction, so callers can also use this to check that an entry is absent.
    auto* model = list ? qobject_cast<BillsHistoryModel*>(list->model()) : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const BillingHistoryEntry* entry = model->entryAt(row);
        if (entry && matches(*entry)) {
            return true;
        }
    }
    return false;
}

void closePartyList(ShopDay& day) {
    // Does nothing when no list is open, so openPartyDetails can call it first from any state.
    if (day.find(QStringLiteral("partyListBack"))) {
        day.click(QStringLiteral("partyListBack"));
        day.waitGone(QStringLiteral("partyListScreen"));
    }
}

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
    // The row is clicked only once the search has narrowed the list to exactly this party, so a
    // late filter cannot open someone else's details. If the search also matches a second party,
    // the count stays at 2 and the wait runs out.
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

void expectPartyDetails(ShopDay& day, const char* card, const BillingParty& party,
                        const QStringList& lines, const QString& newestBalance) {
    // Adds the party's name to every failure reported until the function ends, which tells apart
    // calls for different parties.
    SCOPED_TRACE(party.name + " details");
    QDialog* details = openPartyDetails(day, card, party);
    ASSERT_NE(details, nullptr);
    const QString text = visibleText(details);
    for (const QString& line : lines) {
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n in:\n" << text.toStdString();
    }
    // childOf gives the first visible tile, so the check relies on the newest entry being listed
    // first.
    auto* newest = childOf<QLabel>(details, QStringLiteral("ledgerTile"));
    ASSERT_NE(newest, nullptr) << "no ledger entries";
    EXPECT_TRUE(newest->text().endsWith(newestBalance))
        << newest->text().toStdString() << "\n should end with " << newestBalance.toStdString();
    ASSERT_TRUE(day.answerDialog(QStringLiteral("partyDetailsDialog"), nullptr,
                                 QStringLiteral("closeButton")));
    closePartyList(day);
}

void expectPartyCards(ShopDay& day, const BillingStoreSnapshot& s) {
    double outstanding = 0;
    double payable = 0;
    double purchased = 0;
    for (const auto& p : s.parties) {
        if (p->type == "borrower") {
            // Each party's figure is floored at zero before it is added: one borrower owing 100
            // and another overpaid by 50 make 100, not 50.
            outstanding += borrowerOutstanding(s, p->id);
        } else if (p->type == "supplier") {
            payable += supplierPayable(s, p->id);
            for (const auto& purchase : s.purchases) {
                if (purchase->supplierId == p->id) {
                    // Purchases count at their full total, whatever was paid or sent back since.
                    purchased += purchase->total();
                }
            }
        }
    }
    const QString borrowers = QStringLiteral("Outstanding ") + rupees(outstanding);
    const QString suppliers = QStringLiteral("Payable ") + rupees(payable) +
                              QStringLiteral(" | Purchased ") + rupees(purchased);
    ASSERT_TRUE(day.openSection(QStringLiteral("Parties & Ledgers")));
    // Reads the labels afresh at each call, so the wait below sees the cards change and the
    // failure message shows their latest text.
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
            // A focus that is already selected is not clicked again, and the wait below then
            // succeeds at once.
            if (!button->isSelected()) {
                day.click(button);
            }
            // The buttons are listed again on each try instead of keeping the clicked one, so the
            // wait still works if the page replaces them.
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

void sellForCash(ShopDay& day, const BillingProduct& product, int quantity) {
    ASSERT_TRUE(day.openSection(QStringLiteral("Billing")));
    // An empty sale slot (the purchase and transfer slots are not sales).
    SlotTileView* free = nullptr;
    for (auto* tile : day.findAll<SlotTileView>(QStringLiteral("desktopSlotTile"))) {
        const BillDraft* draft = day.controller().drafts().find(tile->slot());
        // A slot without a draft is as good as one with an empty draft. Taking a filled one would
        // mix this sale with lines already entered.
        if (tile->slot() >= 1 && (!draft || draft->isEmpty())) {
            free = tile;
            break;
        }
    }
    ASSERT_NE(free, nullptr) << "no empty sale slot";
    ASSERT_TRUE(day.selectSlot(free->slot()));
    // Counted before anything is entered, as the base for the wait at the end, which needs exactly
    // one bill more.
    const std::size_t billsBefore = day.snapshot().bills.size();
    ASSERT_TRUE(day.enterLine(q(product.name), quantity));
    // F9 from the entry field saves the slot as paid.
    day.key(day.find(QStringLiteral("billingProductField")), Qt::Key_F9);
    // The payment question comes before the save confirmation, and both must be answered before
    // the bill can be expected in the store.
    ASSERT_TRUE(day.answerDialog(QStringLiteral("paidPaymentDialog"), nullptr,
                                 QStringLiteral("cashButton")));
    ASSERT_TRUE(day.answerDialog(QStringLiteral("saveBillConfirmation"), nullptr,
                                 QStringLiteral("saveOnlyButton")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return day.snapshot().bills.size() == billsBefore + 1; }, kWaitMs))
        << "the cash bill was not saved";
}

}  // namespace lumbrisk::shopday::afternoon
