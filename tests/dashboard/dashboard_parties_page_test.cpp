/*
 * Walks through the parties page as a user would, with clicks and typed text on the real widgets.
 * Each action goes through a dialog or screen into the controller's store, and the test then
 * checks that the widgets show the new state. Saving is asynchronous, so the test waits for the
 * store to change and lets the event loop run before it reads a label.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "dashboard_screen_support.h"
#include "parties/views/parties_page.h"
#include "parties/views/party_deletion_dialogs.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk::testing {
namespace {

class DashboardPartiesPageTest : public DashboardScreenTest {};

// No amounts are set, so a borrower made here has a balance of 0.
BillingParty borrower(std::string id, std::string name) {
    BillingParty p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.type = "borrower";
    return p;
}

// The main road: the page's cards, a borrower added, the list opened over
// Billing Mode and a deletion request filed from it.
TEST_F(DashboardPartiesPageTest, AddOpenListAndRequestDeletion) {
    auto s = BillingStoreSnapshot::empty();
    s.parties = {std::make_shared<const BillingParty>(borrower("b-1", "bina"))};
    seed(std::move(s));
    BillingDashboardScreen& screen = open();
    run(screen._selectBottomIndex(BillingDashboardSection::partiesAndLedgers));
    spinEventLoop();
    auto* page = findVisible<PartiesPage>(&screen, "partiesPage");
    ASSERT_NE(page, nullptr);
    // Finds the card again on each call, so it also reads the right label if the page has rebuilt
    // its cards.
    const auto cardText = [&](const char* card, const char* part) {
        return findVisible<QWidget>(&screen, card)
            ->findChild<QLabel*>(QString::fromLatin1(part))
            ->text();
    };
    EXPECT_EQ(cardText("borrowersCard", "cardBadge"), QStringLiteral("1 parties"));
    EXPECT_EQ(cardText("suppliersCard", "cardFigures"),
              QStringLiteral("Payable Rs 0.00 | Purchased Rs 0.00"));

    QTest::mouseClick(findVisible<QPushButton>(&screen, "addBorrower"), Qt::LeftButton);
    QDialog* dialog = waitForDialog<QDialog>(QStringLiteral("partyDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Arun"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")),
                      Qt::LeftButton);
    // Waits for the store, not the dialog: the badge can show the second party only after the save
    // has gone through.
    ASSERT_TRUE(spinUntil([&] { return controller().storeSnapshot().parties.size() == 2; },
                          std::chrono::seconds(5)));
    spinEventLoop();
    EXPECT_EQ(cardText("borrowersCard", "cardBadge"), QStringLiteral("2 parties"));

    QTest::mouseClick(findVisible<QPushButton>(&screen, "borrowersCard"), Qt::LeftButton);
    // The list has to be on top of the navigator before top() is read, or the cast below would
    // meet the screen beneath it.
    ASSERT_TRUE(spinUntil([&] { return _navigator->depth() == 3; }, std::chrono::seconds(30)));
    auto* list = qobject_cast<PartyListScreen*>(_navigator->top());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("partyListTitle"))->text(),
              QStringLiteral("Borrowers (2)"));
    // Both at 0: by lower-case name.
    EXPECT_EQ(list->list()->model()->index(0, 0).data().toString(), QStringLiteral("Arun"));
    EXPECT_EQ(list->list()->model()->index(1, 0).data().toString(), QStringLiteral("bina"));

    // Row 1 is bina, so the request must be filed for b-1, as checked below.
    list->activateRow(1, true);
    auto* request =
        waitForDialog<PartyDeletionRequestDialog>(QStringLiteral("partyDeletionRequestDialog"));
    ASSERT_NE(request, nullptr);
    request->findChild<QLineEdit*>(QStringLiteral("managerField"))->setText("Ravi");
    request->findChild<QLineEdit*>(QStringLiteral("reasonField"))->setText("Duplicate");
    QTest::mouseClick(request->findChild<QPushButton*>(QStringLiteral("sendButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(
        spinUntil([&] { return controller().storeSnapshot().partyDeletionRequests.size() == 1; },
                  std::chrono::seconds(5)));
    spinEventLoop();
    EXPECT_EQ(controller().storeSnapshot().partyDeletionRequests.front()->partyId, "b-1");
    // The row has to show the waiting request while the list is still open, without opening it
    // again.
    EXPECT_TRUE(list->list()->model()->index(1, 0).data(PartyListModel::pendingRole).toBool());
    // Filing a request deletes nothing; both borrowers stay until the owner decides.
    EXPECT_EQ(list->controller().data().parties.size(), 2u);
}

}  // namespace
}  // namespace lumbrisk::testing
