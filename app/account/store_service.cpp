/*
 * Links this PC to a store account: sign-in, registration, the check whether a store is present,
 * and logout. Each online path gets a session from the REST service, asks a server function about
 * the store, and saves the identity through _saveStoreLocally only when the answer is usable.
 * Saving and clearing share one lock, since each reads the stored id and then makes more than one
 * write. Login and registration failures come back as results with a text to show instead of
 * exceptions.
 */
#include "account/store_service.h"

#include <regex>
#include <stdexcept>

#include "account/app_conversion_tracking_service.h"
#include "account/device_service.h"
#include "account/windows_firebase_rest_service.h"
#include "async/async_lock.h"
#include "async/detach.h"
#include "core/text.h"
#include "platform/settings_store.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

Json platformData() {
    Json data = Json::object();
    data["platform"] = "windows";
    return data;
}

bool isOk(const Json& result) {
    return BillingJson::trueOnlyWhenTrue(jsonField(result, "ok"));
}

std::string textOr(const Json& value, std::string fallback) {
    return BillingJson::_textForm(value).value_or(std::move(fallback));
}

// The answer's "profile": a map, or nothing when absent or null; any other
// value makes the whole answer unusable.
std::optional<Json> profileOf(const Json& result) {
    const Json& profile = jsonField(result, "profile");
    if (profile.is_null()) {
        return std::nullopt;
    }
    // Callers evaluate this before _saveStoreLocally starts, so a malformed profile ends in their
    // catch blocks with nothing saved.
    if (!profile.is_object()) {
        throw std::runtime_error("The store profile in the answer is malformed.");
    }
    return profile;
}

}  // namespace

StoreService::StoreService(SettingsStore& settings, WindowsFirebaseRestService& rest,
                           AppConversionTrackingService& tracking, DeviceService& device)
    : _settings(settings),
      _rest(rest),
      _tracking(tracking),
      _device(device),
      _preferencesLock(std::make_unique<AsyncLock>()) {}

// Defaulted here, where AsyncLock is a complete type, as the unique_ptr needs to delete it.
StoreService::~StoreService() = default;

// Usage events are not waited for and never fail.
void StoreService::_sendEvent(std::string eventName, std::string source) {
    detach(_tracking.track(std::move(eventName), std::move(source)));
}

// Trims for the check only, then wants at least three characters, all ASCII letters, digits or
// spaces. "Shop 12" passes; " A1 " is two characters after trimming and fails, as does a name with
// an accented letter.
bool StoreService::isValidStoreName(std::string_view name) {
    static const std::regex kAllowed("^[A-Za-z0-9 ]+$");
    const std::string trimmed = trim(name);
    return codePointLength(trimmed) >= 3 && std::regex_match(trimmed, kAllowed);
}

QCoro::Task<bool> StoreService::hasStore() {
    co_return co_await _hasWindowsStore();
}

// Falls back to the stored identity whenever the server cannot give a clear answer. Only an answer
// that is not ok removes that identity.
QCoro::Task<bool> StoreService::_hasWindowsStore() {
    auto& settings = _settings;
    const std::string storeId = settings.getString(kStoreIdKey).value_or("");
    const std::string storeName = settings.getString(kStoreNameKey).value_or("");
    // Id and name are needed together; one without the other does not count as a stored store.
    const bool local = !storeId.empty() && !storeName.empty();

    // The PC works offline and without a session while its identity is stored.
    std::optional<WindowsFirebaseSession> session;
    try {
        session = co_await _rest.currentSession();
    } catch (...) {
        co_return local;
    }
    if (!session) {
        co_return local;
    }
    // The stored store already belongs to the signed-in user, so no server call is needed.
    if (local && storeId == session->uid) {
        co_return true;
    }
    try {
        const Json result = co_await _rest.callFunction("getStoreProfile", platformData());
        if (!isOk(result)) {
            // Unlike a failed call, this answer says that the account has no store, so the local
            // link is dropped.
            co_await _clearLocalStore();
            co_return false;
        }
        const Json& idValue = jsonField(result, "storeId");
        // An absent id stands for the signed-in user's own id.
        const std::string cloudStoreId = idValue.is_null() ? session->uid : textOr(idValue, "");
        const std::string cloudStoreName = textOr(jsonField(result, "storeName"), "");
        // Without a name there is nothing complete to save, so the stored identity stays as it
        // was.
        if (cloudStoreName.empty()) {
            co_return local;
        }
        co_await _saveStoreLocally(cloudStoreId, cloudStoreName, profileOf(result));
        co_return true;
    } catch (...) {
    }
    co_return local;
}

