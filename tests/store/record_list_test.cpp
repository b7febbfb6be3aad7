/*
 * Checks RecordList<int> against plain standard containers. Random edits are mirrored on a vector,
 * and fixed edits then probe what a list can tell about an earlier one: how many records were put
 * in front of it, which were replaced, and which were removed or added. The lists hold shared
 * pointers, and the comparisons go by pointer, so two records with the same number still count as
 * different. For that reason a list and its model have to be given the very same pointer.
 */
#include "store/records/record_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace lumbrisk {
namespace {

using Ptr = std::shared_ptr<const int>;

// Reads through the iterators, so comparing the result with a model checks iteration and order as
// well as content.
std::vector<Ptr> items(const RecordList<int>& list) {
    return std::vector<Ptr>(list.begin(), list.end());
}

// Random edits on a list and on a copy of it, checked against vectors: the
// list reads like a vector, and edits never reach the copies it shares
// chunks with.
TEST(RecordListTest, BehavesAsAVectorAndCopiesStayApart) {
    // The fixed seed makes a failing step come back on the next run with the same standard
    // library.
    std::mt19937 random(3);
    // Draws from 0 to n - 1. n must be at least 1, because 0 - 1 wraps to the largest std::size_t;
    // hence the empty checks and the + 1 at the calls.
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    int serial = 0;
    const auto make = [&] { return std::make_shared<const int>(++serial); };
    RecordList<int> list;
    std::vector<Ptr> model;
    for (int i = 0; i < 1500; ++i) {
        list.push_back(make());
        // Takes the pointer back from the list: a second make() would give a different record, and
        // the two sides would not compare equal.
        model.push_back(list.back());
    }
    for (int step = 0; step < 400; ++step) {
        // The copy is taken before each edit and compared after it, so an edit that leaks into
        // shared storage shows at the step that caused it.
        const RecordList<int> before = list;
        const std::vector<Ptr> beforeModel = model;
        // Draws 0 to 5, so 5 lands in the default case and each kind of edit is equally likely.
        switch (pick(6)) {
            case 0: {  // records in front
                std::vector<Ptr> added(pick(300) + 1);
                for (auto& p : added) {
                    p = make();
                }
                list.insert(list.begin(), added.begin(), added.end());
                model.insert(model.begin(), added.begin(), added.end());
                break;
            }
            case 1: {  // one replaced
                if (!model.empty()) {
                    const std::size_t i = pick(model.size());
                    // Assignment runs from right to left, so make() is called once and both sides
                    // get the same record.
                    list[i] = model[i] = make();
                }
                break;
            }
            case 2: {  // a range removed
                if (!model.empty()) {
                    const std::size_t from = pick(model.size());
                    // Removes 1 to 600 records, cut off at the end: with 1500 records, from 1400
                    // and a draw of 250, to is min(1500, 1651) = 1500 and 100 records go.
                    const std::size_t to = std::min(model.size(), from + pick(600) + 1);
                    list.erase(list.begin() + from, list.begin() + to);
                    model.erase(model.begin() + from, model.begin() + to);
                }
                break;
            }
            case 3: {  // one inserted anywhere
                // The + 1 makes the end a possible position, and leaves position 0 to draw when
                // the list is empty.
                const std::size_t at = pick(model.size() + 1);
                const Ptr p = make();
                list.insert(list.begin() + at, p);
                model.insert(model.begin() + at, p);
                break;
            }
            case 4:
                list.push_back(make());
                model.push_back(list.back());
                break;
            default:  // a list built anew
                list = RecordList<int>(model.begin(), model.end());
                break;
        }
        ASSERT_EQ(items(list), model) << "step " << step;
        ASSERT_EQ(items(before), beforeModel) << "step " << step;
        ASSERT_EQ(list.size(), model.size());
        // The walk above goes from record to record; these probes jump straight to an index, by
        // operator[] on a const list and by iterator arithmetic.
        for (std::size_t probe = 0; probe < 5 && !model.empty(); ++probe) {
            const std::size_t i = pick(model.size());
            ASSERT_EQ(std::as_const(list)[i], model[i]);
            ASSERT_EQ(*(list.begin() + static_cast<std::ptrdiff_t>(i)), model[i]);
        }
    }
}

// The count depends on how a list came from the earlier one, not on comparing their records. No
// answer (nullopt) is distinct from 0, which means nothing was added.
TEST(RecordListTest, KnowsRecordsPutInFrontOfAnEarlierList) {
    RecordList<int> earlier;
    for (int i = 0; i < 1000; ++i) {
        earlier.push_back(std::make_shared<const int>(i));
    }
    const RecordList<int> same = earlier;
    EXPECT_EQ(same.addedInFrontOf(earlier), 0u);
    EXPECT_TRUE(same.sharesStorageWith(earlier));

    // Up to four generations of additions in front are remembered.
    RecordList<int> later = earlier;
    // generations[k - 1] holds the list after k additions, so later, with four, is 4 - 2 = 2 ahead
    // of generations[1].
    std::vector<RecordList<int>> generations;
    for (int k = 1; k <= 4; ++k) {
        later.insert(later.begin(), std::make_shared<const int>(-k));
        generations.push_back(later);
    }
    EXPECT_EQ(later.addedInFrontOf(earlier), 4u);
    EXPECT_EQ(later.addedInFrontOf(generations[1]), 2u);
    EXPECT_EQ(earlier.addedInFrontOf(later), std::nullopt);

    // Any other change forgets it: equal content is not taken for identity.
    RecordList<int> replaced = generations[0];
    replaced[500] = std::make_shared<const int>(7);
    EXPECT_EQ(replaced.addedInFrontOf(earlier), std::nullopt);
    RecordList<int> appended = generations[0];
    appended.push_back(std::make_shared<const int>(8));
    EXPECT_EQ(appended.addedInFrontOf(earlier), std::nullopt);
    // Holds the same pointers in the same order, so == is true, yet it was built from iterators
    // and not copied from earlier.
    RecordList<int> rebuilt(earlier.begin(), earlier.end());
    EXPECT_EQ(rebuilt.addedInFrontOf(earlier), std::nullopt);
    EXPECT_TRUE(rebuilt == earlier);

    // A list changed in place while no one else held it is no longer the
    // list its descendants remember.
    RecordList<int> alone;
    alone.push_back(std::make_shared<const int>(1));
    RecordList<int> child = alone;
    child.insert(child.begin(), std::make_shared<const int>(0));
    // alone is now {2} while child is still {0, 1}: an answer of 1 would wrongly say that child
    // ends with the records of alone.
    alone[0] = std::make_shared<const int>(2);
    EXPECT_EQ(child.addedInFrontOf(alone), std::nullopt);
}

TEST(RecordListTest, ReportsReplacedRecordsChunkByChunk) {
    RecordList<int> earlier;
    for (int i = 0; i < 2000; ++i) {
        earlier.push_back(std::make_shared<const int>(i));
    }
    RecordList<int> later = earlier;
    later[3] = std::make_shared<const int>(-3);
    later[1700] = std::make_shared<const int>(-1700);
    std::vector<std::size_t> replaced;
    // The indices are compared as a vector, so they must also arrive in ascending order, once
    // each.
    EXPECT_TRUE(later.forEachReplaced(earlier, [&](std::size_t i) { replaced.push_back(i); }));
    EXPECT_EQ(replaced, (std::vector<std::size_t>{3, 1700}));

    RecordList<int> shifted = earlier;
    // One record out and one in keeps the size at 2000, so the refusal below cannot come from the
    // length; the records after index 10 have all moved one place.
    shifted.erase(shifted.begin() + 10);
    shifted.push_back(std::make_shared<const int>(0));
    EXPECT_FALSE(shifted.forEachReplaced(earlier, [](std::size_t) {}));
}

// Whatever the edits, the records reported removed and added are exactly
// what tells the two lists apart as multisets; a shared list reports none.
TEST(RecordListTest, ReportsTheRecordsThatTellTwoListsApart) {
    RecordList<int> earlier;
    for (int i = 0; i < 3000; ++i) {
        earlier.push_back(std::make_shared<const int>(i));
    }
    // Multisets of addresses ignore the order of the reports but still count a record reported
    // twice.
    const auto differences = [](const RecordList<int>& later, const RecordList<int>& before) {
        std::multiset<const int*> removed, added;
        later.forEachDifference(
            before, [&](const Ptr& r) { removed.insert(r.get()); },
            [&](const Ptr& r) { added.insert(r.get()); });
        return std::make_pair(removed, added);
    };
    // Works the answer out the slow way: every earlier record starts as removed, and each later
    // one cancels a single entry or counts as added. Erasing by iterator takes one entry; erasing
    // by key would drop all copies of a record held twice.
    const auto expected = [](const RecordList<int>& later, const RecordList<int>& before) {
        std::multiset<const int*> removed, added;
        for (const Ptr& r : before) {
            removed.insert(r.get());
        }
        for (const Ptr& r : later) {
            if (const auto at = removed.find(r.get()); at != removed.end()) {
                removed.erase(at);
            } else {
                added.insert(r.get());
            }
        }
        return std::make_pair(removed, added);
    };
    const Ptr twice = earlier[40];
    RecordList<int> moved = earlier;  // a record edited and moved to the front
    moved.erase(moved.begin() + 2100);
    moved.insert(moved.begin(), std::make_shared<const int>(-1));
    RecordList<int> removedOne = earlier;
    removedOne.erase(removedOne.begin() + 700);
    RecordList<int> replaced = earlier;
    replaced[5] = std::make_shared<const int>(-5);
    // Record 2999 is lost and record 40 gains a second place, so record 40 must be reported as
    // added although earlier holds it too.
    replaced[2999] = twice;                                   // now held twice
    RecordList<int> rebuilt(earlier.begin(), earlier.end());  // same records, new chunks
    rebuilt.push_back(std::make_shared<const int>(-9));
    // Each pair is compared both ways, so every edit is seen as a removal and as an addition. The
    // first entry compares earlier with itself.
    for (const RecordList<int>* later : {&earlier, &moved, &removedOne, &replaced, &rebuilt}) {
        EXPECT_EQ(differences(*later, earlier), expected(*later, earlier));
        EXPECT_EQ(differences(earlier, *later), expected(earlier, *later));
    }
    // Fixed sizes, so that a mistake shared by both lambdas would not pass unseen.
    EXPECT_EQ(differences(moved, earlier).second.size(), 1u);
    EXPECT_EQ(differences(RecordList<int>(), earlier).first.size(), 3000u);
}

}  // namespace
}  // namespace lumbrisk
