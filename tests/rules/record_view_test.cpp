#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "rules/record_view.h"

namespace lumbrisk {
namespace {

struct Item {
    std::string id;
};

using Items = std::vector<std::shared_ptr<const Item>>;

Items itemsWatchedBy(std::weak_ptr<const Item>& watch) {
    auto only = std::make_shared<const Item>(Item{"only"});
    watch = only;
    return {only, nullptr, std::make_shared<const Item>(Item{"second"})};
}

// The view a calculator's input struct keeps, made from a list that nobody
// else holds: the records must stay alive with the view.
TEST(RecordView, AViewMadeFromATemporaryListKeepsItsRecords) {
    std::weak_ptr<const Item> watch;
    RecordView<Item> view = itemsWatchedBy(watch);
    EXPECT_FALSE(watch.expired());
    ASSERT_EQ(view.size(), 2u);  // the null entry is left out
    EXPECT_EQ(view[0].id, "only");

    RecordView<Item> copy = view;
    view = RecordView<Item>();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(copy[1].id, "second");
    copy = RecordView<Item>();
    EXPECT_TRUE(watch.expired());

    // A list that lives elsewhere is borrowed, not copied.
    const std::vector<Item> values{{"a"}, {"b"}};
    const RecordView<Item> borrowed = values;
    EXPECT_EQ(&borrowed[1], &values[1]);
}

TEST(RecordView, ItsIteratorIsRandomAccess) {
    static_assert(std::random_access_iterator<RecordView<Item>::iterator>);
    const std::vector<Item> values{{"a"}, {"b"}, {"c"}, {"d"}};
    const RecordView<Item> view = values;
    auto it = view.begin();
    EXPECT_EQ(view.end() - view.begin(), 4);
    EXPECT_EQ(it[2].id, "c");
    EXPECT_EQ((it + 3)->id, "d");
    EXPECT_EQ((view.end() - 1)->id, "d");
    EXPECT_EQ(std::prev(view.end())->id, "d");
    EXPECT_TRUE(view.begin() < view.end());
    const auto found =
        std::lower_bound(view.begin(), view.end(), std::string("c"),
                         [](const Item& item, const std::string& id) { return item.id < id; });
    EXPECT_EQ(found - view.begin(), 2);
}

}  // namespace
}  // namespace lumbrisk
