/*
 * Checks the widgets for choosing a history date range: the filter card, the log banner and the
 * modal range picker. The card and banner are filled with content and read back through their
 * named child widgets, while clicks on the card are recorded by callbacks. The picker is driven
 * from a timer queued before it is opened, because its task is run to completion in the same
 * statement that opens it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "history/views/date_range_views.h"
#include "support/shown_layers.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

Timestamp viewDay(int year, int month, int dayOfMonth) {
    return Timestamp::local(year, month, dayOfMonth);
}

// Finds hidden widgets too, which the visibility checks need. A missing child is recorded as a
// failure, but the null pointer is still returned.
template <typename T>
T* child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(DateRangeViewsTest, FilterCardShowsItsContentAndRunsItsActions) {
    std::vector<std::string> ran;
    DateRangeFilterCardContent content{"05 Mar 2026 active date", "From", "To", {}, false};
    DateRangeFilterCard card(
        content, [&] { ran.push_back("from"); }, [&] { ran.push_back("to"); },
        [&] { ran.push_back("clear"); });
    card.resize(420, 160);
    card.show();
    QApplication::processEvents();

    EXPECT_EQ(child<QLabel>(&card, "dateRangeFilterTitle")->text(), "05 Mar 2026 active date");
    auto* clear = child<QPushButton>(&card, "dateRangeFilterClear");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(child<QWidget>(&card, "dateRangeFilterChips")->isVisible());
    auto* from = child<QPushButton>(&card, "dateRangeFromButton");
    auto* to = child<QPushButton>(&card, "dateRangeToButton");
    EXPECT_EQ(from->text(), "From");
    EXPECT_EQ(from->width(), to->width());

    // New content goes into the existing widgets, so the button pointers taken earlier stay in
    // use; the clear button and the chips appear because this content asks for them.
    card.setContent({"01 Mar 2026 - 03 Mar 2026",
                     "01 Mar 2026",
                     "03 Mar 2026",
                     {"Swaps 2", "Returns 1"},
                     true});
    QApplication::processEvents();
    EXPECT_TRUE(clear->isVisible());
    const auto chips = card.findChildren<QLabel*>(QStringLiteral("billsTotalChip"));
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->text(), "Swaps 2");
    EXPECT_EQ(to->text(), "03 Mar 2026");

    from->click();
    to->click();
    clear->click();
    EXPECT_EQ(ran, (std::vector<std::string>{"from", "to", "clear"}));

    // A narrow card cuts a long label on one line instead of wrapping it.
    card.setContent({"t", std::string(80, 'W'), "To", {}, false});
    card.resize(200, 160);
    QApplication::processEvents();
    EXPECT_TRUE(from->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(from->toolTip(), QString(80, 'W'));
}

TEST(DateRangeViewsTest, LogBannerNamesTheRange) {
    ActiveDateLogBanner banner("05 Mar 2026 active date");
    EXPECT_EQ(child<QLabel>(&banner, "activeDateLogBannerText")->text(),
              "Date range: 05 Mar 2026 active date");
    banner.setRangeText("01 Mar 2026 - 01 Mar 2026");
    EXPECT_EQ(child<QLabel>(&banner, "activeDateLogBannerText")->text(),
              "Date range: 01 Mar 2026 - 01 Mar 2026");
}

// Acts on the range picker once it is open.
void whenPickerOpens(std::function<void(QDialog*)> act) {
    // A zero timer fires only once the event loop runs, which is after the caller has opened the
    // picker. It must therefore be queued before the picker is called. If no picker is visible by
    // then, the test fails.
    QTimer::singleShot(0, [act = std::move(act)] {
        for (QWidget* widget : lumbrisk::testing::shownLayers()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog && dialog->objectName() == "historyRangePicker" && dialog->isVisible()) {
                act(dialog);
                return;
            }
        }
        ADD_FAILURE() << "no range picker";
    });
}

TEST(DateRangeViewsTest, RangePickerKeepsItsEndsInOrderWithinTheSpan) {
    QWidget host;
    const HistoryDatePickerSpan span{viewDay(2024, 1, 1), viewDay(2026, 3, 20),
                                     viewDay(2026, 3, 20)};

    // The requested range of 2020 to 2027 is wider than the span, so the calendars open on its
    // limits, 1 January 2024 and 20 March 2026.
    whenPickerOpens([](QDialog* dialog) {
        auto* start = dialog->findChild<QCalendarWidget*>("rangeStartCalendar");
        auto* end = dialog->findChild<QCalendarWidget*>("rangeEndCalendar");
        EXPECT_EQ(start->selectedDate(), QDate(2024, 1, 1));
        EXPECT_EQ(end->selectedDate(), QDate(2026, 3, 20));
        EXPECT_EQ(start->maximumDate(), QDate(2026, 3, 20));
        // The end is set first so that the start can then overtake it: 1 June is later than 4 May,
        // which pulls the end to 1 June as well.
        end->setSelectedDate(QDate(2025, 5, 4));
        start->setSelectedDate(QDate(2025, 6, 1));  // past the end: the end follows
        EXPECT_EQ(end->selectedDate(), QDate(2025, 6, 1));
        EXPECT_LE(dialog->maximumWidth(), 620);
        dialog->findChild<QPushButton*>("confirmButton")->click();
    });
    const auto picked =
        testing::run(pickHistoryDateRange(&host, span, viewDay(2020, 2, 2), viewDay(2027, 1, 1)));
    ASSERT_TRUE(picked);
    // Both ends come back as 1 June 2025, so the result matches what the calendars showed on
    // confirming.
    EXPECT_EQ(picked->first, viewDay(2025, 6, 1));
    EXPECT_EQ(picked->second, viewDay(2025, 6, 1));

    whenPickerOpens(
        [](QDialog* dialog) { dialog->findChild<QPushButton*>("cancelButton")->click(); });
    // Cancelling gives an empty result and not the range that was passed in.
    EXPECT_FALSE(
        testing::run(pickHistoryDateRange(&host, span, viewDay(2026, 3, 1), viewDay(2026, 3, 2))));
}

}  // namespace
}  // namespace lumbrisk
