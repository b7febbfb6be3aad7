/*
 * Opens the Billing Mode screen, moves between its sections and checks that the page on view, the
 * dashboard's controller and the store agree after each change. A test calls open() first, then
 * select(), and only then looks up the page, because the lookups want a visible widget. Saving is
 * asynchronous: run() carries one task to its end, while spinUntil() waits, with a time limit, for
 * effects that arrive through the event loop. Results are read from the controller, from the
 * page's own model and from a fresh load of the store. The last test needs no screen and checks
 * only how commit results are translated.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "billing/page/views/billing_page.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/kit/dashboard_kit.h"
#include "dashboard/views/dashboard_reports_commits.h"
#include "dashboard_screen_support.h"
#include "dashboard_test_records.h"
#include "products/views/business_preset_card.h"
#include "products/views/products_page_view.h"
#include "reports/views/reports_page_view.h"
#include "rules/dashboard_helpers.h"
#include "support/control_texts.h"
#include "tokens/views/tokens_page.h"

namespace lumbrisk::testing {
namespace {

class DashboardSectionPagesTest : public DashboardScreenTest {
protected:
    // Runs the switch to its end, then spins the event loop so that the new page is ready for the
    // caller's lookups. A failed ASSERT_EQ leaves only this helper, not the calling test, so
    // callers still check the page they look up for null.
    void select(int index) {
        run(_screen->_selectBottomIndex(index));
        ASSERT_EQ(controller().selectedSectionIndex(), index);
        spinEventLoop();
    }
};

// No button, menu item or check box of Billing Mode hides an "&": not the
// fixed texts ("Bills & Returns" in the section menu) and not the names a
// user typed (products, their categories, parties).
TEST_F(DashboardSectionPagesTest, NoControlTextLosesAnAmpersandInAnySection) {
    // Qt reads a single "&" in the text of a button or menu item as the mark of a shortcut letter
    // and doesn't draw it. Names from the store therefore have to be doubled to "&&" before they
    // reach such a control.
    BillingProduct salt = test::product("p-salt", "Salt & Pepper");
    salt.category = "Snacks & Drinks";
    salt.salePrice = 20;
    salt.counterStock = 5;
    BillingProduct tea = test::product("p-tea", "Tea & Toast");
    tea.category = "Hot & Cold";
    tea.salePrice = 15;
    BillingStoreSnapshot store;
    store.products = test::records(std::vector<BillingProduct>{salt, tea});
    store.parties = test::records(std::vector<BillingParty>{
        {"b-1", "Sharma & Sons", "", "borrower"}, {"s-1", "Rao & Co", "", "supplier"}});
    seed(std::move(store));
    BillingDashboardScreen& screen = open();

    // Names typed on the Billing page come back as suggestions.
    auto* billing = qobject_cast<BillingPage*>(screen.currentPage());
    ASSERT_NE(billing, nullptr);
    QTest::keyClicks(billing->productField(), QStringLiteral("salt"));
    spinEventLoop();
    // Comparing with an empty list, instead of asking for empty(), makes a failure print the texts
    // concerned.
    EXPECT_EQ(textsLosingAnAmpersand(_host.get()), std::vector<std::string>()) << "Billing";
    billing->productField()->clear();

    // Billing, the page the screen opens on, was checked above, so the loop takes indexes 1 to 7.
    // A section added after these needs a higher bound, or its texts go unchecked.
    for (int section = 1; section < 8; ++section) {
        select(section);
        EXPECT_EQ(textsLosingAnAmpersand(_host.get()), std::vector<std::string>())
            << "section " << section;
    }
    QTest::mouseClick(findVisible<QPushButton>(&screen, "desktopSectionSelector"), Qt::LeftButton);
    QMenu* menu = nullptr;
    // The condition assigns as well as tests, so menu is non-null once the wait succeeds.
    ASSERT_TRUE(
        spinUntil([&] { return (menu = findVisible<QMenu>(&screen, "desktopSectionMenu")); },
                  std::chrono::seconds(5)));
    EXPECT_EQ(textsLosingAnAmpersand(menu), std::vector<std::string>());
    // text() gives the raw string, so the doubled "&&" is expected here although the user sees one
    // "&".
    EXPECT_TRUE(menu->actions()[1]->text().endsWith("Bills && Returns"));
    menu->close();
}

TEST_F(DashboardSectionPagesTest, TokensAndReportsSectionsShowTheirPagesInsideTheNavigator) {
    BillingDashboardScreen& screen = open();
    // Compares addresses: the context must point to the screen's own records object, not to
    // another one.
    EXPECT_EQ(screen.context().records, &screen.records());

    select(BillingDashboardSection::tokens);
    auto* tokens = findVisible<TokensPage>(&screen, "tokensPage");
    ASSERT_NE(tokens, nullptr);
    EXPECT_EQ(Navigator::of(tokens), _navigator);  // its history opens over Billing Mode
    // Both conditions are needed, since a page that isn't loading may still have no snapshot.
    EXPECT_TRUE(spinUntil([&] { return !tokens->loading() && tokens->snapshot().has_value(); },
                          std::chrono::seconds(5)));

    select(BillingDashboardSection::reportsAndExpenses);
    EXPECT_EQ(findVisible(&screen, "tokensPage"), nullptr);
    auto* reports = findVisible<ReportsPage>(&screen, "reportsPage");
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->controller().model().activeDate(), controller().activeBillingDate());
}

TEST_F(DashboardSectionPagesTest, ExpenseSavedOnTheReportsPageReachesTheStoreAndThePage) {
    BillingDashboardScreen& screen = open();
    select(BillingDashboardSection::reportsAndExpenses);
    auto* reports = findVisible<ReportsPage>(&screen, "reportsPage");
    ASSERT_NE(reports, nullptr);
    reports->controller().setFocus(ReportFocus::accounting);
    // Rebuilds at once, so the lookup of the add button below sees the accounting layout.
    reports->rebuildNow();
    auto* add = findVisible<QPushButton>(&screen, "addExpense");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);

    QDialog* dialog = waitForDialog("expenseDialog");
    ASSERT_NE(dialog, nullptr);
    // On a combo box that isn't editable, setCurrentText() changes nothing when no entry matches.
    // A missing "Rent" entry would then show up in the title check below.
    dialog->findChild<QComboBox*>(QStringLiteral("category"))->setCurrentText("Rent");
    dialog->findChild<QLineEdit*>(QStringLiteral("amount"))->setText("1250.5");
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveExpense")),
                      Qt::LeftButton);

    ASSERT_TRUE(spinUntil([&] { return controller().storeSnapshot().expenses.size() == 1; },
                          std::chrono::seconds(5)));
    // The wait above looks at the controller's snapshot; this separate load shows that the expense
    // was also written to the store.
    const BillingStoreSnapshot stored = run(app().store.load(BillingStoreLoadScope::full));
    ASSERT_EQ(stored.expenses.size(), 1u);
    // The test enters no title, so "Rent" comes from the chosen category.
    EXPECT_EQ(stored.expenses.front()->title, "Rent");
    EXPECT_EQ(stored.expenses.front()->amount, 1250.5);
    EXPECT_FALSE(stored.expenses.front()->id.empty());
    // The dashboard's change reached the page through its inputs.
    EXPECT_EQ(reports->controller().model().data().expenses.size(), 1u);
}

TEST_F(DashboardSectionPagesTest, ProductsPageFollowsTheProductsTheRecordCommitsStore) {
    BillingDashboardScreen& screen = open();
    select(BillingDashboardSection::products);
    auto* page = findVisible<ProductsPageView>(&screen, "productsPage");
    ASSERT_NE(page, nullptr);
    // Starting from an empty catalogue ties the single product seen later to the commit below.
    EXPECT_TRUE(page->controller().catalogue().products().empty());

    BillingProduct tea;
    tea.id = "tea";
    tea.name = "Tea";
    // Commits through the dashboard's records, not through the page, so the page can learn of the
    // product only by following the dashboard.
    ASSERT_TRUE(run(screen.records()._upsertProduct(tea)).ok());
    ASSERT_TRUE(spinUntil([&] { return page->controller().catalogue().products().size() == 1; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(page->controller().catalogue().products().front()->name, "Tea");
}

TEST_F(DashboardSectionPagesTest, BusinessProfileChipsChangeThePresetThroughTheDashboard) {
    BillingDashboardScreen& screen = open();
    select(BillingDashboardSection::products);
    auto* page = findVisible<ProductsPageView>(&screen, "productsPage");
    ASSERT_NE(page, nullptr);
    auto* card = page->findChild<BusinessPresetCard*>();
    ASSERT_NE(card, nullptr);
    const auto chips = card->findChildren<QPushButton*>("businessPresetChip");
    // Must stop the test on failure, because front() and back() below need a list that isn't
    // empty.
    ASSERT_EQ(chips.size(), 9);
    const auto chip = [&](const char* id) {
        for (QPushButton* c : chips) {
            if (c->property("preset").toString() == QLatin1String(id)) {
                return c;
            }
        }
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type requires. An id that no chip carries yields null.
        return static_cast<QPushButton*>(nullptr);
    };
    // Collects every checked chip, so comparing with a list of one id also proves that no other
    // chip is checked.
    const auto checked = [&] {
        QStringList ids;
        for (QPushButton* c : chips) {
            if (c->isChecked()) {
                ids << c->property("preset").toString();
            }
        }
        return ids;
    };
    const auto description = [&] {
        return card->findChild<QLabel*>("businessPresetDescription")->text();
    };
    // Loads from the store at each call, so the counts below are of stored entries.
    const auto logs = [&] {
        return run(app().store.load(BillingStoreLoadScope::full)).productLogs;
    };
    EXPECT_EQ(chips.front()->text(), "General Retail");
    EXPECT_EQ(chips.back()->text(), "Services / Repair");
    EXPECT_EQ(checked(), QStringList{"general"});
    EXPECT_EQ(description(), "Fast billing, barcode, stock, credit and reports.");

    // A chip changes the preset through the dashboard, with its log entry.
    QTest::mouseClick(chip("restaurant"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return controller().businessPreset() == "restaurant"; },
                          std::chrono::seconds(5)));
    // The controller's preset can change before the card is refreshed, so pending events run
    // before the chips and the description are read.
    spinEventLoop();
    EXPECT_EQ(checked(), QStringList{"restaurant"});
    EXPECT_EQ(description(), "Tables, KOT, counter stock and purchase workflow.");
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_EQ(logs().front()->details, "Preset changed: General Retail -> Restaurant");

    // The current chip again changes and logs nothing, and stays checked.
    QTest::mouseClick(chip("restaurant"), Qt::LeftButton);
    spinEventLoop();
    EXPECT_EQ(checked(), QStringList{"restaurant"});
    EXPECT_EQ(logs().size(), 1u);

    // A commit the store refuses (another writer moved it on) leaves the
    // preset as it was and says why.
    const BillingStoreSnapshot now = run(app().store.load(BillingStoreLoadScope::full));
    // Writes back the drafts just loaded, under the revision they were loaded with. The contents
    // stay the same, but the dashboard's next commit now rests on an outdated revision.
    run(app().store.saveDraftsAndKotLogs(now.drafts, now.persistenceRevision, {}));
    QTest::mouseClick(chip("kirana"), Qt::LeftButton);
    ASSERT_TRUE(
        spinUntil([] { return currentOverlayMessage() != nullptr; }, std::chrono::seconds(30)));
    EXPECT_EQ(currentOverlayMessage()->findChild<QLabel*>("overlayMessageText")->text(),
              "Store changed while saving. Reopen this screen and try again. Nothing from this "
              "action was saved.");
    EXPECT_EQ(controller().businessPreset(), "restaurant");
    // The clicked chip must not stay checked after the refusal, and the log count below must still
    // be 1, as the preset and its log entry are stored or refused together.
    EXPECT_EQ(checked(), QStringList{"restaurant"});
    EXPECT_EQ(logs().size(), 1u);

    // In guide mode a chip, here taken with the keypad's Enter, shows its
    // guide and the preset stays.
    run(controller()._setGuideMode(true));
    spinEventLoop();
    // Qt reports the keypad's Enter as Key_Enter, distinct from Key_Return on the main keyboard,
    // so a handler for one doesn't cover the other.
    QTest::keyClick(chip("liquor"), Qt::Key_Enter, Qt::KeypadModifier);
    QDialog* sheet = waitForDialog("guideSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("guideSheetTitle")->text(), "Liquor / Bar Preset");
    EXPECT_EQ(sheet->findChildren<QLabel*>("guideSheetPoint").size(), 3);
    sheet->findChild<QPushButton*>("guideSheetGotIt")->click();
    spinEventLoop();
    EXPECT_EQ(controller().businessPreset(), "restaurant");
    EXPECT_EQ(checked(), QStringList{"restaurant"});
    EXPECT_EQ(logs().size(), 1u);
}

TEST(DashboardReportsCommitsTest, OnlyStoredChangesCountAndNoFailureIsToldTwice) {
    using Outcome = ReportsCommitResult::Outcome;
    // Pairs each kind of dashboard result with the outcome the reports side should get. A change
    // that was already stored counts as committed, because the store holds it; busy counts as
    // refused, because nothing was written.
    const std::pair<DashboardCommitResult, Outcome> cases[] = {
        {DashboardCommitResult::stored(), Outcome::committed},
        {DashboardCommitResult::alreadyStored(), Outcome::committed},
        {DashboardCommitResult::refused("Day closed."), Outcome::refused},
        {DashboardCommitResult::busy(), Outcome::refused},
        // The dashboard has shown the failure's overlay message already.
        {DashboardCommitResult::failed("Could not save."), Outcome::refused},
    };
    for (const auto& [result, expected] : cases) {
        // The result's message is added to a failure to help tell which row broke.
        EXPECT_EQ(DashboardReportsCommits::toReportsResult(result).outcome, expected)
            << result.message;
    }
}

}  // namespace
}  // namespace lumbrisk::testing
