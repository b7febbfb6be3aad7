/*
 * Tests how a store account is linked to the device and how its regional profile is read, filed
 * and restored. Login and registration authenticate at the identity endpoint, call a cloud
 * function, and on success write the store id, the name and the region to the settings. A copy of
 * the profile is filed under a key that contains the store id; it survives logout, so a later
 * login can bring the region back. The fixture plays the cloud: a test sets the function answers
 * and failure flags, calls the service, then inspects the settings and the recorded requests.
 */
#include <gtest/gtest.h>

#include "account/store_regional_profile.h"
#include "account/store_service.h"
#include "account/windows_firebase_rest_service.h"
#include "account_test_support.h"

namespace lumbrisk {
namespace {

using testing::FakeHttpServer;
using testing::FakeRequest;
using testing::FakeResponse;
using testing::identityAnswer;
using testing::kNow;
using testing::parsed;
using testing::run;
using testing::TempStores;
using Rest = WindowsFirebaseRestService;

// Unusable values do not make reading fail. An unknown currency, a preset with a capital letter
// and a numeric phone all end as the defaults, so the result equals a default profile.
TEST(StoreRegionalProfile, ReadsTolerantlyAndWritesInOrder) {
    const auto profile = StoreRegionalProfile::fromJson(parsed(
        R"({"countryCode": "in", "currencyCode": "XYZ", "businessPreset": "Restaurant",
            "contactPhone": 98765})"));
    EXPECT_EQ(profile, StoreRegionalProfile{});
    // Usable values are kept as they are, including the spaces around the address. The version is
    // not carried over: 7 is read and 1 is written.
    const auto kept = StoreRegionalProfile::fromJson(parsed(
        R"({"profileVersion": 7, "countryCode": "BG", "currencyCode": "EUR",
            "businessPreset": "pharmacy", "contactPhone": "", "address": " 1 Main St "})"));
    // Comparing the text rather than the parsed value also fixes the order of the keys.
    EXPECT_EQ(writeJson(kept.toJson()),
              R"({"profileVersion":1,"countryCode":"BG","currencyCode":"EUR",)"
              R"("businessPreset":"pharmacy","contactPhone":"","address":" 1 Main St "})");
    EXPECT_EQ(StoreRegionalProfile::fromJson(Json("not a map")), StoreRegionalProfile{});
}

TEST(StoreRegionalProfile, RegionTables) {
    EXPECT_EQ(StoreRegionalProfile::countryTable().size(), 257u);
    EXPECT_EQ(StoreRegionalProfile::currencyTable().size(), 153u);
    // This has to be an ASSERT, because the loop below indexes the tables up to 256 and must not
    // run on shorter ones.
    ASSERT_EQ(StoreRegionalProfile::suggestedCurrencyTable().size(), 257u);
    for (std::size_t i = 0; i < 257; ++i) {
        const auto& country = StoreRegionalProfile::countryTable()[i];
        const auto& suggested = StoreRegionalProfile::suggestedCurrencyTable()[i];
        // The two tables run in parallel, with the same country at the same index, and each
        // suggested currency must itself be a listed one.
        EXPECT_EQ(country.code, suggested.code);
        EXPECT_TRUE(StoreRegionalProfile::isCurrencyCode(suggested.value)) << suggested.value;
    }
    EXPECT_EQ(StoreRegionalProfile::countryTable().front().value, "Afghanistan");
    // The table is not sorted by code point, which would put this name after those starting with
    // Z.
    EXPECT_EQ(StoreRegionalProfile::countryTable()[1].value, "\u00C5land Islands");
    EXPECT_EQ(StoreRegionalProfile::currencyTable().back().code, "ZWG");
    for (const auto& [code, currency] :
         std::vector<std::pair<std::string, std::string>>{{"IN", "INR"},
                                                          {"US", "USD"},
                                                          {"BG", "EUR"},
                                                          {"CW", "XCG"},
                                                          {"ZZ", "USD"},
                                                          {"", "USD"}}) {
        // The code ZZ and the empty code give USD, so a caller gets a currency even without a real
        // country.
        EXPECT_EQ(StoreRegionalProfile::suggestedCurrency(code), currency) << code;
    }
}

// The source is chosen in this order: a cloud profile of version 1, then the copy filed for that
// store, then the defaults. The last argument tells whether the device stays with the same store,
// which decides if the current preset survives the defaults.
TEST(StoreRegionalProfile, RestoreChoosesItsSource) {
    TempStores stores;
    auto& settings = stores.settings();
    ASSERT_TRUE(settings.setString("billingBusinessPreset", "kirana"));
    // Nothing stored, another store: defaults with "general".
    StoreRegionalProfile::restore(settings, "s1", parsed(R"({"profileVersion": 2})"), false);
    EXPECT_EQ(settings.getString("billingBusinessPreset"), "general");
    // The chosen profile is also filed under the store's own key, where a later restore can find
    // it.
    EXPECT_EQ(settings.getString("storeRegionalProfile_s1"),
              R"({"profileVersion":1,"countryCode":"IN","currencyCode":"INR",)"
              R"("businessPreset":"general","contactPhone":"","address":""})");

    // Same store: the current preset is kept.
    ASSERT_TRUE(settings.setString("billingBusinessPreset", "kirana"));
    StoreRegionalProfile::restore(settings, "s2", std::nullopt, true);
    EXPECT_EQ(settings.getString("billingBusinessPreset"), "kirana");

    // A version-1 cloud profile wins; a version-2 one falls back to the stored one.
    StoreRegionalProfile::restore(
        settings, "s1", parsed(R"({"profileVersion": 1, "countryCode": "AE", "currencyCode": "AED",
                   "businessPreset": "hardware", "contactPhone": "+971", "address": "Dubai"})"),
        true);
    EXPECT_EQ(settings.getString("storeCountryCode"), "AE");
    // The restore before this one must have replaced the copy filed for s1, which held IN and INR
    // from the first call. Otherwise the AED expected below could not come back.
    StoreRegionalProfile::restore(settings, "s1", parsed(R"({"profileVersion": 2})"), true);
    EXPECT_EQ(settings.getString("storeCurrencyCode"), "AED");
    EXPECT_EQ(settings.getString("storeContactPhone"), "+971");
    EXPECT_EQ(settings.getString("storeAddress"), "Dubai");
    EXPECT_EQ(settings.getString("billingBusinessPreset"), "hardware");

