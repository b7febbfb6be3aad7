#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

#include "startup/country_currency_fields.h"
#include "startup/form_parts.h"
#include "startup/store_setup_screen.h"
#include "startup_ui_support.h"

namespace lumbrisk {
namespace {

using testing::findVisible;
using testing::Gate;
using testing::run;

struct TrackedEvent {
    std::string name;
    std::string source;
    std::optional<std::string> status;
    bool operator==(const TrackedEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TrackedEvent& e) {
    return out << e.name << "/" << e.source << "/" << e.status.value_or("-");
}

struct CreateCall {
    std::string email;
    std::string password;
    StoreRegionalProfile profile;
    std::string storeName;
};

struct LoginCall {
    std::string email;
    std::optional<std::string> linkedStoreId;
    std::string password;
};

// Stands in for the account services and records every call.
class FakeSetupActions : public StoreSetupActions {
public:
    QCoro::Task<StoreSetupResult> loginStore(std::string email,
                                             std::optional<std::string> linkedStoreId,
                                             std::string password) override {
        logins.push_back({email, linkedStoreId, password});
        co_await gate.wait();
        co_return loginResult;
    }
    QCoro::Task<StoreSetupResult> createStore(std::string email, std::string password,
                                              StoreRegionalProfile profile,
                                              std::string storeName) override {
        creates.push_back({email, password, profile, storeName});
        co_await gate.wait();
        co_return createResult;
    }
    void openLegal(QWidget*, bool privacy) override { legal.push_back(privacy); }
    void track(std::string eventName, std::string source,
               std::optional<std::string> status) override {
        events.push_back({eventName, source, status});
    }
    QCoro::Task<bool> hasInternet() override {
        ++probes;
        co_return online;
    }
    QCoro::Task<std::optional<std::string>> sendPasswordReset(std::string email) override {
        resets.push_back(email);
        co_await gate.wait();
        co_return resetFailure;
    }

    Gate gate;
    bool online = true;
    int probes = 0;
    StoreSetupResult loginResult{true, std::nullopt};
    StoreSetupResult createResult{true, std::nullopt};
    std::optional<std::string> resetFailure;
    std::vector<LoginCall> logins;
    std::vector<CreateCall> creates;
    std::vector<std::string> resets;
    std::vector<bool> legal;
    std::vector<TrackedEvent> events;

    std::vector<TrackedEvent> eventsAfterView() const { return {events.begin() + 1, events.end()}; }
};

class StoreSetupTest : public ::testing::Test {
protected:
    StoreSetupTest() : actions(std::make_shared<FakeSetupActions>()) {
        setPreferredLocaleRegionForTesting([] { return std::optional<std::string>("IN"); });
    }
    ~StoreSetupTest() override { setPreferredLocaleRegionForTesting(nullptr); }

    std::unique_ptr<StoreSetupController> controller(
        std::optional<std::string> linked = std::nullopt) {
        return std::make_unique<StoreSetupController>(
            actions, [this] { ++completions; }, std::move(linked));
    }

    // A valid new-store form.
    static void fillNewStore(StoreSetupController& c) {
        c.storeName = "  Ravi Stores 2  ";
        c.newEmail = " owner@ravi.in ";
        c.newPassword = "secret1";
        c.confirmPassword = "secret1";
        c.agreed = true;
    }

