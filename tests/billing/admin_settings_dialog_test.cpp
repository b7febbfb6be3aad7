/*
 * Runs the Admin Control settings dialog through typing, toggling and saving, and checks the
 * answer it leaves. Each test builds a request, shows a dialog for it and acts on the widgets;
 * answer() holds a value once Save has accepted the input and is empty after a refusal or a close
 * without saving. Refusals come back as texts through the overlay callback, which AdminOverlays
 * collects. The permission tests read the expected labels, order and defaults from the
 * StaffPermissions tables, so they follow a change of those tables.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "billing/admin/admin_settings_dialog.h"
#include "billing/billing_views_support.h"
#include "dashboard/core/admin_pin_rules.h"
#include "dashboard/core/staff_permissions.h"
#include "support/event_loop.h"
#include "ui/widgets/focus_kit.h"

namespace lumbrisk::testing {

using billing_views_test::grabIfAsked;
namespace {

// Collects the messages a dialog shows. The callback keeps a pointer to this object, so the object
// must be declared before the dialog and must not be moved or copied away while the callback is in
// use.
struct AdminOverlays {
    std::vector<std::string> texts;
    BillingOverlayCallback callback() {
        return [this](const QString& text) { texts.push_back(text.toStdString()); };
    }
};

// Starts from the recommended permissions, so a test that needs a difference has to change one
// itself, and with no pending deletion requests unless a number is given.
AdminSettingsRequest request(bool enabled, std::string storedPin, std::int64_t pending = 0) {
    AdminSettingsRequest r;
    r.pendingPartyDeletionRequests = pending;
    r.enabled = enabled;
    r.storedPin = std::move(storedPin);
    r.permissions = StaffPermissions::_recommendedStaffPermissions();
    return r;
}

// Each case is the state at Save: whether Admin Control is on, which PIN is stored and what was
// typed. On with nothing stored needs at least 4 digits: "123" is refused, "0007" passes with its
// leading zeros.
TEST(AdminSettingsDialogView, TurningOnNeedsAValidPinTypedOrStored) {
    struct Case {
        bool enabled;
        const char* stored;
        const char* typed;
        bool accepted;
        // An empty text in an accepted answer means that no new PIN is handed on: the field was
        // left blank over a stored PIN, or Admin Control was off at Save.
        const char* pinHandedOn;
    };
    for (const Case& c : std::vector<Case>{
             {true, "", "", false, ""},
             {true, "", "123", false, ""},
             {true, "", "0007", true, "0007"},
             {true, "", "12345678", true, "12345678"},
             {true, "1234", "", true, ""},  // the stored PIN stays
             {false, "", "", true, ""},
             {false, "", "12", true, ""},  // never stored while off
         }) {
        // New for each case, so that a message from an earlier case cannot be counted in a later
        // one.
        AdminOverlays overlays;
        AdminSettingsDialog dialog(request(false, c.stored), {}, overlays.callback());
        dialog.show();
        EXPECT_FALSE(dialog.pinField()->edit()->isEnabled());
        // Turned on in every case, also those that end with it off: the PIN field is disabled
        // until then and would not take the typed keys.
        dialog.enabledSwitch()->setChecked(true);
        EXPECT_TRUE(dialog.pinField()->edit()->isEnabled());
        QTest::keyClicks(dialog.pinField()->edit(), c.typed);
        // Sets the state the case is about, after typing. For {false, "", "12"} the short PIN is
        // in the field when the switch goes off, and Save accepts it and hands on no PIN.
        dialog.enabledSwitch()->setChecked(c.enabled);
        QTest::mouseClick(dialog.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
        EXPECT_EQ(dialog.answer().has_value(), c.accepted) << c.typed;
        if (c.accepted) {
            EXPECT_EQ(dialog.answer()->enabled, c.enabled);
            EXPECT_EQ(dialog.answer()->pin, c.pinHandedOn) << c.typed;
            EXPECT_TRUE(overlays.texts.empty());
        } else {
            // A refusal gives exactly one message and leaves the dialog open for another try.
            EXPECT_EQ(overlays.texts,
                      (std::vector<std::string>{"Admin PIN must be at least 4 digits."}));
            EXPECT_TRUE(dialog.isVisible());
        }
    }
}

// Enter in the PIN field does what Save does: a short PIN is refused there
// and then, a valid one closes the dialog with it.
TEST(AdminSettingsDialogView, EnterInThePinFieldSaves) {
    // Declared before the dialog, whose callback points at it.
    AdminOverlays overlays;
    AdminSettingsDialog dialog(request(false, ""), {}, overlays.callback());
    dialog.show();
    dialog.enabledSwitch()->setChecked(true);
    QLineEdit* pin = dialog.pinField()->edit();
    QTest::keyClicks(pin, "12");
    QTest::keyClick(pin, Qt::Key_Return);
    EXPECT_EQ(overlays.texts, (std::vector<std::string>{"Admin PIN must be at least 4 digits."}));
    EXPECT_FALSE(dialog.answer());
    EXPECT_TRUE(dialog.isVisible());
    // Typed after the refused "12", these digits make "1234", so the refusal must have left the
    // field's text in place.
    QTest::keyClicks(pin, "34");
    // The keypad's Enter has a key code and a modifier of its own, and must save as Return does.
    QTest::keyClick(pin, Qt::Key_Enter, Qt::KeypadModifier);
    // Stops the test here if there is no answer, since the next lines dereference it.
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.answer()->pin, "1234");
    EXPECT_TRUE(dialog.answer()->enabled);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(AdminSettingsDialogView, PermissionCardsBadgesAndRecommended) {
    AdminSettingsRequest r = request(true, "1234");
    // Flips one permission away from its default. The test needs a current value that differs from
    // the recommended one, or the badge check and the reset would prove nothing.
    r.permissions.set("salesReturns", !*r.permissions.find("salesReturns"));
    AdminSettingsDialog dialog(r, {}, {});
    dialog.resize(520, 680);
    dialog.show();
    const auto& specs = StaffPermissions::_staffPermissionSpecs();
    // One card for each group of the permission table.
    EXPECT_EQ(dialog.findChildren<QFrame*>("permissionGroupCard").size(),
              static_cast<int>(StaffPermissions::_staffPermissionGroups().size()));
    const QList<QLabel*> badges = dialog.findChildren<QLabel*>("permissionBadge");
    // The loop pairs badges with specs by index, so the counts must agree first. It also relies on
    // the badges being found in the order of the table.
    ASSERT_EQ(badges.size(), static_cast<int>(specs.size()));
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // The badge tells the table default, not the current value.
        EXPECT_EQ(badges[static_cast<int>(i)]->text(),
                  specs[i].recommended ? "Recommended ON" : "Recommended OFF");
    }
    QCheckBox* returns = dialog.permissionSwitch("salesReturns");
    ASSERT_NE(returns, nullptr);
    const bool recommended = *StaffPermissions::_recommendedStaffPermissions().find("salesReturns");
    // The switch shows the value from the request, which was flipped above, and not the table's
    // default.
    EXPECT_EQ(returns->isChecked(), !recommended);
    // Switches stay usable with Admin Control off.
    dialog.enabledSwitch()->setChecked(false);
    EXPECT_TRUE(returns->isEnabled());
    // Flipped twice, so the switch ends where it was, away from the default, and "Recommended"
    // still has something to reset.
    returns->setChecked(!returns->isChecked());
    returns->setChecked(!returns->isChecked());
    QTest::mouseClick(dialog.findChild<QPushButton*>("recommendedPermissions"), Qt::LeftButton);
    EXPECT_EQ(returns->isChecked(), recommended);
    EXPECT_FALSE(dialog.enabledSwitch()->isChecked());  // the switch is not touched
    grabIfAsked(&dialog, QStringLiteral("admin_settings_dialog"));
    // Saved while Admin Control is off: the answer carries the permissions all the same.
    QTest::mouseClick(dialog.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.answer()->permissions, StaffPermissions::_recommendedStaffPermissions());
}

// The dialog opens with a visible focus on its first field: the switch
// that turns Admin Control on, or, while it is on, the PIN. Tab goes from
// there through the permission switches; "Recommended", which resets them
// all at one key, comes only after the last of them.
TEST(AdminSettingsDialogView, OpensOnItsFirstFieldAndRecommendedComesAfterTheSwitches) {
    installDialogFirstFieldFocus();
    // Both states are run because the first field differs: the enabled switch when Admin Control
    // is off, the PIN field when it is on.
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        AdminSettingsDialog dialog(request(enabled, "1234"), {}, {});
        dialog.resize(520, 680);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // Without a name, findChild returns the first line edit it finds, which this test takes
        // for the PIN field. The cast gives both branches the same type.
        QWidget* first = enabled ? static_cast<QWidget*>(dialog.findChild<QLineEdit*>())
                                 : dialog.enabledSwitch();
        // The focus may arrive only after the window is active, so it is waited for; the walk by
        // Tab below would otherwise start from another widget.
        ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == first; },
                              std::chrono::seconds(5)));
        const auto& specs = StaffPermissions::_staffPermissionSpecs();
        std::vector<std::string> reached;
        // Presses Tab three times more than there are switches, so 10 switches would give 13
        // presses: enough to pass the last switch and reach the button after it. The starting
        // field is not in the list, as a name is recorded after each press.
        for (std::size_t i = 0; i <= specs.size() + 2; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        const auto recommended =
            std::find(reached.begin(), reached.end(), "recommendedPermissions");
        ASSERT_NE(recommended, reached.end());
        const auto lastSwitch = std::find(reached.begin(), reached.end(),
                                          "permission_" + std::string(specs.back().key));
        ASSERT_NE(lastSwitch, reached.end());
        // Both iterators point into `reached`, so the smaller one was reached first.
        EXPECT_LT(lastSwitch, recommended);
        // The PIN field, disabled while Admin Control is off, is no stop.
        EXPECT_EQ(reached.front(), "permission_" + std::string(specs.front().key));
    }
}

// Opening the owner verification calls the given callback once and closes the dialog as rejected.
TEST(AdminSettingsDialogView, OwnerVerificationClosesWithoutSaving) {
    int opened = 0;
    AdminSettingsDialog dialog(request(false, "", 2), [&] { ++opened; }, {});
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>("ownerVerificationTitle")->text(),
              "Owner Verification \u2014 2 pending");
    EXPECT_EQ(dialog.findChild<QLabel*>("ownerVerificationHint")->text(),
              "Save any Admin Control changes before opening review.");
    // An unsaved change made on purpose: the empty answer at the end shows that it is dropped and
    // not saved along the way.
    dialog.enabledSwitch()->setChecked(true);
    QTest::mouseClick(dialog.findChild<QPushButton*>("openOwnerVerification"), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.answer());

    // With nothing pending the title stands without a count. The dialog is never shown, as its
    // labels are filled on construction.
    AdminSettingsDialog none(request(false, ""), {}, {});
    EXPECT_EQ(none.findChild<QLabel*>("ownerVerificationTitle")->text(), "Owner Verification");
}

}  // namespace
}  // namespace lumbrisk::testing
