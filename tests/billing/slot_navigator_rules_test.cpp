// The slot navigators without a display: the reversed L's start and slide
// direction, the desktop column and grid figures, the rail's rows and the
// slot tiles' guide entries.
#include <gtest/gtest.h>

#include "billing/core/slot_navigator_rules.h"

namespace lumbrisk {
namespace {

TEST(ReverseLPath, StepsStayWithinTheSlotsAndRememberTheirDirection) {
    ReverseLPath path;
    EXPECT_EQ(ReverseLPath::maxStart(6), 2);
    EXPECT_EQ(ReverseLPath::maxStart(3), 0);
    EXPECT_FALSE(path.scroll(0, 6));
    EXPECT_TRUE(path.scroll(5, 6));
    EXPECT_EQ(path.start(), 2);
    EXPECT_EQ(path.direction(), 1);
    // At the end a further step changes nothing, the direction included.
    EXPECT_FALSE(path.scroll(1, 6));
    EXPECT_EQ(path.start(), 2);
    EXPECT_EQ(path.direction(), 1);
    EXPECT_TRUE(path.scroll(-1, 6));
    EXPECT_EQ(path.start(), 1);
    EXPECT_EQ(path.direction(), -1);
    EXPECT_TRUE(path.scroll(-3, 6));
    EXPECT_EQ(path.start(), 0);
    EXPECT_FALSE(path.scroll(-1, 6));
    EXPECT_FALSE(path.scroll(1, 4));  // 4 slots: the start is 0 at most
    EXPECT_EQ(path.direction(), -1);
    // Fewer slots lower the start to their maximum.
    ReverseLPath far;
    far.scroll(16, 20);
    EXPECT_EQ(far.start(), 16);
    far.fitTo(10);
    EXPECT_EQ(far.start(), 6);
    far.fitTo(30);
    EXPECT_EQ(far.start(), 6);
}

TEST(SlotNavigatorRules, DesktopLeftColumnWidth) {
    struct Case {
        double width;
        double left;
    };
    for (const Case& c : {Case{1300, 590}, Case{1220, 590}, Case{1219, 540}, Case{1080, 540},
                          Case{1079, 474.76}, Case{1000, 450}, Case{600, 450}}) {
        EXPECT_NEAR(SlotNavigatorRules::desktopLeftColumnWidth(c.width), c.left, 1e-9) << c.width;
    }
    // 44 % stops at 520 below 1080.
    EXPECT_EQ(SlotNavigatorRules::desktopLeftColumnWidth(1075), 473);
}

TEST(SlotNavigatorRules, SideRailOnlyInTheCompactReversedL) {
    EXPECT_TRUE(SlotNavigatorRules::usesSideRail(false, true, 5));
    EXPECT_FALSE(SlotNavigatorRules::usesSideRail(false, true, 4));
    EXPECT_FALSE(SlotNavigatorRules::usesSideRail(false, false, 20));
    EXPECT_FALSE(SlotNavigatorRules::usesSideRail(true, true, 20));
}

TEST(SlotNavigatorRules, GridRowsAndScrollBar) {
    const SlotGroup twenty{"TABLES", {}};
    SlotGroup group = twenty;
    for (std::int64_t i = 1; i <= 20; ++i) {
        group.slotNumbers.push_back(i);
    }
    // 20 at 5 columns: 4 rows, 38 + 14 + 216 = 268.
    EXPECT_EQ(SlotBoardModel::sectionGridHeight({group}, 5), 268);
    EXPECT_FALSE(SlotNavigatorRules::gridScrollBarAlwaysShown({group}, 5));
    // Three groups of 30 at 4 columns want 1424: shown 620 with the bar kept.
    SlotGroup thirty{"A", {}};
    for (std::int64_t i = 1; i <= 30; ++i) {
        thirty.slotNumbers.push_back(i);
    }
    EXPECT_EQ(SlotBoardModel::sectionGridHeight({thirty, thirty, thirty}, 4), 620);
    EXPECT_TRUE(SlotNavigatorRules::gridScrollBarAlwaysShown({thirty, thirty, thirty}, 4));
    EXPECT_EQ(SlotBoardModel::sectionGridHeight({SlotGroup{"B", {1, 2}}}, 5), 250);
    // 7 at 5 columns: a full row and a short one, whose tiles share its width.
    using Rows = std::vector<std::vector<std::int64_t>>;
    EXPECT_EQ(SlotNavigatorRules::groupRows(SlotGroup{"C", {1, 2, 3, 4, 5, 6, 7}}, 5),
              (Rows{{1, 2, 3, 4, 5}, {6, 7}}));
    EXPECT_EQ(SlotNavigatorRules::groupRows(SlotGroup{"D", {}}, 5), Rows{});
}

TEST(SlotNavigatorRules, RailRowsAndHints) {
    using H = SlotRailContent::Hint;
    // 300 high: floor(295 / 53) = 5 rows, one kept for "More".
    EXPECT_EQ(SlotBoardModel::railContent(20, 0, 300), (SlotRailContent{{5, 6, 7, 8}, H::more}));
    EXPECT_EQ(SlotBoardModel::railContent(20, 16, 300), (SlotRailContent{{}, H::pull}));
    // Room for one row only: the tile shows and "More" follows it.
    EXPECT_EQ(SlotBoardModel::railContent(20, 0, 60), (SlotRailContent{{5}, H::more}));
    EXPECT_EQ(SlotBoardModel::railContent(7, 2, 300), (SlotRailContent{{7}, H::none}));
}

TEST(SlotNavigatorRules, SlotGuideEntries) {
    const GuideInfo purchase = SlotNavigatorRules::slotGuide(-1, "general");
    EXPECT_EQ(purchase.title, "Purchase Table");
    EXPECT_EQ(purchase.purpose,
              "Use Purchase as a multitasking supplier entry table while billing stays open.");
    EXPECT_EQ(purchase.points.size(), 3u);

    const GuideInfo gtc = SlotNavigatorRules::slotGuide(0, "restaurant");
    EXPECT_EQ(gtc.title, "GTC");
    EXPECT_EQ(gtc.purpose, "Use GTC for godown to counter stock transfer.");
    EXPECT_EQ(gtc.points[1],
              "GTC changes stock count like active bills, but it is not a customer bill.");
    EXPECT_EQ(SlotNavigatorRules::slotGuide(0, "general").title, "Stock Transfer");

    const GuideInfo table = SlotNavigatorRules::slotGuide(3, "restaurant");
    EXPECT_EQ(table.title, "Table Slot");
    EXPECT_EQ(table.purpose, "Table 3 keeps one active customer bill open.");
    EXPECT_EQ(table.points,
              (std::vector<std::string>{
                  "Select a table before adding products for that customer.",
                  "Active slots stay saved even if the app or device restarts.",
                  "Long press a slot to rename it as table, room, parcel, or customer name."}));
    const GuideInfo bill = SlotNavigatorRules::slotGuide(12, "general");
    EXPECT_EQ(bill.title, "Hold Bill");
    EXPECT_EQ(bill.purpose, "Bill 12 keeps one active customer bill open.");
    EXPECT_EQ(bill.points[0], "Select a hold bill before adding products for that customer.");
    EXPECT_EQ(bill.points[2],
              "Long press a hold bill to rename it as counter, order, or customer name.");
}

}  // namespace
}  // namespace lumbrisk