    std::shared_ptr<FakeSetupActions> actions;
    int completions = 0;
};

TEST_F(StoreSetupTest, ViewingTheScreenIsRecorded) {
    auto c = controller();
    EXPECT_EQ(actions->events,
              (std::vector<TrackedEvent>{{"store_setup_viewed", "startup_gate", std::nullopt}}));
}

TEST_F(StoreSetupTest, NewStoreChecksRunInOrderWithTheirTextsAndEvents) {
    struct Case {
        const char* what;
        std::function<void(StoreSetupController&)> change;
        bool online;
        const char* error;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"two letters", [](auto& c) { c.storeName = "  ab  "; }, true,
         "Use English letters/numbers only (min 3 chars).", "invalid_store_name"},
        {"accented name", [](auto& c) { c.storeName = "Caf\u00e9 One"; }, true,
         "Use English letters/numbers only (min 3 chars).", "invalid_store_name"},
        {"no dot after @", [](auto& c) { c.newEmail = "owner@ravi"; }, true,
         "Enter a valid email address.", "invalid_email"},
        {"two @", [](auto& c) { c.newEmail = "a@b@c.in"; }, true, "Enter a valid email address.",
         "invalid_email"},
        {"five characters",
         [](auto& c) {
             c.newPassword = "12345";
             c.confirmPassword = "12345";
         },
         true, "Password must be at least 6 characters.", "weak_password"},
        {"six spaces pass the length check",
         [](auto& c) {
             c.newPassword = "      ";
             c.confirmPassword = "     ";
         },
         true, "Passwords do not match.", "password_mismatch"},
        {"not agreed", [](auto& c) { c.agreed = false; }, true,
         "Please accept the Terms & Conditions and Privacy Policy.", "policies_not_accepted"},
        {"offline", [](auto&) {}, false,
         "No internet connection. Please connect to internet and try again.", "offline"},
        {"every field wrong: the name comes first",
         [](auto& c) {
             c.storeName = "";
             c.newEmail = "x";
             c.newPassword = "1";
             c.agreed = false;
         },
         false, "Use English letters/numbers only (min 3 chars).", "invalid_store_name"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        actions = std::make_shared<FakeSetupActions>();
        actions->online = test.online;
        auto c = controller();
        fillNewStore(*c);
        test.change(*c);
        run(c->_submitNewStore());
        EXPECT_EQ(c->newStoreError().toStdString(), test.error);
        EXPECT_EQ(actions->eventsAfterView(),
                  (std::vector<TrackedEvent>{
                      {"store_registration_failed", "new_store", std::string(test.status)}}));
        EXPECT_TRUE(actions->creates.empty());
        EXPECT_FALSE(c->busy());
        // Only the last check asks whether the PC is online.
        EXPECT_EQ(actions->probes, std::string(test.status) == "offline" ? 1 : 0);
    }
}

TEST_F(StoreSetupTest, NewStoreRegistersTheTrimmedNameWithTheChosenPreset) {
    auto c = controller();
    fillNewStore(*c);
    c->setBusinessPreset("restaurant");
    StoreRegionalProfile reported;
    reported.countryCode = "LK";
    reported.currencyCode = "LKR";
    reported.contactPhone = "011 234";
    c->regionalProfile = reported;  // the fields always report "general"
    run(c->_submitNewStore());
    ASSERT_EQ(actions->creates.size(), 1u);
    const CreateCall& call = actions->creates[0];
    EXPECT_EQ(call.storeName, "Ravi Stores 2");
    EXPECT_EQ(call.email, "owner@ravi.in");
    EXPECT_EQ(call.password, "secret1");
    EXPECT_EQ(call.profile.countryCode, "LK");
    EXPECT_EQ(call.profile.currencyCode, "LKR");
    EXPECT_EQ(call.profile.contactPhone, "011 234");
    EXPECT_EQ(call.profile.businessPreset, "restaurant");
    EXPECT_EQ(
        actions->eventsAfterView(),
        (std::vector<TrackedEvent>{{"store_registration_started", "new_store", std::nullopt}}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(c->busy());
    EXPECT_TRUE(c->newStoreError().isEmpty());
}

TEST_F(StoreSetupTest, FailedRegistrationShowsTheReasonAndRecordsIt) {
    for (const auto& [error, shown] :
         std::vector<std::pair<std::optional<std::string>, std::string>>{
             {"Store name not available", "Store name not available"},
             {std::nullopt, "Unable to create store."}}) {
        actions = std::make_shared<FakeSetupActions>();
        actions->createResult = {false, error};
        auto c = controller();
        fillNewStore(*c);
        run(c->_submitNewStore());
        EXPECT_EQ(c->newStoreError().toStdString(), shown);
        EXPECT_EQ(
            actions->eventsAfterView(),
            (std::vector<TrackedEvent>{
                {"store_registration_started", "new_store", std::nullopt},
                {"store_registration_failed", "new_store", "account_or_store_creation_failed"}}));
        EXPECT_EQ(completions, 0);
        EXPECT_FALSE(c->busy());
    }
}

TEST_F(StoreSetupTest, LoginChecksAndOutcomes) {
    struct Case {
        const char* what;
        QString email;
        QString password;
        bool online;
        StoreSetupResult result;
        const char* error;  // empty: success
        int calls;
    };
    const std::vector<Case> cases = {
        {"no dot after @", "owner@ravi", "pw", true, {true, {}}, "Enter a valid email address.", 0},
        {"empty password", " owner@ravi.in ", "", true, {true, {}}, "Password cannot be empty.", 0},
        {"offline",
         "owner@ravi.in",
         "pw",
         false,
         {true, {}},
         "No internet connection. Please connect to internet and try again.",
         0},
        {"server reason",
         "owner@ravi.in",
         "pw",
         true,
         {false, "No store found for this account."},
         "No store found for this account.",
         1},
        {"no reason", "owner@ravi.in", "pw", true, {false, std::nullopt}, "Unable to log in.", 1},
        {"one space is a password", "owner@ravi.in", " ", true, {true, {}}, "", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        actions = std::make_shared<FakeSetupActions>();
        actions->online = test.online;
        actions->loginResult = test.result;
        completions = 0;
        auto c = controller(std::string("uid-7"));
        c->loginEmail = test.email;
        c->loginPassword = test.password;
        run(c->_submitLogin());
        EXPECT_EQ(c->loginError().toStdString(), test.error);
        ASSERT_EQ(actions->logins.size(), static_cast<std::size_t>(test.calls));
        if (test.calls) {
            EXPECT_EQ(actions->logins[0].email, "owner@ravi.in");
            EXPECT_EQ(actions->logins[0].password, test.password.toStdString());
            EXPECT_EQ(actions->logins[0].linkedStoreId, "uid-7");
        }
        EXPECT_EQ(completions, std::string(test.error).empty() ? 1 : 0);
        EXPECT_TRUE(c->newStoreError().isEmpty());
    }
}

TEST_F(StoreSetupTest, ForgotPasswordUsesTheLoginTab) {
    auto c = controller();
    QStringList messages;
    QObject::connect(c.get(), &StoreSetupController::message,
                     [&](const QString& text) { messages << text; });
    run(c->_forgotPassword());
    EXPECT_EQ(c->loginError(), "Enter a valid email address.");
    EXPECT_TRUE(actions->resets.empty());

    c->loginEmail = "  owner@ravi.in ";
    actions->resetFailure = "Email not found.";
    run(c->_forgotPassword());
    EXPECT_EQ(c->loginError(), "Email not found.");
    EXPECT_EQ(actions->resets, std::vector<std::string>{"owner@ravi.in"});

    actions->resetFailure.reset();
    run(c->_forgotPassword());
    EXPECT_EQ(c->loginError(), "");
    EXPECT_EQ(messages, QStringList{"Password reset email sent. If you do not see it, check your "
                                    "spam/junk folder or add our email to your contacts."});
}

TEST_F(StoreSetupTest, ARunningSubmissionIgnoresFurtherPresses) {
    auto c = controller();
    fillNewStore(*c);
    c->loginEmail = "owner@ravi.in";
    c->loginPassword = "pw";
    actions->gate.hold();
    c->_submitNewStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->busy(); }));
    c->_submitNewStore();
    c->_submitLogin();
    c->_forgotPassword();
    EXPECT_EQ(actions->creates.size(), 1u);
    EXPECT_TRUE(actions->logins.empty());
    EXPECT_TRUE(actions->resets.empty());
    actions->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->busy(); }));
    EXPECT_EQ(completions, 1);
}