    // A damaged per-store profile counts as none.
    ASSERT_TRUE(settings.setString("storeRegionalProfile_s3", "{broken"));
    StoreRegionalProfile::restore(settings, "s3", std::nullopt, false);
    // The settings still held AE from s1, so this also shows that one store's region does not leak
    // into another.
    EXPECT_EQ(settings.getString("storeCountryCode"), "IN");
}

// The length is counted after trimming, so "  ab  " has two characters and fails the minimum of
// three. Spaces inside are fine, but a tab, a hyphen or an accented letter is not.
TEST(StoreService, StoreNameRule) {
    for (const char* good : {"abc", "Ravi Stores 2", "  abc  "}) {
        EXPECT_TRUE(StoreService::isValidStoreName(good)) << good;
    }
    for (const char* bad : {"ab", "  ab  ", "", "Ravi-Stores", "Caf\u00E9 Ravi", "Ravi\tStores"}) {
        EXPECT_FALSE(StoreService::isValidStoreName(bad)) << bad;
    }
}

// The fake cloud: identity answers for "uid-1", and programmable functions.
class StoreServiceTest : public ::testing::Test {
protected:
    // The handler reads the fixture's fields at the time of each request, so a test can change an
    // answer between two calls. The scoped objects are declared last and are thus destroyed before
    // the clock and the server they refer to.
    StoreServiceTest() : _clock(kNow), _scopedClock(_clock), _config(server.config()) {
        server.setHandler([this](const FakeRequest& request) { return answer(request); });
    }

    // The order of the branches matters. Identity calls work even when functions fail, and the
    // tracking event is answered before the failure flag is looked at, so a simulated outage hits
    // just the store functions.
    FakeResponse answer(const FakeRequest& request) {
        if (request.path.rfind("/identity/", 0) == 0) {
            if (request.path == "/identity/v1/accounts:delete" && deleteFails) {
                return FakeResponse::json(400, parsed(R"({"error": {"message": "x"}})"));
            }
            return FakeResponse::json(200, identityAnswer(uid, "o@s.in", "id", "r"));
        }
        // A path outside the identity branch is taken to start with this prefix.
        // "/functions/registerStore" loses its first 11 characters and becomes "registerStore".
        const std::string name = request.path.substr(std::string("/functions/").size());
        if (name == "trackAppConversionEvent") {
            return FakeResponse::json(200, parsed(R"({"result": {"ok": true}})"));
        }
        if (functionFails) {
            FakeResponse response;
            response.hangUp = true;
            return response;
        }
        Json body = Json::object();
        // Looking up a name that no test has set inserts a default-constructed value, which the
        // service must treat as an answer without a store.
        body["result"] = functions[name];
        return FakeResponse::json(200, body);
    }

