/*
 * Checks that the map lists its keys by first insertion through replacing, erasing and setting
 * again, and that equality takes this order into account.
 */
#include "dashboard/core/insertion_ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrisk {
namespace {

TEST(InsertionOrderedMapTest, KeepsFirstInsertionOrder) {
    InsertionOrderedMap<std::string, int> map;
    map.set("b", 1);
    map.set("a", 2);
    map.set("c", 3);
    map.set("b", 4);  // a replaced key keeps its place
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(map.valueOr("b", 0), 4);

    // Erasing "a" moves "c" from place 2 to place 1; the second erase finds nothing and reports
    // false.
    EXPECT_TRUE(map.erase("a"));
    EXPECT_FALSE(map.erase("a"));
    EXPECT_EQ(*map.find("c"), 3);  // lookups still right after the shift
    map.set("a", 5);               // set again: it goes last
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(map.valueOr("a", 0), 5);
    EXPECT_EQ(map.find("zz"), nullptr);
    EXPECT_EQ(map.valueOr("zz", -1), -1);

    InsertionOrderedMap<std::string, int> other{{"b", 4}, {"c", 3}, {"a", 5}};
    EXPECT_EQ(map, other);
    // The same three pairs in another order make an unequal map.
    InsertionOrderedMap<std::string, int> reordered{{"c", 3}, {"b", 4}, {"a", 5}};
    EXPECT_FALSE(map == reordered);

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains("b"));
}

}  // namespace
}  // namespace lumbrisk
