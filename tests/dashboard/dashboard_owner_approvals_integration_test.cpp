// Owner verification of party deletions against the development cloud
// (scripts/dev-cloud.sh start): a real owner account, the one-time code
// stand-ins and the real store. The code is read from the stand-in's
// test-only function, never from the program.
#include <gtest/gtest.h>

#include "account/account_config.h"
#include "dashboard/controller/dashboard_owner_approvals.h"
#include "parties/core/party_deletion_workflow.h"
#include "products/controller/opening_stock_controller.h"

#include "account/account_test_support.h"
#include "dashboard/dashboard_controller_support.h"
#include "support/dev_cloud.h"

namespace lumbrisk::testing {
namespace {

// The owner dialog: runs the test's steps against the request it got.
class StepOwnerUi final : public OwnerApprovalUiPort {
public:
    using Step = std::function<QCoro::Task<void>(OwnerPartyVerificationRequest&)>;
    // Overlay texts are dropped, as neither test here looks at them.
    void showOverlayMessage(const std::string&) override {}
    void showSnackBar(const std::string& text, int) override { snacks.push_back(text); }
    // The request is a by-value parameter, so it lives in this coroutine's frame and the steps
    // work on one and the same object until the dialog closes.
    QCoro::Task<std::optional<bool>> verifyOwnerParties(
        OwnerPartyVerificationRequest request) override {
        // The answer follows the last step that ran: a success sets it to true, a failure clears
        // it. The three steps of the party test take it through true, empty, true, so the dialog
        // closes with true. With no steps it stays empty.
        std::optional<bool> deleted;
        // A failing step does not stop the ones after it. Each step is a lambda coroutine that
        // reads its captures from the closure stored in this vector, so a step must not add to or
        // clear the list while it runs.
        for (auto& step : steps) {
            try {
                auto running = step(request);
                co_await running;
                errors.push_back("");
                deleted = true;
            } catch (...) {
                // Stored as the text an owner would read, so errors has one entry per step at the
                // step's own index, with "" for success.
                errors.push_back(PartyDeletionOtpService::errorMessage(std::current_exception()));
                deleted.reset();
            }
        }
        co_return deleted;
    }
    std::vector<Step> steps;
    std::vector<std::string> errors;
    std::vector<std::string> snacks;
};

BillingParty party(std::string id, std::string name, std::string type) {
    BillingParty p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.type = std::move(type);
    return p;
}

class OwnerVerificationDevCloudTest : public DashboardControllerTest {
protected:
    OwnerVerificationDevCloudTest() : _config(devCloudConfig()) {}