    // The sign-in's own request is dropped from the record, so that a test can count requests from
    // zero.
    void signIn() {
        run(stores.rest().signIn("o@s.in", "secret1"));
        server.clearRequests();
    }

    // Sets the two link keys without a sign-in or a profile. A failed ASSERT in here leaves this
    // helper but does not stop the calling test.
    void linkLocally(const std::string& storeId, const std::string& name) {
        ASSERT_TRUE(stores.settings().apply(
            {{"storeId", SettingsValue(storeId)}, {"storeName", SettingsValue(name)}}));
    }

    std::size_t functionCalls(const std::string& name) {
        return server.requestsTo("/functions/" + name).size();
    }

    TempStores stores;
    FakeHttpServer server;
    std::string uid = "uid-1";
    // The key is the function's name without its path prefix, and the value is sent inside
    // "result".
    std::map<std::string, Json> functions;
    bool functionFails = false;
    bool deleteFails = false;
    ManualClock _clock;

private:
    ScopedClock _scopedClock;
    ScopedAccountConfig _config;
};

// A stored link is enough while nobody is signed in. It is also enough with a session whose user
// id equals the stored store id, here uid-1 in both places.
TEST_F(StoreServiceTest, HasStoreTrustsTheLocalLinkWithoutACall) {
    EXPECT_FALSE(run(stores.storeService().hasStore()));
    linkLocally("uid-1", "Ravi Stores");
    EXPECT_TRUE(run(stores.storeService().hasStore()));
    signIn();
    EXPECT_TRUE(run(stores.storeService().hasStore()));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(StoreServiceTest, HasStoreAsksTheCloudWhenTheLinkIsMissing) {
    signIn();
    // An answer with an empty name cannot be linked, so nothing is written even though it says ok.
    functions["getStoreProfile"] = parsed(R"({"ok": true, "storeName": ""})");
    EXPECT_FALSE(run(stores.storeService().hasStore()));
    EXPECT_FALSE(stores.settings().contains("storeId"));

    // The null store id does no harm, because the link uses the signed-in user's id.
    functions["getStoreProfile"] = parsed(
        R"({"ok": true, "storeId": null, "storeName": "Ravi Stores",
            "profile": {"profileVersion": 1, "countryCode": "NP", "currencyCode": "NPR"}})");
    EXPECT_TRUE(run(stores.storeService().hasStore()));
    EXPECT_EQ(stores.settings().getString("storeId"), "uid-1");
    EXPECT_EQ(stores.settings().getString("storeName"), "Ravi Stores");
    EXPECT_EQ(stores.settings().getString("storeCurrencyCode"), "NPR");
    EXPECT_EQ(server.requestsTo("/functions/getStoreProfile").back().body,
              R"({"data":{"platform":"windows"}})");
}

TEST_F(StoreServiceTest, HasStoreUnlinksOnlyWhenTheCloudSaysNoStore) {
    // The stored id differs from the signed-in uid-1, so the local link is not enough and the
    // cloud is asked.
    linkLocally("other-store", "Old Shop");
    ASSERT_TRUE(stores.settings().setString("storeCountryCode", "IN"));
    signIn();
    // An outage says nothing about the store, so the old link must stay; dropping it would unlink
    // the device whenever the network fails.
    functionFails = true;
    EXPECT_TRUE(run(stores.storeService().hasStore()));
    EXPECT_EQ(stores.settings().getString("storeId"), "other-store");

    functionFails = false;
    functions["getStoreProfile"] = parsed(R"({"ok": false})");
    EXPECT_FALSE(run(stores.storeService().hasStore()));
    // A clear "no" removes the link together with the region and preset in use. The filed copy
    // checked below stays, so the region can return when that store is linked again.
    for (const char* key : {"storeId", "storeName", "storeCountryCode", "storeCurrencyCode",
                            "storeContactPhone", "storeAddress", "billingBusinessPreset"}) {
        EXPECT_FALSE(stores.settings().contains(key)) << key;
    }
    EXPECT_TRUE(stores.settings().contains("storeRegionalProfile_other-store"));

    // A profile that is not a map makes the answer unusable: the local answer stands.
    functions["getStoreProfile"] = parsed(R"({"ok": true, "storeName": "X Y Z", "profile": 5})");
    EXPECT_FALSE(run(stores.storeService().hasStore()));
    EXPECT_FALSE(stores.settings().contains("storeId"));
}

TEST_F(StoreServiceTest, LoginStoresTheOwnersUserIdAsStoreId) {
    functions["getStoreProfile"] =
        parsed(R"({"ok": true, "storeId": "something-else", "storeName": "Ravi Stores"})");
    // The store id in the cloud's answer is ignored in favour of the user id from the sign-in. The
    // email is trimmed, while the password is sent as typed.
    const auto result = run(stores.storeService().loginStore(" o@s.in ", std::nullopt, " pw "));
    EXPECT_EQ(result, StoreAuthResult::success("uid-1", "Ravi Stores"));
    EXPECT_EQ(stores.settings().getString("storeId"), "uid-1");
    EXPECT_EQ(server.requests()[0].json()["email"], "o@s.in");
    EXPECT_EQ(server.requests()[0].json()["password"], " pw ");
    // The event may still be on its way when the login returns, so the test waits briefly before
    // counting it.
    testing::spinFor(std::chrono::milliseconds(50));
    ASSERT_EQ(functionCalls("trackAppConversionEvent"), 1u);
    EXPECT_EQ(
        server.requestsTo("/functions/trackAppConversionEvent")[0].json()["data"]["eventName"],
        "store_login");
}

TEST_F(StoreServiceTest, LoginFailures) {
    // The caller expects uid-9 but the sign-in gives uid-1. The login is refused and the session
    // ended, so the device does not stay signed in to another store's account.
    auto result = run(stores.storeService().loginStore("o@s.in", std::string("uid-9"), "pw"));
    EXPECT_EQ(result.error,
              "This is a different store account. Log in with the account already "
              "linked to this device.");
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());

