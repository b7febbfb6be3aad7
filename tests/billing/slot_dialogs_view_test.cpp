/*
 * Opens the settings, rename and target dialogs for real and checks both their behaviour and the
 * answer they give back. In each test whenShown first queues a script, then the ask or pick
 * function creates a task, and testing::run waits on it until the dialog has answered. The script
 * therefore runs while the test body is blocked in run, and it has to click, type or destroy
 * something that ends the dialog. An empty optional means that the user chose nothing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "billing/billing_views_support.h"
#include "billing/views/slot_dialogs.h"
#include "support/shown_layers.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using namespace billing_views_test;

// Runs `script` on the first visible top-level dialog named `name` once it
// shows.
template <typename Dialog>
void whenShown(const QString& name, std::function<void(Dialog*)> script) {
    // The function sits in a shared pointer so that it can schedule itself again: while the dialog
    // is not up yet, it looks once more after 5 milliseconds. Once the script has run it returns
    // without rescheduling, so a script plays once per call.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [name, script, poll] {
        for (QWidget* w : lumbrisk::testing::shownLayers()) {
            if (w->objectName() == name && w->isVisible()) {
                // The cast is unchecked, so `name` must belong to a dialog of exactly the type
                // given as the template argument.
                script(static_cast<Dialog*>(w));
                return;
            }
        }
        QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Finds push buttons only. The section's delete button is a QToolButton, which is why it is looked
// up separately.
QPushButton* named(QWidget* root, const char* name) {
    return root->findChild<QPushButton*>(name);
}

// Walks one dialog through four refused actions before a valid one. Each refusal sends a message
// to the overlay callback and leaves the dialog open, so the order of the steps fixes the order of
// the messages compared at the end.
TEST(SlotSettingsDialogView, ValidatesEveryRowAndAnswersTheSections) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    std::vector<QString> overlays;
    whenShown<SlotSettingsDialog>("slotSettingsDialog", [&](SlotSettingsDialog* d) {
        // No sections were passed in, so the dialog starts from one row that holds the whole count
        // of 12.
        EXPECT_EQ(d->rows(), (std::vector<SlotSectionRowText>{{"Table", "12"}}));
        EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), "Tables Sections");
        EXPECT_EQ(d->findChild<QLabel*>("slotTotalLine")->text(),
                  "Total: 12 tables | Recommended: 20");
        EXPECT_FALSE(d->findChild<QWidget*>("recommendationWarning")->isVisible());
        // The only row cannot go.
        d->findChild<QToolButton*>("deleteSectionButton")->click();
        named(d, "addSectionButton")->click();
        EXPECT_EQ(d->rows()[1], (SlotSectionRowText{"Section 2", "1"}));
        // Fetched after the second row was added, so index 0 is the original section and index 1
        // the new one.
        auto counts = d->findChildren<QLineEdit*>("sectionCountField");
        EXPECT_TRUE(d->findChild<QWidget*>("recommendationWarning")->isHidden());
        counts[0]->setText("20");
        // The total went from 12 + 1 = 13, where the warning is hidden, to 20 + 1 = 21, which is
        // above the recommended 20.
        EXPECT_TRUE(d->findChild<QWidget*>("recommendationWarning")->isVisibleTo(d));
        // Digits only, three at most.
        counts[1]->clear();
        // The letters are dropped and the digits 5, 0, 0 fill the field, so the final 7 is refused
        // and 500 remains.
        QTest::keyClicks(counts[1], "5x0a07");
        EXPECT_EQ(counts[1]->text(), "500");
        counts[0]->setText("60");
        // 60 + 50 = 110 breaks the limit on the total although each count is valid by itself.
        counts[1]->setText("50");
        named(d, "applyButton")->click();
        EXPECT_TRUE(d->isVisible());
        // An empty count is refused by the rule for a single section, not read as zero tables and
        // let through.
        counts[1]->setText("");
        named(d, "applyButton")->click();
        auto names = d->findChildren<QLineEdit*>("sectionNameField");
        counts[1]->setText("40");
        // Clashes with the first row's "Table": surrounding spaces and letter case are ignored
        // when names are compared. The count of 40 is already valid, so the name is the only thing
        // left to refuse.
        names[1]->setText(" table ");
        named(d, "applyButton")->click();
        names[1]->setText("  Parcel ");
        d->findChild<QCheckBox*>("verticalSlotsSwitch")->setChecked(true);
        EXPECT_EQ(d->findChild<QLabel*>("slotTotalLine")->text(),
                  "Total: 100 tables | Recommended: 20");
        // 60 + 40 = 100 is exactly the upper limit and is accepted. The answer carries "Parcel"
        // without the spaces typed around it.
        named(d, "applyButton")->click();
    });
    SlotSettingsInputs inputs;
    inputs.slotCount = 12;
    inputs.preset = "restaurant";
    auto task = askSlotSettings(&window, inputs, [&](const QString& t) { overlays.push_back(t); });
    const std::optional<SlotSettingsResult> result = testing::run(std::move(task));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->sections, (std::vector<SlotSectionConfig>{{"Table", 60}, {"Parcel", 40}}));
    EXPECT_TRUE(result->verticalSlots);
    EXPECT_EQ(result->slotCount(), 100);
    EXPECT_EQ(overlays,
              (std::vector<QString>{
                  "At least one section is required.", "Total tables must be between 1 and 100.",
                  "Each section must have 1 to 100 tables.", "Section names must be unique."}));
}

// Escape closes the dialog without an answer, even though its rows, 3 + 2 = 5 tables, would be
// valid to apply.
TEST(SlotSettingsDialogView, CancelAndEscapeAnswerNothing) {
    QWidget window;
    window.show();
    whenShown<SlotSettingsDialog>("slotSettingsDialog", [](SlotSettingsDialog* d) {
        grabIfAsked(d, QStringLiteral("dialog_slot_settings"));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    SlotSettingsInputs inputs;
    inputs.slotCount = 5;
    inputs.sections = {{"Counter", 3}, {"Order", 2}};
    inputs.preset = "general";
    auto task = askSlotSettings(&window, inputs);
    EXPECT_FALSE(testing::run(std::move(task)).has_value());
}

TEST(SlotRenameDialogView, SaveAsTypedClearAndCancel) {
    QWidget window;
    window.show();
    // Pairs what the user does with the answer expected. An empty string is a real answer, meaning
    // that the name was cleared, and differs from nullopt, which means that the dialog was
    // cancelled.
    struct Case {
        std::function<void(SlotRenameDialog*)> script;
        std::optional<std::string> answer;
    };
    const std::vector<Case> cases = {
        {[](SlotRenameDialog* d) {
             EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), "Rename Table 3");
             EXPECT_EQ(d->findChild<QLabel*>("slotNameLabel")->text(), "Table name");
             EXPECT_EQ(d->findChild<QLabel*>("slotNameHint")->text(),
                       "Example: T1, Garden 1, Parcel 1");
             grabIfAsked(d, QStringLiteral("dialog_slot_rename"));
             QLineEdit* field = d->field();
             EXPECT_EQ(field->text(), "Front");
             field->clear();
             // Two spaces, "Garden", a space, "seats", a space and "1" make 16 characters, so
             // "23456" is not taken. The leading spaces come back in the answer, since this dialog
             // does not trim, unlike the section names.
             QTest::keyClicks(field, "  Garden seats 123456");
             EXPECT_EQ(field->text().size(), 16);  // a 17th character cannot be typed
             // Enter is not the dialog's: it stays open.
             QTest::keyClick(field, Qt::Key_Return);
             EXPECT_TRUE(d->isVisible());
             named(d, "saveButton")->click();
         },
         std::string("  Garden seats 1")},
        {[](SlotRenameDialog* d) { named(d, "clearButton")->click(); }, std::string()},
        {[](SlotRenameDialog* d) { named(d, "cancelButton")->click(); }, std::nullopt},
    };
    // Every case opens a fresh dialog with the same inputs, so text typed in one cannot reach the
    // next.
    for (const Case& c : cases) {
        whenShown<SlotRenameDialog>("slotRenameDialog", c.script);
        auto task = askSlotName(&window, SlotRenameInputs{3, "Front", "restaurant"});
        EXPECT_EQ(testing::run(std::move(task)), c.answer);
    }
}

TEST(SlotTargetDialogView, ChipsAnswerTheirSlotAndAnEmptyListSaysWhy) {
    QWidget window;
    window.show();
    SlotTargetInputs inputs;
    inputs.title = SlotDialogRules::shiftTitle("Bill 1");
    inputs.slotCount = 6;
    inputs.selectedSlot = 1;
    inputs.slotNames.set(4, "Window");
    // Slot 1 has a total but is the selected slot, so it is not offered as a target for its own
    // bill. The 249.6 of slot 3 is shown rounded, as Rs 250.
    inputs.activeDraftTotals = {{1, 90}, {3, 249.6}};
    inputs.preset = "general";
    whenShown<SlotTargetDialog>("slotTargetDialog", [](SlotTargetDialog* d) {
        grabIfAsked(d, QStringLiteral("dialog_slot_target_shift"));
        QStringList labels;
        for (QPushButton* chip : d->findChildren<QPushButton*>("slotTargetChip")) {
            labels << chip->text();
        }
        EXPECT_EQ(labels, (QStringList{"Bill 2", "Bill 3 - Rs 250", "Window", "Bill 5", "Bill 6"}));
        // The chips start at slot 2, so index 2 is slot 4, the one named "Window". The dialog
        // answers the slot number, not the chip's position.
        d->findChildren<QPushButton*>("slotTargetChip")[2]->click();
    });
    auto shift = pickSlotTarget(&window, inputs);
    EXPECT_EQ(testing::run(std::move(shift)), 4);

    inputs.title = SlotDialogRules::mergeTitle("Bill 3");
    inputs.selectedSlot = 3;
    // The only active bill is now on the selected slot. With activeOnly set that leaves no chip to
    // offer, so the dialog shows its explanation and can only be cancelled here.
    inputs.activeDraftTotals = {{3, 249.6}};
    inputs.activeOnly = true;
    whenShown<SlotTargetDialog>("slotTargetDialog", [](SlotTargetDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>("noTargetText")->text(),
                  "No other active hold bill is available to merge.");
        EXPECT_TRUE(d->findChildren<QPushButton*>("slotTargetChip").isEmpty());
        named(d, "cancelButton")->click();
    });
    auto merge = pickSlotTarget(&window, inputs);
    EXPECT_FALSE(testing::run(std::move(merge)).has_value());
}

TEST(SlotTargetDialogView, AnswersNothingWhenItsParentGoes) {
    auto window = std::make_unique<QWidget>();
    window->show();
    SlotTargetInputs inputs;
    inputs.title = "Shift Bill 1";
    inputs.slotCount = 3;
    inputs.selectedSlot = 1;
    inputs.preset = "general";
    // Taken before the script can reset `window`, so the call below has a plain pointer to pass as
    // the parent.
    QWidget* raw = window.get();
    // Destroys the parent while the dialog is open and the task is waiting. The task must still
    // finish, with no answer, or run would never return.
    whenShown<SlotTargetDialog>("slotTargetDialog",
                                [&window](SlotTargetDialog*) { window.reset(); });
    auto task = pickSlotTarget(raw, inputs);
    EXPECT_FALSE(testing::run(std::move(task)).has_value());
}

}  // namespace
}  // namespace lumbrisk
