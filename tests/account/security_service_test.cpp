/*
 * Exercises PIN storage, lockout and the store-owner check with temporary stores, a fake HTTP
 * server and a clock moved by hand. The PIN state lives in settings keys, which the tests both
 * inspect and seed directly. Wrong attempts use up five tries and then start a timed lock; a right
 * PIN or a reset with the owner's credentials clears the lockout. The owner check signs in first
 * and then asks the cloud for the store profile, and it leaves no session behind when the account
 * is refused.
 */
#include <gtest/gtest.h>

#include "account/security_service.h"
#include "account/windows_firebase_rest_service.h"
#include "account_test_support.h"

namespace lumbrisk {
namespace {

using testing::FakeHttpServer;
using testing::FakeRequest;
using testing::FakeResponse;
using testing::identityAnswer;
using testing::kNow;
using testing::run;
using testing::TempStores;
using Security = SecurityService;
using std::chrono::seconds;

// Expected result while no lock is active: the tries left before one starts. It also fits a plain
// status query, where five means that no failure is counted.
PinAttemptResult failed(int remaining) {
    return {false, false, remaining, {}};
}
// Expected result during a lock: no tries left, and the time still to wait.
PinAttemptResult locked(seconds length) {
    return {false, true, 0, length};
}

// Members are built in declaration order and destroyed in reverse, so the clock and the server
// must stand before the two scoped objects that use them.
class SecurityServiceTest : public ::testing::Test {
protected:
    SecurityServiceTest() : _clock(kNow), _scopedClock(_clock), _config(server.config()) {}