    // Only the boolean true counts as ok; the string "true" is treated as no store.
    functions["getStoreProfile"] = parsed(R"({"ok": "true"})");
    result = run(stores.storeService().loginStore("o@s.in", std::nullopt, "pw"));
    EXPECT_EQ(result.error, "No store found for this account.");
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());

    functions["getStoreProfile"] = parsed(R"({"ok": true})");
    result = run(stores.storeService().loginStore("o@s.in", std::nullopt, "pw"));
    EXPECT_EQ(result.error, "Store name is missing for this account.");

    // A transport failure keeps the session and saves nothing.
    functionFails = true;
    // An empty expected id sets no condition, just like a missing one. The login gets past the
    // account check and fails at the function call instead.
    result = run(stores.storeService().loginStore("o@s.in", std::string(""), "pw"));
    EXPECT_EQ(result.error, "No internet connection. Please try again.");
    EXPECT_TRUE(run(stores.rest().currentSession()).has_value());
    EXPECT_FALSE(stores.settings().contains("storeId"));
}

TEST_F(StoreServiceTest, CreateStoreRegistersWithTheProfile) {
    // The name is checked before the account is created, so a bad name costs no request and leaves
    // no account to undo.
    EXPECT_EQ(run(stores.storeService().createStore("o@s.in", "pw", {}, "ab")).error,
              "Use English letters/numbers only (min 3 chars).");
    EXPECT_TRUE(server.requests().empty());

    functions["registerStore"] = parsed(R"({"ok": true, "storeId": "uid-1", "profile": null})");
    // These values differ from the defaults, so the request check below can tell a sent profile
    // from a default one.
    StoreRegionalProfile profile;
    profile.countryCode = "LK";
    profile.currencyCode = "LKR";
    profile.businessPreset = "restaurant";
    const auto result =
        run(stores.storeService().createStore("o@s.in", "pw", profile, "Lanka Foods"));
    EXPECT_EQ(result, StoreAuthResult::success("uid-1", "Lanka Foods"));
    const Json data = server.requestsTo("/functions/registerStore")[0].json()["data"];
    // The whole request is compared as text, key order included. The device id is read back from
    // the settings because the test does not know it beforehand.
    EXPECT_EQ(
        writeJson(data),
        R"({"storeName":"Lanka Foods","profile":{"profileVersion":1,"countryCode":"LK",)"
        R"("currencyCode":"LKR","businessPreset":"restaurant","contactPhone":"","address":""},)"
        R"("deviceId":")" +
            *stores.settings().getString("deviceId") + R"(","platform":"windows"})");
    // No cloud profile and a new store: the defaults are filed.
    EXPECT_EQ(stores.settings().getString("billingBusinessPreset"), "general");
    // Registration creates one new account through sign-up.
    EXPECT_EQ(server.requestsTo("/identity/v1/accounts:signUp").size(), 1u);
}