QCoro::Task<StoreAuthResult> StoreService::loginStore(std::string email,
                                                      std::optional<std::string> expectedStoreId,
                                                      SecretText password) {
    co_return co_await _loginWindowsStore(std::move(email), std::move(expectedStoreId),
                                          std::move(password));
}

// Order matters: the account is compared with the expected store before its profile is fetched,
// and nothing is saved until id, ok flag and name have passed. The refusals returned after sign-in
// sign out first, so the PC does not keep a session for a store it did not accept.
QCoro::Task<StoreAuthResult> StoreService::_loginWindowsStore(
    std::string email, std::optional<std::string> expectedStoreId, SecretText password) {
    std::string failure;
    try {
        // The sign-in request takes the password and wipes it once sent.
        auto signingIn = _rest.signIn(trim(email), std::move(password));
        const auto session = co_await signingIn;
        // A missing or empty expected id accepts any account.
        if (expectedStoreId && !expectedStoreId->empty() && *expectedStoreId != session.uid) {
            co_await _rest.signOut();
            co_return StoreAuthResult::failure(
                "This is a different store account. Log in with the account already linked to "
                "this device.");
        }
        const Json result = co_await _rest.callFunction("getStoreProfile", platformData());
        if (!isOk(result)) {
            co_await _rest.signOut();
            co_return StoreAuthResult::failure("No store found for this account.");
        }
        const std::string storeName = textOr(jsonField(result, "storeName"), "");
        if (storeName.empty()) {
            co_await _rest.signOut();
            co_return StoreAuthResult::failure("Store name is missing for this account.");
        }
        // The store id is the owner's user id, whatever the answer says.
        co_await _saveStoreLocally(session.uid, storeName, profileOf(result));
        // Sent only after the save has succeeded, since a failed save throws past this line.
        _sendEvent("store_login", "login");
        co_return StoreAuthResult::success(session.uid, storeName);
    } catch (const WindowsFirebaseRestException& error) {
        failure = error.message();
    } catch (...) {
        failure = "Unable to sign in.";
    }
    co_return StoreAuthResult::failure(failure);
}

QCoro::Task<StoreAuthResult> StoreService::createStore(std::string email, SecretText password,
                                                       StoreRegionalProfile profile,
                                                       std::string storeName) {
    co_return co_await _createWindowsStore(std::move(email), std::move(password),
                                           std::move(profile), std::move(storeName));
}

QCoro::Task<StoreAuthResult> StoreService::_createWindowsStore(std::string email,
                                                               SecretText password,
                                                               StoreRegionalProfile profile,
                                                               std::string storeName) {
    // Checked before sign-up, so a bad name never creates an account that would have to be removed
    // again.
    if (!isValidStoreName(storeName)) {
        co_return StoreAuthResult::failure("Use English letters/numbers only (min 3 chars).");
    }
    std::string failure;
    try {
        auto signingUp = _rest.signUp(trim(email), std::move(password));
        co_await signingUp;
        // _registerStoreName turns its errors into a failed result instead of throwing, which is
        // what lets the removal of the new account below run.
        StoreAuthResult registration =
            co_await _registerStoreName(std::move(storeName), std::move(profile));
        if (registration.ok) {
            co_return registration;
        }
        // Remove the account just made, so a retry with the same e-mail starts clean.
        try {
            // Comes before signOut because it acts on the current account. Its own failure is
            // swallowed so that the sign-out still happens and the caller sees why registration
            // failed.
            co_await _rest.deleteCurrentAccount();
        } catch (...) {
        }
        co_await _rest.signOut();
        co_return registration;
    } catch (const WindowsFirebaseRestException& error) {
        failure = error.message();
    } catch (...) {
        failure = "Unable to create account.";
    }
    co_return StoreAuthResult::failure(failure);
}

