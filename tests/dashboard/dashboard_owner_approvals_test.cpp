/*
 * Tests DashboardOwnerApprovals with a scripted owner dialog and scripted cloud answers, so
 * refusals and changes in the middle of a call can be staged exactly. A test seeds the store,
 * queues dialog steps and answers by function name, then opens the dashboard and runs the flow.
 * The steps call back into the request they were handed, which reaches FakeFunctions, and the
 * outcome is read from the stored snapshot. Seeding and queueing have to come before the run. The
 * opening stock tests reuse the same fixture but call the approval directly, without the dialog.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/controller/dashboard_owner_approvals.h"
#include "dashboard/dashboard_test_records.h"
#include "parties/core/party_deletion_workflow.h"

#include "dashboard/dashboard_controller_support.h"

namespace lumbrisk::testing {
namespace {

// The owner dialog, scripted: it runs the steps it is given against the
// request it received and logs each step's outcome.
class ScriptedOwnerUi final : public OwnerApprovalUiPort {
public:
    using Step = std::function<QCoro::Task<void>(OwnerPartyVerificationRequest&)>;

    void showOverlayMessage(const std::string& text) override { overlays.push_back(text); }
    void showSnackBar(const std::string& text, int) override { snacks.push_back(text); }
    QCoro::Task<std::optional<bool>> verifyOwnerParties(
        OwnerPartyVerificationRequest request) override {
        ++opened;
        // Keeps what the owner would see: the requests, and below one balance label for each of
        // them in the same order.
        shown = request.requests;
        for (std::size_t i = 0; i < request.requests.size(); ++i) {
            labels.push_back(request.balanceLabel(request.requests[i].partyId));
        }
        std::optional<bool> result;
        while (!steps.empty()) {
            // Moved into a local that lives until the step is done. The step is a lambda coroutine
            // that reads its captures from this object, so popping it without keeping it would
            // leave those captures dangling at the first suspension.
            Step step = std::move(steps.front());
            steps.pop_front();
            try {
                auto running = step(request);
                co_await running;
                errors.push_back("");
                // Without closeWithTrue a successful step leaves the dialog without an answer, as
                // if the owner had just closed it. A failed step does not touch the result, so an
                // earlier true survives it.
                result = closeWithTrue ? std::optional<bool>(true) : std::nullopt;
            } catch (...) {
                errors.push_back(PartyDeletionOtpService::errorMessage(std::current_exception()));
            }
        }
        co_return result;
    }

    int opened = 0;
    // Set by a test whose dialog should report that the parties were deleted.
    bool closeWithTrue = false;
    std::deque<Step> steps;
    std::vector<BillingPartyDeletionRequest> shown;
    std::vector<std::string> labels;
    std::vector<std::string> errors;  // "" for a step that succeeded
    std::vector<std::string> overlays;
    std::vector<std::string> snacks;
};

// The cloud functions: scripted answers by function name, every call kept.
struct FakeFunctions {
    // Kept in call order, so an empty or short list proves that a refusal came before the cloud
    // was asked.
    std::vector<std::pair<std::string, Json>> calls;
    // A name with no entry here gets a default Json, because the lookup inserts one.
    std::map<std::string, Json> answers;
    std::function<void()> during;  // runs inside the next call
    // Awaited inside the next call (a commit while the owner is asked).
    std::function<QCoro::Task<void>()> awaitDuring;

    // The service holding this function may go during the call (a test
    // closes the dashboard), so the coroutine gets its state by value.
    PartyDeletionOtpService::CallFunction call() {
        // The pointer to this struct is used again after the hooks have run, so the struct must
        // outlive a pending call even when the service does not.
        return [this](std::string name, Json data) {
            return respond(this, std::move(name), std::move(data));
        };
    }

    static QCoro::Task<Json> respond(FakeFunctions* self, std::string name, Json data) {
        // Recorded before the hooks run, so a call counts even if its caller is gone by the time
        // it is answered.
        self->calls.emplace_back(name, data);
        if (self->during) {
            // The exchange empties the hook before running it, so it fires once and a further call
            // made from inside it does not start it again.
            std::exchange(self->during, {})();
        }
        if (self->awaitDuring) {
            // Held in a local for the length of the await, because the hook is a lambda coroutine
            // that reads its captures from this object.
            auto hook = std::exchange(self->awaitDuring, {});
            auto running = hook();
            co_await running;
        }
        // Looked up after the hooks, so a hook could still change the answer.
        Json answer = self->answers[name];
        co_return answer;
    }
};

BillingParty party(std::string id, std::string name, std::string type) {
    BillingParty p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.type = std::move(type);
    return p;
}

// Takes id, name and type from the party, so that party and request agree when seeded. The rename
// test breaks this match.
BillingPartyDeletionRequest requestFor(const BillingParty& p) {
    BillingPartyDeletionRequest r;
    r.partyId = p.id;
    r.partyName = p.name;
    r.partyType = p.type;
    r.requestedBy = "Ravi";
    r.reason = "Duplicate";
    r.requestedAt = Timestamp::local(2026, 3, 9, 12, 0);
    return r;
}

class DashboardOwnerApprovalsTest : public DashboardControllerTest {
protected:
    // Owner Verification needs Admin Control on, so that is the default here. A test that wants it
    // off changes the setting before it opens the dashboard.
    void SetUp() override {
        DashboardControllerTest::SetUp();
        settingsStore().setBool("billingAdminEnabled", true);
        settingsStore().setString("billingAdminPin", "4321");
    }

    // Two parties with requests, one without, and a credit bill of the
    // borrower that must survive its deletion.
    void seedParties() {
        auto s = BillingStoreSnapshot::empty();
        const auto supplier = party("S1", "Apex Traders", "supplier");
        const auto borrower = party("B1", "Bina", "borrower");
        s.parties = {shared(supplier), shared(borrower), shared(party("K", "Kept", "borrower"))};
        s.partyDeletionRequests = {shared(requestFor(supplier)), shared(requestFor(borrower))};
        // Three at 50, unpaid, makes a balance of 150 for B1, which the dialog must show as "Due
        // Rs 150.00".
        auto credit = test::bill("bill-1", {test::soldLine("Tea", 3, 50)});
        credit.status = "unpaid";
        credit.partyId = "B1";
        credit.partyName = "Bina";
        s.bills = {shared(credit)};
        seed(std::move(s));
    }

    // Opens the dashboard, so the store has to be seeded first. Each call opens and builds anew,
    // which is why tests that need the object again use the owner field.
    DashboardOwnerApprovals& approvals() {
        BillingDashboardController& c = open();
        owner = new DashboardOwnerApprovals(c, ownerUi, clock, functions.call());
        return *owner;
    }

    // The ids are copied into the step, but the challenge is written through a reference, so the
    // caller's variable must live until the run is over.
    static ScriptedOwnerUi::Step requestCode(std::vector<std::string> ids,
                                             std::optional<PartyDeletionOtpChallenge>& out) {
        return [ids, &out](OwnerPartyVerificationRequest& r) -> QCoro::Task<void> {
            auto requesting = r.requestCode(ids);
            out = co_await requesting;
        };
    }
    static ScriptedOwnerUi::Step deleteWith(std::string challenge, std::string code,
                                            std::vector<std::string> ids) {
        // Everything is captured by copy, since the arguments are gone by the time the dialog runs
        // the step.
        return [=](OwnerPartyVerificationRequest& r) -> QCoro::Task<void> {
            auto deleting = r.deleteParties(challenge, code, ids);
            co_await deleting;
        };
    }

    ScriptedOwnerUi ownerUi;
    FakeFunctions functions;
    // Valid only while the dashboard lives; after dashboard.reset() it must not be used.
    DashboardOwnerApprovals* owner = nullptr;  // the dashboard's child
};

TEST_F(DashboardOwnerApprovalsTest, AdminControlOffOpensNothing) {
    settingsStore().setBool("billingAdminEnabled", false);
    seedParties();
    run(approvals()._openOwnerVerification());
    EXPECT_EQ(ownerUi.opened, 0);
    // The switch is checked before the PIN, so the user is not asked for one in vain.
    EXPECT_TRUE(ui.pinRequests.empty());
    EXPECT_EQ(
        ownerUi.snacks,
        std::vector<std::string>{"Enable and save Admin Control before using Owner Verification."});
}

TEST_F(DashboardOwnerApprovalsTest, RefusedAdminPinOpensNothing) {
    seedParties();
    ui.pinAnswers = {false};
    run(approvals()._openOwnerVerification());
    EXPECT_EQ(ownerUi.opened, 0);
    ASSERT_EQ(ui.pinRequests.size(), 1u);
    EXPECT_EQ(ui.pinRequests[0].reason, "open Owner Verification");
}

TEST_F(DashboardOwnerApprovalsTest, VerifiedCodeDeletesBothPartiesAndKeepsTheirBills) {
    seedParties();
    ui.pinAnswers = {true};
    functions.answers["requestPartyDeletionOtp"] = Json::parse(
        R"({"ok": true, "challengeId": "ch-1", "maskedEmail": "o***@shop.in", "expiresInSeconds": 600})");
    functions.answers["verifyPartyDeletionOtp"] = Json::parse(R"({"ok": true})");
    std::optional<PartyDeletionOtpChallenge> challenge;
    ownerUi.steps.push_back(requestCode({"S1", "B1"}, challenge));
    // The ids are given in the reverse of the seeded order. The log checks below expect B1 first,
    // in line with this call.
    ownerUi.steps.push_back(deleteWith("ch-1", "123456", {"B1", "S1"}));
    ownerUi.closeWithTrue = true;

    run(approvals()._openOwnerVerification());

    ASSERT_EQ(ownerUi.shown.size(), 2u);
    // S1 has no purchases, so nothing is payable; B1 owes the 3 x 50 of its unpaid bill.
    EXPECT_EQ(ownerUi.labels, (std::vector<std::string>{"Payable Rs 0.00", "Due Rs 150.00"}));
    EXPECT_EQ(ownerUi.errors, (std::vector<std::string>{"", ""}));
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->maskedEmail, "o***@shop.in");
    EXPECT_EQ(ownerUi.snacks,
              std::vector<std::string>{"Selected parties deleted. Saved transactions retained."});

    const auto after = stored();
    ASSERT_EQ(after.parties.size(), 1u);
    EXPECT_EQ(after.parties[0]->id, "K");
    EXPECT_TRUE(after.partyDeletionRequests.empty());
    ASSERT_EQ(after.productLogs.size(), 2u);
    EXPECT_EQ(after.productLogs[0]->productId, "B1");
    EXPECT_EQ(after.productLogs[1]->productId, "S1");
    EXPECT_EQ(after.productLogs[0]->action, "party_deleted");
    // The bill still exists although B1, the party it names, has been deleted.
    EXPECT_EQ(after.bills.size(), 1u);
    // The open dashboard must show the deletion too, not just the store on disk.
    EXPECT_EQ(dashboard->storeSnapshot().parties.size(), 1u);
}

TEST_F(DashboardOwnerApprovalsTest, RefusedCodeAndChangedPartyDeleteNothing) {
    seedParties();
    ui.pinAnswers = {true};
    functions.answers["verifyPartyDeletionOtp"] =
        Json::parse(R"({"ok": false, "message": "Incorrect OTP."})");
    // This one passes the local check and is refused by the cloud, which makes up the single call
    // counted below.
    ownerUi.steps.push_back(deleteWith("ch-1", "123456", {"S1"}));
    // The supplier is renamed while the dialog is open: the check refuses it
    // before the code is sent.
    ownerUi.steps.push_back([this](OwnerPartyVerificationRequest&) -> QCoro::Task<void> {
        // The new list replaces the old one as a whole, so K drops out as well. The requests are
        // not part of the change and stay at two.
        auto renaming = dashboard->storeSnapshot().copyWith(
            {.parties = RecordList<BillingParty>{shared(party("S1", "Apex Ltd", "supplier")),
                                                 shared(party("B1", "Bina", "borrower"))}});
        auto saving = dashboard->_saveBillingStore(std::move(renaming));
        co_await saving;
    });
    // Same arguments as the first step, yet a different refusal, because S1 now has another name.
    ownerUi.steps.push_back(deleteWith("ch-1", "123456", {"S1"}));

    run(approvals()._openOwnerVerification());

    EXPECT_EQ(ownerUi.errors,
              (std::vector<std::string>{"Incorrect OTP.", "",
                                        "The party or request changed. Close and review again."}));
    EXPECT_EQ(functions.calls.size(), 1u);  // the changed party never reached the cloud
    EXPECT_TRUE(ownerUi.snacks.empty());
    const auto after = stored();
    // Two and not three because of the list saved by the rename step; no party was deleted.
    EXPECT_EQ(after.parties.size(), 2u);
    EXPECT_EQ(after.partyDeletionRequests.size(), 2u);
    EXPECT_TRUE(after.productLogs.empty());
}

TEST_F(DashboardOwnerApprovalsTest, KeepDropsOnlyThatPartysRequest) {
    seedParties();
    ui.pinAnswers = {true};
    ownerUi.steps.push_back([](OwnerPartyVerificationRequest& r) -> QCoro::Task<void> {
        auto keeping = r.keep("S1");
        co_await keeping;
    });
    run(approvals()._openOwnerVerification());
    EXPECT_EQ(ownerUi.errors, std::vector<std::string>{""});
    const auto after = stored();
    // Keeping a party removes its request and leaves the party itself alone.
    EXPECT_EQ(after.parties.size(), 3u);
    ASSERT_EQ(after.partyDeletionRequests.size(), 1u);
    EXPECT_EQ(after.partyDeletionRequests[0]->partyId, "B1");
}

TEST_F(DashboardOwnerApprovalsTest, DashboardGoneDuringVerificationFailsTheDeletion) {
    seedParties();
    ui.pinAnswers = {true};
    functions.answers["verifyPartyDeletionOtp"] = Json::parse(R"({"ok": true})");
    approvals();
    // Taken before the dashboard goes, as the dialog holds it.
    std::optional<OwnerPartyVerificationRequest> held;
    ownerUi.steps.push_back([&held](OwnerPartyVerificationRequest& r) -> QCoro::Task<void> {
        // Copies the request out of the dialog, so that it can be used after the dialog has
        // closed.
        held = r;
        co_return;
    });
    run(owner->_openOwnerVerification());
    ASSERT_TRUE(held);
    // Destroys the dashboard, and owner with it, while the cloud call is under way. The deletion
    // starts with a live dashboard and finds it gone when the answer arrives.
    functions.during = [this] { dashboard.reset(); };
    try {
        run(held->deleteParties("ch-1", "123456", {"S1"}));
        ADD_FAILURE() << "deleted";
    } catch (...) {
        EXPECT_EQ(PartyDeletionOtpService::errorMessage(std::current_exception()),
                  "Billing closed. Review the parties again.");
    }
    // The cloud accepted the code, but with no dashboard left to commit the change the three
    // parties remain.
    EXPECT_EQ(stored().parties.size(), 3u);
}

// ---- Opening stock

class OpeningStockApprovalTest : public DashboardOwnerApprovalsTest {
protected:
    void SetUp() override {
        DashboardOwnerApprovalsTest::SetUp();
        // Replaces the base fixture's data with two products and no logs.
        auto s = BillingStoreSnapshot::empty();
        s.products = {shared(test::product("p-Atta", "Atta")),
                      shared(test::product("b", "Basmati"))};
        seed(std::move(s));
    }
    const Timestamp today = Timestamp::local(2026, 3, 10);
    // Puts 5 in the godown and 2 on the counter for one of the two products.
    const std::vector<OpeningStockLine> lines{{"p-Atta", 5, 2, 40}};

    // Gives back "" on success and the refusal text otherwise; any other exception escapes and
    // fails the test. Needs owner to be set first. The code is passed with spaces around it, which
    // must be gone when it reaches the cloud.
    std::string approve(std::string challenge = "ch-9") {
        try {
            run(owner->approveOpeningStock(today, lines, challenge, " 123456 "));
        } catch (const OwnerApprovalError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(OpeningStockApprovalTest, VerifiedApprovalCommitsStockWithItsLog) {
    approvals();
    // An accepted answer has ok as a true boolean, an approvalId equal to the challenge sent and
    // an ownerUid that is not blank.
    functions.answers["verifyOpeningStockOtp"] =
        Json::parse(R"({"ok": true, "approvalId": "ch-9", "ownerUid": "owner-1"})");
    EXPECT_EQ(approve(), "");
    ASSERT_EQ(functions.calls.size(), 1u);
    const Json& sent = functions.calls[0].second;
    EXPECT_EQ(sent["challengeId"], "ch-9");
    EXPECT_EQ(sent["otp"], "123456");
    EXPECT_EQ(sent["payload"]["operation"], "opening_stock");
    EXPECT_EQ(sent["payload"]["lines"][0]["productId"], "p-Atta");

    const auto after = stored();
    EXPECT_EQ(after.products[0]->godownStock, 5);
    EXPECT_EQ(after.products[0]->counterStock, 2);
    ASSERT_EQ(after.productLogs.size(), 1u);
    // The id is made from the challenge and the product: "opening-", "ch-9", "-" and "p-Atta".
    EXPECT_EQ(after.productLogs[0]->id, "opening-ch-9-p-Atta");
}

TEST_F(OpeningStockApprovalTest, UnacceptedAnswersChangeNothing) {
    approvals();
    // Each answer breaks one condition: another approval id, no owner, a blank owner, and ok as a
    // string instead of a boolean.
    for (const char* answer : {R"({"ok": true, "approvalId": "other", "ownerUid": "o"})",
                               R"({"ok": true, "approvalId": "ch-9"})",
                               R"({"ok": true, "approvalId": "ch-9", "ownerUid": " "})",
                               R"({"ok": "true", "approvalId": "ch-9", "ownerUid": "o"})"}) {
        functions.answers["verifyOpeningStockOtp"] = Json::parse(answer);
        EXPECT_EQ(approve(), DashboardOwnerApprovals::kApprovalNotVerified) << answer;
    }
    EXPECT_TRUE(stored().productLogs.empty());
}

TEST_F(OpeningStockApprovalTest, ASaleCommittedDuringApprovalRefusesIt) {
    approvals();
    functions.answers["verifyOpeningStockOtp"] =
        Json::parse(R"({"ok": true, "approvalId": "ch-9", "ownerUid": "owner-1"})");
    // Saves a bill while the cloud call is pending. The answer itself is good, so the refusal can
    // only come from comparing the store again after the call.
    functions.awaitDuring = [this]() -> QCoro::Task<void> {
        auto sale = dashboard->storeSnapshot().copyWith(
            {.bills = RecordList<BillingBill>{savedBill("bill-9", 1, today.addSeconds(3600))}});
        auto saving = dashboard->_saveBillingStore(std::move(sale));
        co_await saving;
    };
    EXPECT_EQ(approve(), DashboardOwnerApprovals::kStoreChanged);
    EXPECT_TRUE(stored().productLogs.empty());
}

TEST_F(OpeningStockApprovalTest, AProductInAnOpenBillIsRefusedBeforeTheCloud) {
    BillingDashboardController& c = open();
    owner = new DashboardOwnerApprovals(c, ownerUi, clock, functions.call());
    auto line = billLine("Atta", 1);
    // Puts Atta, the product to be approved, into an open bill before the approval starts.
    run(c._addItemToSelectedSlot(line, "manual"));
    (void)line;
    const std::string refusal = approve();
    // The wording is left open here; what counts is that there is a refusal and that no cloud call
    // was made.
    EXPECT_FALSE(refusal.empty());
    EXPECT_TRUE(functions.calls.empty());
}

}  // namespace
}  // namespace lumbrisk::testing
