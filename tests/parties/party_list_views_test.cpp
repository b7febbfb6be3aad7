/*
 * Drives the party list screen and the parties page through their widgets and controllers, with
 * in-memory answers in place of storage, dialogs and printing. ListFixture supplies ports that log
 * what they are asked, commits that accept or refuse on a flag, and dialogs that return preset
 * values. A controller action gets its input from a dialog, saves through the commits and, when
 * the save is stored, updates its own copy of the data and the rows shown, which the tests then
 * read back. The fixture has to outlive the screen because the ports keep pointers into it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <set>

#include "parties/party_records.h"
#include "parties/views/parties_page.h"
#include "support/event_loop.h"
#include "support/model_signals.h"
#include "support/refused_field.h"
#include "support/task_runner.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using testing::run;

BillingParty party(std::string id, std::string name, std::string type, std::string phone = {}) {
    BillingParty p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.type = std::move(type);
    p.phone = std::move(phone);
    return p;
}

BillingCollection collectionOf(std::string id, std::string borrowerId, double amount) {
    BillingCollection collection;
    collection.id = std::move(id);
    collection.borrowerId = std::move(borrowerId);
    collection.amount = amount;
    return collection;
}

// Commits that store in memory and answer `ok`.
struct FakeCommits final : PartyCommits {
    // Read at each save, so a test can switch from storing to refusing halfway through.
    bool ok = true;
    std::vector<std::string> log;
    // Logs before it looks at ok, so a refused save leaves a line too. Only the kind and the id
    // are kept, not the record itself.
    DashboardCommitResult answer(std::string what) {
        log.push_back(std::move(what));
        return ok ? DashboardCommitResult::stored() : DashboardCommitResult::refused();
    }
    QCoro::Task<DashboardCommitResult> upsertParty(BillingParty party) override {
        co_return answer("party " + party.id);
    }
    QCoro::Task<DashboardCommitResult> saveCollection(BillingCollection c) override {
        co_return answer("collection " + c.id);
    }
    QCoro::Task<DashboardCommitResult> saveSupplierPayment(BillingSupplierPayment p) override {
        co_return answer("payment " + p.id);
    }
    QCoro::Task<DashboardCommitResult> savePurchaseReturn(BillingPurchaseReturn r) override {
        co_return answer("return " + r.id);
    }
};

// Dialogs answering from scripted values.
struct ScriptedDialogs final : PartyListDialogs {
    std::optional<BillingParty> party;
    // Left empty, the details close without starting another action; collect leads on to
    // askCollection.
    std::optional<std::string> detailsChoice;
    std::optional<BillingCollection> collection;
    std::optional<BillingSupplierPayment> payment;
    std::optional<BillingPurchaseReturn> purchaseReturn;
    std::vector<PartyRecords> detailsShown;
    // The balance handed to the collection dialog, kept so a test can check that it was looked up
    // for the right party.
    std::vector<double> outstandingShown;

    QCoro::Task<std::optional<BillingParty>> askParty(std::optional<BillingParty>,
                                                      std::string) override {
        co_return party;
    }
    QCoro::Task<std::optional<std::string>> showDetails(PartyRecords records, bool) override {
        detailsShown.push_back(records);
        co_return detailsChoice;
    }
    QCoro::Task<std::optional<BillingCollection>> askCollection(BillingParty, double outstanding,
                                                                Timestamp) override {
        outstandingShown.push_back(outstanding);
        co_return collection;
    }
    QCoro::Task<std::optional<BillingSupplierPayment>> paySupplier(SupplierPaymentSaver::Inputs,
                                                                   double) override {
        co_return payment;
    }
    QCoro::Task<std::optional<BillingPurchaseReturn>> askPurchaseReturn(
        BillingParty, std::vector<BillingPurchase>, std::vector<BillingPurchaseReturn>,
        Timestamp) override {
        co_return purchaseReturn;
    }
};

// Declare it before the screen: locals are destroyed in reverse order, so the screen goes first
// and its ports do not outlive what they point to. Don't copy or move it once ports() or
// suppliers() has been called, because the lambdas hold the address of the original.
struct ListFixture {
    FakeCommits commits;
    ScriptedDialogs dialogs;
    std::vector<std::string> permissions;
    std::vector<std::string> snacks;
    std::vector<std::string> deletions;
    std::vector<std::string> printed;
    // Ids whose deletion was requested. The deleteParty port adds to it and isPending reads it,
    // which is how a request becomes visible in the list.
    std::set<std::string> pending;

    PartyListPorts ports() {
        PartyListPorts p;
        // Permission is always granted here. Key and reason are logged as one text, such as
        // manageParties: edit party details.
        p.requireStaffPermission = [this](std::string key,
                                          std::string reason) -> QCoro::Task<bool> {
            permissions.push_back(key + ": " + reason);
            co_return true;
        };
        p.commits = &commits;
        p.deleteParty = [this](std::string id) -> QCoro::Task<DashboardCommitResult> {
            deletions.push_back(id);
            // Marked before the answer goes back, so a controller that refreshes the row
            // afterwards already finds the party pending.
            pending.insert(id);
            co_return DashboardCommitResult::stored();
        };
        p.dialogs = &dialogs;
        p.printList = [this](std::vector<BillingPartyPrintRow> rows, std::string filter,
                             std::string title) -> QCoro::Task<bool> {
            // One print leaves one line of title, filter and row count, for example Suppliers |
            // Filtered: bolt | 1.
            printed.push_back(title + " | " + filter + " | " + std::to_string(rows.size()));
            co_return true;
        };
        p.showSnackBar = [this](const std::string& text) { snacks.push_back(text); };
        // A fixed time, so results do not depend on the day the test runs.
        p.dateWithCurrentTime = [] { return test::day(10, 12); };
        return p;
    }

    PartyListInputs suppliers() {
        PartyListInputs inputs;
        inputs.isPending = [this](const std::string& id) { return pending.contains(id); };
        inputs.title = "Suppliers";
        inputs.emptyTitle = "No suppliers added";
        inputs.emptyMessage = "Add suppliers before recording purchase stock.";
        inputs.data.type = "supplier";
        // Only Zed gets a payable below, so it leads the list although it is added last, while
        // apex and Bolt tie at 0 and go by name.
        inputs.data.parties = {party("1", "Bolt", "supplier"), party("2", "apex", "supplier"),
                               party("S", "Zed", "supplier", "98450")};
        inputs.data.purchases = {test::purchase("p1", test::day(1), 1000, 0)};
        inputs.data.supplierPurchaseTotal = {{"S", 1000}};
        inputs.data.supplierPayable = {{"S", 1000}};
        return inputs;
    }
};

// Reads the default display role from the model, so the result is what the view lists after
// filtering and sorting.
QStringList shownNames(PartyListScreen& screen) {
    QStringList names;
    auto* model = screen.list()->model();
    for (int i = 0; i < model->rowCount(); ++i) {
        names << model->index(i, 0).data().toString();
    }
    return names;
}

TEST(PartyListViewsTest, ListsByBalanceThenNameAndSearches) {
    ListFixture f;
    PartyListScreen screen(f.suppliers(), f.ports(), {Qt::darkYellow, Qt::yellow, Qt::gray});
    screen.show();
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("partyListTitle"))->text(),
              QStringLiteral("Suppliers (3)"));
    EXPECT_EQ(shownNames(screen), (QStringList{"Zed", "apex", "Bolt"}));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("summaryShowing"))->text(),
              QStringLiteral("3 / 3"));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("summaryBalance"))->text(),
              QStringLiteral("Rs 1000"));
    EXPECT_EQ(screen.list()->model()->index(0, 0).data(PartyListModel::subtitleRole).toString(),
              QStringLiteral("Supplier | Payable Rs 1000.00 | Purchased Rs 1000.00 | Returned Rs "
                             "0.00 | 1 purchases | 98450"));

    auto* search = screen.findChild<QLineEdit*>(QStringLiteral("partyListSearch"));
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search suppliers"));
    // Only Zed has a phone number, so the digits find no one else.
    search->setText(QStringLiteral("98450"));
    EXPECT_EQ(shownNames(screen), (QStringList{"Zed"}));
    search->setText(QStringLiteral("qqqqqqq"));
    // Without a hit the list gives way to a text that suggests another search. It differs from the
    // text for a list that holds no parties, and the summary still counts the three held.
    EXPECT_FALSE(screen.list()->isVisible());
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("partyListEmptyTitle"))->text(),
              QStringLiteral("No suppliers found"));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("partyListEmptyMessage"))->text(),
              QStringLiteral("Try another name or mobile number."));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("summaryShowing"))->text(),
              QStringLiteral("0 / 3"));

    // Printing takes the rows shown, not the whole list, so at this point it ends in a message.
    run(screen.controller()._printPartyList());
    EXPECT_EQ(f.snacks.back(), "No suppliers to print.");
    search->setText(QStringLiteral(" bolt "));
    run(screen.controller()._printPartyList());
    // The filter arrives trimmed. Comparing the whole log also shows that the attempt without rows
    // never reached the printer.
    EXPECT_EQ(f.printed, std::vector<std::string>{"Suppliers | Filtered: bolt | 1"});
    EXPECT_EQ(f.permissions.back(), "printParties: print suppliers list");
}

// A six-digit payable shows whole in its pill at every counter screen size,
// in both themes, and the name keeps the larger part of the row.
TEST(PartyListViewsTest, TheAmountPillShowsASixDigitAmountWholeAtEverySize) {
    ListFixture f;
    auto inputs = f.suppliers();
    // Shown in whole rupees, so the pill reads Payable Rs 123456.
    inputs.data.supplierPurchaseTotal = {{"S", 123456.4}};
    inputs.data.supplierPayable = {{"S", 123456.4}};
    PartyListScreen screen(std::move(inputs), f.ports(), {Qt::darkYellow, Qt::yellow, Qt::gray});
    for (const bool light : {true, false}) {
        applyTheme(*qApp, light);
        for (const QSize window : {QSize(1024, 578), QSize(1366, 700), QSize(1920, 1012)}) {
            // The leading :: reaches GoogleTest's own namespace; inside lumbrisk a plain testing::
            // is looked up in lumbrisk first.
            SCOPED_TRACE(::testing::Message() << window.width() << "x" << window.height()
                                              << (light ? " light" : " dark"));
            screen.resize(window);
            screen.show();
            // Layout work after a resize or a style change is partly delivered as events, so the
            // loop runs before a rectangle is read.
            testing::spinEventLoop();
            QListView* list = screen.list();
            const QModelIndex first = list->model()->index(0, 0);
            const QString amount = first.data(PartyListModel::amountRole).toString();
            ASSERT_EQ(amount, QStringLiteral("Payable Rs 123456"));
            // Measured in bold because the pill rectangle is worked out for the same font; a
            // lighter font could make a cut text seem to fit.
            QFont bold = list->font();
            bold.setBold(true);
            const QRect row = list->visualRect(first);
            const QRect pill = partyAmountPillRect(row, amount, bold);
            // The text must fit with 12 pixels of the pill's width to spare. A pill that starts
            // right of the middle leaves more than half of the row to its left.
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(amount), pill.width() - 12);
            EXPECT_TRUE(row.contains(pill));
            EXPECT_GT(pill.left() - row.left(), row.width() / 2);
        }
    }
    // The application object is shared by the tests in this process, so the theme is taken off
    // again; otherwise later tests would run with the style of the last pass.
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

TEST(PartyListViewsTest, EmptyListShowsItsOwnTexts) {
    ListFixture f;
    auto inputs = f.suppliers();
    // With no parties held there is nothing to search, so the field is hidden and the title comes
    // from emptyTitle in the inputs.
    inputs.data.parties.clear();
    PartyListScreen screen(std::move(inputs), f.ports(), {Qt::darkYellow, Qt::yellow, Qt::gray});
    screen.show();
    EXPECT_FALSE(screen.findChild<QLineEdit*>(QStringLiteral("partyListSearch"))->isVisible());
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("partyListEmptyTitle"))->text(),
              QStringLiteral("No suppliers added"));
}

TEST(PartyListViewsTest, SavesUpdateTheLocalCopiesOnlyWhenStored) {
    ListFixture f;
    PartyListScreen screen(f.suppliers(), f.ports(), {Qt::darkYellow, Qt::yellow, Qt::gray});
    PartyListController& c = screen.controller();
    const BillingParty zed = party("S", "Zed", "supplier", "98450");

    // A cash refund leaves the payable; a credit adjustment lowers it, never below 0.
    BillingPurchaseReturn back;
    back.id = "r1";
    back.supplierId = "S";
    BillingPurchaseReturnItem line;
    // 1 x 300 gives the Rs 300.00 in the message. refundMode keeps its default here, and that must
    // leave the payable at 1000.
    line.quantity = 1;
    line.rate = 300;
    back.items = {line};
    f.dialogs.purchaseReturn = back;
    run(c._openPurchaseReturnDialog(zed));
    EXPECT_EQ(c.data().supplierPayable.at("S"), 1000);
    EXPECT_EQ(f.snacks.back(), "Returned Rs 300.00 stock to Zed.");
    back.id = "r2";
    back.refundMode = "credit_adjustment";
    // 1000 - 1500 would be -500, so the stored payable has to stop at 0.
    back.items[0].rate = 1500;
    f.dialogs.purchaseReturn = back;
    run(c._openPurchaseReturnDialog(zed));
    EXPECT_EQ(c.data().supplierPayable.at("S"), 0);
    // All at 0 now: by lower-case name.
    ASSERT_EQ(c.rows().size(), 3u);
    EXPECT_EQ(c.rows()[0].party.name, "apex");
    // Zed is last now that the name decides. Both returns count in the text, 300 + 1500 = 1800,
    // though only the second one touched the payable.
    EXPECT_EQ(c.rows()[2].metricText,
              "Payable Rs 0.00 | Purchased Rs 1000.00 | Returned Rs 1800.00 | 1 purchases");

    // A refused save changes nothing.
    f.commits.ok = false;
    // Under a new id a stored return would make three, so a count of 2 shows that r3 was not kept.
    back.id = "r3";
    f.dialogs.purchaseReturn = back;
    run(c._openPurchaseReturnDialog(zed));
    EXPECT_EQ(c.data().purchaseReturns.size(), 2u);

    // Bolt has no purchases to return from, which ends in a message of its own.
    run(c._openPurchaseReturnDialog(party("1", "Bolt", "supplier")));
    EXPECT_EQ(f.snacks.back(), "No purchases found for Bolt.");

    // An edit goes first in the copies; the order shown stays by balance.
    f.commits.ok = true;
    f.dialogs.party = party("1", "Bolt Ltd", "supplier");
    run(c._openPartyDialog(party("1", "Bolt", "supplier")));
    EXPECT_EQ(c.data().parties[0].name, "Bolt Ltd");
    // The edited party replaces the copy with the same id, so the count stays at three.
    EXPECT_EQ(c.data().parties.size(), 3u);
    EXPECT_EQ(f.permissions.back(), "manageParties: edit party details");

    // The deletion request leaves the party listed, now pending.
    run(c._deleteParty(zed));
    EXPECT_EQ(f.deletions, std::vector<std::string>{"S"});
    EXPECT_EQ(c.data().parties.size(), 3u);
    // The rows are apex, Bolt Ltd and Zed, so index 2 is the party just deleted and index 0 is one
    // that must stay unmarked.
    EXPECT_EQ(screen.list()->model()->index(2, 0).data().toString(), QStringLiteral("Zed"));
    EXPECT_TRUE(screen.list()->model()->index(2, 0).data(PartyListModel::pendingRole).toBool());
    EXPECT_FALSE(screen.list()->model()->index(0, 0).data(PartyListModel::pendingRole).toBool());
}

// A save of one party redraws its row alone while the order holds; its
// figures are those a fresh count of every record gives.
TEST(PartyListViewsTest, ASaveOfOnePartyRedrawsItsRowAlone) {
    ListFixture f;
    PartyListInputs inputs;
    inputs.isPending = [&f](const std::string& id) { return f.pending.contains(id); };
    inputs.title = "Borrowers";
    inputs.data.type = "borrower";
    inputs.data.parties = {party("A", "Asha", "borrower"), party("B", "Bina", "borrower"),
                           party("C", "Chitra", "borrower")};
    // The gaps are wide enough for the order to hold: collecting 0.20 takes Asha from 50 to 49.80,
    // still between 100 and 10.
    inputs.data.borrowerOutstanding = {{"A", 50}, {"B", 100}, {"C", 10}};
    inputs.data.collections = {collectionOf("c0", "A", 0.1)};
    PartyListScreen screen(std::move(inputs), f.ports(), {Qt::blue, Qt::cyan, Qt::gray});
    ASSERT_EQ(shownNames(screen), (QStringList{"Bina", "Asha", "Chitra"}));
    auto* model = screen.list()->model();
    // Attached after the screen has filled its model, so only signals from the actions below are
    // recorded.
    const testing::ModelSignals seen(model);

    f.dialogs.collection = collectionOf("c1", "A", 0.2);
    run(screen.controller()._openCollectionDialog(party("A", "Asha", "borrower")));
    EXPECT_EQ(seen.resets, 0);
    EXPECT_EQ(seen.changedRows, std::vector<int>{1});
    // The rows are compared whole. As doubles, 0.1 + 0.2 is not exactly 0.3, so the updated total
    // must come from the same sum as a fresh count to be equal.
    EXPECT_EQ(screen.controller().rows(),
              PartyListRules::visibleRows(screen.controller().data(), ""));

    run(screen.controller()._deleteParty(party("C", "Chitra", "borrower")));
    EXPECT_EQ(seen.resets, 0);
    // The record adds up over the test: row 1 from the collection, then row 2 for Chitra, whose
    // pending mark changed.
    EXPECT_EQ(seen.changedRows, (std::vector<int>{1, 2}));
    EXPECT_TRUE(model->index(2, 0).data(PartyListModel::pendingRole).toBool());
}

TEST(PartyListViewsTest, CollectionThroughTheDetails) {
    ListFixture f;
    PartyListInputs inputs;
    inputs.title = "Borrowers";
    inputs.data.type = "borrower";
    inputs.data.parties = {party("B", "Bina", "borrower")};
    inputs.data.borrowerOutstanding = {{"B", 100}};
    auto bill = test::creditBill("bill-1", 1, test::day(2), 100);
    // Ties the bill to Bina, so it is among the records handed to the details.
    bill.partyId = "B";
    inputs.bills = {std::make_shared<const BillingBill>(bill)};
    PartyListScreen screen(std::move(inputs), f.ports(), {Qt::blue, Qt::cyan, Qt::gray});
    // The answer collect takes the controller from the details to the collection dialog, which is
    // given the 100 outstanding. Storing 40 must leave 60 both in the map and in the row text.
    f.dialogs.detailsChoice = "collect";
    f.dialogs.collection = collectionOf("c1", "B", 40);
    run(screen.controller()._openPartyDetails(party("B", "Bina", "borrower")));
    ASSERT_EQ(f.dialogs.detailsShown.size(), 1u);
    EXPECT_EQ(f.dialogs.detailsShown[0].creditBills.size(), 1u);
    EXPECT_EQ(f.dialogs.outstandingShown, std::vector<double>{100});
    EXPECT_EQ(screen.controller().data().borrowerOutstanding.at("B"), 60);
    EXPECT_EQ(f.snacks.back(), "Collected Rs 40.00 from Bina.");
    EXPECT_EQ(f.permissions.back(), "collectBorrowers: collect borrower money");
    EXPECT_EQ(screen.controller().rows()[0].amountText, "Due Rs 60");
}

// The keyboard opens a party as a tap does: Enter or Space on its row shows
// its details (ledger, pay, return); Delete asks for its deletion as the
// row's delete action does, and only once.
TEST(PartyListViewsTest, EnterAndSpaceOpenARowAndDeleteAsksForItsDeletion) {
    ListFixture f;
    PartyListScreen screen(f.suppliers(), f.ports(), {Qt::darkYellow, Qt::yellow, Qt::gray});
    // Keyboard focus needs an active window, so the test stops here if the window does not become
    // active.
    ASSERT_TRUE(testing::showActive(&screen));
    QListView* list = screen.list();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(list->currentIndex().row(), 0);  // Zed, the largest payable
    // Builds the list anew at each call, in the order the details were opened, so it can be used
    // again after more keys.
    const auto opened = [&f] {
        std::vector<std::string> names;
        for (const PartyRecords& records : f.dialogs.detailsShown) {
            names.push_back(records.party.name);
        }
        return names;
    };
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, so both have to
    // be tried.
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    // Lets the actions started by the keys run to their end before their results are read.
    testing::spinEventLoop();
    EXPECT_EQ(opened(), (std::vector<std::string>{"Zed", "apex", "apex"}));
    EXPECT_TRUE(f.deletions.empty());

    // Moves back from apex to Zed, whose id S is what the deletion log shows. The port also puts S
    // into pending, and that must stop the second Delete below.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Delete);
    testing::spinEventLoop();
    EXPECT_EQ(f.deletions, std::vector<std::string>{"S"});
    // Awaiting the owner: Delete asks nothing more, Enter still opens it.
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_Return);
    testing::spinEventLoop();
    EXPECT_EQ(f.deletions, std::vector<std::string>{"S"});
    EXPECT_EQ(opened().back(), "Zed");
}

TEST(PartiesPageTest, CardsAndActions) {
    std::vector<std::string> log;
    PartiesPageInputs inputs;
    // After the parties come outstanding by borrower, purchase totals by supplier and payables by
    // supplier. The last map is empty, so the supplier card must show a payable of 0.00 beside
    // 500.50 purchased.
    inputs.figures =
        PartiesPageFigures::of({party("B1", "Bina", "borrower"), party("S1", "Apex", "supplier"),
                                party("B2", "Ravi", "borrower")},
                               {{"B1", 1250}}, {{"S1", 500.5}}, {});
    // The port captures it by reference, so setting it to false later switches the guide off
    // without building the ports again.
    bool guideMode = true;
    FakeCommits commits;
    inputs.ports.showGuideIfEnabled = [&](const PartiesGuide& guide) {
        if (guideMode) {
            log.push_back("guide " + guide.title);
        }
        // True tells the action that the guide was shown and that it must stop there.
        return guideMode;
    };
    inputs.ports.requireStaffPermission = [&](std::string key, std::string) -> QCoro::Task<bool> {
        log.push_back("gate " + key);
        co_return true;
    };
    inputs.ports.commits = &commits;
    // Hands back a party of the type asked for with the id N, which appears as party N in the
    // commits once it is saved.
    inputs.ports.askNewParty = [&](std::string type) -> QCoro::Task<std::optional<BillingParty>> {
        co_return party("N", "New", type);
    };
    inputs.ports.openList = [&](std::string type) -> QCoro::Task<void> {
        log.push_back("list " + type);
        co_return;
    };
    PartiesPage page(inputs);
    // Both cards use the same label names, so the label is looked up inside its card; a search
    // from the page would give the same label for either card.
    const auto text = [&page](const char* card, const char* part) {
        return page.findChild<QWidget*>(QString::fromLatin1(card))
            ->findChild<QLabel*>(QString::fromLatin1(part))
            ->text();
    };
    EXPECT_EQ(text("borrowersCard", "cardBadge"), QStringLiteral("2 parties"));
    EXPECT_EQ(text("borrowersCard", "cardFigures"), QStringLiteral("Outstanding Rs 1250.00"));
    EXPECT_EQ(text("suppliersCard", "cardBadge"), QStringLiteral("1 parties"));
    EXPECT_EQ(text("suppliersCard", "cardFigures"),
              QStringLiteral("Payable Rs 0.00 | Purchased Rs 500.50"));

    // Guide mode: the entries show and nothing runs.
    const auto alive = [] { return true; };
    run(PartiesPageActions::addParty(inputs.ports, "supplier", alive));
    run(PartiesPageActions::openList(inputs.ports, "borrower", alive));
    // No gate line appears, so the guide comes before the permission is asked.
    EXPECT_EQ(log, (std::vector<std::string>{"guide Add Supplier", "guide Borrowers"}));

    guideMode = false;
    log.clear();
    run(PartiesPageActions::openList(inputs.ports, "borrower", alive));
    run(PartiesPageActions::openList(inputs.ports, "supplier", alive));
    run(PartiesPageActions::addParty(inputs.ports, "borrower", alive));
    // The borrower list opens without asking for a permission. The supplier list asks for
    // viewSuppliers before it opens, and adding a borrower asks for manageParties.
    EXPECT_EQ(log, (std::vector<std::string>{"list borrower", "gate viewSuppliers", "list supplier",
                                             "gate manageParties"}));
    // Only the last add was saved; the one in guide mode left nothing in the commits.
    EXPECT_EQ(commits.log, std::vector<std::string>{"party N"});
}

}  // namespace
}  // namespace lumbrisk