    TempStores stores;
    FakeHttpServer server;
    ManualClock _clock;

private:
    ScopedClock _scopedClock;
    ScopedAccountConfig _config;
};

// Spaces are not trimmed away. The last bad value is four Arabic-Indic digits, which are digits in
// Unicode but not in ASCII.
TEST(PinFormat, ExactlyFourAsciiDigits) {
    for (const char* good : {"0000", "1234", "9999"}) {
        EXPECT_TRUE(Security::isValidPinFormat(good)) << good;
    }
    for (const char* bad :
         {"123", "12345", "12a4", " 123", "1234 ", "", "\u0661\u0662\u0663\u0664"}) {
        EXPECT_FALSE(Security::isValidPinFormat(bad)) << bad;
    }
}

TEST_F(SecurityServiceTest, SetupStoresAHashNeverTheDigits) {
    EXPECT_FALSE(run(stores.security().isSetupComplete()));
    // A refused PIN must leave no trace in the settings, or setup would look complete.
    EXPECT_FALSE(run(stores.security().setupPin("12a4")));
    EXPECT_FALSE(stores.settings().contains("appPin"));
    EXPECT_TRUE(run(stores.security().setupPin("4821")));
    EXPECT_TRUE(run(stores.security().isSetupComplete()));
    const auto stored = run(stores.security().getStoredPin());
    ASSERT_TRUE(stored.has_value());
    // The prefix is that of an encoded Argon2id hash, which carries its own salt and parameters.
    EXPECT_EQ(stored->rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(stored->find("4821"), std::string::npos);
    EXPECT_TRUE(run(stores.security().verifyPin("4821")));
    EXPECT_FALSE(run(stores.security().verifyPin("4822")));
    // Each store draws a fresh salt.
    ASSERT_TRUE(run(stores.security().setupPin("4821")));
    EXPECT_NE(run(stores.security().getStoredPin()), stored);
}

// A wrong guess leaves the plain value untouched; the first right one replaces it with a hash.
// Later checks then run against the hash and must give the same answers.
TEST_F(SecurityServiceTest, PlainPinOfAnOlderVersionIsAcceptedAndRehashed) {
    ASSERT_TRUE(stores.settings().setString("appPin", "0420"));
    EXPECT_FALSE(run(stores.security().verifyPin("0421")));
    EXPECT_EQ(stores.settings().getString("appPin"), "0420");
    EXPECT_TRUE(run(stores.security().verifyPin("0420")));
    const auto stored = stores.settings().getString("appPin");
    EXPECT_EQ(stored->rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(run(stores.security().verifyPin("0420")));
    EXPECT_FALSE(run(stores.security().verifyPin("0421")));
}

// Each round spends five tries and waits out the lock. The level outlives the lock, so the waits
// run 60, 300, 900 and 3600 seconds and then stay at 3600.
TEST_F(SecurityServiceTest, LockoutsGrowAndASuccessResetsThem) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    const std::vector<seconds> lengths = {seconds(60), seconds(300), seconds(900), seconds(3600),
                                          seconds(3600)};
    for (const seconds length : lengths) {
        SCOPED_TRACE(length.count());
        EXPECT_EQ(run(stores.security().getPinAttemptStatus()), failed(5));
        // Four failures count down 4, 3, 2, 1; the fifth, after the loop, starts the lock.
        for (int remaining = 4; remaining >= 1; --remaining) {
            EXPECT_EQ(run(stores.security().verifyPinAttempt("0000")), failed(remaining));
        }
        EXPECT_EQ(run(stores.security().verifyPinAttempt("0000")), locked(length));
        // The deadline is stored as an absolute time in milliseconds, while the clock counts
        // microseconds. A 60-second lock adds 60000 to the current time.
        EXPECT_EQ(stores.settings().getInt("pinLockoutUntilMillis"),
                  _clock.nowMicros() / 1000 + length.count() * 1000);

        // While locked the right PIN is not even looked at.
        _clock.advance(10 * 1000000);
        EXPECT_EQ(run(stores.security().verifyPinAttempt("1234")), locked(length - seconds(10)));
        // This stops one microsecond before the deadline. For the 60-second lock, 10 seconds have
        // passed and 49,999,999 microseconds are added, so the lock still holds; the next single
        // microsecond ends it.
        _clock.advance(std::chrono::microseconds(length - seconds(10)).count() - 1);
        EXPECT_TRUE(run(stores.security().getPinAttemptStatus()).lockedOut);
        _clock.advance(1);
        // After the deadline a status query reports five fresh tries, and the stored deadline is
        // gone.
        EXPECT_EQ(run(stores.security().getPinAttemptStatus()), failed(5));
        EXPECT_FALSE(stores.settings().contains("pinLockoutUntilMillis"));
    }
    // Success also removes the level, so the next lock lasts 60 seconds again instead of 3600.
    EXPECT_EQ(run(stores.security().verifyPinAttempt("1234")),
              (PinAttemptResult{true, false, 5, {}}));
    EXPECT_FALSE(stores.settings().contains("pinLockoutLevel"));
    for (int i = 0; i < 4; ++i) {
        run(stores.security().verifyPinAttempt("123"));  // a bad format counts as a failure
    }
    EXPECT_EQ(run(stores.security().verifyPinAttempt("0000")), locked(seconds(60)));
}

// A count of 9 would leave 5 - 9 = -4 tries and is reported as 0, without a lock since no deadline
// is stored. A count of -4 would leave 9 and is reported as 5, and the next failure brings it to
// 4.
TEST_F(SecurityServiceTest, StoredCountsAreClamped) {
    ASSERT_TRUE(stores.settings().setInt("pinFailedAttempts", 9));
    EXPECT_EQ(run(stores.security().getPinAttemptStatus()), failed(0));
    ASSERT_TRUE(stores.settings().setInt("pinFailedAttempts", -4));
    EXPECT_EQ(run(stores.security().getPinAttemptStatus()), failed(5));
    EXPECT_EQ(run(stores.security().verifyPinAttempt("0000")), failed(4));
}

TEST_F(SecurityServiceTest, ChangePinCountsAWrongCurrentPin) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    EXPECT_FALSE(run(stores.security().changePin("9999", "5678")));
    EXPECT_EQ(stores.settings().getInt("pinFailedAttempts"), 1);
    // The right current PIN clears the failure count even though the new PIN is refused, and the
    // old PIN stays in force.
    EXPECT_FALSE(run(stores.security().changePin("1234", "56")));
    EXPECT_FALSE(stores.settings().contains("pinFailedAttempts"));
    EXPECT_TRUE(run(stores.security().verifyPin("1234")));
    EXPECT_TRUE(run(stores.security().changePin("1234", "5678")));
    EXPECT_TRUE(run(stores.security().verifyPin("5678")));
}

TEST_F(SecurityServiceTest, OwnerCheckAndPinReset) {
    // Both variables are captured by reference, so changing them switches which account signs in
    // and whether the cloud knows a store for it.
    std::string accountUid = "uid-1";
    bool hasStore = true;
    server.setHandler([&](const FakeRequest& request) {
        if (request.path == "/functions/getStoreProfile") {
            Json result = Json::object();
            result["ok"] = hasStore;
            Json body = Json::object();
            body["result"] = result;
            return FakeResponse::json(200, body);
        }
        return FakeResponse::json(200, identityAnswer(accountUid, "o@s.in", "id", "r"));
    });

    // These inputs are refused before a request is sent: a blank email, one without an at sign,
    // and a password made of spaces.
    EXPECT_EQ(run(stores.security().verifyStoreAccountCredentials("  ", "pw")).message,
              "Enter the store owner email address.");
    EXPECT_EQ(run(stores.security().verifyStoreAccountCredentials("owner.shop.in", "pw")).message,
              "Enter the store owner email address.");
    EXPECT_EQ(run(stores.security().verifyStoreAccountCredentials("o@s.in", "   ")).message,
              "Store account password cannot be empty.");
    EXPECT_TRUE(server.requests().empty());

    // No store linked: any account with a store passes. The password goes as typed.
    EXPECT_EQ(run(stores.security().verifyStoreAccountCredentials(" o@s.in ", " pw ")),
              (PinRecoveryResult{true, std::nullopt}));
    EXPECT_EQ(server.requests()[0].json()["password"], " pw ");
    EXPECT_EQ(server.requests()[0].json()["email"], "o@s.in");

    // The device is now linked to uid-1 while the sign-in returns uid-2. The mismatch must also
    // end the session, or the foreign account would stay signed in.
    ASSERT_TRUE(stores.settings().setString("storeId", "uid-1"));
    accountUid = "uid-2";
    EXPECT_EQ(run(stores.security().verifyStoreAccountCredentials("o@s.in", "pw")).message,
              "This owner account does not match this store.");
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());