// The account exists before the store is registered, so a refusal has to delete it again;
// otherwise the email would stay taken by an account without a store. A null error is replaced by
// a default text.
TEST_F(StoreServiceTest, RefusedRegistrationDeletesTheNewAccount) {
    functions["registerStore"] = parsed(R"({"ok": false, "error": null})");
    auto result = run(stores.storeService().createStore("o@s.in", "pw", {}, "Ravi Stores"));
    EXPECT_EQ(result, StoreAuthResult::failure("Store name not available"));
    EXPECT_EQ(server.requestsTo("/identity/v1/accounts:delete").size(), 1u);
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());
    EXPECT_FALSE(stores.settings().contains("storeId"));

    // An ok without a store id is still a failure and takes the same path of undoing the account.
    functions["registerStore"] = parsed(R"({"ok": true, "storeId": ""})");
    // When the deletion fails too, the session still ends, and the caller sees the registration
    // error rather than that of the deletion.
    deleteFails = true;
    result = run(stores.storeService().createStore("o@s.in", "pw", {}, "Ravi Stores"));
    EXPECT_EQ(result.error, "Invalid store ID returned from server");
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());
}

TEST_F(StoreServiceTest, LogoutThenLoginRestoresTheSameRegion) {
    functions["getStoreProfile"] = parsed(
        R"({"ok": true, "storeName": "Ravi Stores",
            "profile": {"profileVersion": 1, "countryCode": "KE", "currencyCode": "KES",
                        "businessPreset": "liquor", "contactPhone": "07", "address": "Nairobi"}})");
    ASSERT_TRUE(run(stores.storeService().loginStore("o@s.in", std::nullopt, "pw")).ok);
    // This snapshot is taken while the store is linked, for comparison after the second login.
    const Json before = stores.settings().toJson();
    // Logout ends the session and removes the name and region in use, but it must leave the filed
    // profile, the only source for the region in the second login.
    run(stores.storeService().logout());
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());
    EXPECT_FALSE(stores.settings().contains("storeCountryCode"));
    EXPECT_EQ(run(stores.storeService().getStoreName()), std::nullopt);

    // The cloud now holds a profile of another version: the filed one returns.
    functions["getStoreProfile"] =
        parsed(R"({"ok": true, "storeName": "Ravi Stores", "profile": {"profileVersion": 2}})");
    ASSERT_TRUE(run(stores.storeService().loginStore("o@s.in", std::nullopt, "pw")).ok);
    // The keys are compared one by one, since just the link and the region have to match, not the
    // whole settings.
    for (const char* key : {"storeCountryCode", "storeCurrencyCode", "storeContactPhone",
                            "storeAddress", "billingBusinessPreset", "storeId", "storeName"}) {
        EXPECT_EQ(stores.settings().toJson()[key], before[key]) << key;
    }
    EXPECT_EQ(run(stores.storeService().getStoreName()), "Ravi Stores");
}

TEST_F(StoreServiceTest, PasswordResetTexts) {
    // No value means success; the fixture's usual identity answer is enough for that.
    EXPECT_EQ(run(stores.storeService().sendPasswordReset("o@s.in")), std::nullopt);
    // The cloud's error code is turned into a readable sentence instead of being passed to the
    // user.
    server.setHandler([](const FakeRequest&) {
        return FakeResponse::json(400, parsed(R"({"error": {"message": "EMAIL_NOT_FOUND"}})"));
    });
    EXPECT_EQ(run(stores.storeService().sendPasswordReset("o@s.in")),
              "Incorrect email or password.");
}

}  // namespace
}  // namespace lumbrisk