    TempStores account;

private:
    ScopedAccountConfig _config;
};

TEST_F(OwnerVerificationDevCloudTest, RightCodeDeletesTheRequestedPartiesAndAWrongOneIsRefused) {
    // The address differs from run to run, because signing up one that already has an account is
    // refused.
    run(account.rest().signUp(uniqueName("owner.") + "@lumbrisk.test", "secret1"));
    // Owner Verification needs Admin Control switched on and then asks for the admin PIN, which
    // the pinAnswers entry below grants.
    settingsStore().setBool("billingAdminEnabled", true);
    settingsStore().setString("billingAdminPin", "4321");
    auto s = BillingStoreSnapshot::empty();
    std::vector<BillingParty> parties{party("S1", "Apex Traders", "supplier"),
                                      party("B1", "Bina", "borrower"),
                                      party("K1", "Kept", "borrower")};
    for (const auto& p : parties) {
        s.parties.push_back(shared(p));
    }
    // K1 gets no deletion request and must still be in the store at the end.
    for (const auto& p : {parties[0], parties[1]}) {
        BillingPartyDeletionRequest r;
        r.partyId = p.id;
        r.partyName = p.name;
        r.partyType = p.type;
        r.reason = "Duplicate";
        r.requestedAt = Timestamp::local(2026, 3, 9, 12, 0);
        s.partyDeletionRequests.push_back(shared(r));
    }
    seed(std::move(s));
    ui.pinAnswers = {true};

    BillingDashboardController& c = open();
    WindowsFirebaseRestService& rest = account.rest();
    StepOwnerUi ownerUi;
    // Not deleted here, because the dashboard passed as first argument owns it. Its cloud calls go
    // through the same service the owner signed up with.
    auto* approvals =
        new DashboardOwnerApprovals(c, ownerUi, clock, [&rest](std::string name, Json data) {
            return rest.callFunction(std::move(name), std::move(data));
        });

    // Shared by the steps through reference captures: the first step fills both, the later ones
    // read them when they run, not when they are queued.
    std::optional<PartyDeletionOtpChallenge> challenge;
    std::string code;
    const std::vector<std::string> ids{"S1", "B1"};
    ownerUi.steps.push_back([&](OwnerPartyVerificationRequest& r) -> QCoro::Task<void> {
        auto requesting = r.requestCode(ids);
        challenge = co_await requesting;
        // The owner reads the mail: the stand-in's test-only function.
        Json data = Json::object();
        data["challengeId"] = challenge->challengeId;
        auto reading = rest.callFunction("ownerOtpForTests", std::move(data));
        const Json mail = co_await reading;
        code = mail.value("otp", std::string());
    });
    ownerUi.steps.push_back([&](OwnerPartyVerificationRequest& r) -> QCoro::Task<void> {
        // Always differs from the real code: if that is 000000 the guess is 111111, otherwise the
        // guess is 000000.
        const std::string wrong = code == "000000" ? "111111" : "000000";
        auto deleting = r.deleteParties(challenge->challengeId, wrong, {"B1", "S1"});
        co_await deleting;
    });
    // Uses the same challenge as the refused attempt, so one wrong code must not use it up. The
    // ids come in the reverse of the order they were requested in, which must not matter.
    ownerUi.steps.push_back([&](OwnerPartyVerificationRequest& r) -> QCoro::Task<void> {
        auto deleting = r.deleteParties(challenge->challengeId, code, {"B1", "S1"});
        co_await deleting;
    });

    run(approvals->_openOwnerVerification());

    ASSERT_TRUE(challenge);
    EXPECT_EQ(code.size(), 6u);
    EXPECT_GE(challenge->expiresInSeconds, 1);
    EXPECT_NE(challenge->maskedEmail.find("@lumbrisk.test"), std::string::npos);
    ASSERT_EQ(ownerUi.errors.size(), 3u);
    EXPECT_EQ(ownerUi.errors[0], "");
    EXPECT_EQ(ownerUi.errors[1], "Incorrect OTP. Check the code and try again.");
    EXPECT_EQ(ownerUi.errors[2], "");
    // One message for the whole deletion, although two parties went and one attempt was refused.
    EXPECT_EQ(ownerUi.snacks,
              std::vector<std::string>{"Selected parties deleted. Saved transactions retained."});
    const auto after = stored();
    ASSERT_EQ(after.parties.size(), 1u);
    EXPECT_EQ(after.parties[0]->id, "K1");
    EXPECT_TRUE(after.partyDeletionRequests.empty());
    // One log entry for each deleted party.
    EXPECT_EQ(after.productLogs.size(), 2u);

    // The code is spent: it does not delete again.
    try {
        // Asks the service directly instead of deleteParties, so that the refusal comes from the
        // cloud and not from the local check of parties that are gone by now.
        run(approvals->otpService().verifyOtp(challenge->challengeId, code, ids));
        ADD_FAILURE() << "a spent code was accepted";
    } catch (const OwnerApprovalError& e) {
        EXPECT_EQ(std::string(e.what()), "This OTP has expired. Generate a new OTP.");
    }
}

TEST_F(OwnerVerificationDevCloudTest, OpeningStockScreenAppliesWhatTheOwnerApproved) {
    // No admin settings or PIN here: opening stock approval does not go through
    // _openOwnerVerification.
    run(account.rest().signUp(uniqueName("owner.") + "@lumbrisk.test", "secret1"));
    auto s = BillingStoreSnapshot::empty();
    BillingProduct rice;
    rice.id = "P1";
    rice.name = "Rice";
    rice.unit = "kg";
    s.products.push_back(shared(rice));
    seed(std::move(s));

    BillingDashboardController& c = open();
    WindowsFirebaseRestService& rest = account.rest();
    StepOwnerUi ownerUi;
    auto* approvals =
        new DashboardOwnerApprovals(c, ownerUi, clock, [&rest](std::string name, Json data) {
            return rest.callFunction(std::move(name), std::move(data));
        });
    OpeningStockScreenPorts ports;
    // The screen asks for the code straight from the cloud, while the approval below goes through
    // DashboardOwnerApprovals, which also commits the stock to the store.
    ports.callFunction = [&rest](std::string name, Json data) {
        return rest.callFunction(std::move(name), std::move(data));
    };
    // Stands for an owner who accepts the review at once.
    ports.review = [](std::string) -> QCoro::Task<std::optional<bool>> { co_return true; };
    ports.approve = [approvals](Timestamp time, std::vector<OpeningStockLine> lines,
                                std::string challengeId, std::string code) {
        return approvals->approveOpeningStock(time, std::move(lines), std::move(challengeId),
                                              std::move(code));
    };
    ports.now = [this] { return Timestamp(clock.nowMicros(), false); };
    // The screen works on the snapshot read here; the checks further down read the store again to
    // see what was really saved.
    OpeningStockController screen(stored(), std::move(ports));
    ASSERT_EQ(screen.products().size(), 1u);
    // Fields are set as typed text on row 0, the only product. They must arrive as the numbers 5,
    // 2.5 and 40 in godownStock, counterStock and purchasePrice.
    screen.setField(0, OpeningStockController::Field::godown, "5");
    screen.setField(0, OpeningStockController::Field::counter, "2.5");
    screen.setField(0, OpeningStockController::Field::unitCost, "40");
    // Has to come before _approve, since it is what gives the screen its challenge id.
    run(screen._request());
    ASSERT_TRUE(screen.codeIssued()) << screen.errorText().value_or("");
    ASSERT_TRUE(screen.maskedEmail());
    EXPECT_NE(screen.maskedEmail()->find("@lumbrisk.test"), std::string::npos);

    // The owner reads the mail: the stand-in's test-only function.
    Json data = Json::object();
    data["challengeId"] = *screen.challengeId();
    const std::string code =
        run(rest.callFunction("ownerOtpForTests", std::move(data))).value("otp", std::string());
    ASSERT_EQ(code.size(), 6u);

    screen.setCode(code == "000000" ? "111111" : "000000");
    EXPECT_FALSE(run(screen._approve()));
    EXPECT_TRUE(screen.errorText());
    // A refused code leaves both the stock and the log untouched, so nothing is written ahead of
    // the cloud's answer.
    EXPECT_EQ(stored().products[0]->godownStock, 0);
    EXPECT_TRUE(stored().productLogs.empty());

    // Spaces around a pasted code must not make it wrong. The challenge is still the one that
    // refused the attempt above.
    screen.setCode(" " + code + " ");
    EXPECT_TRUE(run(screen._approve())) << screen.errorText().value_or("");
    const auto after = stored();
    ASSERT_EQ(after.products.size(), 1u);
    EXPECT_EQ(after.products[0]->godownStock, 5);
    EXPECT_EQ(after.products[0]->counterStock, 2.5);
    EXPECT_EQ(after.products[0]->purchasePrice, 40);
    ASSERT_EQ(after.productLogs.size(), 1u);
    EXPECT_EQ(after.productLogs[0]->action, "opening_stock");
}

}  // namespace
}  // namespace lumbrisk::testing