TEST_F(StoreSetupTest, AnAnswerAfterTheScreenWentIsDropped) {
    auto c = controller();
    c->loginEmail = "owner@ravi.in";
    c->loginPassword = "pw";
    actions->gate.hold();
    c->_submitLogin();
    ASSERT_EQ(actions->logins.size(), 1u);
    c.reset();
    actions->gate.release();
    QTest::qWait(20);
    EXPECT_EQ(completions, 0);
}

TEST_F(StoreSetupTest, EmailRule) {
    for (const char* good : {"a@b.c", "first.last@shop.co.in", "x@y.z.w"}) {
        EXPECT_TRUE(StoreSetupController::_isValidEmail(good)) << good;
    }
    for (const char* bad : {"", "@b.c", "a@", "a@b", "a@.c", "a@b.", "a@@b.c", "a@b@c.d", "ab.c"}) {
        EXPECT_FALSE(StoreSetupController::_isValidEmail(bad)) << bad;
    }
}

// --- the view -----------------------------------------------------------------

class StoreSetupViewTest : public StoreSetupTest {
protected:
    void SetUp() override {
        view =
            std::make_unique<StoreSetupView>([this] { ++completions; }, 0, std::nullopt, actions);
        view->resize(1200, 900);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    QLineEdit* edit(const QString& name) { return findVisible<QLineEdit>(view.get(), name); }
    QPushButton* button(const QString& name) { return findVisible<QPushButton>(view.get(), name); }
    QLabel* label(const QString& name) { return findVisible<QLabel>(view.get(), name); }

    void typeNewStore() {
        QTest::keyClicks(edit("storeNameField"), "Ravi Stores");
        QTest::keyClicks(edit("newStoreEmailField"), "owner@ravi.in");
        QTest::keyClicks(edit("newPasswordField"), "secret1");
        QTest::keyClicks(edit("confirmPasswordField"), "secret1");
    }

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
    const QString intro =
        "Choose your business category, not a separate profile for each "
        "activity. One store profile can cover multiple business types.\n";
    EXPECT_EQ(label("businessCategoryHelper")->text(),
              intro +
                  "For general, clothing, hardware and pharmacy shops: products, stock, "
                  "credit and reports.");
    preset->setCurrentIndex(2);
    EXPECT_EQ(view->controller()->businessPreset, "kirana");
    EXPECT_EQ(label("businessCategoryHelper")->text(),
              intro + "Weight and liquid stock with kg, gram and ml product setup.");
}

TEST_F(StoreSetupViewTest, PresetDescriptionsCoverEveryPreset) {
    EXPECT_EQ(StoreSetupController::_businessProfileDescription("liquor"),
              "Bottle, peg and loose ml stock deduction with billing and reports.");
    EXPECT_EQ(StoreSetupController::_businessProfileDescription("pharmacy"),
              "Barcode billing, stock alerts and customer credit.");
    EXPECT_EQ(StoreSetupController::_businessProfileDescription("unknown"),
              StoreSetupController::_businessProfileDescription("general"));
}

TEST_F(StoreSetupViewTest, ErrorsStayWithTheirTabAcrossSwitches) {
    QTest::keyClicks(edit("storeNameField"), "ab");
    QTest::mouseClick(button("createStoreButton"), Qt::LeftButton);
    EXPECT_EQ(label("newStoreError")->text(), "Use English letters/numbers only (min 3 chars).");

    QTest::mouseClick(button("loginTab"), Qt::LeftButton);
    EXPECT_EQ(view->currentTab(), 1);
    EXPECT_EQ(label("formTitle")->text(), "Continue with an existing store");
    EXPECT_EQ(label("login-emailLabel")->text(), "Owner email");
    QTest::mouseClick(button("forgotPasswordButton"), Qt::LeftButton);
    EXPECT_EQ(label("loginError")->text(), "Enter a valid email address.");

    QTest::mouseClick(button("newStoreTab"), Qt::LeftButton);
    EXPECT_EQ(edit("storeNameField")->text(), "ab");
    EXPECT_EQ(label("newStoreError")->text(), "Use English letters/numbers only (min 3 chars).");
}

TEST_F(StoreSetupViewTest, PasswordsAreHiddenUntilShown) {
    QLineEdit* password = edit("newPasswordField");
    auto* toggle = password->findChild<QAction*>("newPasswordFieldToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->toolTip(), "Show password");
    toggle->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), "Hide password");
    EXPECT_EQ(edit("confirmPasswordField")->echoMode(), QLineEdit::Password);
}

