/*
 * Drives the return, refund mode, split payment and exchange dialogs with simulated clicks and
 * keys, then reads back label texts, focus, the dialog result and the draft or answer that comes
 * out. Child widgets are found by object name, so those names and the exact English texts are part
 * of what is tested. Messages a dialog raises through its overlay callback are collected in
 * AdjustmentOverlays, which has to outlive the dialog holding that callback. Most exchange tests
 * share a fixture that shows the dialog over three stocked products; the other tests build their
 * own dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "billing/billing_views_support.h"
#include "billing/sales_adjustments/sales_adjustment_dialogs.h"
#include "billing/views/payment_dialogs.h"

#include "dashboard/dashboard_test_records.h"
#include "support/event_loop.h"
#include "support/small_screen.h"
#include "support/task_runner.h"
#include "ui/widgets/field_refusal.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_kit.h"

namespace lumbrisk::testing {

using billing_views_test::grabIfAsked;
using test::bill;
using test::product;
using test::records;
using test::soldLine;

namespace {

// Sets only the counter stock and the sale price; the remaining fields keep what product() gives
// them.
BillingProduct stocked(std::string id, std::string name, double counter, double price) {
    BillingProduct p = product(std::move(id), std::move(name));
    p.counterStock = counter;
    p.salePrice = price;
    return p;
}

// A label that does not exist yields a marker text, so a renamed label fails a comparison instead
// of crashing the test on a null pointer.
QString labelText(const QWidget& root, const char* name) {
    const auto* label = root.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing>");
}

// The n-th widget of a type with an object name, in creation order.
template <typename W>
W* nth(const QWidget& root, const char* name, int n) {
    // Each row repeats the same object names, so the index picks the row: 0 is the first bill line
    // offered, 1 the second.
    const QList<W*> all = root.findChildren<W*>(name);
    return n < all.size() ? all[n] : nullptr;
}

// An earlier return of bill "b1"'s first line: one Tea at Rs 10.
BillingSalesReturn teaReturnedEarlier() {
    BillingSalesReturn earlier;
    earlier.originalBillId = "b1";
    BillingSalesReturnItem back;
    back.originalLineIndex = 0;
    back.productId = "p-Tea";
    back.productName = "Tea";
    back.quantity = 1;
    back.rate = 10;
    back.allocatedGrossAmount = 10;
    earlier.items = {back};
    earlier.subtotal = earlier.total = 10;
    return earlier;
}

// Keeps overlay messages in the order they were raised. The callback captures this, so the object
// must not move or be destroyed while a dialog can still call it; declaring it ahead of the dialog
// gives the right order of destruction.
struct AdjustmentOverlays {
    std::vector<std::string> texts;
    BillingOverlayCallback callback() {
        return [this](const QString& text) { texts.push_back(text.toStdString()); };
    }
};

// The bill is 2 Tea at 10 and 1 Cake at 50, so 70 gross, less a discount of 7. Returning
// everything has to hand back the whole discount as well: subtotal 70, discount 7, total 63.
TEST(SalesReturnDialogView, RowsStepWithinWhatIsLeftAndContinueHandsTheDraft) {
    BillingBill b = bill("b1", {soldLine("Tea", 2, 10), soldLine("Cake", 1, 50)});
    b.billNumber = 17;
    b.discountAmount = 7;
    b.total = 63;
    // The indexes say which bill lines are offered, and the empty list means no earlier returns.
    // The three empty texts leave title, amount label and button caption to the dialog's defaults.
    SalesReturnRequest request{b, {0, 1}, {}, "", "", ""};
    AdjustmentOverlays overlays;
    SalesReturnDialog dialog(request, overlays.callback());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Return Bill #17");
    EXPECT_EQ(labelText(dialog, "returnAvailable"), "Available return qty 3");
    EXPECT_EQ(labelText(dialog, "returnAmount"), "Refund amount Rs 0.00");
    // The bill carries a discount, so its line shows even while nothing is chosen yet.
    EXPECT_TRUE(dialog.findChild<QLabel*>("returnDiscount")->isVisibleTo(&dialog));

    // Continue with nothing chosen: refused, the dialog stays.
    auto* confirm = dialog.findChild<QPushButton*>("returnConfirm");
    EXPECT_TRUE(confirm->isEnabled());
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(overlays.texts, (std::vector<std::string>{"Select at least one item to return."}));
    EXPECT_TRUE(dialog.isVisible());

    auto* teaMinus = nth<QToolButton>(dialog, "returnMinus", 0);
    auto* teaPlus = nth<QToolButton>(dialog, "returnPlus", 0);
    // Nothing is chosen at the start, so there is nothing for minus to take off.
    EXPECT_FALSE(teaMinus->isEnabled());
    QTest::mouseClick(teaPlus, Qt::LeftButton);
    QTest::mouseClick(teaPlus, Qt::LeftButton);
    EXPECT_FALSE(teaPlus->isEnabled());  // both cups chosen
    // Row 1 is the Cake; this button takes all that is left of the line in one click.
    QTest::mouseClick(nth<QPushButton>(dialog, "returnAll", 1), Qt::LeftButton);
    EXPECT_EQ(nth<QLabel>(dialog, "returnQuantity", 0)->text(), "2");
    EXPECT_EQ(nth<QLabel>(dialog, "returnRowAmount", 1)->text(), "Rs 50.00");
    EXPECT_EQ(nth<QLabel>(dialog, "returnRowFigures", 0)->text(),
              "Sold 2 | Returned 0 | Available 2");
    EXPECT_EQ(labelText(dialog, "returnAmount"), "Refund amount Rs 63.00");
    EXPECT_EQ(labelText(dialog, "returnDiscount"), "Discount reversed on selected items: Rs 7.00");
    dialog.findChild<QPlainTextEdit*>("returnNote")->setPlainText("  damp  ");
    grabIfAsked(&dialog, QStringLiteral("sales_return_dialog"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Stops the test when no draft was handed out, because the checks below dereference it.
    ASSERT_TRUE(dialog.draft());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.draft()->items.size(), 2u);
    EXPECT_DOUBLE_EQ(dialog.draft()->subtotal, 70);
    EXPECT_DOUBLE_EQ(dialog.draft()->discountAmount, 7);
    EXPECT_DOUBLE_EQ(dialog.draft()->total, 63);
    EXPECT_EQ(dialog.draft()->note, "damp");
}

// A bill of many lines on a small counter screen: the rows scroll, Cancel
// and Continue stay in view.
TEST(SalesReturnDialogView, ALongBillFitsASmallScreenWithItsButtonsInView) {
    std::vector<BillingBillItem> lines;
    std::vector<std::size_t> rows;
    // All thirty lines are offered for return, so the dialog has thirty rows to lay out.
    for (int i = 0; i < 30; ++i) {
        lines.push_back(soldLine("Item " + std::to_string(i), 1, 10));
        rows.push_back(static_cast<std::size_t>(i));
    }
    SalesReturnDialog dialog(SalesReturnRequest{bill("b1", lines), rows, {}, "", "", ""}, {});
    EXPECT_TRUE(fitsSmallScreen(&dialog, {dialog.findChild<QPushButton*>("cancelButton"),
                                          dialog.findChild<QPushButton*>("returnConfirm")}));
}

// The only Tea has already come back, so nothing is left to return. Here Continue is disabled
// outright, whereas with something left it stays enabled and refuses an empty choice with a
// message. The three texts in the request replace the default title, amount label and button
// caption.
TEST(SalesReturnDialogView, ExchangeTextsAndAFullyReturnedBill) {
    BillingBill b = bill("b1", {soldLine("Tea", 1, 10)});
    b.billNumber = 4;
    const BillingSalesReturn earlier = teaReturnedEarlier();
    SalesReturnRequest request{
        b, {0}, {earlier}, "Exchange Bill #4", "Return value", "Select return items"};
    SalesReturnDialog dialog(request, {});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Exchange Bill #4");
    EXPECT_EQ(labelText(dialog, "returnAmount"), "Return value Rs 0.00");
    auto* confirm = dialog.findChild<QPushButton*>("returnConfirm");
    // Only the end of the caption is compared, which leaves open what the button shows in front of
    // the text.
    EXPECT_TRUE(confirm->text().endsWith("Select return items"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(dialog.findChild<QToolButton*>("returnPlus")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("returnAll")->isEnabled());
    // No discount is set on this bill, so the discount line stays hidden.
    EXPECT_FALSE(dialog.findChild<QLabel*>("returnDiscount")->isVisibleTo(&dialog));
}

// The dialog opens on the quantity of the first line that can come back;
// the keys step it, and Enter in the note never confirms the refund.
TEST(SalesReturnDialogView, OpensOnTheFirstReturnableQuantityThatTheKeysStep) {
    // Both are installed before the dialog is shown, because the test checks where the focus lands
    // on opening and that Enter on the focused plus button steps the quantity.
    installDialogFirstFieldFocus();
    installEnterClicksFocusedButton();
    BillingBill b = bill("b1", {soldLine("Tea", 1, 10), soldLine("Cake", 3, 50)});
    const BillingSalesReturn earlier = teaReturnedEarlier();
    SalesReturnDialog dialog(SalesReturnRequest{b, {0, 1}, {earlier}, "", "", ""}, {});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus can only be checked after activation and after pending events have run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    spinEventLoop(2);
    auto* cakePlus = nth<QToolButton>(dialog, "returnPlus", 1);
    // The one Tea was returned earlier and its buttons are disabled, so the focus passes over row
    // 0 and lands on the Cake.
    ASSERT_EQ(QApplication::focusWidget(), cakePlus);
    // Return and the keypad's Enter are different keys in Qt. Both have to step, which takes the
    // Cake from 0 to 2 of the 3 sold.
    QTest::keyClick(cakePlus, Qt::Key_Return);
    QTest::keyClick(cakePlus, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(nth<QLabel>(dialog, "returnQuantity", 1)->text(), "2");
    auto* note = dialog.findChild<QPlainTextEdit*>("returnNote");
    note->setFocus(Qt::TabFocusReason);
    QTest::keyClick(note, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.draft());
}

// The first pass offers credit and clicks that button; the second does not offer it, so the button
// must not exist at all and split is clicked instead.
TEST(ModeChoiceDialogs, CreditAdjustmentOnlyWhenOfferedAndEachButtonAnswersItsMode) {
    for (const bool credit : {true, false}) {
        std::unique_ptr<ModeChoiceDialog> dialog(makeRefundModeDialog(12.5, credit));
        dialog->show();
        EXPECT_EQ(labelText(*dialog, "modeAmount"), "Refund: Rs 12.50");
        EXPECT_EQ(dialog->findChild<QPushButton*>("refundCredit") != nullptr, credit);
        QTest::mouseClick(dialog->findChild<QPushButton*>(credit ? "refundCredit" : "refundSplit"),
                          Qt::LeftButton);
        EXPECT_EQ(dialog->choice(), credit ? "credit_adjustment" : "split");
    }
    std::unique_ptr<ModeChoiceDialog> receive(makeExchangeReceiveModeDialog(30));
    receive->show();
    EXPECT_EQ(receive->windowTitle(), "Extra payment received by");
    EXPECT_EQ(labelText(*receive, "modeAmount"), "Extra amount: Rs 30.00");
    // Cancel leaves the choice empty, so a caller can tell it from every mode.
    QTest::mouseClick(receive->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(receive->choice());
    EXPECT_EQ(receive->result(), QDialog::Rejected);
}

// A refund split goes through the counter's one split dialog.
TEST(SalesAdjustmentSplitView, CashWithinTheTotalAndTheRestAsUpi) {
    const UpiSplitRequest request = UpiSplitRequest::refund(80);
    AdjustmentOverlays overlays;
    QWidget screen;
    screen.show();
    SalesAdjustmentWidgetUi ui(&screen, overlays.callback());
    // Registered before the split is started, so that it is in place when the dialog opens. Its
    // click on Continue at the end is what lets the waiting task finish with an answer.
    billing_views_test::whenDialogShown<UpiSplitDialog>("upiSplitDialog", [&](UpiSplitDialog* d) {
        const UpiSplitDialog& dialog = *d;
        EXPECT_EQ(labelText(dialog, "payableLine"), "Refund: Rs 80.00");
        EXPECT_EQ(labelText(dialog, "upiPartValue"), "Rs 80.00");
        QLineEdit* cash = dialog.findChild<QLineEdit*>("cashField");
        // A negative cash amount must not push the UPI part above the payable 80.
        cash->setText("-5");
        EXPECT_EQ(labelText(dialog, "upiPartValue"), "Rs 80.00");
        // Looks the refusal up afresh on every call and treats a missing line as empty text, so
        // one helper shows both that a refusal appeared and that it went away.
        const auto refusal = [cash] {
            const auto* line = qobject_cast<const QLabel*>(fieldRefusalLine(cash));
            return line ? line->text().toStdString() : std::string();
        };
        // One text serves both ends of the range: -5 lies below 0, and 80.01 further down is just
        // above the payable 80.
        d->submit();
        EXPECT_EQ(refusal(), "Cash amount cannot be more than the payable total.");
        // Typing removes the old refusal even though the new amount is wrong too; it is judged
        // only at the next submit().
        cash->setText("80.01");
        EXPECT_EQ(refusal(), "");
        d->submit();
        EXPECT_EQ(refusal(), "Cash amount cannot be more than the payable total.");
        // Shown in the dialog, not in a banner over its figures.
        EXPECT_TRUE(overlays.texts.empty());
        EXPECT_FALSE(dialog.answer());
        // The UPI part is the remainder: 80 - 30.25 = 49.75.
        cash->setText("30.25");
        EXPECT_EQ(labelText(dialog, "upiPartValue"), "Rs 49.75");
        QTest::mouseClick(dialog.findChild<QPushButton*>("continueButton"), Qt::LeftButton);
    });
    auto splitting = ui.splitPayment(request);
    const std::optional<PaymentSplit> answer = run(std::move(splitting));
    ASSERT_TRUE(answer);
    EXPECT_DOUBLE_EQ(answer->cash, 30.25);
    EXPECT_DOUBLE_EQ(answer->upi, 49.75);
}

// Shows the exchange dialog over Tea (stock 5, Rs 12), Biscuit (stock 2000000, Rs 25) and Cake
// (stock 3, Rs 40). Members are constructed in the order they are declared, and the dialog is
// given overlays.callback(), so overlays has to stay declared before dialog.
class SalesExchangeDialogView : public ::testing::Test {
protected:
    SalesExchangeDialogView()
        : dialog(SalesExchangeRequest{records<BillingProduct>(
                     {stocked("p1", "Tea", 5, 12), stocked("p2", "Biscuit", 2000000, 25),
                      stocked("p3", "Cake", 3, 40)})},
                 overlays.callback()) {
        dialog.show();
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        spinEventLoop();
    }
    // Events are processed after each key, so focus moves and list updates have settled before the
    // next check.
    void key(QWidget* target, int code) {
        QTest::keyClick(target, static_cast<Qt::Key>(code));
        spinEventLoop();
    }
    // A line's button; the lines are drawn anew after every change.
    void click(const char* name) {
        // The button is looked up again for each click, since a pointer kept from an earlier click
        // could belong to a line that has been replaced. With several lines this acts on the first
        // match.
        QTest::mouseClick(dialog.findChild<QToolButton*>(name), Qt::LeftButton);
        spinEventLoop();
    }
    AdjustmentOverlays overlays;
    SalesExchangeDialog dialog;
};

// One dialog is used throughout and later steps build on earlier ones: the 3 Teas added first are
// what makes the second add too many and what the steppers start from.
TEST_F(SalesExchangeDialogView, TypeDownEnterQuantityEnterAddsAndReturnsToSearch) {
    QLineEdit* search = dialog.searchField();
    QLineEdit* quantity = dialog.quantityField();
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(labelText(dialog, "exchangePicked"), "Select a stock product from the list below.");
    EXPECT_EQ(dialog.productList()->model()->rowCount(), 3);
    // The list is sorted by name (Biscuit, Cake, Tea) and starts with row 0 highlighted, so three
    // Downs visit 1, 2 and 0, and the Up that follows lands on 2, the Tea.
    key(search, Qt::Key_Down);
    key(search, Qt::Key_Down);
    key(search, Qt::Key_Down);  // wraps to the first row
    EXPECT_EQ(dialog.selection().highlight(), 0u);
    key(search, Qt::Key_Up);  // wraps to the last
    EXPECT_EQ(dialog.selection().highlight(), 2u);
    key(search, Qt::Key_Return);  // picks Tea, focus to the quantity
    ASSERT_NE(dialog.selection().picked(), nullptr);
    EXPECT_EQ(dialog.selection().picked()->name, "Tea");
    EXPECT_EQ(labelText(dialog, "exchangePicked"), "Tea | Stock 5");
    EXPECT_EQ(QApplication::focusWidget(), quantity);
    quantity->setText("3");
    key(quantity, Qt::Key_Enter);
    ASSERT_EQ(dialog.selection().lines().size(), 1u);
    EXPECT_EQ(dialog.selection().lines()[0]->quantity(), 3);
    EXPECT_EQ(QApplication::focusWidget(), search);
    // The quantity goes back to 1 for the next product, and the total is 3 x 12 = 36.
    EXPECT_EQ(quantity->text(), "1");
    EXPECT_EQ(labelText(dialog, "exchangeTotal"), "Rs 36.00");

    // Too many: the planner's text, nothing added, the pick stays.
    QTest::keyClicks(search, "tea");
    key(search, Qt::Key_Return);
    // 3 Teas are already on the line and the stock is 5, so 3 more would need 6.
    quantity->setText("3");
    key(quantity, Qt::Key_Return);
    ASSERT_EQ(overlays.texts.size(), 1u);
    EXPECT_NE(overlays.texts[0].find("Tea needs"), std::string::npos) << overlays.texts[0];
    EXPECT_EQ(dialog.selection().lines()[0]->quantity(), 3);
    EXPECT_NE(dialog.selection().picked(), nullptr);

    // Escape in the quantity field only goes back to the search.
    key(quantity, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_TRUE(dialog.isVisible());
    // Escape with a search clears it; again on an empty field closes.
    key(search, Qt::Key_Escape);
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(dialog.selection().picked(), nullptr);
    EXPECT_TRUE(dialog.isVisible());

    // Line steppers: plus past the stock is refused, minus at 1 removes.
    click("exchangeLinePlus");
    click("exchangeLinePlus");
    EXPECT_EQ(dialog.selection().lines()[0]->quantity(), 5);
    // The two clicks before took the line from 3 to 5, the whole stock, so this one must change
    // nothing.
    click("exchangeLinePlus");
    EXPECT_EQ(dialog.selection().lines()[0]->quantity(), 5);
    // One message came from the refused add, the second from the refused plus.
    EXPECT_EQ(overlays.texts.size(), 2u);
    grabIfAsked(&dialog, QStringLiteral("sales_exchange_dialog"));

    dialog.findChild<QPlainTextEdit*>("exchangeNote")->setPlainText(" size ");
    QTest::mouseClick(dialog.findChild<QPushButton*>("exchangeSave"), Qt::LeftButton);
    ASSERT_TRUE(dialog.draft());
    EXPECT_EQ(dialog.draft()->items.size(), 1u);
    // 5 Teas at 12 make 60, and the note below arrives without its surrounding blanks.
    EXPECT_DOUBLE_EQ(dialog.draft()->total, 60);
    EXPECT_EQ(dialog.draft()->note, "size");
}

// Biscuit has 2000000 in stock, so the limit met here is the largest quantity that can be entered,
// 999999, and not the stock.
TEST_F(SalesExchangeDialogView, QuantityBoundsAndEmptyRefusals) {
    QLineEdit* search = dialog.searchField();
    QLineEdit* quantity = dialog.quantityField();
    QTest::mouseClick(dialog.findChild<QPushButton*>("exchangeSave"), Qt::LeftButton);
    EXPECT_EQ(overlays.texts, (std::vector<std::string>{"Add at least one exchange item."}));
    EXPECT_FALSE(dialog.draft());

    struct Case {
        const char* typed;
        std::int64_t added;
    };
    for (const Case& c :
         {Case{"0", 1}, Case{"1", 1}, Case{"999999", 999999}, Case{"1000000", 999999}}) {
        QTest::keyClicks(search, "biscuit");
        key(search, Qt::Key_Return);
        quantity->setText(c.typed);
        key(quantity, Qt::Key_Return);
        ASSERT_EQ(dialog.selection().lines().size(), 1u) << c.typed;
        EXPECT_EQ(dialog.selection().lines()[0]->quantity(), c.added) << c.typed;
        // Each case has to start without lines; otherwise the next add would meet the Biscuits
        // already there and the quantity would no longer show what was typed.
        dialog.selection().remove(0);
    }

    QTest::keyClicks(search, "zzzz");
    EXPECT_EQ(dialog.productList()->model()->rowCount(), 0);
    EXPECT_TRUE(dialog.findChild<QLabel*>("exchangeNoProducts")->isVisibleTo(&dialog));
    // No row matches, so there is nothing to highlight or pick, and the add itself has to answer
    // with a message.
    dialog._add();
    EXPECT_EQ(overlays.texts.back(), "No matching stock product found.");
    // The first Escape only clears the search; the second meets an empty field and rejects the
    // dialog.
    key(search, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    key(search, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(SalesExchangeDialogScroll, TheHighlightedRowGlidesIntoView) {
    std::vector<BillingProduct> many;
    for (int i = 0; i < 30; ++i) {
        // Numbers from 100 keep every name at three digits, so sorting by name keeps the order of
        // the loop. With 0 to 29, "Item 10" would sort before "Item 2".
        many.push_back(stocked("p" + std::to_string(i), "Item " + std::to_string(100 + i), 5, 1));
    }
    SalesExchangeDialog dialog(SalesExchangeRequest{records<BillingProduct>(many)}, {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListView* list = dialog.productList();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    QTest::keyClick(dialog.searchField(), Qt::Key_Up);  // wraps to the last row
    ASSERT_EQ(dialog.selection().highlight(), 29u);
    // The list scrolls gradually, so the position is polled for up to three seconds instead of
    // being checked once.
    EXPECT_TRUE(spinUntil(
        [&] {
            // visualRect() is in viewport coordinates, so containment in the viewport's rectangle
            // means the whole row can be seen, not just an edge of it.
            const QRect row = list->visualRect(list->model()->index(29, 0));
            return list->viewport()->rect().contains(row);
        },
        std::chrono::seconds(3)));
    QTest::keyClick(dialog.searchField(), Qt::Key_Down);  // back to the first
    EXPECT_TRUE(spinUntil([&] { return list->verticalScrollBar()->value() == 0; },
                          std::chrono::seconds(3)));
}

}  // namespace
}  // namespace lumbrisk::testing
