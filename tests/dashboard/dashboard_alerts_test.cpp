/*
 * Checks which stock shortages and owner requests become alerts, in what order and with what
 * texts. One snapshot is judged twice with different open bills and pending transfers, so the same
 * product can be short in one call and not in the other. The short text helpers are checked by
 * their edge values.
 */
#include <gtest/gtest.h>

#include "dashboard/core/dashboard_alerts.h"
#include "dashboard_test_records.h"

namespace lumbrisk {
namespace {

// Left out, the godown figures are 0, and a minimum of 0 or less turns that side's alert off.
BillingProduct alertStocked(std::string id, std::string name, double counter, double counterMin,
                            double godown = 0, double godownMin = 0) {
    BillingProduct p = test::product(std::move(id), std::move(name));
    p.counterStock = counter;
    p.counterMinimumStock = counterMin;
    p.godownStock = godown;
    p.godownMinimumStock = godownMin;
    return p;
}

// Keeps the order of the alerts, so comparing the titles checks the sorting too.
std::vector<std::string> titles(const std::vector<BillingAlert>& alerts) {
    std::vector<std::string> out;
    for (const auto& a : alerts) {
        out.push_back(a.title);
    }
    return out;
}

TEST(BillingAlerts, CounterAndGodownMinimumsCountOpenBillsAndTransfers) {
    BillingStoreSnapshot snapshot;
    // Loose and kitchen products hold 0 against a minimum of 5 and must still raise nothing.
    BillingProduct loose = alertStocked("l", "Loose rice", 0, 5);
    loose.stockMode = "loose";
    BillingProduct kitchen = alertStocked("k", "Kitchen tea", 0, 5);
    kitchen.kotEnabled = true;
    snapshot.products = test::records(std::vector<BillingProduct>{
        alertStocked("a", "apple", 10, 5),          // 10 - 6 open = 4 < 5
        alertStocked("b", "Banana", 4, 5, 20, 10),  // 4 + 3 moving in = 7; godown 20 - 3 = 17
        alertStocked("c", "Cherry", 5, 5),          // equal to the minimum: no alert
        alertStocked("d", "Dates", 1, 0, 2, -1),    // minimums off
        alertStocked("e", "Eggs", 1, 5, 3, 10),     // plain shortages on both sides
        loose, kitchen});
    BillingPartyDeletionRequest request;
    request.partyName = "Ravi";
    snapshot.partyDeletionRequests = test::records(std::vector{request});

    // The first map holds quantities in open bills by product id, the second those moving from
    // godown to counter.
    const auto alerts = billingAlerts(snapshot, {{"a", 6}}, {{"b", 3}});
    // Byte order: upper case first, folders mixed.
    EXPECT_EQ(titles(alerts),
              (std::vector<std::string>{"Eggs counter stock low", "Eggs godown stock low",
                                        "Ravi: deletion awaiting owner review",
                                        "apple counter stock low"}));
    EXPECT_EQ(alerts[0].subtitle, "Counter 1 / Min 5");
    EXPECT_EQ(alerts[0].hint, "Add purchase stock or transfer from godown.");
    EXPECT_EQ(alerts[1].hint, "Add purchase stock to godown.");
    EXPECT_EQ(alerts[2].folder, BillingAlertFolder::owner);
    // 10 in stock less 6 in open bills leaves 4, and the hint names those 6.
    EXPECT_EQ(alerts[3].subtitle, "Counter 4 / Min 5");
    EXPECT_EQ(alerts[3].hint, "Includes 6 in active unsaved bills.");

    // A transfer that leaves the counter short still names itself; the
    // godown it drains is judged after it.
    const auto moving = billingAlerts(snapshot, {}, {{"b", 1}, {"e", 2}});
    const auto eggsGodown = std::find_if(moving.begin(), moving.end(), [](const auto& a) {
        return a.title == "Eggs godown stock low";
    });
    // Has to stop the test here, because the lines below read through the iterator.
    ASSERT_NE(eggsGodown, moving.end());
    EXPECT_EQ(eggsGodown->subtitle, "Godown 1 / Min 10");
    EXPECT_EQ(eggsGodown->hint, "Includes 2 pending GTC transfer out.");
    // Banana reaches its minimum with the transfer: no alert.
    EXPECT_EQ(moving.front().title, "Eggs counter stock low");
    EXPECT_EQ(moving.front().subtitle, "Counter 3 / Min 5");
    EXPECT_EQ(moving.front().hint, "Includes 2 pending GTC transfer to counter.");
}

TEST(BillingAlerts, BadgeCountTextAndMinimumInfo) {
    EXPECT_EQ(alertBadgeText(0), "");
    EXPECT_EQ(alertBadgeText(7), "7");
    EXPECT_EQ(alertBadgeText(99), "99");
    // The badge counts up to 99 and shows the same text for anything above it that is tested here.
    EXPECT_EQ(alertBadgeText(100), "99+");
    EXPECT_EQ(alertCountText(0), "No active alerts right now.");
    EXPECT_EQ(alertCountText(1), "1 active alert");
    EXPECT_EQ(alertCountText(2), "2 active alerts");
    EXPECT_EQ(productMinimumAlertInfo(alertStocked("a", "A", 0, 5, 0, 10)), " | Min C 5 / G 10");
    // A side without a minimum is left out, and a fraction gets two decimals while whole numbers
    // get none.
    EXPECT_EQ(productMinimumAlertInfo(alertStocked("a", "A", 0, 0, 0, 2.5)), " | Min G 2.50");
    EXPECT_EQ(productMinimumAlertInfo(alertStocked("a", "A", 0, 0)), " | Alerts off");
}

}  // namespace
}  // namespace lumbrisk