    // The account matches the link again, but the cloud reports no store, so it is refused and
    // signed out as well.
    accountUid = "uid-1";
    hasStore = false;
    EXPECT_EQ(run(stores.security().verifyStoreAccountCredentials("o@s.in", "pw")).message,
              "No store found for this owner account.");
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());

    // A reset with a bad new PIN sends nothing.
    server.clearRequests();
    EXPECT_EQ(run(stores.security().resetPinWithStoreCredentials("o@s.in", "pw", "12")).message,
              "PIN must be exactly 4 digits");
    EXPECT_TRUE(server.requests().empty());

    // An old PIN and a lock with 100 seconds left are put in place, since a reset must work during
    // a lock and clear it.
    ASSERT_TRUE(stores.settings().setString("appPin", "1111"));
    ASSERT_TRUE(stores.settings().setInt("pinLockoutLevel", 3));
    ASSERT_TRUE(stores.settings().setInt("pinLockoutUntilMillis", kNow / 1000 + 100000));
    hasStore = true;
    EXPECT_TRUE(run(stores.security().resetPinWithStoreCredentials("o@s.in", "pw", "2468")).ok);
    EXPECT_TRUE(run(stores.security().verifyPin("2468")));
    EXPECT_TRUE(run(stores.security().isSetupComplete()));
    EXPECT_FALSE(stores.settings().contains("pinLockoutLevel"));
    EXPECT_FALSE(stores.settings().contains("pinLockoutUntilMillis"));

    // Dropping the connection stands for a transport failure, which gets its own message rather
    // than the one for a refused account.
    server.setHandler([](const FakeRequest&) {
        FakeResponse response;
        response.hangUp = true;
        return response;
    });
    EXPECT_EQ(run(stores.security().verifyStoreAccountCredentials("o@s.in", "pw")).message,
              "No internet connection. Please try again.");
}

// For the reset call, no value means success and a text is the error to show. Addresses are
// trimmed both when sent and when read back from the session.
TEST_F(SecurityServiceTest, ResetEmailAndSignedInEmail) {
    EXPECT_EQ(run(stores.security().sendPasswordResetForStoreEmail("nobody")),
              "Enter a valid store account email.");
    EXPECT_EQ(run(stores.security().getSignedInEmailAsync()), std::nullopt);
    server.setHandler([](const FakeRequest& request) {
        if (request.path == "/identity/v1/accounts:sendOobCode") {
            return FakeResponse::json(200, Json::object());
        }
        // The account's email comes back padded, so the last check shows that the caller receives
        // it trimmed.
        return FakeResponse::json(200, identityAnswer("uid-1", " o@s.in ", "id", "r"));
    });
    EXPECT_EQ(run(stores.security().sendPasswordResetForStoreEmail(" o@s.in ")), std::nullopt);
    EXPECT_EQ(server.requests().back().json()["email"], "o@s.in");
    run(stores.rest().signIn("o@s.in", "pw"));
    EXPECT_EQ(run(stores.security().getSignedInEmailAsync()), "o@s.in");
}

}  // namespace
}  // namespace lumbrisk
