#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/windows_firebase_rest_service.h"
#include "parties/approvals/party_deletion_otp_service.h"
#include "parties/core/party_deletion_workflow.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using testing::run;
using Ids = std::vector<std::string>;

// A cloud that records each call and answers with `answer` (or throws it).
struct FakeCloud {
    std::vector<std::pair<std::string, Json>> calls;
    Json answer = Json::object();
    // Null by default, which means `answer` is returned; once set, it wins over `answer`.
    std::exception_ptr failure;

    // The lambda captures `this`, so the FakeCloud has to outlive the service made from it. The
    // call is recorded before the failure is thrown, so failed calls are counted too.
    PartyDeletionOtpService service() {
        return PartyDeletionOtpService([this](std::string name, Json data) -> QCoro::Task<Json> {
            calls.emplace_back(name, data);
            if (failure) {
                std::rethrow_exception(failure);
            }
            co_return answer;
        });
    }
};

// Maps whatever the step throws to the service's user text. An empty result means the step
// finished, so expecting a non-empty message also proves that it threw.
std::string failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        return PartyDeletionOtpService::errorMessage(std::current_exception());
    }
    return "";
}

TEST(PartyDeletionOtpServiceTest, RequestSendsNormalisedIdsAndReadsTheChallenge) {
    FakeCloud cloud;
    // The padding and the fraction matter: " ch-1 " has to come back as "ch-1", and 90.7 seconds
    // as 90, cut down and not rounded to 91.
    cloud.answer = Json::parse(
        R"({"ok": true, "challengeId": " ch-1 ", "maskedEmail": " o***@shop.in ", "expiresInSeconds": 90.7})");
    const auto challenge = run(cloud.service().requestOtp({"b", " a ", "a", ""}));
    EXPECT_EQ(challenge, (PartyDeletionOtpChallenge{"ch-1", "o***@shop.in", 90}));
    ASSERT_EQ(cloud.calls.size(), 1u);
    EXPECT_EQ(cloud.calls[0].first, "requestPartyDeletionOtp");
    // Trimming turns " a " into a repeat of "a", the blank is dropped and the rest is sorted, so
    // four inputs become ["a","b"]. Comparing the written text pins the key order as well.
    EXPECT_EQ(writeJson(cloud.calls[0].second), R"({"platform":"windows","partyIds":["a","b"]})");
}

TEST(PartyDeletionOtpServiceTest, RequestRefusals) {
    Ids hundredOne;
    for (int i = 0; i < 101; ++i) {
        hundredOne.push_back("id" + std::to_string(i));
    }
    // Drops the last of the 101 ids, so the two lists sit on either side of the limit of 100.
    const Ids hundred(hundredOne.begin(), hundredOne.end() - 1);
    const std::string invalid = "Invalid owner verification response. Generate a new OTP.";
    // The `calls` column is 0 where the ids are refused before sending and 1 where the answer is
    // refused. The rows with "true" and 1 show that `ok` has to be the JSON boolean, and that a
    // message in the answer replaces the default text.
    const struct {
        Ids ids;
        const char* answer;
        std::string message;
        std::size_t calls;
    } cases[] = {
        {{" ", ""}, R"({"ok": true})", "Select at least one party.", 0},
        {hundredOne, R"({"ok": true})", "Select no more than 100 parties at a time.", 0},
        {hundred, R"({"ok": false})", "Unable to send OTP.", 1},
        {{"a"}, R"({"ok": "true", "message": "Owner not found"})", "Owner not found", 1},
        {{"a"}, R"({"ok": 1})", "Unable to send OTP.", 1},
        {{"a"},
         R"({"ok": true, "challengeId": "c", "maskedEmail": "m", "expiresInSeconds": 0})",
         invalid,
         1},
        {{"a"},
         R"({"ok": true, "challengeId": "c", "maskedEmail": "  ", "expiresInSeconds": 60})",
         invalid,
         1},
        {{"a"},
         R"({"ok": true, "challengeId": 7, "maskedEmail": "m", "expiresInSeconds": 60})",
         invalid,
         1},
        {{"a"},
         R"({"ok": true, "challengeId": "c", "maskedEmail": "m", "expiresInSeconds": "60"})",
         invalid,
         1},
    };
    for (const auto& c : cases) {
        // A fresh cloud for each row keeps the call counts from adding up.
        FakeCloud cloud;
        cloud.answer = Json::parse(c.answer);
        EXPECT_EQ(failureOf([&] { run(cloud.service().requestOtp(c.ids)); }), c.message)
            << c.answer;
        EXPECT_EQ(cloud.calls.size(), c.calls) << c.answer;
    }
}

