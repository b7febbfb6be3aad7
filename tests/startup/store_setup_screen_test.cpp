/*
 * Drives the store setup form as a user would, with QTest keys and clicks on a shown window, and
 * checks texts, focus, enabled states and what reaches the actions behind it. The fixture hands
 * the view a FakeSetupActions that records creates, logins and legal page requests and answers
 * with results a test can set beforehand. Submissions finish asynchronously, so the tests wait for
 * the busy state, a focus change or the completion count before they check the outcome. The last
 * test builds the whole screen on the production actions instead.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

#include "fake_setup_actions.h"
#include "startup/views/country_currency_fields.h"
#include "startup/views/production_setup_actions.h"
#include "startup/views/store_setup_screen.h"
#include "startup/views/store_setup_view.h"
#include "startup_ui_support.h"
#include "support/event_loop.h"
#include "ui/widgets/form_field.h"

namespace lumbrisk {
namespace {

using testing::FakeSetupActions;
using testing::findVisible;
using testing::run;

// --- the view -----------------------------------------------------------------

class StoreSetupViewTest : public ::testing::Test {
protected:
    // The region override has to be in place before SetUp builds the view, since the form takes
    // its starting country from it: the busy test expects "IN" without touching the country
    // picker. The override outlives the fixture object, hence the reset in the destructor.
    StoreSetupViewTest() : actions(std::make_shared<FakeSetupActions>()) {
        setPreferredLocaleRegionForTesting([] { return std::optional<std::string>("IN"); });
    }
    ~StoreSetupViewTest() override { setPreferredLocaleRegionForTesting(nullptr); }

    void SetUp() override {
        // The callback only counts, so a test can tell one completion from two as well as from
        // none.
        view =
            std::make_unique<StoreSetupView>([this] { ++completions; }, 0, std::nullopt, actions);
        // 1200 pixels is wide enough for the wide layout, which BrandPanelFollowsTheWidth takes as
        // its starting point.
        view->resize(1200, 900);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // These look the widget up again on each call and give null when it is absent or hidden. A
    // test must therefore open the right tab before it dereferences the result, and may compare
    // with nullptr to prove that something is not shown.
    QLineEdit* edit(const QString& name) { return findVisible<QLineEdit>(view.get(), name); }
    QPushButton* button(const QString& name) { return findVisible<QPushButton>(view.get(), name); }
    QLabel* label(const QString& name) { return findVisible<QLabel>(view.get(), name); }

    // Fills in the four text fields but leaves the agreement unticked. Tests that want the
    // registration to go through tick it themselves; the focus test relies on it being missing.
    void typeNewStore() {
        QTest::keyClicks(edit("storeNameField"), "Ravi Stores");
        QTest::keyClicks(edit("newStoreEmailField"), "owner@ravi.in");
        QTest::keyClicks(edit("newPasswordField"), "secret1");
        QTest::keyClicks(edit("confirmPasswordField"), "secret1");
    }

    std::shared_ptr<FakeSetupActions> actions;
    int completions = 0;
    // Declared last so that it is destroyed first: its callback writes to completions through
    // this, and it shares the actions.
    std::unique_ptr<StoreSetupView> view;
};

TEST_F(StoreSetupViewTest, ShowsTheNewStoreTabWithItsTexts) {
    EXPECT_EQ(view->currentTab(), 0);
    EXPECT_EQ(label("formTitle")->text(), "Create your store workspace");
    EXPECT_EQ(label("storeNameFieldLabel")->text(), "Store name (English only)");
    EXPECT_EQ(label("storeNameFieldHelper")->text(),
              "This name is permanent. If it is unavailable, choose another unique name.");
    EXPECT_EQ(label("newStoreEmailFieldLabel")->text(), "Login email (required)");
    EXPECT_EQ(label("confirmPasswordFieldLabel")->text(), "Confirm password");
    EXPECT_EQ(button("createStoreButton")->text(), "Create Store");
    EXPECT_EQ(label("newStoreError"), nullptr);  // no error box while empty

    auto* preset = findVisible<QComboBox>(view.get(), "businessCategory");
    QStringList entries;
    for (int i = 0; i < preset->count(); ++i) {
        entries << preset->itemText(i);
    }
    EXPECT_EQ(
        entries,
        (QStringList{"General / Retail / Clothing", "Restaurant / Caf\u00e9 / Bar / Liquor",
                     "Grocery / Kirana / Dairy", "Wholesale / Distribution", "Services / Repair"}));
    // The helper text is this fixed part, a line break, then the description of the chosen preset.
    // Only the last part may change with the selection.
    const QString intro =
        "Choose your business category, not a separate profile for each "
        "activity. One store profile can cover multiple business types.\n";
    EXPECT_EQ(label("businessCategoryHelper")->text(),
              intro +
                  "For general, clothing, hardware and pharmacy shops: products, stock, "
                  "credit and reports.");
    // setCurrentIndex emits currentIndexChanged but not activated, so this also needs the view to
    // listen to the former. Index 2 is "Grocery / Kirana / Dairy", stored as "kirana".
    preset->setCurrentIndex(2);
    EXPECT_EQ(view->controller()->businessPreset, "kirana");
    EXPECT_EQ(label("businessCategoryHelper")->text(),
              intro + "Weight and liquid stock with kg, gram and ml product setup.");
}

TEST_F(StoreSetupViewTest, PresetDescriptionsCoverEveryPreset) {
    // "liquor" and "pharmacy" have descriptions of their own although the picker offers no
    // separate entry for either. An unknown preset falls back to the general text rather than to
    // an empty one.
    EXPECT_EQ(StoreSetupController::_businessProfileDescription("liquor"),
              "Bottle, peg and loose ml stock deduction with billing and reports.");
    EXPECT_EQ(StoreSetupController::_businessProfileDescription("pharmacy"),
              "Barcode billing, stock alerts and customer credit.");
    EXPECT_EQ(StoreSetupController::_businessProfileDescription("unknown"),
              StoreSetupController::_businessProfileDescription("general"));
}

TEST_F(StoreSetupViewTest, ErrorsStayWithTheirTabAcrossSwitches) {
    // Two letters are one short of the minimum of three, so Create Store ends in an error on this
    // tab.
    QTest::keyClicks(edit("storeNameField"), "ab");
    QTest::mouseClick(button("createStoreButton"), Qt::LeftButton);
    EXPECT_EQ(label("newStoreError")->text(), "Use English letters/numbers only (min 3 chars).");

    QTest::mouseClick(button("loginTab"), Qt::LeftButton);
    EXPECT_EQ(view->currentTab(), 1);
    EXPECT_EQ(label("formTitle")->text(), "Continue with an existing store");
    EXPECT_EQ(label("login-emailLabel")->text(), "Owner email");
    // The email field is still empty, so the reset request fails its check and the message lands
    // in the login tab's own error box.
    QTest::mouseClick(button("forgotPasswordButton"), Qt::LeftButton);
    EXPECT_EQ(label("loginError")->text(), "Enter a valid email address.");

    // Coming back must restore both the typed text and the first error, with nothing carried over
    // from the login tab.
    QTest::mouseClick(button("newStoreTab"), Qt::LeftButton);
    EXPECT_EQ(edit("storeNameField")->text(), "ab");
    EXPECT_EQ(label("newStoreError")->text(), "Use English letters/numbers only (min 3 chars).");
}

TEST_F(StoreSetupViewTest, PasswordsAreHiddenUntilShown) {
    QLineEdit* password = edit("newPasswordField");
    // The toggle is a QAction that is a child of the line edit, not a widget in the form, so it is
    // found through the field itself.
    auto* toggle = password->findChild<QAction*>("newPasswordFieldToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->toolTip(), "Show password");
    toggle->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), "Hide password");
    // Each field has its own toggle: showing the first password must leave the confirmation
    // hidden.
    EXPECT_EQ(edit("confirmPasswordField")->echoMode(), QLineEdit::Password);
}

TEST_F(StoreSetupViewTest, BusyDisablesTheFormAndEnterDoesNothing) {
    typeNewStore();
    QTest::mouseClick(findVisible<QCheckBox>(view.get(), "agreementCheck"), Qt::LeftButton);
    EXPECT_TRUE(view->controller()->agreed);
    // Holding the gate keeps the fake's answer back, which makes the busy state last long enough
    // to inspect. It must be held before Return submits the form.
    actions->gate.hold();
    QTest::keyClick(edit("confirmPasswordField"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->controller()->busy(); }));
    EXPECT_EQ(button("createStoreButton")->text(), "\u25CC Please wait...");
    EXPECT_FALSE(button("createStoreButton")->isEnabled());
    EXPECT_FALSE(edit("storeNameField")->isEnabled());
    EXPECT_FALSE(findVisible<QComboBox>(view.get(), "businessCategory")->isEnabled());
    EXPECT_FALSE(findVisible(view.get(), "countryPicker")->isEnabled());
    EXPECT_FALSE(findVisible(view.get(), "agreementCheck")->isEnabled());
    EXPECT_FALSE(button("newStoreTermsLink")->isEnabled());
    // A second Return while the first request is still pending must not send another, so one
    // create stays on record.
    QTest::keyClick(edit("confirmPasswordField"), Qt::Key_Return);
    EXPECT_EQ(actions->creates.size(), 1u);
    EXPECT_EQ(actions->creates[0].profile.countryCode, "IN");
    actions->gate.release();
    // Once the gate opens, the completion has to arrive before the button is checked for its
    // normal text and enabled state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }));
    EXPECT_TRUE(button("createStoreButton")->isEnabled());
    EXPECT_EQ(button("createStoreButton")->text(), "Create Store");
}

TEST_F(StoreSetupViewTest, AFocusedCreateStoreTakesEnterAsWellAsSpace) {
    typeNewStore();
    QTest::mouseClick(findVisible<QCheckBox>(view.get(), "agreementCheck"), Qt::LeftButton);
    QPushButton* create = button("createStoreButton");
    create->setFocus(Qt::TabFocusReason);
    // A QPushButton outside a dialog is not auto-default, so Qt alone does not promise that Return
    // clicks it. The count of one below also rules out a double submit by button and form.
    QTest::keyClick(create, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }));
    EXPECT_EQ(actions->creates.size(), 1u);
}

TEST_F(StoreSetupViewTest, LoginByEnterAndLegalLinks) {
    QTest::mouseClick(button("loginTab"), Qt::LeftButton);
    // The blanks around the address are deliberate: the login recorded below must hold it trimmed.
    QTest::keyClicks(edit("login-email"), " owner@ravi.in ");
    // Return in the email field moves on to the password instead of submitting; Return in the
    // password field submits.
    QTest::keyClick(edit("login-email"), Qt::Key_Return);
    EXPECT_TRUE(edit("login-password")->hasFocus());
    EXPECT_EQ(button("loginTermsLink")->text(), "Terms && Conditions");  // shows one "&"
    QTest::mouseClick(button("loginTermsLink"), Qt::LeftButton);
    QTest::mouseClick(button("loginPrivacyLink"), Qt::LeftButton);
    // The flag tells the pages apart: false for the terms, true for the privacy policy, in click
    // order.
    EXPECT_EQ(actions->legal, (std::vector<bool>{false, true}));
    QTest::keyClicks(edit("login-password"), "pw");
    QTest::keyClick(edit("login-password"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }));
    ASSERT_EQ(actions->logins.size(), 1u);
    EXPECT_EQ(actions->logins[0].email, "owner@ravi.in");
    EXPECT_EQ(button("login-submit")->text(), "Login to Store");
}

TEST_F(StoreSetupViewTest, BrandPanelFollowsTheWidth) {
    EXPECT_TRUE(view->isWideLayout());
    EXPECT_NE(findVisible(view.get(), "brandPanel"), nullptr);
    EXPECT_EQ(findVisible(view.get(), "compactBrandPanel"), nullptr);
    EXPECT_EQ(findVisible(view.get(), "brandPanel")->width(), 350);
    view->resize(900, 800);
    // The panels are swapped in response to the resize, so pending events must run before the
    // layout is checked.
    testing::spinEventLoop();
    EXPECT_FALSE(view->isWideLayout());
    EXPECT_EQ(findVisible(view.get(), "brandPanel"), nullptr);
    EXPECT_NE(findVisible(view.get(), "compactBrandPanel"), nullptr);
    EXPECT_EQ(findVisible<QLabel>(view.get(), "brandNote"), nullptr);
}

TEST_F(StoreSetupViewTest, TheRegionalFieldsFeedTheRegistration) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->controller()->regionalProfile.countryCode == "IN"; }));
    // The phone number reaches the profile trimmed, without any submit.
    QTest::keyClicks(edit("storePhoneField"), " 98765 ");
    EXPECT_EQ(view->controller()->regionalProfile.contactPhone, "98765");
}

TEST_F(StoreSetupViewTest, TheFocusGoesWhereTheUserTypesNext) {
    // hasFocus is false for every widget of an inactive window, so the focus checks below mean
    // nothing until this holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // The first field has the focus when the screen opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit("storeNameField")->hasFocus(); }));
    typeNewStore();
    QTest::mouseClick(button("createStoreButton"), Qt::LeftButton);
    EXPECT_EQ(label("newStoreError")->text(),
              "Please accept the Terms & Conditions and Privacy Policy.");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return findVisible<QCheckBox>(view.get(), "agreementCheck")->hasFocus(); }));
    // The key goes to whatever really has the focus, so the box gets ticked only if the focus did
    // move there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(view->controller()->agreed);

    // A refused registration, answered while the form is disabled.
    actions->createResult = {false, "Store name not available"};
    QTest::mouseClick(button("createStoreButton"), Qt::LeftButton);
    // A disabled widget cannot hold the focus, so this wait also shows that the form is enabled
    // again after the refusal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit("storeNameField")->hasFocus(); }));
    EXPECT_EQ(label("newStoreError")->text(), "Store name not available");

    QTest::mouseClick(button("loginTab"), Qt::LeftButton);
    QTest::keyClicks(edit("login-email"), "owner@ravi.in");
    QTest::keyClicks(edit("login-password"), "wrong");
    // With both fields filled, a refused login sends the focus to the password. With the email
    // cleared, the next attempt sends it to the email instead.
    actions->loginResult = {false, "Incorrect email or password."};
    QTest::mouseClick(button("login-submit"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit("login-password")->hasFocus(); }));
    edit("login-email")->clear();
    QTest::mouseClick(button("login-submit"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit("login-email")->hasFocus(); }));
}

TEST(StoreSetupScreenTest, UsesTheProductionActionsUnderItsRouterName) {
    testing::TempStores stores;  // the usage event makes a device id
    // The stores are declared before both screens and so outlive them. The optional last argument
    // picks the tab to open: 0 when left out, 1 for login.
    StoreSetupScreen screen(productionSetupActions(stores.app()), [] {});
    EXPECT_EQ(screen.objectName(), "storeSetupScreen");
    EXPECT_EQ(screen.view()->currentTab(), 0);
    StoreSetupScreen login(
        productionSetupActions(stores.app()), [] {}, 1);
    EXPECT_EQ(login.view()->currentTab(), 1);
}

}  // namespace
}  // namespace lumbrisk
