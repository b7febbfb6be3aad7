// Runs against the development cloud (scripts/dev-cloud.sh start): the
// identity service emulator and our cloud function stand-ins.
#include <gtest/gtest.h>

#include "account/app_conversion_tracking_service.h"
#include "account/app_runtime_config.h"
#include "account/security_service.h"
#include "account/store_service.h"
#include "account/windows_firebase_rest_service.h"
#include "account_test_support.h"
#include "support/dev_cloud.h"

namespace lumbrisk {
namespace {

using testing::devCloudConfig;
using testing::run;
using testing::TempStores;
using testing::uniqueName;
using Rest = WindowsFirebaseRestService;

// GoogleTest builds a new fixture for each test, so every test starts signed out with empty
// stores, while the cloud behind them is shared. Accounts are therefore made under unique names:
// the store test leaves its own behind in the cloud.
class DevCloudTest : public ::testing::Test {
protected:
    DevCloudTest() : _config(devCloudConfig()) {}

    TempStores stores;

private:
    ScopedAccountConfig _config;
};

TEST_F(DevCloudTest, AccountLifecycle) {
    const std::string email = uniqueName("owner.") + "@lumbrisk.test";
    // The blanks around the address must be gone from the result, which is compared with the bare
    // address below.
    const auto created = run(stores.rest().signUp(" " + email + " ", "secret1"));
    EXPECT_FALSE(created.uid.empty());
    EXPECT_EQ(created.email, email);

    try {
        // ADD_FAILURE is reached only if the call returns. An exception of another type is not
        // caught here and fails the test as well.
        run(stores.rest().signUp(email, "secret1"));
        ADD_FAILURE() << "signed up twice";
    } catch (const WindowsFirebaseRestException& error) {
        EXPECT_EQ(error.code(), "EMAIL_EXISTS");
        EXPECT_EQ(error.message(), "Email already in use. Please log in instead.");
    }
    try {
        run(stores.rest().signIn(email, "wrong-password"));
        ADD_FAILURE() << "signed in with a wrong password";
    } catch (const WindowsFirebaseRestException& error) {
        // The same words are expected for a deleted account at the end of this test, so the
        // message does not tell a wrong password from an unknown address.
        EXPECT_EQ(error.message(), "Incorrect email or password.");
    }

    const auto signedIn = run(stores.rest().signIn(email, "secret1"));
    EXPECT_EQ(signedIn.uid, created.uid);

    // A forced refresh must keep the account and put the new id token in the secret store too, or
    // later calls would go on using the old one.
    const auto refreshed = run(stores.rest().currentSession({.forceRefresh = true}));
    ASSERT_TRUE(refreshed.has_value());
    EXPECT_EQ(refreshed->uid, created.uid);
    EXPECT_NE(refreshed->idToken, "");
    EXPECT_EQ(stores.secrets().get(Rest::kIdTokenKey), refreshed->idToken);

    // The e-mail comes back through the account lookup.
    ASSERT_TRUE(stores.settings().setString(Rest::kEmailKey, ""));
    const auto recovered = run(stores.rest().currentSession({.recoverEmail = true}));
    EXPECT_EQ(recovered->email, email);
    // Recovery has to write the address back to the settings, not just return it.
    EXPECT_EQ(stores.settings().getString(Rest::kEmailKey), email);

    run(stores.rest().sendPasswordReset(email));
    EXPECT_EQ(run(stores.security().sendPasswordResetForStoreEmail(email)), std::nullopt);

    // Deletion is checked on both sides: this PC no longer has a session, and the cloud refuses
    // the old password.
    run(stores.rest().deleteCurrentAccount());
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());
    try {
        run(stores.rest().signIn(email, "secret1"));
        ADD_FAILURE() << "the deleted account still signs in";
    } catch (const WindowsFirebaseRestException& error) {
        EXPECT_EQ(error.message(), "Incorrect email or password.");
    }
}

TEST_F(DevCloudTest, StoreRegistrationLoginAndPinRecovery) {
    const std::string email = uniqueName("store.") + "@lumbrisk.test";
    const std::string storeName = "Store " + uniqueName("");
    StoreRegionalProfile profile;
    profile.countryCode = "LK";
    profile.currencyCode = "LKR";
    profile.businessPreset = "restaurant";
    profile.address = "12 Galle Road";

    const auto created =
        run(stores.storeService().createStore(email, "secret1", profile, storeName));
    ASSERT_TRUE(created.ok) << created.error.value_or("");
    const auto session = run(stores.rest().currentSession());
    ASSERT_TRUE(session.has_value());
    // The store's id is its owner's uid, and creating the store leaves that owner signed in on
    // this PC.
    EXPECT_EQ(created.storeId, session->uid);
    EXPECT_EQ(stores.settings().getString("storeCurrencyCode"), "LKR");
    EXPECT_TRUE(run(stores.storeService().hasStore()));

    // Another account cannot take the same name; its new account is removed again.
    const std::string otherEmail = uniqueName("other.") + "@lumbrisk.test";
    // A second set of stores acts as another PC on the same cloud, so the refused attempt cannot
    // disturb the first owner's session.
    TempStores otherPc;
    const auto refused =
        run(otherPc.storeService().createStore(otherEmail, "secret1", {}, storeName));
    EXPECT_EQ(refused, StoreAuthResult::failure("Store name not available"));
    try {
        run(otherPc.rest().signIn(otherEmail, "secret1"));
        ADD_FAILURE() << "the refused owner account was kept";
    } catch (const WindowsFirebaseRestException& error) {
        EXPECT_EQ(error.message(), "Incorrect email or password.");
    }

    // A new PC: logging in brings the store and its profile from the cloud.
    TempStores newPc;
    // This PC's folder is new and no store name is passed, so the name, address and preset checked
    // below can only have come from the cloud.
    const auto login = run(newPc.storeService().loginStore(email, std::nullopt, "secret1"));
    ASSERT_TRUE(login.ok) << login.error.value_or("");
    EXPECT_EQ(login.storeName, storeName);
    EXPECT_EQ(newPc.settings().getString("storeAddress"), "12 Galle Road");
    EXPECT_EQ(newPc.settings().getString("billingBusinessPreset"), "restaurant");

    EXPECT_TRUE(run(newPc.security().verifyStoreAccountCredentials(email, "secret1")).ok);
    // The owner's password is enough to set a PIN on a PC that never had one. The check after it
    // must accept that same PIN, so the two calls keep this order.
    EXPECT_TRUE(run(newPc.security().resetPinWithStoreCredentials(email, "secret1", "2580")).ok);
    EXPECT_TRUE(run(newPc.security().verifyPin("2580")));

    run(newPc.storeService().logout());
    EXPECT_FALSE(run(newPc.storeService().hasStore()));

    // An owner account without a store.
    run(newPc.rest().signUp(uniqueName("nostore.") + "@lumbrisk.test", "secret1"));
    EXPECT_EQ(run(newPc.security().verifyStoreAccountCredentials(
                      *newPc.settings().getString(Rest::kEmailKey), "secret1"))
                  .message,
              "No store found for this owner account.");
}

TEST_F(DevCloudTest, RuntimeConfigurationAndUsageEvents) {
    // Signed out: the built-in configuration, and events are not delivered.
    EXPECT_EQ(run(AppRuntimeConfigService::fetch(stores.rest())), AppRuntimeConfig::builtIn());
    // Without a session, track answers false rather than throwing, so callers can send events
    // without checking first.
    EXPECT_FALSE(run(stores.usage().track("app_opened", "startup")));

    const auto session =
        run(stores.rest().signUp(uniqueName("events.") + "@lumbrisk.test", "secret1"));
    const AppRuntimeConfig config = run(AppRuntimeConfigService::fetch(stores.rest()));
    EXPECT_TRUE(config.update.enabled);
    // Holds only while the cloud names the same build number as the program under test.
    EXPECT_EQ(config.update.latestWindowsBuild, kAppBuildNumber);
    EXPECT_FALSE(config.notice.canShow());

    EXPECT_TRUE(run(stores.usage().track("app_opened", "startup")));
    TrackOptions options;
    // Ties the event to one account: track delivers it only if that account is the one signed in.
    options.expectedUid = session.uid;
    options.params = Json::object();
    (*options.params)["lineCount"] = 3;
    EXPECT_TRUE(run(stores.usage().track("purchase_saved", "billing_dashboard", options)));
    // Nothing but the uid changes from the call before, so the refusal can only come from the
    // mismatch.
    options.expectedUid = "someone-else";
    EXPECT_FALSE(run(stores.usage().track("purchase_saved", "billing_dashboard", options)));

    run(stores.usage().trackBillingMilestone("billing_product_created"));
    // The flag's key contains the uid, so a milestone reached by one account does not count for
    // another on the same PC. An unset flag would fail the comparison too.
    EXPECT_EQ(stores.settings().getBool("onboarding_v1_production_" + session.uid +
                                        "_billing_product_created"),
              true);

    // A refused id token is refreshed once and the call goes through.
    ASSERT_TRUE(stores.secrets().set(Rest::kIdTokenKey, "not-a-token"));
    EXPECT_TRUE(run(stores.usage().track("app_opened", "startup")));
    run(stores.rest().deleteCurrentAccount());
}

}  // namespace
}  // namespace lumbrisk