TEST(PartyDeletionOtpServiceTest, VerifySendsTheTrimmedCodeOnlyWhenItIsSixDigits) {
    const std::string required = "A valid challenge and six-digit OTP are required.";
    // The last row holds six Arabic-Indic digits: the code has to be six ASCII digits. "123 456"
    // shows that inner spaces are not stripped, unlike those at the ends.
    const struct {
        const char* challenge;
        const char* code;
        std::string message;
    } refused[] = {
        {"ch", "12345", required},   {"ch", "1234567", required}, {"ch", "12a456", required},
        {"ch", "123 456", required}, {"  ", "123456", required},  {"ch", "١٢٣٤٥٦", required},
    };
    for (const auto& c : refused) {
        FakeCloud cloud;
        // The cloud would accept, so a refusal here can come only from the input checks.
        cloud.answer = Json::parse(R"({"ok": true})");
        EXPECT_EQ(failureOf([&] { run(cloud.service().verifyOtp(c.challenge, c.code, {"a"})); }),
                  c.message)
            << c.code;
        EXPECT_TRUE(cloud.calls.empty());
    }

    FakeCloud cloud;
    cloud.answer = Json::parse(R"({"ok": true})");
    // The code travels as text: as a number, "012345" would lose its leading zero.
    run(cloud.service().verifyOtp(" ch-1 ", " 012345\t", {"b", "a"}));
    ASSERT_EQ(cloud.calls.size(), 1u);
    EXPECT_EQ(cloud.calls[0].first, "verifyPartyDeletionOtp");
    EXPECT_EQ(writeJson(cloud.calls[0].second),
              R"({"platform":"windows","challengeId":"ch-1","otp":"012345","partyIds":["a","b"]})");

    cloud.answer = Json::parse(R"({"ok": false})");
    EXPECT_EQ(failureOf([&] { run(cloud.service().verifyOtp("ch", "123456", {"a"})); }),
              "OTP verification failed.");
    cloud.answer = Json::parse(R"({"ok": false, "message": "Wrong code."})");
    EXPECT_EQ(failureOf([&] { run(cloud.service().verifyOtp("ch", "123456", {"a"})); }),
              "Wrong code.");
    // The cloud would still answer "Wrong code.", so getting the other text shows that the empty
    // id list is refused first.
    EXPECT_EQ(failureOf([&] { run(cloud.service().verifyOtp("ch", "123456", {})); }),
              "Select at least one party.");
}

TEST(PartyDeletionOtpServiceTest, ErrorMessageRules) {
    // The generic parameter keeps the static type of the error, so make_exception_ptr stores the
    // exact type and errorMessage can tell the cases apart.
    const auto textOf = [](auto error) {
        return PartyDeletionOtpService::errorMessage(std::make_exception_ptr(error));
    };
    // The code "network_timeout" selects a fixed text and discards the exception's own; the code
    // "network" below keeps its own.
    EXPECT_EQ(textOf(WindowsFirebaseRestException("network_timeout", "Timed out.")),
              PartyDeletionOtpService::kTimeoutText);
    EXPECT_EQ(textOf(WindowsFirebaseRestException("network", "No internet connection.")),
              "No internet connection.");
    EXPECT_EQ(textOf(OwnerApprovalError("Billing closed. Review the parties again.")),
              "Billing closed. Review the parties again.");
    // Text from an unexpected exception is not shown to the user. The int below covers a thrown
    // value that is no std::exception at all.
    EXPECT_EQ(textOf(std::runtime_error("disk I/O error")),
              "Owner verification could not complete. Please try again.");
    EXPECT_EQ(textOf(42), "Owner verification could not complete. Please try again.");

    // A cloud failure during the request reaches the caller unchanged.
    FakeCloud cloud;
    // The text "x" must not come out: getting the timeout text shows that the error code survived
    // the trip through requestOtp.
    cloud.failure = std::make_exception_ptr(WindowsFirebaseRestException("network_timeout", "x"));
    EXPECT_EQ(failureOf([&] { run(cloud.service().requestOtp({"a"})); }),
              PartyDeletionOtpService::kTimeoutText);
}

}  // namespace
}  // namespace lumbrisk
