/*
 * Drives the payment, discount and save dialogs through their real widgets and checks what each
 * hands back to its caller. A test usually registers a handler with whenDialogShown, then starts
 * the matching ask function and lets testing::run carry the task to its answer; the handler does
 * the typing and clicking while the dialog is up. Registration has to come first, and locals
 * captured by reference have to outlive the run. Widgets are found by object name, so those names
 * are part of what the tests depend on. An empty answer stands for a dialog left without a choice,
 * and refusals are expected inside the dialog, not in the overlay callback. The refused-amount
 * table builds its dialogs directly, because it checks focus and layout instead of answers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "billing/billing_views_support.h"
#include "billing/views/payment_dialogs.h"
#include "support/refused_field.h"
#include "support/tab_walk.h"
#include "support/task_runner.h"
#include "ui/widgets/field_refusal.h"
#include "ui/widgets/key_kit.h"

namespace lumbrisk {
namespace {

using namespace billing_views_test;

// findChild searches all descendants and gives null for an unknown name. Callers use the result
// unchecked, so the name has to exist in the dialog at hand; tests for an absent widget call
// findChild themselves.
QPushButton* button(QWidget* root, const char* name) {
    return root->findChild<QPushButton*>(name);
}
QString text(QWidget* root, const char* name) {
    return root->findChild<QLabel*>(name)->text();
}
QLineEdit* edit(QWidget* root, const char* name) {
    return root->findChild<QLineEdit*>(name);
}

// The refusal shown under the field `name`, or nothing.
QString refusalUnder(QWidget* root, const char* name) {
    return testing::refusalUnder(edit(root, name));
}

// Collects the messages a dialog sends to the billing overlay. The callback captures this, so the
// object must stay in place and outlive the dialog that holds the callback.
struct Overlays {
    std::vector<QString> seen;
    BillingOverlayCallback callback() {
        return [this](const QString& t) { seen.push_back(t); };
    }
};

TEST(PaidPaymentDialogView, TipChipsReplaceTheTipAndANegativeTipStaysOpen) {
    QWidget window;
    window.show();
    Overlays overlays;
    whenDialogShown<PaidPaymentDialog>("paidPaymentDialog", [&](PaidPaymentDialog* d) {
        grabIfAsked(d, QStringLiteral("dialog_paid_payment"));
        EXPECT_EQ(text(d, "dialogTitle"), "Payment received by?");
        QLineEdit* tip = edit(d, "tipField");
        // The starting tip of 12.5 is written with two decimals.
        EXPECT_EQ(tip->text(), "12.50");
        EXPECT_EQ(text(d, "tipSummaryBillTotal"), "Rs 480.00");
        // A typed 35 followed by the 20 chip must leave 20, not 55 or 3520, and the payable
        // follows: 480 + 20 = 500.
        tip->clear();
        QTest::keyClicks(tip, "35");
        button(d, "tipChip20")->click();
        EXPECT_EQ(tip->text(), "20");
        EXPECT_EQ(text(d, "tipSummaryTip"), "Rs 20.00");
        EXPECT_EQ(text(d, "tipSummaryPayable"), "Rs 500.00");
        // The zero chip empties the field instead of writing 0 into it.
        button(d, "tipChip0")->click();
        EXPECT_EQ(tip->text(), "");
        EXPECT_EQ(button(d, "tipChip10")->text(), "+Rs 10");
        EXPECT_EQ(button(d, "tipChip0")->text(), "No tip");
        QTest::keyClicks(tip, "-5");
        // While a negative tip is being typed the summary counts it as nothing; it is refused only
        // when a payment button is pressed.
        EXPECT_EQ(text(d, "tipSummaryTip"), "Rs 0.00");
        button(d, "cashButton")->click();
        EXPECT_TRUE(d->isVisible());
        // The refused text stays in the field so the cashier can correct it.
        EXPECT_EQ(tip->text(), "-5");
        EXPECT_EQ(refusalUnder(d, "tipField"), "Tip amount cannot be negative.");
        // Changing the text is enough to clear the message, before another submit. The tip rounds
        // to 12.35, so the payable is 480 + 12.35 = 492.35.
        tip->setText("12.345");
        EXPECT_EQ(refusalUnder(d, "tipField"), "");
        EXPECT_EQ(text(d, "tipSummaryPayable"), "Rs 492.35");
        button(d, "upiButton")->click();
    });
    auto task = askPaidPayment(&window, PaidPaymentRequest{480, 12.5, true}, overlays.callback());
    // The answer carries the rounded 12.35 although the field still held 12.345.
    EXPECT_EQ(testing::run(std::move(task)), (PaidPaymentChoice{"upi", 12.35}));
    // Shown in the dialog, not in a banner over it.
    EXPECT_TRUE(overlays.seen.empty());
}

TEST(PaidPaymentDialogView, WithoutTipsOnlyTheModesAndEscapeAnswersNothing) {
    QWidget window;
    window.show();
    whenDialogShown<PaidPaymentDialog>("paidPaymentDialog", [](PaidPaymentDialog* d) {
        // With tips off the field is not created at all, rather than hidden.
        EXPECT_EQ(d->findChild<QLineEdit*>("tipField"), nullptr);
        EXPECT_EQ(text(d, "paymentHint"), "Choose how the payment was received.");
        EXPECT_GE(d->width(), 380);
        button(d, "cashButton")->click();
    });
    // The request still carries a tip of 25, but with tips off the answer must hold 0.
    auto cash = askPaidPayment(&window, PaidPaymentRequest{480, 25, false}, {});
    EXPECT_EQ(testing::run(std::move(cash)), (PaidPaymentChoice{"cash", 0}));

    whenDialogShown<PaidPaymentDialog>("paidPaymentDialog", [](PaidPaymentDialog* d) {
        // Enter presses no button.
        QTest::keyClick(d, Qt::Key_Return);
        // Still open after Enter, so the empty answer below comes from Escape.
        EXPECT_TRUE(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    auto escaped = askPaidPayment(&window, PaidPaymentRequest{480, 0, true}, {});
    // Escape gives an empty optional, which the caller can tell from a payment with a tip of 0.
    EXPECT_FALSE(testing::run(std::move(escaped)).has_value());
}

// A scanner's Enter never pays: not in a field, nor on the button the
// dialog opened on. A button the cashier tabbed to takes Enter.
TEST(PaidPaymentDialogView, EnterPaysOnlyOnAButtonTheCashierChose) {
    // Set up before the dialog opens, so it is already in force for the key presses in the
    // handler.
    installEnterClicksFocusedButton();
    QWidget window;
    window.show();
    whenDialogShown<PaidPaymentDialog>("paidPaymentDialog", [](PaidPaymentDialog* d) {
        // Qt gives a widget keyboard focus only inside the active window, so the focus steps below
        // need the dialog to be active first.
        QApplication::setActiveWindow(d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        QLineEdit* tip = d->findChild<QLineEdit*>("tipField");
        // The reason is what separates the cases: OtherFocusReason is focus the cashier did not
        // move by Tab, while the UPI button further down gets TabFocusReason.
        tip->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(tip, Qt::Key_Return);
        QPushButton* cash = button(d, "cashButton");
        cash->setFocus(Qt::OtherFocusReason);
        // Key_Enter with the keypad modifier is the keypad's key, Key_Return the main one; neither
        // may pay from here.
        QTest::keyClick(cash, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(d->isVisible());
        QPushButton* upi = button(d, "upiButton");
        upi->setFocus(Qt::TabFocusReason);
        // An accepted Enter may close and delete the dialog, which would leave d dangling.
        // QPointer turns null in that case, so the check below is valid either way.
        QPointer<PaidPaymentDialog> open(d);
        QTest::keyClick(upi, Qt::Key_Return);
        if (open && open->isVisible()) {
            open->reject();  // Enter was not taken: answer nothing at once
        }
    });
    auto task = askPaidPayment(&window, PaidPaymentRequest{480, 0, true}, {});
    // UPI as the answer also shows that the two earlier presses were ignored, since Enter on the
    // cash button would have ended the dialog with cash.
    EXPECT_EQ(testing::run(std::move(task)), (PaidPaymentChoice{"upi", 0}));
}

TEST(UpiSplitDialogView, TheCashPartLeavesTheRestAsUpiWithinThePayable) {
    QWidget window;
    window.show();
    Overlays overlays;
    // The texts come from the request, so the checks below expect these same words on the labels.
    // The 500 is split as it stands, with the tip of 20 passed through to the answer.
    UpiSplitRequest request{500,
                            20,
                            "UPI / Split Payment",
                            "Payable",
                            "Cash paid",
                            "UPI / Online paid",
                            "Enter cash received, if any. The remaining amount is counted as "
                            "UPI/online."};
    whenDialogShown<UpiSplitDialog>("upiSplitDialog", [&](UpiSplitDialog* d) {
        grabIfAsked(d, QStringLiteral("dialog_upi_split"));
        EXPECT_EQ(text(d, "dialogTitle"), "UPI / Split Payment");
        EXPECT_EQ(text(d, "payableLine"), "Payable: Rs 500.00");
        EXPECT_EQ(text(d, "cashFieldLabel"), "Cash paid");
        EXPECT_EQ(text(d, "upiLabel"), "UPI / Online paid");
        EXPECT_EQ(text(d, "upiPartValue"), "Rs 500.00");
        QLineEdit* cash = edit(d, "cashField");
        // Cash starts at 0, which puts the whole 500 on UPI.
        EXPECT_EQ(cash->text(), "0");
        // A negative cash part must not raise the UPI figure to 503; it stays at 500 until
        // Continue refuses the text.
        cash->setText("-3");
        EXPECT_EQ(text(d, "upiPartValue"), "Rs 500.00");
        button(d, "continueButton")->click();
        EXPECT_EQ(refusalUnder(d, "cashField"),
                  "Cash amount cannot be more than the payable total.");
        // Half a rupee over the payable: editing clears the old message, and the next Continue
        // brings it back for the new value.
        cash->setText("500.5");
        EXPECT_EQ(refusalUnder(d, "cashField"), "");
        button(d, "continueButton")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(refusalUnder(d, "cashField"),
                  "Cash amount cannot be more than the payable total.");
        cash->setText("100");
        EXPECT_EQ(text(d, "upiPartValue"), "Rs 400.00");
        // The amount is valid at this point, so the dialog staying open shows that Enter in the
        // field does not submit. Continue has to be pressed.
        QTest::keyClick(cash, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        button(d, "continueButton")->click();
    });
    auto task = askUpiSplit(&window, request, overlays.callback());
    EXPECT_EQ(testing::run(std::move(task)), (PaymentSplit{100, 400, 20}));
    EXPECT_TRUE(overlays.seen.empty());
}

TEST(WaiterTipDialogView, AnswersTheTypedTip) {
    QWidget window;
    window.show();
    whenDialogShown<WaiterTipAmountDialog>("waiterTipDialog", [](WaiterTipAmountDialog* d) {
        EXPECT_EQ(text(d, "dialogTitle"), "Estimate tip");
        EXPECT_EQ(button(d, "confirmButton")->text(), "Print Estimate");
        EXPECT_EQ(text(d, "tipNote"), "Tip is kept separate from sales and stock reports.");
        EXPECT_EQ(edit(d, "tipField")->text(), "25");
        // Two chips in a row must not add up: the tip goes from 25 to 10 to 50, and the answer is
        // 50 rather than 60.
        button(d, "tipChip10")->click();
        button(d, "tipChip50")->click();
        button(d, "confirmButton")->click();
    });
    auto task =
        askWaiterTip(&window, WaiterTipInputs{300, 25, "Estimate tip", "Print Estimate"}, {});
    EXPECT_EQ(testing::run(std::move(task)), 50);
}

TEST(CreditBillDialogView, PicksABorrowerAndSplitsWhatWasPaidNow) {
    QWidget window;
    window.show();
    Overlays overlays;
    CreditBillRequest request;
    request.billTotal = 1000;
    request.borrowers = {{"b-1", "Asha", "98765", "borrower"}, {"b-2", "Ravi", "", "borrower"}};
    whenDialogShown<CreditBillDialog>("creditBillDialog", [&](CreditBillDialog* d) {
        grabIfAsked(d, QStringLiteral("dialog_credit_bill"));
        EXPECT_EQ(text(d, "billTotalLine"), "Bill total Rs 1000.00");
        auto* list = d->findChild<QListWidget*>("borrowerList");
        // A failed ASSERT returns from this handler only, not from the test, so the remaining
        // steps in the dialog would be skipped.
        ASSERT_EQ(list->count(), 2);
        // With neither a selection nor a name, the refusal appears under the search field, where a
        // borrower would be looked up.
        button(d, "saveButton")->click();
        EXPECT_EQ(refusalUnder(d, "searchField"), "Select or add a borrower.");
        // A tile picks its borrower.
        d->selectBorrower("b-1");
        EXPECT_EQ(text(d, "selectedBorrower"), "Selected: Asha");
        // A search that drops the borrower clears the selection.
        edit(d, "searchField")->setText("Ravi");
        EXPECT_FALSE(d->selectedId().has_value());
        // isVisibleTo asks whether the label would show inside the dialog, whatever the state of
        // the windows around it.
        edit(d, "searchField")->setText("zzzzzz");
        EXPECT_TRUE(d->findChild<QLabel*>("noMatch")->isVisibleTo(d));
        edit(d, "searchField")->clear();
        // Emits the list's own signal in place of a mouse click. The search was cleared first, so
        // row 0 is Asha again.
        list->itemClicked(list->item(0));
        EXPECT_EQ(d->selectedId(), "b-1");
        // The buttons share a parent, and its visibility stands for the whole mode row: hidden
        // while nothing is paid now, shown once 300 is typed.
        QWidget* modes = d->findChild<QPushButton*>("modeSplit")->parentWidget();
        EXPECT_FALSE(modes->isVisibleTo(d));
        QLineEdit* paid = edit(d, "paidNowField");
        QTest::keyClicks(paid, "300");
        EXPECT_EQ(text(d, "receivedLine"), "Received now: Rs 300.00");
        // 1000 less the 300 received leaves 700 due.
        EXPECT_EQ(text(d, "dueLine"), "Remaining due: Rs 700.00");
        EXPECT_TRUE(modes->isVisibleTo(d));
        button(d, "modeSplit")->click();
        EXPECT_EQ(d->mode(), "split");
        // The cash part is taken from what is paid now, not from the bill: 300 - 100 = 200 for
        // UPI. For the same reason the 400 below is refused, although the bill is 1000.
        edit(d, "splitCashField")->setText("100");
        EXPECT_EQ(text(d, "splitUpiLine"), "UPI part: Rs 200.00");
        edit(d, "splitCashField")->setText("400");
        button(d, "saveButton")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(refusalUnder(d, "splitCashField"),
                  "Cash part cannot be more than paid now amount.");
        edit(d, "splitCashField")->setText("100");
        button(d, "saveButton")->click();
    });
    auto task = askCreditBill(&window, request, overlays.callback(), [] { return "new"; });
    const std::optional<CreditBillSelection> answer = testing::run(std::move(task));
    ASSERT_TRUE(answer.has_value());
    // An existing borrower keeps the stored id; "new" from the id callback would mean a second
    // borrower had been made.
    EXPECT_EQ(answer->borrower.id, "b-1");
    EXPECT_EQ(answer->paidNow, (PaymentSplit{100, 200, 0}));
    EXPECT_TRUE(overlays.seen.empty());
}

// A keyboard-only cashier chooses an existing borrower: Tab from the search
// into the list, Down, then Enter or Space on the row (the dialog stays for
// Save), or Save straight away with the row highlighted. A search that
// leaves one borrower leaves Down nowhere to go, yet the row the list took
// the keys on is highlighted and Save takes it, also when the list takes
// the keys again after the search was typed on.
TEST(CreditBillDialogView, AnExistingBorrowerIsChosenByKeys) {
    QWidget window;
    window.show();
    CreditBillRequest request;
    request.billTotal = 500;
    // Ravi is the second of three, so an answer of b-2 cannot come from simply taking the first
    // row of the full list.
    request.borrowers = {{"b-1", "Asha", "98765", "borrower"},
                         {"b-2", "Ravi", "", "borrower"},
                         {"b-3", "Meena", "", "borrower"}};
    // Each way of reaching the row gets a fresh dialog and fresh overlays, so no selection carries
    // over from the previous round.
    for (const testing::ListKeyWay& c : testing::listKeyWays(QStringLiteral("Ravi"))) {
        SCOPED_TRACE(c.name());
        Overlays overlays;
        whenDialogShown<CreditBillDialog>("creditBillDialog", [&](CreditBillDialog* d) {
            QApplication::setActiveWindow(d);
            auto* list = d->findChild<QListWidget*>("borrowerList");
            EXPECT_TRUE(testing::keyIntoList(edit(d, "searchField"), list, c.search, c.again));
            // In a Qt item view the current row and the selected row are separate states. Both
            // have to hold, or the keys would act on a row that is not highlighted.
            EXPECT_TRUE(list->currentItem() && list->currentItem()->isSelected());
            // Ways with a key choose the row explicitly and must keep the dialog open. Ways
            // without one go straight to Save, which then has to take the highlighted row.
            if (c.key) {
                QTest::keyClick(list, *c.key);
                EXPECT_TRUE(d->isVisible());
                EXPECT_EQ(d->selectedId(), "b-2");
                EXPECT_EQ(text(d, "selectedBorrower"), "Selected: Ravi");
            }
            button(d, "saveButton")->click();
        });
        auto task = askCreditBill(&window, request, overlays.callback(), [] { return "new"; });
        const std::optional<CreditBillSelection> answer = testing::run(std::move(task));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->borrower.id, "b-2");
        EXPECT_TRUE(overlays.seen.empty());
    }
}

TEST(CreditBillDialogView, WithoutBorrowersOnlyANewOneCanBeEntered) {
    QWidget window;
    window.show();
    whenDialogShown<CreditBillDialog>("creditBillDialog", [](CreditBillDialog* d) {
        // An empty borrower list leaves nothing to search, so the field is not created and only
        // the name entry remains.
        EXPECT_EQ(d->findChild<QLineEdit*>("searchField"), nullptr);
        QTest::keyClicks(edit(d, "nameField"), "Ravi");
        button(d, "saveButton")->click();
    });
    auto task = askCreditBill(&window, CreditBillRequest{500, {}}, {}, [] { return "new"; });
    const std::optional<CreditBillSelection> answer = testing::run(std::move(task));
    ASSERT_TRUE(answer.has_value());
    // The id comes from the callback and the phone stays empty, as none was typed.
    EXPECT_EQ(answer->borrower, (BillingParty{"new", "Ravi", "", "borrower"}));
    // An untouched paid now field means no payment at all, which is not the same as a split of
    // zeros.
    EXPECT_FALSE(answer->paidNow.has_value());
}

TEST(CreditBillDialogView, APaidNowAmountThatIsNoNumberIsRefusedOnTheDialog) {
    QWidget window;
    window.show();
    Overlays overlays;
    whenDialogShown<CreditBillDialog>("creditBillDialog", [](CreditBillDialog* d) {
        QTest::keyClicks(edit(d, "nameField"), "Ravi");
        // Letters stand where the zeros belong. The name is filled in first, as a missing borrower
        // would be reported before the amount.
        QTest::keyClicks(edit(d, "paidNowField"), "2oo");
        button(d, "saveButton")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(refusalUnder(d, "paidNowField"), "Enter a valid paid now amount.");
        edit(d, "paidNowField")->setText("200");
        button(d, "saveButton")->click();
    });
    auto task = askCreditBill(&window, CreditBillRequest{650, {}}, overlays.callback(),
                              [] { return "new"; });
    const std::optional<CreditBillSelection> answer = testing::run(std::move(task));
    ASSERT_TRUE(answer.has_value());
    // No mode was chosen, so this also fixes cash as the starting mode: all 200 lands in the cash
    // part.
    EXPECT_EQ(answer->paidNow, (PaymentSplit{200, 0, 0}));
    EXPECT_TRUE(overlays.seen.empty());
}

// Text that is no amount: every figure worked out from it says so, and the
// key press that submits it leaves the focus in the field with the text
// selected, the message under it and the total and buttons in sight.
TEST(PaymentDialogsView, ARefusedAmountKeepsTheKeysAndNoFigureCountsItAsZero) {
    // One row per amount field. It names the field and the bad text, the button that submits, the
    // figure worked out from the field, and the total that must stay uncovered by the message.
    struct Case {
        const char* what;
        std::function<QDialog*(QWidget*)> make;
        // Fills in what must be valid before the field under test is reached. Left empty where the
        // dialog needs nothing, so it is checked before the call.
        std::function<void(QDialog*)> prepare;
        const char* field;
        const char* typed;
        const char* button;
        const char* figure;
        QString figureText;
        const char* total;
        QString refusal;
    };
    UpiSplitRequest split{
        256, 0, "UPI / Split Payment", "Payable", "Cash paid", "UPI / Online paid", "hint"};
    const std::vector<Case> cases = {
        {"split cash",
         [split](QWidget* p) -> QDialog* { return new UpiSplitDialog(split, {}, p); },
         {},
         "cashField",
         "2oo",
         "continueButton",
         "upiPartValue",
         "Enter a valid amount",
         "payableLine",
         "Enter a valid cash amount."},
        {"tip of a paid bill",
         [](QWidget* p) -> QDialog* {
             return new PaidPaymentDialog(PaidPaymentRequest{480, 0, true}, {}, p);
         },
         {},
         "tipField",
         "1o",
         "cashButton",
         "tipSummaryPayable",
         "Enter a valid amount",
         "tipSummaryBillTotal",
         "Enter a valid tip amount."},
        {"tip of an estimate",
         [](QWidget* p) -> QDialog* {
             return new WaiterTipAmountDialog(WaiterTipInputs{300, 0, "Estimate tip", "Print"}, {},
                                              p);
         },
         {},
         "tipField",
         "5O",
         "confirmButton",
         "tipSummaryTip",
         "Enter a valid amount",
         "tipSummaryBillTotal",
         "Enter a valid tip amount."},
        {"paid now of a credit bill",
         [](QWidget* p) -> QDialog* {
             // No borrowers are given, so the prepare step has to type a name to get past the
             // borrower check.
             return new CreditBillDialog(
                 CreditBillRequest{650, {}}, {}, [] { return "n"; }, p);
         },
         [](QDialog* d) { edit(d, "nameField")->setText("Ravi"); }, "paidNowField", "2oo",
         "saveButton", "receivedLine", "Received now: Enter a valid amount", "billTotalLine",
         "Enter a valid paid now amount."},
        {"cash part of a credit bill's split",
         [](QWidget* p) -> QDialog* {
             return new CreditBillDialog(
                 CreditBillRequest{650, {}}, {}, [] { return "n"; }, p);
         },
         [](QDialog* d) {
             edit(d, "nameField")->setText("Ravi");
             // The paid now amount goes in before split mode is chosen, because the cash part is
             // measured against it.
             edit(d, "paidNowField")->setText("300");
             // The cast holds because make in this same row built a CreditBillDialog.
             static_cast<CreditBillDialog*>(d)->setMode("split");
         },
         "splitCashField", "1oo", "saveButton", "splitUpiLine", "UPI part: Enter a valid amount",
         "billTotalLine", "Enter a valid cash amount."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.show();
        // The window is passed as parent, so an ASSERT that returns early still leaves an owner to
        // free the dialog. On the normal path close() at the end of the round does it.
        QDialog* d = c.make(&window);
        d->setAttribute(Qt::WA_DeleteOnClose);
        // The focus check further down is meaningless unless the dialog is the active window.
        ASSERT_TRUE(testing::showActive(d));
        if (c.prepare) {
            c.prepare(d);
        }
        QLineEdit* field = edit(d, c.field);
        field->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(text(d, c.figure), c.figureText);
        QPushButton* submit = button(d, c.button);
        // Submitted by key rather than click(), because the checks below are about where the
        // keyboard focus ends up after the refusal.
        testing::pressWithSpace(submit);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field);
        // With the whole text selected, the next typing replaces it. The "20" typed near the end
        // of the round depends on this: otherwise "2oo" would become "2oo20".
        EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(refusalUnder(d, c.field), c.refusal);
        QWidget* line = fieldRefusalLine(field);
        ASSERT_NE(line, nullptr);
        // Widgets with different parents have geometries in different coordinates. Mapping each
        // rectangle into the dialog makes them comparable.
        const auto inDialog = [d](const QWidget* w) {
            return QRect(w->mapTo(d, QPoint(0, 0)), w->size());
        };
        EXPECT_FALSE(inDialog(line).intersects(inDialog(d->findChild<QLabel*>(c.total))));
        EXPECT_FALSE(inDialog(line).intersects(inDialog(submit)));
        // The dialog grew for the line: the figure is not squeezed under it.
        QLabel* figure = d->findChild<QLabel*>(c.figure);
        // A label that wraps needs a height that depends on its actual width, so its size hint is
        // not a fair minimum. The hint is used only for labels whose height does not depend on
        // width.
        EXPECT_GE(figure->height(), figure->hasHeightForWidth()
                                        ? figure->heightForWidth(figure->width())
                                        : figure->sizeHint().height());
        // Mended, the message goes and the figure is a figure again.
        QTest::keyClicks(field, "20");
        // 20 is valid in each row, for instance under the 256 payable and under the 300 paid now,
        // so the message has to go.
        EXPECT_EQ(refusalUnder(d, c.field), "");
        // The figure differs from row to row, so only the currency mark is checked, with the text
        // printed on failure.
        EXPECT_TRUE(text(d, c.figure).contains(QStringLiteral("Rs ")))
            << text(d, c.figure).toStdString();
        d->close();
    }
}

TEST(ItemDiscountDialogView, TypingIsLimitedToTwoDecimalsAndEnterApplies) {
    QWidget window;
    window.show();
    whenDialogShown<ItemDiscountDialog>("itemDiscountDialog", [](ItemDiscountDialog* d) {
        grabIfAsked(d, QStringLiteral("dialog_item_discount"));
        EXPECT_EQ(text(d, "dialogTitle"), "Item discount");
        EXPECT_EQ(text(d, "itemName"), "Shirt");
        // The dialog opens with a discount of 0, so there is nothing to remove and no button for
        // it.
        EXPECT_EQ(d->findChild<QPushButton*>("removeDiscountButton"), nullptr);
        EXPECT_EQ(text(d, "discountValueLabel"), "Line discount amount");
        QLineEdit* value = edit(d, "discountValueField");
        EXPECT_EQ(value->text(), "");
        // Enter submits here, unlike in the payment dialogs, and an empty field is refused. The
        // gross is 3 x 33.335 = 100.005, which gives the limit of 100.01.
        QTest::keyClick(value, Qt::Key_Return);
        EXPECT_EQ(text(d, "discountError"), "Enter an amount from 0 to 100.01.");
        // Keys arrive one at a time: the text is accepted up to 12.34, then the final 5 is
        // rejected as a third decimal. Typing also clears the error.
        QTest::keyClicks(value, "12.345");
        EXPECT_EQ(value->text(), "12.34");
        EXPECT_TRUE(text(d, "discountError").isEmpty());
        // A second point and a letter are both rejected, so the text stays as it was.
        QTest::keyClicks(value, ".a");
        EXPECT_EQ(value->text(), "12.34");
        value->selectAll();
        QTest::keyClicks(value, "50");
        EXPECT_EQ(text(d, "previewDiscount"), "Item discount: \u221250.00");
        // Index 1 is percent. The typed 50 is kept and only its meaning changes: half of 100.005
        // is 50.0025, shown as 50.00. That matches the rupee preview, so the label and the final
        // answer are what tell the types apart.
        d->findChild<QComboBox*>("discountTypeChoice")->setCurrentIndex(1);
        EXPECT_EQ(text(d, "discountValueLabel"), "Discount %");
        EXPECT_EQ(value->text(), "50");
        // Half of the gross now, not 50 rupees.
        EXPECT_EQ(text(d, "previewDiscount"), "Item discount: \u221250.00");
        // The full percentage must leave exactly 0.00 even though the gross has a third decimal.
        value->setText("100");
        EXPECT_EQ(text(d, "previewAfter"), "After item discount: 0.00");
        value->setText("50");
        // The keypad's Enter applies the discount too; the refused attempt above used Return.
        QTest::keyClick(value, Qt::Key_Enter);
    });
    auto task = askItemDiscount(&window, ItemDiscountInputs{"Shirt", 3 * 33.335, "amount", 0});
    EXPECT_EQ(testing::run(std::move(task)), (ItemDiscountChoice{"percent", 50}));
}

TEST(ItemDiscountDialogView, RemoveDiscountAnswersAZeroAmount) {
    QWidget window;
    window.show();
    whenDialogShown<ItemDiscountDialog>("itemDiscountDialog", [](ItemDiscountDialog* d) {
        // An existing discount fills the field with two decimals and brings the remove button with
        // it.
        EXPECT_EQ(edit(d, "discountValueField")->text(), "10.00");
        EXPECT_EQ(text(d, "discountValueLabel"), "Discount %");
        button(d, "removeDiscountButton")->click();
    });
    auto task = askItemDiscount(&window, ItemDiscountInputs{"Shirt", 200, "percent", 10});
    // Removal answers with a real choice of value 0 instead of an empty optional, and its type is
    // amount although the dialog opened on percent.
    EXPECT_EQ(testing::run(std::move(task)), (ItemDiscountChoice{"amount", 0}));
}

TEST(SaveBillConfirmationView, PaidBillsOfferPrintingAndEscapeSavesNothing) {
    QWidget window;
    window.show();
    // The final flag decides whether printing is offered and goes with the "Save Paid" wording;
    // the credit bill below sets it to false.
    SaveBillConfirmation paid{"Save paid bill?",
                              "Bill #7 for Bill 1",
                              {"Items: 1", "Qty: 2", "Total: Rs 480.00", "Type: Cash"},
                              "Save Paid saves only. Save & Print also prints the paid receipt.",
                              true};
    whenDialogShown<SaveBillConfirmationDialog>(
        "saveBillConfirmation", [](SaveBillConfirmationDialog* d) {
            grabIfAsked(d, QStringLiteral("dialog_save_paid"));
            EXPECT_EQ(text(d, "dialogTitle"), "Save paid bill?");
            EXPECT_EQ(text(d, "confirmHeading"), "Bill #7 for Bill 1");
            // Compares the whole list, so a missing, extra or reordered line fails.
            EXPECT_EQ(visibleTexts(d, "confirmLine"),
                      (QStringList{"Items: 1", "Qty: 2", "Total: Rs 480.00", "Type: Cash"}));
            EXPECT_EQ(button(d, "saveOnlyButton")->text(), "Save Paid");
            // "&&" is how a button writes "&" rather than a shortcut mark.
            EXPECT_EQ(button(d, "saveAndPrintButton")->text(), "Save && Print");
            button(d, "saveAndPrintButton")->click();
        });
    auto printing = askSaveBillConfirmation(&window, paid);
    EXPECT_EQ(testing::run(std::move(printing)), BillSaveAction::saveAndPrint);

    whenDialogShown<SaveBillConfirmationDialog>("saveBillConfirmation",
                                                [](SaveBillConfirmationDialog* d) {
                                                    // Return must not save the bill, so a stray Enter
                                                    // leaves the question open. Escape then closes it
                                                    // with no action.
                                                    QTest::keyClick(d, Qt::Key_Return);
                                                    EXPECT_TRUE(d->isVisible());
                                                    QTest::keyClick(d, Qt::Key_Escape);
                                                });
    auto escaped = askSaveBillConfirmation(&window, paid);
    EXPECT_FALSE(testing::run(std::move(escaped)).has_value());

    // An empty note and a false flag: the note label and the print button are then not created at
    // all.
    SaveBillConfirmation credit{
        "Save credit bill?", "Bill #8 for Bill 2", {"Due: Rs 700.00"}, "", false};
    whenDialogShown<SaveBillConfirmationDialog>(
        "saveBillConfirmation", [](SaveBillConfirmationDialog* d) {
            EXPECT_EQ(d->findChild<QPushButton*>("saveAndPrintButton"), nullptr);
            EXPECT_EQ(d->findChild<QLabel*>("confirmNote"), nullptr);
            EXPECT_EQ(button(d, "saveOnlyButton")->text(), "Save Credit");
            // Counts every button in the dialog, so adding one for credit bills makes this fail.
            // One of the two is the save button.
            EXPECT_EQ(d->findChildren<QPushButton*>().size(), 2);
            button(d, "saveOnlyButton")->click();
        });
    auto saving = askSaveBillConfirmation(&window, credit);
    EXPECT_EQ(testing::run(std::move(saving)), BillSaveAction::saveOnly);
}

TEST(SavedPrintFailureView, SaysTheBillIsSavedUntilOk) {
    QWidget window;
    window.show();
    // Looked up as a plain QDialog, so the object name is what identifies it.
    whenDialogShown<QDialog>("savedPrintFailureDialog", [](QDialog* d) {
        EXPECT_EQ(text(d, "dialogTitle"), "Bill saved; receipt not printed");
        EXPECT_EQ(text(d, "failureText"),
                  "The paid bill and stock changes are already saved. Open Bills and reprint "
                  "this saved bill. Do not create it again.");
        button(d, "okButton")->click();
    });
    // There is no answer to compare. The run finishing after the OK click is what shows that the
    // button ends the dialog.
    testing::run(showSavedPaidPrintFailureDialog(&window));
}

}  // namespace
}  // namespace lumbrisk
