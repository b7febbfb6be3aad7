/*
 * Shows successive sets of rows and checks what a model following their changes signals: nothing
 * for equal rows, a redraw for a changed text, a reset for another key, another count or a missed
 * step. Signals are counted from the model's creation on, so the expected numbers add up through
 * the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/model_signals.h"
#include "ui/base/list_changes.h"

namespace lumbrisk {
namespace {

// Rows of texts, keyed by their first letter.
struct Rows {
    std::vector<std::string> shown;
    ListChanges changes;

    void show(std::vector<std::string> next) {
        // The lambdas index the old rows with i, so they hold only while both counts match, which
        // the first argument tells.
        changes.compare(
            next.size() == shown.size(), next.size(),
            [&](std::size_t i) { return next[i][0] == shown[i][0]; },
            [&](std::size_t i) { return next[i] == shown[i]; });
        // Replaced last, as the comparison still reads the old rows.
        shown = std::move(next);
    }
};

class Model final : public ChangeFollowingListModel {
public:
    explicit Model(const Rows& rows) : ChangeFollowingListModel(rows.changes), _rows(rows) {}
    int rowCount(const QModelIndex& = {}) const override {
        return static_cast<int>(_rows.shown.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    const Rows& _rows;
};

TEST(ListChanges, AModelRedrawsTheRowsThatChangedAndResetsOnlyWhenItMust) {
    Rows rows;
    rows.show({"a1", "b1", "c1"});
    Model model(rows);
    const testing::ModelSignals seen(&model);
    const int& resets = seen.resets;
    const std::vector<int>& redrawn = seen.changedRows;

    rows.show({"a1", "b1", "c1"});
    model.follow();
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(redrawn.empty());

    rows.show({"a1", "b2", "c1"});
    model.follow();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(redrawn, std::vector<int>{1});

    // Another item in a row, or another count: a reset.
    rows.show({"a1", "x1", "c1"});
    model.follow();
    EXPECT_EQ(resets, 1);
    rows.show({"a1", "x1"});
    model.follow();
    EXPECT_EQ(resets, 2);

    // Two changes of rows before the model caught up: it cannot know both.
    rows.show({"a2", "x1"});
    // Row 0 changed in the step before, row 1 in this one; keys and count stayed the same, so the
    // skipped step alone forces the reset.
    rows.show({"a2", "x2"});
    model.follow();
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(redrawn, std::vector<int>{1});
}

}  // namespace
}  // namespace lumbrisk
