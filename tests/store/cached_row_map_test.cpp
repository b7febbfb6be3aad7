/*
 * Drives the row map and a std::unordered_map through the same random operations and expects them
 * to agree. Each round compares the operation's result and both sizes; at the end the contents are
 * compared by walking and by lookup. The sortOrder field carries the value that is checked.
 */
#include "store/persistence/cached_row_map.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace lumbrisk {
namespace {

// Random inserts, assignments, finds and erasures (some while walking the
// map, as a save removes rows) against std::unordered_map.
TEST(CachedRowMap, BehavesAsAnUnorderedMap) {
    // A fixed seed repeats the same sequence of draws on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    CachedRowMap map;
    std::unordered_map<std::string, std::int64_t> expected;
    // 60000 rounds over 3000 keys touch each key about 20 times, so hits, misses and inserts after
    // an erase all occur.
    const auto keyFor = [&] { return "row-" + std::to_string(random() % 3000); };
    for (int round = 0; round < 60000; ++round) {
        const std::string key = keyFor();
        const auto value = static_cast<std::int64_t>(random());
        switch (random() % 6) {
            case 0:
            case 1: {
                // For a key already present both maps must keep the old value; a wrong overwrite
                // surfaces in a later find or the final walk.
                const bool added = map.emplace(key, CachedRowPayload{nullptr, {}, value, 0}).second;
                EXPECT_EQ(added, expected.emplace(key, value).second) << key;
                break;
            }
            case 2: {
                const bool added =
                    map.insert_or_assign(key, CachedRowPayload{nullptr, {}, value, 0}).second;
                // Must run before the assignment below, which would make contains true.
                EXPECT_EQ(added, !expected.contains(key)) << key;
                expected[key] = value;
                break;
            }
            case 3: {
                const auto found = map.find(key);
                ASSERT_EQ(found != map.end(), expected.contains(key)) << key;
                if (found != map.end()) {
                    EXPECT_EQ(found->first, key);
                    EXPECT_EQ(found->second.sortOrder, expected[key]);
                    // Writes through the iterator, so later lookups show whether it reaches the
                    // stored row.
                    found->second.sortOrder = value;
                    expected[key] = value;
                }
                break;
            }
            case 4:
                if (const auto found = map.find(key); found != map.end()) {
                    map.erase(found);
                    expected.erase(key);
                }
                break;
            default:
                // 120 rounds pass this test and about one in six of them gets here, giving roughly
                // 20 walks.
                if (round % 500 == 0) {
                    // Drop about a third while walking, as a save does.
                    for (auto it = map.begin(); it != map.end();) {
                        if (random() % 3 == 0) {
                            // The key is read before the erase, which ends the use of this
                            // iterator. The erase returns the next position, so only the other
                            // branch steps forward.
                            expected.erase(std::string(it->first));
                            it = map.erase(it);
                        } else {
                            ++it;
                        }
                    }
                }
        }
        ASSERT_EQ(map.size(), expected.size());
    }
    std::unordered_map<std::string, std::int64_t> walked;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // A row visited twice would make this emplace return false.
        EXPECT_TRUE(walked.emplace(std::string(it->first), it->second.sortOrder).second);
    }
    EXPECT_EQ(walked, expected);
    // A row can be reachable by walking yet missed by find, so lookup is checked separately.
    for (const auto& [key, value] : expected) {
        const auto found = map.find(key);
        ASSERT_NE(found, map.end()) << key;
        EXPECT_EQ(found->second.sortOrder, value);
    }
    map.clear();
    EXPECT_EQ(map.find("row-1"), map.end());
    EXPECT_TRUE(map.empty());
}

}  // namespace
}  // namespace lumbrisk
