// The evening: every report of the day read against the stored records and
// exported, a backup restored on a second PC, Token Mode, and a restart that
// finds the day as it was left. The steps are in day_evening_reports.cpp,
// day_evening_tokens.cpp, day_evening_backup.cpp and day_evening_restore.cpp;
// this plays them in order.
#include <gtest/gtest.h>

#include <filesystem>

#include "day_evening_steps.h"
#include "shop_day/shop_day.h"

namespace lumbrisk::shopday {

using namespace evening;

void runEvening(ShopDay& day) {
    const fs::path exports = day.homeDir() / "exports";
    fs::create_directories(exports);
    // The first visit's guide over Billing Mode takes the keys until closed.
    finishGuides(day);
    TokenDay tokens;
    voidABillingToken(day, tokens);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    checkReports(day, exports);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    QWidget* kpi = day.find(QStringLiteral("kpiPanel"));
    ASSERT_NE(kpi, nullptr);
    const QString kpiText = visibleText(kpi);

    // The evening's store: nothing below changes it.
    const BillingStoreSnapshot store = day.readStore();
    const fs::path backup = exports / "evening_backup.json";
    backUp(day, backup, store);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }

    // Out of Billing Mode into Token Mode.
    ASSERT_TRUE(day.click(QStringLiteral("dashboardBack")));
    ASSERT_TRUE(day.confirm(QStringLiteral("Close billing mode?")));
    ASSERT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr);
    runTokenMode(day, tokens);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }

    // The shop's PC is off while the backup is restored on another one.
    day.stop();
    restoreOnSecondPc(day, backup, store, kpiText);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }

    // The shop's PC again, on its own folders.
    day.start();
    findTheDayAgain(day, store, tokens, kpiText);
}

}  // namespace lumbrisk::shopday
