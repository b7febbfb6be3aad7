#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "dashboard/billing_dashboard_records.h"
#include "dashboard/dashboard_reports_commits.h"
#include "dashboard_screen_support.h"
#include "products/products_page_view.h"
#include "reports/reports_page_view.h"
#include "rules/dashboard_helpers.h"
#include "tokens/tokens_page.h"

namespace lumbrisk::testing {
namespace {

class DashboardSectionPagesTest : public DashboardScreenTest {
protected:
    void select(int index) {
        run(_screen->_selectBottomIndex(index));
        ASSERT_EQ(controller().selectedSectionIndex(), index);
        spinEventLoop();
    }
};

TEST_F(DashboardSectionPagesTest, TokensAndReportsSectionsShowTheirPagesInsideTheNavigator) {
    BillingDashboardScreen& screen = open();
    EXPECT_EQ(screen.context().records, &screen.records());

    select(BillingDashboardSection::tokens);
    auto* tokens = findVisible<TokensPage>(&screen, "tokensPage");
    ASSERT_NE(tokens, nullptr);
    EXPECT_EQ(Navigator::of(tokens), _navigator);  // its history opens over Billing Mode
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
    reports->rebuildNow();
    auto* add = findVisible<QPushButton>(&screen, "addExpense");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);

    QDialog* dialog = waitForDialog("expenseDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QComboBox*>(QStringLiteral("category"))->setCurrentText("Rent");
    dialog->findChild<QLineEdit*>(QStringLiteral("amount"))->setText("1250.5");
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveExpense")),
                      Qt::LeftButton);

    ASSERT_TRUE(spinUntil([&] { return controller().storeSnapshot().expenses.size() == 1; },
                          std::chrono::seconds(5)));
    const BillingStoreSnapshot stored = run(app().store.load(BillingStoreLoadScope::full));
    ASSERT_EQ(stored.expenses.size(), 1u);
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
    EXPECT_TRUE(page->controller().catalogue().products().empty());

    BillingProduct tea;
    tea.id = "tea";
    tea.name = "Tea";
    ASSERT_TRUE(run(screen.records()._upsertProduct(tea)).ok());
    ASSERT_TRUE(spinUntil([&] { return page->controller().catalogue().products().size() == 1; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(page->controller().catalogue().products().front()->name, "Tea");
}

TEST(DashboardReportsCommitsTest, OnlyStoredChangesCountAndNoFailureIsToldTwice) {
    using Outcome = ReportsCommitResult::Outcome;
    const std::pair<DashboardCommitResult, Outcome> cases[] = {
        {DashboardCommitResult::stored(), Outcome::committed},
        {DashboardCommitResult::alreadyStored(), Outcome::committed},
        {DashboardCommitResult::refused("Day closed."), Outcome::refused},
        {DashboardCommitResult::busy(), Outcome::refused},
        // The dashboard has shown the failure's overlay message already.
        {DashboardCommitResult::failed("Could not save."), Outcome::refused},
    };
    for (const auto& [result, expected] : cases) {
        EXPECT_EQ(DashboardReportsCommits::toReportsResult(result).outcome, expected)
            << result.message;
    }
}

}  // namespace
}  // namespace lumbrisk::testing