QCoro::Task<StoreAuthResult> StoreService::_registerStoreName(std::string storeName,
                                                              StoreRegionalProfile profile) {
    std::string failure;
    try {
        Json data = Json::object();
        data["storeName"] = storeName;
        data["profile"] = profile.toJson();
        data["deviceId"] = _device.getDeviceId();
        data["platform"] = "windows";
        const Json result = co_await _rest.callFunction("registerStore", std::move(data));
        if (!isOk(result)) {
            // The server's own reason is shown when it gives one, with a fixed text otherwise.
            co_return StoreAuthResult::failure(
                textOr(jsonField(result, "error"), "Store name not available"));
        }
        const std::string storeId = textOr(jsonField(result, "storeId"), "");
        // An absent id is not replaced by the user id here: registration fails, and
        // _createWindowsStore then removes the account.
        if (storeId.empty()) {
            co_return StoreAuthResult::failure("Invalid store ID returned from server");
        }
        // The name is saved as it was sent, while the profile comes from the answer. When the
        // answer has none, restore falls back to the copy kept on this PC or to defaults.
        co_await _saveStoreLocally(storeId, storeName, profileOf(result));
        _sendEvent("store_registered", "register_store");
        co_return StoreAuthResult::success(storeId, storeName);
    } catch (const WindowsFirebaseRestException& error) {
        failure = error.message();
    } catch (...) {
        failure = "Unable to register store";
    }
    co_return StoreAuthResult::failure(failure);
}

QCoro::Task<> StoreService::_saveStoreLocally(std::string storeId, std::string storeName,
                                              std::optional<Json> cloudProfile) {
    // Held until the coroutine ends, so a save and a clear cannot mix their steps.
    auto guard = co_await _storePreferencesLock().lock();
    auto& settings = _settings;
    // Must be read before the new id is written below; afterwards the two would always be equal,
    // and another store's preset would be taken over.
    const bool sameStore = settings.getString(kStoreIdKey).value_or("") == storeId;
    // Runs before the id and name are written: if it throws, the PC still names the previous
    // store.
    StoreRegionalProfile::restore(settings, storeId, cloudProfile, sameStore);
    if (!settings.apply(
            {{kStoreIdKey, SettingsValue(storeId)}, {kStoreNameKey, SettingsValue(storeName)}})) {
        throw std::runtime_error("Unable to save the store on this PC.");
    }
}

QCoro::Task<> StoreService::_clearLocalStore() {
    auto guard = co_await _storePreferencesLock().lock();
    auto& settings = _settings;
    const std::string storeId = settings.getString(kStoreIdKey).value_or("");
    // With no cloud profile given, restore keeps what is already filed under the store's key, and
    // builds a profile from the current preset only when there is none.
    if (!storeId.empty()) {
        // File the store's current profile under its own key for a later login.
        StoreRegionalProfile::restore(settings, storeId, std::nullopt, true);
    }
    // The per-store profile key is not in this list, so it survives for the next login. Identity
    // and shared copies go in one write, so a refusal does not leave a half-removed link.
    if (!settings.apply({{"storeCountryCode", std::nullopt},
                         {"storeCurrencyCode", std::nullopt},
                         {"storeContactPhone", std::nullopt},
                         {"storeAddress", std::nullopt},
                         {"billingBusinessPreset", std::nullopt},
                         {kStoreIdKey, std::nullopt},
                         {kStoreNameKey, std::nullopt}})) {
        throw std::runtime_error("Unable to unlink the store from this PC.");
    }
}

// Signs out first: if that throws, the store stays linked on this PC.
QCoro::Task<> StoreService::logout() {
    co_await _rest.signOut();
    co_await _clearLocalStore();
}

// An empty answer means success; otherwise it holds the text to show, taken from the REST error
// when there is one.
QCoro::Task<std::optional<std::string>> StoreService::sendPasswordReset(std::string email) {
    std::optional<std::string> failure;
    try {
        co_await _rest.sendPasswordReset(std::move(email));
    } catch (const WindowsFirebaseRestException& error) {
        failure = error.message();
    } catch (...) {
        failure = "Unable to send reset email.";
    }
    co_return failure;
}

// Answers from the settings store alone, with no request, and is empty when no store is linked.
QCoro::Task<std::optional<std::string>> StoreService::getStoreName() {
    co_return _settings.getString(kStoreNameKey);
}

}  // namespace lumbrisk
