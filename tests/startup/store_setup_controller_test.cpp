/*
 * Checks the store setup controller without a screen: the tests fill its public fields, run a
 * submission, then read back the error text, the busy state and the completion count. A fake set
 * of actions takes the place of the account work, recording calls and events and answering with
 * results set beforehand. Tests of overlap and lifetime hold the fake's gate, so that a request
 * stays unanswered while they act. A test that swaps in a new fake must do so before making the
 * controller, which is handed the pointer at construction.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "fake_setup_actions.h"
#include "startup/controllers/store_setup_controller.h"
#include "support/event_loop.h"

namespace lumbrisk {
namespace {

using testing::CreateCall;
using testing::FakeSetupActions;
using testing::LoginCall;
using testing::run;
using testing::TrackedEvent;

class StoreSetupTest : public ::testing::Test {
protected:
    StoreSetupTest() : actions(std::make_shared<FakeSetupActions>()) {}

    // The completion callback captures the fixture, so the controller must not outlive it.
    // `linked` is the store id that the login test expects to find in the login call.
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
    // Counts across all controllers of one test, so a loop that expects a completion in a round
    // has to zero it itself.
    int completions = 0;
};

// Constructing the controller is enough to record the event; nothing is submitted here.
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
    // Each case spoils the valid form, and the rows follow the order of the checks. "  ab  " is
    // six characters as typed but two once trimmed, which is below the minimum of three.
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
             // Six spaces count as six characters, so the password is not trimmed before it is
             // measured. The confirmation has five, which leaves the mismatch as the first check
             // to fail.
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
             // With the PC offline as well, every check would fail here. Only the name's error may
             // show, and the probe count must stay at 0.
             c.storeName = "";
             c.newEmail = "x";
             c.newPassword = "1";
             c.agreed = false;
         },
         false, "Use English letters/numbers only (min 3 chars).", "invalid_store_name"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new fake for each case starts the events, creates and probes from nothing, so the
        // exact comparisons below cover this case alone.
        actions = std::make_shared<FakeSetupActions>();
        actions->online = test.online;
        auto c = controller();
        fillNewStore(*c);
        test.change(*c);
        run(c->_submitNewStore());
        EXPECT_EQ(c->newStoreError().toStdString(), test.error);
        // The failure is the only event after the view: a form stopped by a check never counts as
        // a started registration.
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
    // Assigned after the preset was chosen, so it replaces the whole profile. The call must still
    // carry "restaurant", together with the country, currency and phone from this profile.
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
    // Success adds no event of its own here; the completion callback reports it.
    EXPECT_EQ(
        actions->eventsAfterView(),
        (std::vector<TrackedEvent>{{"store_registration_started", "new_store", std::nullopt}}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(c->busy());
    EXPECT_TRUE(c->newStoreError().isEmpty());
}

TEST_F(StoreSetupTest, FailedRegistrationShowsTheReasonAndRecordsIt) {
    // A reason from the actions is shown word for word, and a missing one falls back to the
    // general text. The recorded status is the same in both rounds, so the event does not carry
    // the reason.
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
        // How many logins must reach the actions: 0 when a check stops the submission, 1 when an
        // answer came back, good or bad.
        int calls;
    };
    // Only an empty password is refused. A single space is sent as typed, while the spaces around
    // the email are trimmed.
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
        // The wipe overwrites the storage every copy of the text shares.
        const std::string typed = test.password.toStdString();
        c->loginPassword = test.password;
        run(c->_submitLogin());
        EXPECT_EQ(c->loginError().toStdString(), test.error);
        ASSERT_EQ(actions->logins.size(), static_cast<std::size_t>(test.calls));
        // Refused logins come through here as well as the successful one, so the password must be
        // gone after a failed answer too.
        if (test.calls) {
            EXPECT_EQ(actions->logins[0].email, "owner@ravi.in");
            EXPECT_EQ(actions->logins[0].password, typed);
            EXPECT_EQ(actions->logins[0].linkedStoreId, "uid-7");
            // Checked, the password is overwritten where it was kept.
            EXPECT_EQ(c->loginPassword, "");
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
    // The email is still empty, so the check fails before a reset is requested.
    run(c->_forgotPassword());
    EXPECT_EQ(c->loginError(), "Enter a valid email address.");
    EXPECT_TRUE(actions->resets.empty());

    c->loginEmail = "  owner@ravi.in ";
    actions->resetFailure = "Email not found.";
    run(c->_forgotPassword());
    EXPECT_EQ(c->loginError(), "Email not found.");
    EXPECT_EQ(actions->resets, std::vector<std::string>{"owner@ravi.in"});

    // With the failure cleared, the same address succeeds. The old error must vanish, and the
    // single message shows that the two failed attempts sent none.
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
    // The registration now stays unanswered, which keeps the controller busy while the other
    // buttons are pressed.
    actions->gate.hold();
    // Started without run(), which would wait for an answer the gate is holding back.
    c->_submitNewStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->busy(); }));
    c->_submitNewStore();
    c->_submitLogin();
    c->_forgotPassword();
    // The one create is the first press; the second press, the login and the reset were dropped,
    // not queued, as the single completion at the end confirms.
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
    // The request must be under way before the controller goes, or the test would prove nothing
    // about a late answer.
    ASSERT_EQ(actions->logins.size(), 1u);
    c.reset();
    // The answer arrives with the controller already destroyed. The fixture and its counter still
    // exist, so a callback made by mistake would show as a completion of 1.
    actions->gate.release();
    testing::spinEventLoop();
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

}  // namespace
}  // namespace lumbrisk
