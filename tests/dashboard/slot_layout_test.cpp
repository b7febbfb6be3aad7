/*
 * Checks how numbered billing slots get their names from two stored JSON texts, a list of sections
 * with counts and a map from slot number to name. Decoded sections are spread into slot names, and
 * names give the labels; the way back rebuilds sections from names, which expanding a layout
 * relies on when it is given no sections. Damaged text yields an empty or shorter result rather
 * than an error.
 */
#include "dashboard/core/slot_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbrisk {
namespace {

using S = SlotLayout;
using Sections = std::vector<SlotSectionConfig>;
using Names = std::vector<std::pair<std::int64_t, std::string>>;

// Flattened to a vector so that comparisons also check the order of the names, not just their
// contents.
Names entries(const SlotNames& names) {
    return {names.begin(), names.end()};
}

SlotNames slotNames(const Names& entries) {
    SlotNames names;
    for (const auto& [slot, name] : entries) {
        names.set(slot, name);
    }
    return names;
}

// Names are trimmed, and an entry with a blank name or without a whole count above 0 is dropped on
// its own, leaving its neighbours. A count may be text, so " 7 " reads as 7. 150 is cut to 100,
// but a number too large for 64 bits is dropped instead of cut.
TEST(SlotLayoutTest, DecodeSections) {
    const struct {
        const char* name;
        std::optional<std::string> text;
        Sections expected;
    } cases[] = {
        {"absent", std::nullopt, {}},
        {"blank", "  ", {}},
        {"not JSON", "[{\"name\":", {}},
        {"not an array", R"({"name":"Bill","count":5})", {}},
        {"the documented mix",
         R"([{"name":"  Bar ","count":"5"},{"name":"","count":3},{"name":"Hall","count":150},)"
         R"({"name":"X","count":0}])",
         {{"Bar", 5}, {"Hall", 100}}},
        {"5.0 is not whole",
         R"([{"name":"A","count":5.0},{"name":"B","count":" 7 "}])",
         {{"B", 7}}},
        {"elements that are not objects are skipped",
         R"([1,"Bill",null,{"name":"Bill","count":2}])",
         {{"Bill", 2}}},
        {"missing members", R"([{"count":2},{"name":"Bill"}])", {}},
        {"a number as the name", R"([{"name":12,"count":2}])", {{"12", 2}}},
        {"negative and huge counts",
         R"([{"name":"A","count":-4},{"name":"B","count":99999999999999999999}])",
         {}},
        {"duplicate names stay apart",
         R"([{"name":"Bill","count":2},{"name":"Bill","count":3}])",
         {{"Bill", 2}, {"Bill", 3}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::_decodeSlotSections(c.text), c.expected) << c.name;
    }
    const Sections documented =
        S::_decodeSlotSections(R"([{"name":"  Bar ","count":"5"},{"name":"Hall","count":150}])");
    // Capping each section does not cap their sum: 5 + 100 is 105, held at 100 here.
    EXPECT_EQ(S::_slotSectionTotal(documented), 100);
}

TEST(SlotLayoutTest, SectionTotalAndEquality) {
    EXPECT_EQ(S::_slotSectionTotal({}), 1);
    EXPECT_EQ(S::_slotSectionTotal({{"Bill", 12}, {"Room", 8}}), 20);
    EXPECT_EQ(S::_slotSectionTotal({{"Bill", 0}}), 1);
    EXPECT_EQ(S::_slotSectionTotal({{"A", 100}, {"B", 100}}), 100);
    // Adding these two counts directly would overflow a signed 64-bit value, so the cap must apply
    // before or during the sum.
    EXPECT_EQ(S::_slotSectionTotal({{"A", INT64_MAX}, {"B", INT64_MAX}}), 100);

    // Outer spaces in a name are ignored; letter case, counts and the number of sections are not.
    EXPECT_TRUE(S::_slotSectionsEqual({{" Bill ", 2}}, {{"Bill", 2}}));
    EXPECT_FALSE(S::_slotSectionsEqual({{"bill", 2}}, {{"Bill", 2}}));
    EXPECT_FALSE(S::_slotSectionsEqual({{"Bill", 2}}, {{"Bill", 3}}));
    EXPECT_FALSE(S::_slotSectionsEqual({{"Bill", 2}}, {{"Bill", 2}, {"Room", 1}}));
}

TEST(SlotLayoutTest, EncodeAndDecodeNames) {
    EXPECT_EQ(S::_encodeSlotSections({{" Table ", 12}, {"Room", 6}}),
              R"([{"name":"Table","count":12},{"name":"Room","count":6}])");
    EXPECT_EQ(S::_encodeSlotSections({}), "[]");

    const SlotNames names =
        slotNames({{3, " Front "}, {1, "Bar 1"}, {0, "GTC"}, {-1, "P"}, {7, "   "}});
    // Insertion order is kept; slots 0 and below and blank names are left out.
    EXPECT_EQ(S::_encodeSlotNames(names), R"({"3":"Front","1":"Bar 1"})");

    // A key must read as a whole number above 0 once trimmed, so " 6 " is slot 6 while "1.0",
    // "abc", "0" and "-1" are dropped. A number as the value becomes its text; null and blank
    // values leave the slot unnamed.
    const struct {
        const char* name;
        std::optional<std::string> text;
        Names expected;
    } cases[] = {
        {"the documented mix", R"({"0":"Zero","-1":"P","2":"  Front ","abc":"X"})", {{2, "Front"}}},
        {"order as stored", R"({"5":"E","2":"B"})", {{5, "E"}, {2, "B"}}},
        {"blank values", R"({"1":"  ","2":null,"3":"C"})", {{3, "C"}}},
        {"a number value", R"({"4":12})", {{4, "12"}}},
        {"not an object", R"(["Bill1"])", {}},
        {"unreadable", "{", {}},
        {"absent", std::nullopt, {}},
        {"slot written with spaces", R"({" 6 ":"F","1.0":"G"})", {{6, "F"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entries(S::_decodeSlotNames(c.text)), c.expected) << c.name;
    }
}

// Slot numbers run on across sections while the number in the name restarts at 1. A section with a
// blank name or a count of 0 takes no slots, so Bar begins at slot 3, right after the two tables.
TEST(SlotLayoutTest, NamesFromSections) {
    EXPECT_EQ(
        entries(S::_slotNamesFromSections({{" Table ", 2}, {"", 3}, {"Room", 0}, {"Bar", 2}})),
        (Names{{1, "Table1"}, {2, "Table2"}, {3, "Bar1"}, {4, "Bar2"}}));
    EXPECT_TRUE(S::_slotNamesFromSections({}).empty());
}

TEST(SlotLayoutTest, SectionNameFromSlotLabel) {
    // Just the last number comes off, with the spaces or hyphen before it, so "1 2" keeps its 1.
    // When nothing is left, the preset gives the name. The escape in the last label takes exactly
    // four hex digits, so the 7 after it is the slot's number.
    const struct {
        const char* label;
        const char* preset;
        const char* section;
    } cases[] = {
        {"Table 5", "general", "Table"},
        {"Room-2", "general", "Room"},
        {"Bill1", "general", "Bill"},
        {"Bar", "general", "Bar"},
        {" Deck - 12 ", "general", "Deck"},
        {"12", "general", "Bill"},
        {"12", "restaurant", "Table"},
        {"", "restaurant", "Table"},
        {"1 2", "general", "1"},
        {"Floor 2 Table 3", "general", "Floor 2 Table"},
        {"Zone\u00a07", "general", "Zone"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::_sectionNameFromSlotLabel(c.label, c.preset), c.section) << c.label;
    }
}

// Slots are read in turn from 1 up to the count, and neighbours with the same section name are
// merged. Joining A1 and A2 across B1 would move slots, so A appears twice. An unnamed slot gets
// the preset's default: slot 4 of the documented names becomes Bill.
TEST(SlotLayoutTest, SectionsFromNames) {
    const struct {
        const char* name;
        const char* preset;
        std::int64_t count;
        Names names;
        Sections expected;
    } cases[] = {
        {"nothing stored, general", "general", 20, {}, {{"Bill", 20}}},
        {"nothing stored, restaurant", "restaurant", 20, {}, {{"Table", 20}}},
        {"count 0", "general", 0, {{1, "Bar 1"}}, {{"Bill", 1}}},
        {"count above 100 without names", "general", 250, {}, {{"Bill", 100}}},
        {"the documented names",
         "general",
         4,
         {{1, "Table 1"}, {2, "Table 2"}, {3, "Bar 1"}},
         {{"Table", 2}, {"Bar", 1}, {"Bill", 1}}},
        {"a name that comes back starts a new section",
         "general",
         3,
         {{1, "A1"}, {2, "B1"}, {3, "A2"}},
         {{"A", 1}, {"B", 1}, {"A", 1}}},
        {"a damaged huge count stops at 100",
         "general",
         4000000000000LL,
         {{1, "Bar 1"}},
         {{"Bar", 1}, {"Bill", 99}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::_slotSectionsFromNames(c.preset, c.count, slotNames(c.names)), c.expected)
            << c.name;
    }
}

// Slots 0 and -1 have labels of their own, and that of slot 0 depends on the preset. A stored name
// is shown as it stands, Table3, whereas the fallback for a slot without one puts a space in,
// Table 21.
TEST(SlotLayoutTest, SlotLabels) {
    const SlotNames names = S::_slotNamesFromSections({{"Table", 20}});
    EXPECT_EQ(S::_slotLabelFor(3, names, "restaurant"), "Table3");
    EXPECT_EQ(S::_slotLabelFor(0, names, "restaurant"), "GTC");
    EXPECT_EQ(S::_slotLabelFor(0, names), "Stock Transfer");
    EXPECT_EQ(S::_slotLabelFor(-1, names, "restaurant"), "Purchase");
    EXPECT_EQ(S::_slotLabelFor(21, names, "restaurant"), "Table 21");
    EXPECT_EQ(S::_slotLabelFor(21, names), "Bill 21");
    EXPECT_EQ(S::_slotLabelFor(2, slotNames({{2, "  "}}), "liquor"), "Bill 2");
    EXPECT_EQ(S::_slotLabelFor(2, slotNames({{2, " VIP "}})), "VIP");

    const SlotNames bills = S::_slotNamesFromSections({{"Bill", 20}});
    EXPECT_EQ(S::_slotRecordLabel(3, bills), "Bill3 (ID 3)");
    EXPECT_EQ(S::_slotRecordLabel(0, bills), "Stock Transfer (ID 0)");
    EXPECT_EQ(S::_slotRecordLabel(-1, bills), "Purchase (ID -1)");
    EXPECT_EQ(S::_slotRecordLabel(30, bills), "Bill 30 (ID 30)");
}

// Growth goes to the last section: 12 + 8 is 20, so a target of 27 adds 7 and Room becomes 15. A
// smaller target changes nothing, and one above 100 stops there.
TEST(SlotLayoutTest, ExpandSectionsToCoverADraft) {
    const struct {
        const char* name;
        Sections sections;
        std::int64_t target;
        const char* preset;
        std::int64_t slotCount;
        Names names;
        Sections expected;
    } cases[] = {
        {"the last section grows",
         {{"Bill", 12}, {"Room", 8}},
         27,
         "general",
         20,
         {},
         {{"Bill", 12}, {"Room", 15}}},
        {"already big enough", {{"Bill", 20}}, 12, "general", 20, {}, {{"Bill", 20}}},
        {"no sections: read from the names",
         {},
         5,
         "general",
         3,
         {{1, "Bar 1"}},
         {{"Bar", 1}, {"Bill", 4}}},
        {"no sections, no names", {}, 30, "restaurant", 20, {}, {{"Table", 30}}},
        {"target above 100", {{"Bill", 20}}, 150, "general", 20, {}, {{"Bill", 100}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::_expandSlotSectionsToCount(c.sections, c.target, c.preset, c.slotCount,
                                                slotNames(c.names)),
                  c.expected)
            << c.name;
    }
    // Names of the grown slots come from the sections; existing ones win.
    const Sections grown =
        S::_expandSlotSectionsToCount({{"Bill", 12}, {"Room", 8}}, 27, "general", 20, {});
    const SlotNames derived = S::_slotNamesFromSections(grown);
    // Bill fills slots 1 to 12, so slot 21 is number 21 - 12 = 9 in Room and slot 27 is number 15.
    EXPECT_EQ(*derived.find(21), "Room9");
    EXPECT_EQ(*derived.find(27), "Room15");
}

}  // namespace
}  // namespace lumbrisk