TEST_F(StoreSetupViewTest, BusyDisablesTheFormAndEnterDoesNothing) {
    typeNewStore();
    QTest::mouseClick(findVisible<QCheckBox>(view.get(), "agreementCheck"), Qt::LeftButton);
    EXPECT_TRUE(view->controller()->agreed);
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
    QTest::keyClick(edit("confirmPasswordField"), Qt::Key_Return);
    EXPECT_EQ(actions->creates.size(), 1u);
    EXPECT_EQ(actions->creates[0].profile.countryCode, "IN");
    actions->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }));
    EXPECT_TRUE(button("createStoreButton")->isEnabled());
    EXPECT_EQ(button("createStoreButton")->text(), "Create Store");
}

TEST_F(StoreSetupViewTest, LoginByEnterAndLegalLinks) {
    QTest::mouseClick(button("loginTab"), Qt::LeftButton);
    QTest::keyClicks(edit("login-email"), " owner@ravi.in ");
    QTest::keyClick(edit("login-email"), Qt::Key_Return);
    EXPECT_TRUE(edit("login-password")->hasFocus());
    EXPECT_EQ(button("loginTermsLink")->text(), "Terms && Conditions");  // shows one "&"
    QTest::mouseClick(button("loginTermsLink"), Qt::LeftButton);
    QTest::mouseClick(button("loginPrivacyLink"), Qt::LeftButton);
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
    QTest::qWait(10);
    EXPECT_FALSE(view->isWideLayout());
    EXPECT_EQ(findVisible(view.get(), "brandPanel"), nullptr);
    EXPECT_NE(findVisible(view.get(), "compactBrandPanel"), nullptr);
    EXPECT_EQ(findVisible<QLabel>(view.get(), "brandNote"), nullptr);
}

TEST_F(StoreSetupViewTest, TheRegionalFieldsFeedTheRegistration) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->controller()->regionalProfile.countryCode == "IN"; }));
    QTest::keyClicks(edit("storePhoneField"), " 98765 ");
    EXPECT_EQ(view->controller()->regionalProfile.contactPhone, "98765");
}

TEST(StoreSetupScreenTest, UsesTheProductionActionsUnderItsRouterName) {
    testing::TempStores stores;  // the usage event makes a device id
    StoreSetupScreen screen(productionSetupActions(stores.app()), [] {});
    EXPECT_EQ(screen.objectName(), "storeSetupScreen");
    EXPECT_EQ(screen.view()->currentTab(), 0);
    StoreSetupScreen login(
        productionSetupActions(stores.app()), [] {}, 1);
    EXPECT_EQ(login.view()->currentTab(), 1);
}

}  // namespace
}  // namespace lumbrisk
