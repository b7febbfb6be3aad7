/*
 * Drives the real Logs page widget with simulated clicks and reads the results from named child
 * widgets. The fixture replaces the page's outside inputs with callbacks that record what was
 * asked and return answers set by the test, so no real date picker or clock is involved. A test
 * sets dateAnswer or guideMode, clicks a button by its object name, lets the event loop run and
 * then checks labels, open dialogs and the recorded calls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "history/views/date_range_views.h"
#include "history/views/logs_page_view.h"
#include "logs_fixture.h"
#include "support/event_loop.h"
#include "support/shown_layers.h"

namespace lumbrisk {
namespace {

using namespace logs_fixture;
using testing::spinEventLoop;

// Finds a visible widget among the shown layers by object name. The search ends at the first
// match, so a widget with that name but another type gives null, just as no match does.
template <typename T = QWidget>
T* shown(const QString& name) {
    for (QWidget* widget : lumbrisk::testing::shownLayers()) {
        if (widget->isVisible() && widget->objectName() == name) {
            return qobject_cast<T*>(widget);
        }
    }
    return nullptr;
}

class LogsPageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogsPageInputs inputs;
        inputs.activeDate = kActive;
        // Records the title on each call, whatever the mode. The returned flag tells the page
        // whether guide mode is on, in which case the click must do nothing else.
        inputs.guide = [this](const GuideInfo& info) {
            guides.push_back(info.title);
            return guideMode;
        };
        // Copied once the callback is set and before inputs is moved away, so cards and date
        // filter report to the same list.
        inputs.dates.guide = inputs.guide;
        // Far from the active date, so a page that took its default range from the clock would
        // show the wrong day.
        inputs.dates.now = [] { return at(20, 10); };
        inputs.dates.pickDate = [this](std::string help,
                                       Timestamp initial) -> QCoro::Task<std::optional<Timestamp>> {
            requests.emplace_back(help, initial);
            // Answers with a copy, so dateAnswer stays in force for later clicks until a test
            // changes it. An empty value plays the part of a dismissed picker.
            auto answer = dateAnswer;
            co_return answer;
        };
        page = std::make_unique<LogsPageView>(std::move(inputs));
        page->setLists(store());
        page->resize(900, 900);
        page->show();
    }

    // Closes dialogs a test left open but spares the page, then runs the event loop so that the
    // closing is handled before the fixture goes away.
    void TearDown() override {
        for (QWidget* widget : lumbrisk::testing::shownLayers()) {
            if (widget != page.get() && qobject_cast<QDialog*>(widget)) {
                widget->close();
            }
        }
        spinEventLoop();
    }

    // The lookups are not checked for null, so the name must belong to a card on the page.
    QString countOf(const char* card) const {
        return page->findChild<QWidget*>(card)->findChild<QLabel*>("logCardCount")->text();
    }

    // Searches only inside the page, so buttons in an opened dialog need their own click. The
    // event loop must run before checking, because the date choice arrives through a coroutine.
    void click(const char* name) {
        QTest::mouseClick(page->findChild<QPushButton*>(name), Qt::LeftButton);
        spinEventLoop();
    }

    bool guideMode = false;
    std::vector<std::string> guides;
    std::optional<Timestamp> dateAnswer;
    std::vector<std::pair<std::string, Timestamp>> requests;
    // Declared last and so destroyed first: the callbacks held by the page use the members above
    // through the captured fixture pointer.
    std::unique_ptr<LogsPageView> page;
};

TEST_F(LogsPageViewTest, FilterCardAndCardsFollowTheRange) {
    auto* card = page->findChild<DateRangeFilterCard*>("logsDateCard");
    EXPECT_EQ(card->content().title, "05 Mar 2026 active date");
    EXPECT_FALSE(card->content().offerClear);
    EXPECT_EQ(card->content().chips.front(), "4 swap logs");
    EXPECT_EQ(countOf("billSwapLogCard"), "4 logs");
    EXPECT_EQ(countOf("gtcLogCard"), "1 logs");
    EXPECT_EQ(page->findChild<QWidget*>("billSwapLogCard")
                  ->findChild<QLabel*>("logCardDescription")
                  ->text(),
              "Payment type corrections made in 05 Mar 2026 active date only.");

    dateAnswer = at(4);
    click("dateRangeFromButton");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, "Select log filter from date");
    // Choosing only From makes a one-day range, since the unset To follows it.
    EXPECT_EQ(card->content().title, "04 Mar 2026 - 04 Mar 2026");
    EXPECT_TRUE(card->content().offerClear);
    // Bill 3 was created on 04 Mar and brings both of its swaps, and bill 4 adds its swap of 23:59
    // that day: 2 + 1 = 3.
    EXPECT_EQ(countOf("billSwapLogCard"), "3 logs");
    EXPECT_EQ(countOf("kotCancelLogCard"), "1 logs");

    // A dismissed picker changes nothing.
    dateAnswer.reset();
    click("dateRangeToButton");
    EXPECT_EQ(requests.at(1).first, "Select log filter to date");
    EXPECT_EQ(card->content().title, "04 Mar 2026 - 04 Mar 2026");

    click("dateRangeFilterClear");
    EXPECT_EQ(card->content().title, "05 Mar 2026 active date");
    EXPECT_EQ(countOf("kotCancelLogCard"), "2 logs");
}

TEST_F(LogsPageViewTest, CardsOpenTheirLogScreens) {
    click("productLogCard");
    auto* screen = shown<LogScreenDialog>("productLogScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("logScreenTitle")->text(), "Product & Security Log (2)");
    EXPECT_EQ(screen->findChild<QLabel*>("activeDateLogBannerText")->text(),
              "Date range: 05 Mar 2026 active date");
    QStringList titles;
    for (QLabel* title : screen->findChildren<QLabel*>("logEntryTitle")) {
        titles << title->text();
    }
    // Newest first, 23:59 before 09:00; the "Old" entry of 02 Mar lies outside the range.
    EXPECT_EQ(titles, (QStringList{"Party deleted Ravi", "Edited Tea"}));
    screen->close();
    spinEventLoop();

    // A bill swap entry opens the bill as it is now.
    click("billSwapLogCard");
    screen = shown<LogScreenDialog>("billSwapLogScreen");
    ASSERT_NE(screen, nullptr);
    auto* entry = screen->findChild<QPushButton*>("logEntry");
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    spinEventLoop();
    // Looked up beneath the log screen, so the bill dialog has to be opened as its child.
    EXPECT_NE(screen->findChild<QDialog*>("billDetailsDialog"), nullptr);
}

TEST_F(LogsPageViewTest, AnEmptyRangeStillOpensEachScreenWithItsEmptyState) {
    dateAnswer = at(20);
    click("dateRangeFromButton");
    for (const char* card : {"billSwapLogCard", "salesReturnLogCard", "purchaseReturnLogCard",
                             "productLogCard", "kotCancelLogCard", "gtcLogCard"}) {
        EXPECT_EQ(countOf(card), "0 logs") << card;
        click(card);
        QDialog* screen = nullptr;
        for (QWidget* widget : lumbrisk::testing::shownLayers()) {
            // Matches by type because the screens have different names. Closing each one before
            // the next card is clicked keeps the match unique.
            if (widget->isVisible() && qobject_cast<LogScreenDialog*>(widget)) {
                screen = qobject_cast<QDialog*>(widget);
            }
        }
        ASSERT_NE(screen, nullptr) << card;
        EXPECT_NE(screen->findChild<QWidget*>("inlineEmptyState"), nullptr) << card;
        EXPECT_EQ(screen->findChild<QWidget*>("logEntry"), nullptr) << card;
        screen->close();
        spinEventLoop();
    }
}

TEST_F(LogsPageViewTest, GuideModeOnlyShowsTheGuide) {
    guideMode = true;
    click("productLogCard");
    click("dateRangeFromButton");
    // The product card reports its guide title, which differs from the title on the card.
    EXPECT_EQ(guides, (std::vector<std::string>{"Product Change Log", "Logs Date Filter"}));
    EXPECT_EQ(shown("productLogScreen"), nullptr);
    // No request was recorded, so the date button stopped at the guide and never reached the
    // picker.
    EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace lumbrisk
