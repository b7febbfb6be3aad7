/*
 * Drives the party dialogs as a user would, by setting fields, clicking buttons and sending keys,
 * then checks the texts shown and the record each dialog hands back. Widgets are found by object
 * name, so those names are part of what the tests rely on. Messages records what a dialog says
 * through its ports, and NoCommits answers its storage calls. Tests that check focus or send keys
 * first show the dialog as the active window; the others mostly work on a dialog that is not
 * shown. The money figures are chosen so that each expected sum can be worked out by hand from the
 * records given.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "parties/party_records.h"
#include "parties/views/party_dialogs.h"
#include "support/event_loop.h"
#include "support/refused_field.h"
#include "support/tab_walk.h"
#include "ui/widgets/field_refusal.h"
#include "ui/widgets/focus_kit.h"

namespace lumbrisk {
namespace {

using test::day;

// A picture of the dialog, for looking at by eye, when asked for.
void keepPicture(QWidget& dialog, const QString& name, QSize size) {
    // The resize happens even when no picture is asked for, so the checks that follow run at the
    // same size either way.
    dialog.resize(size);
    const QString dir = qEnvironmentVariable("LUMBRISK_PAGE_PICTURES");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        dialog.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
}

// Collects the texts a dialog sends to the overlay and to the snack bar in separate lists, so a
// test can also show that nothing was sent. The ports point back at this object, so it has to
// outlive the dialogs that use them; the tests declare it first for that reason.
struct Messages {
    std::vector<std::string> overlay;
    std::vector<std::string> snackBar;

    PartyScreenPorts ports() {
        // Overlay, snack bar and id source, in the order of the port fields. The id counter lives
        // inside the lambda, so each call of ports() starts again at id-1 and dialogs given
        // separate ports do not shift each other's ids.
        return {[this](const std::string& text) { overlay.push_back(text); },
                [this](const std::string& text) { snackBar.push_back(text); },
                [n = 0]() mutable { return "id-" + std::to_string(++n); }};
    }
};

// Finds a descendant by type and object name. A missing one is recorded as a failure with its
// name, using EXPECT because ASSERT cannot be used in a function that returns a value; the caller
// then gets null.
template <typename T>
T* viewChild(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The refusal shown under the field `name`, or nothing.
std::string refusalUnder(QWidget& dialog, const char* name) {
    return testing::refusalUnder(viewChild<QLineEdit>(dialog, name)).toStdString();
}

// A name of spaces alone counts as blank. The refusal appears under the field, not in the overlay,
// and leaves no party behind; the same dialog can then be corrected and saved.
TEST(PartyViewsTest, PartyDialogRefusesABlankName) {
    Messages messages;
    PartyDialog dialog(std::nullopt, "supplier", messages.ports());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Supplier"));
    EXPECT_EQ(viewChild<QLabel>(dialog, "typeBanner")->text(), QStringLiteral("Type: Supplier"));
    EXPECT_EQ(viewChild<QLabel>(dialog, "phoneFieldLabel")->text(),
              QStringLiteral("Phone optional"));
    viewChild<QLineEdit>(dialog, "nameField")->setText(QStringLiteral("  "));
    viewChild<QPushButton>(dialog, "saveButton")->click();
    EXPECT_EQ(refusalUnder(dialog, "nameField"), "Enter party name.");
    EXPECT_TRUE(messages.overlay.empty());
    EXPECT_FALSE(dialog.party());
    viewChild<QLineEdit>(dialog, "nameField")->setText(QStringLiteral(" Sharma Traders "));
    viewChild<QLineEdit>(dialog, "phoneField")->setText(QStringLiteral("98450 12345"));
    keepPicture(dialog, QStringLiteral("party_dialog"), {420, 300});
    viewChild<QPushButton>(dialog, "saveButton")->click();
    ASSERT_TRUE(dialog.party());
    // The name comes back without its outer spaces, while the space inside the phone number stays.
    // The id is the first one from the port, so the refused save before it used none up.
    EXPECT_EQ(*dialog.party(), (BillingParty{"id-1", "Sharma Traders", "98450 12345", "supplier"}));
}

// Covers the picker's two ways to a borrower, choosing from the list and adding a new one, and
// which field is blamed when neither is complete.
TEST(PartyViewsTest, BorrowerPickerSelectsAndFilters) {
    Messages messages;
    BorrowerPickerDialog dialog(
        {{"a", "Ravi Kumar", "98450", "borrower"}, {"b", "Meena Stores", "", "borrower"}},
        messages.ports());
    auto* list = viewChild<QListWidget>(dialog, "borrowerList");
    ASSERT_EQ(list->count(), 2);
    QSignalSpy clicked(list, &QListWidget::itemClicked);
    // The signal is emitted directly, so no mouse position or shown window is needed. Row 1 is the
    // second borrower, Meena Stores.
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(viewChild<QLabel>(dialog, "selectedBorrower")->text(),
              QStringLiteral("Selected: Meena Stores"));
    keepPicture(dialog, QStringLiteral("borrower_picker"), {420, 520});
    viewChild<QLineEdit>(dialog, "searchField")->setText(QStringLiteral("ravi"));
    EXPECT_EQ(list->count(), 1);
    // The search for ravi, which ignores case, drops Meena Stores from the list and her selection
    // with it. isHidden() is used because isVisible() is false for every child of a dialog that
    // has not been shown.
    EXPECT_TRUE(viewChild<QLabel>(dialog, "selectedBorrower")->isHidden());
    viewChild<QLineEdit>(dialog, "searchField")->clear();
    // Clearing the search does not bring the selection back, so Save has nothing to take and
    // blames the search field.
    viewChild<QPushButton>(dialog, "saveButton")->click();
    EXPECT_EQ(refusalUnder(dialog, "searchField"), "Select or add a borrower.");
    // A phone number alone is enough to count as starting a new borrower, so the refusal moves
    // from the search field to the missing name.
    viewChild<QLineEdit>(dialog, "phoneField")->setText(QStringLiteral("98450"));
    viewChild<QPushButton>(dialog, "saveButton")->click();
    EXPECT_EQ(refusalUnder(dialog, "nameField"), "Enter borrower name.");
    EXPECT_TRUE(messages.overlay.empty());

    // With no borrowers on offer the list is not created at all, rather than shown empty.
    BorrowerPickerDialog empty({}, messages.ports());
    EXPECT_EQ(empty.findChild<QListWidget*>(), nullptr);
    EXPECT_EQ(viewChild<QLabel>(empty, "newHeading")->text(), QStringLiteral("Add borrower"));
}

// Tabs from the search field into the list and moves one row down, as a
// cashier does: the second row is highlighted.
QListWidget* highlightSecondRow(QDialog& dialog, const char* listName) {
    auto* list = viewChild<QListWidget>(dialog, listName);
    QTest::keyClick(viewChild<QLineEdit>(dialog, "searchField"), Qt::Key_Tab);
    // Holds only while the dialog is the active window, so callers must have shown it with
    // showActive() first.
    EXPECT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    return list;
}

// An existing borrower is chosen by keys: Enter or Space on a row choose it
// and leave the picker open for Save; Save takes a row only highlighted.
// The one borrower a search leaves (Down has nowhere to go) is highlighted
// as the list takes the keys, also a second time after the search was
// typed on, and Save takes it.
TEST(PartyViewsTest, BorrowerPickerChoosesByKeysAndSaveTakesTheHighlightedRow) {
    Messages messages;
    const std::vector<BillingParty> offered = {{"a", "Ravi Kumar", "98450", "borrower"},
                                               {"b", "Meena Stores", "", "borrower"},
                                               {"c", "Asha", "", "borrower"}};
    // Each way gets a new dialog, so a choice or search from one round cannot help the next. All
    // of them must end on Meena Stores, id b, which is row 1 of the full list.
    for (const testing::ListKeyWay& c : testing::listKeyWays(QStringLiteral("Meena"))) {
        SCOPED_TRACE(c.name());
        BorrowerPickerDialog dialog(offered, messages.ports());
        ASSERT_TRUE(testing::showActive(&dialog));
        auto* list = viewChild<QListWidget>(dialog, "borrowerList");
        EXPECT_TRUE(testing::keyIntoList(viewChild<QLineEdit>(dialog, "searchField"), list,
                                         c.search, c.again));
        // Being current is not enough: the row must also be selected, or the user would not see
        // which borrower Save is about to take.
        EXPECT_TRUE(list->currentItem() && list->currentItem()->isSelected());
        // Ways without a key go straight to Save and so test the row that is only highlighted.
        if (c.key) {
            QTest::keyClick(list, *c.key);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(viewChild<QLabel>(dialog, "selectedBorrower")->text(),
                      QStringLiteral("Selected: Meena Stores"));
            // The keys stay on the chosen row.
            EXPECT_EQ(list->currentRow(), 1);
        }
        viewChild<QPushButton>(dialog, "saveButton")->click();
        ASSERT_TRUE(dialog.borrower());
        EXPECT_EQ(dialog.borrower()->id, "b");
    }
    EXPECT_TRUE(messages.overlay.empty());
}

// "Collect borrower payment": Enter or Space on a row take that borrower,
// as a tap does (Enter never closes the picker empty-handed).
TEST(PartyViewsTest, CollectionPickerTakesTheRowEnterOrSpaceIsOn) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        CollectionPickerDialog picker({{{"B", "Ravi Kumar", "98450", "borrower"}, 1250.5},
                                       {{"C", "Meena Stores", "", "borrower"}, 310}});
        ASSERT_TRUE(testing::showActive(&picker));
        QListWidget* list = highlightSecondRow(picker, "optionList");
        QTest::keyClick(list, key);
        // This picker has no separate Save step here: the key press alone accepts it. keyClick()
        // delivers the event before it returns, so the result can be read at once.
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        ASSERT_TRUE(picker.choice());
        EXPECT_EQ(picker.choice()->borrower.id, "C");
    }
}

// The outstanding is passed as a difference of two doubles, which need not equal the double
// written 66.73. The exact comparison of the saved amount therefore shows that it was brought to
// whole paise, not passed on as computed.
TEST(PartyViewsTest, CollectionDialogPrefillsTheRoundedOutstanding) {
    Messages messages;
    CollectionDialog dialog({"B", "Ravi Kumar", "", "borrower"}, 100.0 - 33.27, day(5),
                            messages.ports());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Collect from Ravi Kumar"));
    EXPECT_EQ(viewChild<QLabel>(dialog, "outstandingPanel")->text(),
              QStringLiteral("Outstanding Rs 66.73"));
    EXPECT_EQ(viewChild<QLineEdit>(dialog, "amountField")->text(), QStringLiteral("66.73"));
    keepPicture(dialog, QStringLiteral("collection_dialog"), {420, 360});
    // The second entry of the mode list is stored as upi.
    viewChild<QComboBox>(dialog, "modeChoice")->setCurrentIndex(1);
    viewChild<QPushButton>(dialog, "saveButton")->click();
    ASSERT_TRUE(dialog.collection());
    EXPECT_EQ(dialog.collection()->amount, 66.73);
    EXPECT_EQ(dialog.collection()->paymentMode, "upi");

    CollectionPickerDialog picker({{{"B", "Ravi Kumar", "98450", "borrower"}, 1250.5},
                                   {{"C", "Meena Stores", "", "borrower"}, 310}});
    keepPicture(picker, QStringLiteral("collection_picker"), {420, 360});
    viewChild<QLineEdit>(picker, "searchField")->setText(QStringLiteral("zzzz"));
    // No option contains zzzz, so the notice must be unhidden; as above, the picker itself is not
    // shown.
    EXPECT_FALSE(viewChild<QLabel>(picker, "noMatch")->isHidden());
}

// Answers every commit with stored at once, without suspending or keeping the record. It lets a
// supplier payment dialog be built without a store; nothing can be checked through it about what
// was saved.
class NoCommits final : public PartyCommits {
public:
    QCoro::Task<DashboardCommitResult> upsertParty(BillingParty) override {
        co_return DashboardCommitResult::stored();
    }
    QCoro::Task<DashboardCommitResult> saveCollection(BillingCollection) override {
        co_return DashboardCommitResult::stored();
    }
    QCoro::Task<DashboardCommitResult> saveSupplierPayment(BillingSupplierPayment) override {
        co_return DashboardCommitResult::stored();
    }
    QCoro::Task<DashboardCommitResult> savePurchaseReturn(BillingPurchaseReturn) override {
        co_return DashboardCommitResult::stored();
    }
};

// Purchases of 300 and 250 less an earlier payment of 200 leave 350, the amount offered. The
// earlier payment names no invoice, so all 200 of it is reported as unallocated.
TEST(PartyViewsTest, SupplierPaymentAllocationSubtitle) {
    Messages messages;
    NoCommits commits;
    SupplierPaymentSaver::Inputs inputs{
        {"S", "Sharma Traders", "", "supplier"},
        day(5),
        {test::purchase("a", day(1), 300, 0, "INV-7"), test::purchase("b", day(2), 250, 0)},
        {test::supplierPayment("old", day(3), 200)},
        {}};
    SupplierPaymentDialog dialog(inputs, 350, commits, messages.ports());
    EXPECT_EQ(viewChild<QLineEdit>(dialog, "amountField")->text(), QStringLiteral("350.00"));
    EXPECT_TRUE(viewChild<QLabel>(dialog, "unallocatedWarning")
                    ->text()
                    .startsWith(QStringLiteral("Earlier payments of Rs 200.00 are unallocated.")));
    // Opened before the fields are looked up. There is one allocation field for each of the two
    // purchases.
    viewChild<QPushButton>(dialog, "allocationToggle")->setChecked(true);
    const auto fields = dialog.findChildren<QLineEdit*>(QStringLiteral("allocationField"));
    ASSERT_EQ(fields.size(), 2);
    // 300 and 100 make 400 against a payment of 350, so the rest is shown as -50.00;
    // over-allocation is displayed with its sign, not cut off at zero.
    fields[0]->setText(QStringLiteral("300"));
    fields[1]->setText(QStringLiteral("100"));
    EXPECT_TRUE(viewChild<QPushButton>(dialog, "allocationToggle")
                    ->text()
                    .endsWith(QStringLiteral("Unallocated Rs -50.00")));
    keepPicture(dialog, QStringLiteral("supplier_payment"), {440, 620});
    // Text that is not a number replaces the figure with a prompt, instead of being counted as
    // zero.
    fields[1]->setText(QStringLiteral("x"));
    EXPECT_TRUE(viewChild<QPushButton>(dialog, "allocationToggle")
                    ->text()
                    .endsWith(QStringLiteral("Check allocation amounts")));
}

// A refused amount: the key that submits it leaves the focus in the field
// with the text selected and the message under it, until the text changes.
TEST(PartyViewsTest, ARefusedAmountKeepsTheKeysInItsField) {
    Messages messages;
    NoCommits commits;
    const SupplierPaymentSaver::Inputs inputs{{"S", "Sharma Traders", "", "supplier"},
                                              day(5),
                                              {test::purchase("a", day(1), 300, 0, "INV-7")},
                                              {},
                                              {}};
    struct Case {
        const char* what;
        // Makes the dialog only when its turn comes, so no two of them compete for the focus. The
        // caller owns the result.
        std::function<QDialog*()> make;
        const char* typed;
        std::string refusal;
    };
    // Two entries have the letter o where a zero belongs, so they must not be read as 2 or 3. The
    // 600 is a proper number but exceeds the outstanding 500, and so gets its own message. The
    // lambdas capture by reference and are used only while those locals are alive.
    const std::vector<Case> cases = {
        {"collection",
         [&] {
             return new CollectionDialog({"B", "Ravi", "", "borrower"}, 500, day(5),
                                         messages.ports());
         },
         "2oo", "Enter collected amount."},
        {"collection over the outstanding",
         [&] {
             return new CollectionDialog({"B", "Ravi", "", "borrower"}, 500, day(5),
                                         messages.ports());
         },
         "600", "Amount cannot be more than outstanding Rs 500.00."},
        {"supplier payment",
         [&] { return new SupplierPaymentDialog(inputs, 300, commits, messages.ports()); }, "3OO",
         "Enter a valid payment amount."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Destroys each dialog at the end of its round, before the next one is shown and takes the
        // focus.
        std::unique_ptr<QDialog> dialog(c.make());
        ASSERT_TRUE(testing::showActive(dialog.get()));
        auto* amount = viewChild<QLineEdit>(*dialog, "amountField");
        amount->setText(QString::fromLatin1(c.typed));
        auto* save = viewChild<QPushButton>(*dialog, "saveButton");
        testing::pressWithSpace(save);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), amount);
        // The whole text is selected, so the next key typed replaces it: after the 1 below, the
        // field holds 1 and not 2oo1, and the refusal goes away with the change.
        EXPECT_EQ(amount->selectedText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(refusalUnder(*dialog, "amountField"), c.refusal);
        QTest::keyClicks(amount, QStringLiteral("1"));
        EXPECT_EQ(refusalUnder(*dialog, "amountField"), "");
    }
    EXPECT_TRUE(messages.overlay.empty());
}

// Rice was bought as 10 kg at 52, and 4 kg went back earlier, so 6 kg can still be returned. Oil
// is 3 ltr with tax on top: 300 + 54 = 354, or 118 a litre.
TEST(PartyViewsTest, PurchaseReturnListsReturnableLines) {
    Messages messages;
    BillingPurchase purchase = test::purchase("p", day(1), 0, 0, "INV-7");
    BillingPurchaseItem rice = test::purchaseLine("L1", 10, 52, "kg");
    rice.productName = "Sona Masoori Rice";
    BillingPurchaseItem oil = test::purchaseLine("L2", 3, 100, "ltr");
    oil.productName = "Sunflower Oil";
    oil.taxIncluded = false;
    oil.taxableValue = 300;
    oil.taxAmount = 54;
    // Replaces the single line that the builder made from its total of 0.
    purchase.items = {rice, oil};
    BillingPurchaseReturn earlier;
    // The earlier return counts against the rice because it names the same purchase, p, and its
    // line is made from the same rice line.
    earlier.supplierId = "S";
    earlier.originalPurchaseId = "p";
    earlier.items = {PurchaseReturnFormRules::returnLine(rice, 4)};
    PurchaseReturnDialog dialog({"S", "Sharma Traders", "", "supplier"}, {purchase}, {earlier},
                                day(5), messages.ports());
    const auto quantities = dialog.findChildren<QLineEdit*>(QStringLiteral("quantityField"));
    ASSERT_EQ(quantities.size(), 2);
    // Returnable is 6 + 3 = 9 whatever is typed, while the total follows the typed quantities: one
    // litre of oil gives 118.00.
    quantities[1]->setText(QStringLiteral("1"));
    EXPECT_EQ(viewChild<QLabel>(dialog, "summaryLine")->text(),
              QStringLiteral("Godown Stock | Returnable qty 9 | Total Rs 118.00"));
    // One more than the 6 kg left. The save is refused, and the limit quoted is what remains after
    // the earlier return, not the 10 bought.
    quantities[0]->setText(QStringLiteral("7"));
    keepPicture(dialog, QStringLiteral("purchase_return"), {560, 560});
    viewChild<QPushButton>(dialog, "saveButton")->click();
    // Under the line over its limit.
    auto* overLimit = qobject_cast<QLabel*>(fieldRefusalLine(quantities[0]));
    // Null both when no refusal line is there and when it is not a label, so the text is read only
    // after this check.
    ASSERT_NE(overLimit, nullptr);
    EXPECT_EQ(overLimit->text(), QStringLiteral("Sona Masoori Rice can return only 6 kg."));
    EXPECT_TRUE(messages.overlay.empty());
    // All fills in what is left of each line, 6 kg and 3 ltr, and overwrites the refused 7.
    viewChild<QPushButton>(dialog, "allButton")->click();
    EXPECT_EQ(quantities[0]->text(), QStringLiteral("6"));
    viewChild<QComboBox>(dialog, "refundChoice")->setCurrentIndex(1);
    viewChild<QPushButton>(dialog, "saveButton")->click();
    ASSERT_TRUE(dialog.purchaseReturn());
    // With the second refund mode the cash refund is the full value: 6 x 52 = 312 for the rice and
    // 354 for all the oil.
    EXPECT_EQ(dialog.purchaseReturn()->cashRefund, 312 + 354);
}

// Tab follows the shown order: the lines' Qty fields come after All and
// Clear and before the refund mode and Save Return, also for the lines of
// a purchase chosen later.
TEST(PartyViewsTest, PurchaseReturnTabsThroughTheLinesWhereTheyStand) {
    Messages messages;
    // The first purchase has two lines and the second one, so the number of Qty stops shows which
    // purchase the walk went through.
    BillingPurchase first = test::purchase("p1", day(1), 0, 0, "INV-7");
    BillingPurchaseItem rice = test::purchaseLine("L1", 10, 52, "kg");
    BillingPurchaseItem oil = test::purchaseLine("L2", 3, 100, "ltr");
    first.items = {rice, oil};
    BillingPurchase second = test::purchase("p2", day(2), 0, 0, "INV-8");
    second.items = {rice};
    // As in the program: Tab passes through a scroll area to what it holds.
    installScrollAreaTabPassThrough();
    PurchaseReturnDialog dialog({"S", "Sharma Traders", "", "supplier"}, {first, second}, {},
                                day(5), messages.ports());
    ASSERT_TRUE(testing::showActive(&dialog));
    const std::vector<std::string> shownOrder = {"allButton",     "clearButton",  "quantityField",
                                                 "quantityField", "refundChoice", "noteField",
                                                 "cancelButton",  "saveButton"};
    auto* choice = viewChild<QComboBox>(dialog, "purchaseChoice");
    // The walk starts from the purchase choice, which is why that field is not in the expected
    // order.
    choice->setFocus();
    EXPECT_EQ(testing::tabWalk(dialog), shownOrder);
    choice->setCurrentIndex(1);
    QApplication::processEvents(QEventLoop::AllEvents);
    // processEvents() alone does not carry out deletions asked for with deleteLater() from outside
    // an event loop. They are flushed here so that no Qty field of the first purchase can be left
    // over in the second walk.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first walk moved the focus, so it is put back on the same starting point.
    choice->setFocus();
    EXPECT_EQ(testing::tabWalk(dialog),
              (std::vector<std::string>{"allButton", "clearButton", "quantityField", "refundChoice",
                                        "noteField", "cancelButton", "saveButton"}));
}

// A borrower who owes 720: bills of 850 and 420, less 200 paid in cash on the first, 50 returned
// and 300 collected. The totals expected in the details test rest on these figures.
PartyRecords borrowerRecords() {
    PartyRecords records;
    records.party = {"B", "Ravi Kumar", "98450 12345", "borrower"};
    records.creditBills = {test::creditBill("b1", 101, day(1, 11, 5), 850, 200),
                           test::creditBill("b2", 117, day(3, 18, 40), 420)};
    records.salesReturns = {test::salesReturn("b1", day(2, 12), 50)};
    records.collections = {test::collection("c1", day(4, 9, 30), 300, "upi")};
    return records;
}

TEST(PartyViewsTest, PartyDetailsShareAndPrint) {
    std::vector<std::pair<std::string, std::string>> shared;
    std::vector<std::string> snackBars;
    std::vector<BillingLedgerPrintRow> printed;
    // The print action is a coroutine and takes its arguments by value, so they live in its frame
    // for as long as it runs. It uses EXPECT because ASSERT contains a plain return, which a
    // coroutine does not allow.
    PartyDetailsActions actions{
        [&](std::string, std::string closing, std::vector<BillingLedgerPrintRow> rows,
            std::string) -> QCoro::Task<bool> {
            printed = std::move(rows);
            EXPECT_EQ(closing, "Rs 720.00 due");
            co_return true;
        },
        [&](std::string text, std::string subject) { shared.emplace_back(text, subject); },
        [&](const std::string& text) { snackBars.push_back(text); }};
    PartyDetailsDialog dialog(borrowerRecords(), true, actions);
    dialog.show();
    EXPECT_EQ(viewChild<QLabel>(dialog, "totalLine")->text(),
              QStringLiteral("Outstanding credit: Rs 720.00"));
    keepPicture(dialog, QStringLiteral("party_details_borrower"), {560, 900});
    viewChild<QPushButton>(dialog, "reminderButton")->click();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].second, "Payment reminder");
    // The message is free text, so only the amount is looked for in it, up to the decimal point.
    EXPECT_NE(shared[0].first.find("Rs 720."), std::string::npos);
    viewChild<QPushButton>(dialog, "printButton")->click();
    // Printing runs as a coroutine, so the loop is given a turn before its results are read.
    testing::spinEventLoop();
    EXPECT_EQ(printed.size(), 5u);
    // Exactly one text: printing reports success here, and sharing the reminder before it added
    // nothing.
    EXPECT_EQ(snackBars, std::vector<std::string>{"Ledger sent to printer."});
    viewChild<QPushButton>(dialog, "collectButton")->click();
    // The dialog does not collect money itself; it only records which action was chosen.
    EXPECT_EQ(dialog.choice(), "collect");

    PartyRecords supplier;
    supplier.party = {"S", "Sharma Traders", "", "supplier"};
    // A supplier without purchases has nothing to pay or return, so both buttons are there but
    // disabled. The reminder button is for borrowers and is not created at all.
    PartyDetailsDialog empty(supplier, false, actions);
    EXPECT_FALSE(viewChild<QPushButton>(empty, "payButton")->isEnabled());
    EXPECT_FALSE(viewChild<QPushButton>(empty, "returnButton")->isEnabled());
    EXPECT_EQ(empty.findChild<QPushButton*>(QStringLiteral("reminderButton")), nullptr);
    // Open amounts are 680 on the first purchase and 640 on the second. The payment of 400 puts
    // 300 on p2 and leaves 100 without an invoice, so 920 is still owed and paying is possible.
    supplier.purchases = {test::purchase("p1", day(1), 1180, 500, "INV-7"),
                          test::purchase("p2", day(3), 640, 0, "INV-9")};
    supplier.supplierPayments = {test::supplierPayment("x", day(4), 400, {{"p2", 300}}, "NEFT")};
    PartyDetailsDialog full(supplier, false, actions);
    keepPicture(full, QStringLiteral("party_details_supplier"), {560, 900});
    EXPECT_TRUE(viewChild<QPushButton>(full, "payButton")->isEnabled());
}

}  // namespace
}  // namespace lumbrisk
