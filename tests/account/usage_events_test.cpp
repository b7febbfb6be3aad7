/*
 * Checks how app usage events are cleaned, sent and remembered, using a fake HTTP server,
 * temporary stores and a clock moved by hand. The fixture puts the clock and the server's
 * configuration in force for one test, and signIn gives the stores an owner, without whom no event
 * leaves. A test then sets the server's answer, runs a coroutine to its end and reads the requests
 * received and the settings left behind. Milestones are tested through the service first and then
 * on the gate alone, where overlapping, failing and abandoned sends can be staged. signIn must
 * come before answerEvents, because each replaces the server's handler.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <regex>

#include "account/app_conversion_tracking_service.h"
#include "account/device_service.h"
#include "account/network_service.h"
#include "account/windows_firebase_rest_service.h"
#include "account_test_support.h"
#include "async/completion.h"

namespace lumbrisk {
namespace {

using testing::FakeHttpServer;
using testing::FakeRequest;
using testing::FakeResponse;
using testing::identityAnswer;
using testing::kNow;
using testing::run;
using testing::TempStores;
using Tracking = AppConversionTrackingService;

// Keys lose spaces and punctuation, and values become text. An entry whose key ends up empty, or
// whose value is blank or null, disappears.
TEST(SafeParams, CleansKeysAndValues) {
    Json params = Json::object();
    params["line count"] = 3;
    params["has-supplier"] = true;
    params["ratio"] = 2.5;
    params["!!!"] = "dropped for its key";
    params["blank"] = "   ";
    params["nothing"] = nullptr;
    params["long"] = std::string(121, 'x');
    // The limit of 120 counts characters, not bytes: 119 letters and one two-byte letter fit, so
    // only the second accented letter is cut and no letter is split in half.
    params["unicode"] = std::string(119, 'y') + "\u00E9\u00E9";
    // This key equals what "line count" is cleaned to, so the later value wins while the entry
    // keeps its first place in the output.
    params["linecount"] = "replaces the first";
    params["k10"] = "10";
    params["k11"] = "11";
    params["k12"] = "12";
    // The thirteenth entry given, which would have been the ninth one kept, is left out.
    params["k13"] = "never sent";

    const Json cleaned = Tracking::_safeParams(params);
    Json expected = Json::object();
    expected["linecount"] = "replaces the first";
    expected["hassupplier"] = "true";
    expected["ratio"] = "2.5";
    expected["long"] = std::string(120, 'x');
    expected["unicode"] = std::string(119, 'y') + "\u00E9";
    expected["k10"] = "10";
    expected["k11"] = "11";
    expected["k12"] = "12";
    // Comparing the written text rather than the objects checks the order of the entries too.
    EXPECT_EQ(writeJson(cleaned), writeJson(expected));
}

class UsageEventsTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the server exists before its
    // configuration is read and the clock before it is put in force. On the way out the two scoped
    // members go first, while the clock and server they refer to still live. The network service
    // is reset because its probe is a static call whose remembered answer would otherwise reach
    // the next test.
    UsageEventsTest() : _clock(kNow), _scopedClock(_clock), _config(server.config()) {
        NetworkService::resetForTesting();
    }

    void signIn(const std::string& uid) {
        // The handler holds uid by reference, so it is good only during this call. A test that
        // sends anything afterwards must install its own handler first.
        server.setHandler([&](const FakeRequest&) {
            return FakeResponse::json(200, identityAnswer(uid, "o@s.in", "id", "r"));
        });
        run(stores.rest().signIn("o@s.in", "secret1"));
        // Drops the sign-in traffic, so that later counts cover only what the test itself sends.
        server.clearRequests();
    }

    // The cloud answers events with `ok` and the given analyticsUid.
    void answerEvents(const std::string& analyticsUid) {
        // The uid is captured by value because this handler stays in place after the function
        // returns.
        server.setHandler([analyticsUid](const FakeRequest&) {
            Json result = Json::object();
            result["ok"] = true;
            result["analyticsUid"] = analyticsUid;
            Json answer = Json::object();
            answer["result"] = result;
            return FakeResponse::json(200, answer);
        });
    }

    TempStores stores;
    FakeHttpServer server;
    ManualClock _clock;

private:
    ScopedClock _scopedClock;
    ScopedAccountConfig _config;
};

// Each identity starts with the clock reading at the moment it is first asked for. The device id
// is made at kNow and the client id five seconds (5000000 microseconds) later, so their prefixes
// differ by exactly that. Asking again returns the stored text, even though the clock has moved
// on.
TEST_F(UsageEventsTest, DeviceIdentitiesAreMadeOnceAndKept) {
    // Reading the legacy id does not create one; it has a value only after getDeviceId has stored
    // it.
    EXPECT_FALSE(stores.device().getLegacyDeviceId().has_value());
    const std::string deviceId = stores.device().getDeviceId();
    EXPECT_TRUE(std::regex_match(deviceId, std::regex("1772700000000000[0-9]{1,10}")));
    _clock.advance(5000000);
    EXPECT_EQ(stores.device().getDeviceId(), deviceId);
    EXPECT_EQ(stores.device().getLegacyDeviceId(), deviceId);
    EXPECT_EQ(stores.settings().getString("deviceId"), deviceId);

    const std::string clientId = stores.device()._analyticsClientId();
    EXPECT_TRUE(std::regex_match(clientId, std::regex("1772700005000000\\.[0-9]{1,10}")));
    // The part after the dot must fit a signed 32-bit number, which the pattern of up to ten
    // digits alone would not ensure.
    EXPECT_LE(std::stoll(clientId.substr(clientId.find('.') + 1)), 2147483647LL);
    EXPECT_EQ(stores.device()._analyticsClientId(), clientId);
}

// track gives true only when the request succeeds and the account named in the answer is
// acceptable; otherwise it gives false, without throwing.
TEST_F(UsageEventsTest, TrackSendsThePayloadAndChecksTheAnswer) {
    // Without an owner nothing is delivered.
    EXPECT_FALSE(run(stores.usage().track("app_opened", "startup")));
    EXPECT_TRUE(server.requests().empty());

    signIn("uid-1");
    answerEvents("uid-1");
    TrackOptions options;
    options.status = "godown";
    options.params = Json::object();
    (*options.params)["lineCount"] = 2;
    (*options.params)["hasSupplier"] = false;
    EXPECT_TRUE(run(stores.usage().track("purchase_saved", "billing_dashboard", options)));
    const Json data = server.requests().back().json()["data"];
    const std::string deviceId = stores.device().getDeviceId();
    const std::string clientId = stores.device()._analyticsClientId();
    // The whole text is compared, so the order of the fields is fixed as well. The number 2 and
    // the flag false arrive as the strings "2" and "false", and the capitals in the keys survive.
    EXPECT_EQ(writeJson(data),
              R"({"eventName":"purchase_saved","platform":"windows","deviceId":")" + deviceId +
                  R"(","analyticsClientId":")" + clientId +
                  R"(","appVersion":"2.1.18+99","status":"godown","source":"billing_dashboard",)"
                  R"("params":{"lineCount":"2","hasSupplier":"false"}})");
    EXPECT_EQ(server.requests().back().path, "/functions/trackAppConversionEvent");

    // Empty status and source are left out.
    EXPECT_TRUE(run(stores.usage().track("app_opened", "", TrackOptions{std::string(), {}, {}})));
    EXPECT_EQ(writeJson(server.requests().back().json()["data"]).find("status"), std::string::npos);
    EXPECT_EQ(writeJson(server.requests().back().json()["data"]).find("source"), std::string::npos);

    TrackOptions expecting;
    // The cloud still answers for uid-1, so a caller that expects uid-2 is told false although the
    // HTTP call itself succeeded.
    expecting.expectedUid = "uid-2";
    EXPECT_FALSE(run(stores.usage().track("store_login", "login", expecting)));

    server.setHandler([](const FakeRequest&) { return FakeResponse::json(500, Json::object()); });
    EXPECT_FALSE(run(stores.usage().track("store_login", "login")));
}

// A milestone is stored under a key made of a fixed prefix, the uid and the event name, so each
// account has its own marks. The mark is written after the cloud's answer, which lets an
// unconfirmed milestone be sent again.
TEST_F(UsageEventsTest, MilestonesAreMarkedOnlyWhenTheCloudConfirmsTheAccount) {
    // No owner: nothing is sent.
    run(stores.usage().trackBillingMilestone("billing_bill_saved"));
    EXPECT_TRUE(server.requests().empty());

    signIn("uid-1");
    answerEvents("someone-else");
    run(stores.usage().trackBillingMilestone("billing_bill_saved"));
    // The event did go out, but the answer names another account, so the key stays unset and the
    // next call sends it once more.
    EXPECT_EQ(server.requests().size(), 1u);
    const std::string key = "onboarding_v1_production_uid-1_billing_bill_saved";
    EXPECT_FALSE(stores.settings().contains(key));

    answerEvents("uid-1");
    run(stores.usage().trackBillingMilestone("billing_bill_saved"));
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(stores.settings().getBool(key), true);
    const Json data = server.requests().back().json()["data"];
    EXPECT_EQ(data["eventName"], "billing_bill_saved");
    EXPECT_EQ(data["source"], "billing_save_success");

    // The first call is stopped by the mark just stored. The second event has no mark of its own,
    // yet it sends nothing either, so the count stays at two.
    run(stores.usage().trackBillingMilestone("billing_bill_saved"));
    run(stores.usage().trackBillingMilestone("billing_report_opened"));
    EXPECT_EQ(server.requests().size(), 2u);
}

// Drives the gate with its own send functions; sends counts how often slowSend is really started.
TEST_F(UsageEventsTest, GateSendsOneConcurrentReport) {
    OnboardingMilestoneGate gate(stores.settings());
    int sends = 0;
    auto slowSend = [&]() -> QCoro::Task<bool> {
        ++sends;
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        co_return true;
    };
    // A QCoro task starts running when it is called, so this one is already inside its 50 ms sleep
    // when the next line asks for the same milestone. That second call ends without sending.
    auto first = gate.record("billing_product_created", slowSend, "uid-1");
    run(gate.record("billing_product_created", slowSend, "uid-1"));
    run(std::move(first));
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(stores.settings().getBool("onboarding_v1_production_uid-1_billing_product_created"),
              true);

    // A failing send leaves the key unset and free for the next try.
    auto failing = [&]() -> QCoro::Task<bool> {
        // The co_return below is never reached, but it makes this lambda a coroutine. The error is
        // therefore kept in the task and thrown when it is awaited, not at the call.
        throw std::runtime_error("offline");
        co_return true;
    };
    EXPECT_THROW(run(gate.record("billing_bill_saved", failing, "uid-1")), std::runtime_error);
    run(gate.record("billing_bill_saved", slowSend, "uid-1"));
    EXPECT_EQ(sends, 2);
    // An empty uid is turned away before sending; the mark stored for uid-1 belongs to a different
    // key.
    run(gate.record("billing_bill_saved", slowSend, ""));
    EXPECT_EQ(sends, 2);
}

TEST_F(UsageEventsTest, GateClosedWhileTheCloudAnswersIsLeftAlone) {
    // The program closes its services while a milestone is on its way: the
    // late answer must not reach the gate's state or its settings.
    auto gate = std::make_unique<OnboardingMilestoneGate>(stores.settings());
    // Holds the send open until the test completes it, so the gate can be destroyed at a known
    // point in between.
    Completion answer;
    auto slowSend = [&]() -> QCoro::Task<bool> {
        co_await answer.wait();
        co_return true;
    };
    auto pending = gate->record("billing_bill_saved", slowSend, "uid-1");
    gate.reset();
    answer.complete();
    // The pending task must still run to its end without the gate, and the key stays unset
    // although the send reported true.
    run(std::move(pending));
    EXPECT_FALSE(stores.settings().contains("onboarding_v1_production_uid-1_billing_bill_saved"));
}

// The clock is moved by hand: two seconds after the first probe the old answer is still used, and
// at four seconds a new request goes out.
TEST_F(UsageEventsTest, ConnectivityProbeIsRememberedForThreeSeconds) {
    // Captured by reference below, so changing it changes the server's next answer.
    int status = 204;
    server.setHandler([&](const FakeRequest&) {
        FakeResponse response;
        response.status = status;
        response.body = "";
        return response;
    });
    EXPECT_TRUE(run(NetworkService::hasInternet()));
    EXPECT_EQ(server.requests().back().method, "GET");
    EXPECT_EQ(server.requests().back().path, "/probe");
    status = 500;
    _clock.advance(2000000);
    EXPECT_TRUE(run(NetworkService::hasInternet()));
    EXPECT_EQ(server.requests().size(), 1u);
    _clock.advance(2000000);
    EXPECT_FALSE(run(NetworkService::hasInternet()));
    EXPECT_EQ(server.requests().size(), 2u);

    for (const int answer : {200, 404}) {
        status = answer;
        // Four seconds outlast the remembered answer, so each status gets a probe of its own.
        _clock.advance(4000000);
        EXPECT_EQ(run(NetworkService::hasInternet()), answer == 200);
    }

    server.setHandler([](const FakeRequest&) {
        FakeResponse response;
        // The server leaves this request open, so the probe has to give up by itself and count
        // that as no internet.
        response.never = true;
        return response;
    });
    _clock.advance(4000000);
    EXPECT_FALSE(run(NetworkService::hasInternet()));
}

TEST(DeviceCapability, IsTheStandardProfile) {
    const DeviceCapabilityProfile profile = DeviceCapabilityService::loadProfile();
    EXPECT_FALSE(profile.lowEndDevice);
    EXPECT_EQ(profile.recommendedSlotCount, 20);
    EXPECT_EQ(profile.maxSlotCount, 20);
    EXPECT_EQ(profile.label, "Standard device profile");
}

}  // namespace
}  // namespace lumbrisk
