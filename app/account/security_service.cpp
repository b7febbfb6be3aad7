/*
 * Sets, checks, changes and recovers the four-digit app PIN. A counted check runs through
 * verifyPinAttempt: it asks getPinAttemptStatus about a lock, lets verifyPin compare, then writes
 * the new count or lock before it answers. Hashing and hash checks run on a worker, so the PIN is
 * moved from call to call until the worker's closure owns it. New PINs reach the settings store
 * through _storePin, which leaves the format check to its callers. The object caches nothing;
 * counters and lock are read from the settings store when needed.
 */
#include "account/security_service.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

#include "account/windows_firebase_rest_service.h"
#include "async/thread_call.h"
#include "core/clock.h"
#include "core/text.h"
#include "platform/settings_store.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

// The wrong PIN that brings the count to this number starts a lockout, so the stored count
// normally runs from 0 to 4.
constexpr int kMaxAttempts = 5;

// sodium_init may be called repeatedly: it gives 0 the first time, 1 when already started, and a
// negative value only on failure.
void ensureSodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("The PIN hashing library could not start.");
    }
}

// Hashing takes a noticeable moment and tens of MiB: keep it off the UI thread.
QCoro::Task<std::optional<std::string>> hashPin(SecretText pin) {
    ensureSodium();
    return onWorker([pin = std::move(pin)]() -> std::optional<std::string> {
        // The text libsodium writes here ends in a zero byte and carries the salt and cost limits
        // along with the hash, so a later check needs nothing else.
        char out[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(out, pin.data(), pin.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            return std::nullopt;  // out of memory
        }
        return std::string(out);
    });
}

// Salt and limits are read out of the stored text. Any result but 0, such as for text that is not
// a valid hash, counts as no match.
QCoro::Task<bool> hashMatches(SecretText pin, std::string stored) {
    ensureSodium();
    return onWorker([pin = std::move(pin), stored = std::move(stored)] {
        return crypto_pwhash_str_verify(stored.c_str(), pin.data(), pin.size()) == 0;
    });
}

}  // namespace

SecurityService::SecurityService(SettingsStore& settings, WindowsFirebaseRestService& rest)
    : _settings(settings), _rest(rest) {}

// Turns a refused write into an exception. The batch is held by reference across the wait, so each
// caller keeps it in a named local until this finishes.
QCoro::Task<void> SecurityService::_write(const SettingsStore::Batch& batch) {
    // The lock-out must not be lost: wait for the file, fail loudly.
    const bool written = co_await _settings.write(batch);
    if (!written) {
        throw std::runtime_error("Unable to save the PIN settings.");
    }
}

namespace {

// The level is the number of lockouts since the last clear: 0 gives one minute, 1 five minutes, 2
// fifteen, and 3 or more an hour each time.
std::int64_t lockoutSeconds(std::int64_t level) {
    if (level <= 0) {
        return 60;
    }
    if (level == 1) {
        return 300;
    }
    if (level == 2) {
        return 900;
    }
    return 3600;
}

// Tells the two stored forms apart by shape alone: a libsodium hash is far longer than four
// characters and starts with '$'.
bool isPlainPin(std::string_view stored) {
    return stored.size() == 4 && SecurityService::_isNumericOnly(stored);
}

}  // namespace

// Only ASCII digits count, and empty text is refused explicitly because all_of is true for an
// empty range.
bool SecurityService::_isNumericOnly(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool SecurityService::isValidPinFormat(std::string_view pin) {
    return pin.size() == 4 && _isNumericOnly(pin);
}

QCoro::Task<bool> SecurityService::isSetupComplete() {
    co_return _settings.getBool(kSetupCompleteKey).value_or(false);
}

QCoro::Task<std::optional<std::string>> SecurityService::getStoredPin() {
    co_return _settings.getString(kAppPinKey);
}

// Gives false both when hashing runs out of memory and when the write is refused. Unlike _write it
// does not throw for a refused write, so callers must look at the result.
QCoro::Task<bool> SecurityService::_storePin(SecretText pin) {
    const auto hash = co_await hashPin(std::move(pin));
    if (!hash) {
        co_return false;
    }
    const SettingsStore::Batch batch{{kAppPinKey, SettingsValue(*hash)}};
    const bool written = co_await _settings.write(batch);
    co_return written;
}

QCoro::Task<bool> SecurityService::setupPin(SecretText pin) {
    if (!isValidPinFormat(pin.view())) {
        co_return false;
    }
    const bool stored = co_await _storePin(std::move(pin));
    if (!stored) {
        co_return false;
    }
    {
        // The flag is written only after the PIN is stored, so a failure in between leaves setup
        // incomplete rather than complete without a PIN.
        const SettingsStore::Batch change{{kSetupCompleteKey, SettingsValue(true)}};
        co_await _write(change);
    }
    // Failures and lockouts counted against an earlier PIN must not carry over to the new one.
    co_await clearPinAttemptLockout();
    co_return true;
}

QCoro::Task<bool> SecurityService::verifyPin(SecretText pin) {
    if (!isValidPinFormat(pin.view())) {
        co_return false;
    }
    const auto stored = _settings.getString(kAppPinKey);
    if (!stored) {
        co_return false;
    }
    if (isPlainPin(*stored)) {
        // Compares in constant time. Both sides are known to be four bytes long here, since
        // isPlainPin and isValidPinFormat have passed.
        if (sodium_memcmp(stored->data(), pin.data(), pin.size()) != 0) {
            co_return false;
        }
        // Digits kept in plain by an older version: replace them by a hash now.
        // Should that write fail, the next right PIN tries again.
        try {
            co_await _storePin(std::move(pin));
        } catch (const std::exception&) {
        }
        co_return true;
    }
    co_return co_await hashMatches(std::move(pin), *stored);
}

// Not a pure query: an end time that has passed, or that cannot be read as a number, is removed
// from the settings store on the way.
QCoro::Task<PinAttemptResult> SecurityService::getPinAttemptStatus() {
    auto& settings = _settings;
    const std::int64_t now = clock().nowMicros();
    if (const auto until = settings.getInt(kLockoutUntilKey)) {
        // The end time is stored in milliseconds while the clock gives microseconds. A stored
        // 1000500 becomes 1000500000; at now = 1000000000 the lock has 500000 microseconds, half a
        // second, left.
        const std::int64_t untilMicros = *until * 1000;
        if (untilMicros > now) {
            co_return PinAttemptResult{false, true, 0,
                                       std::chrono::microseconds(untilMicros - now)};
        }
        {
            // Only the end time goes. The level stays, so the next lockout is longer, and the
            // failure count was already zeroed when the lock began.
            const SettingsStore::Batch change{{kLockoutUntilKey, std::nullopt}};
            co_await _write(change);
        }
    } else if (settings.contains(kLockoutUntilKey)) {
        {
            const SettingsStore::Batch change{
                {kLockoutUntilKey, std::nullopt}};  // an unreadable end time locks nothing
            co_await _write(change);
        }
    }
    // A missing count reads as 0 and leaves five attempts; a stored 3 leaves two. Clamping keeps
    // the answer between 0 and 5 for stray values.
    const std::int64_t failures =
        std::clamp<std::int64_t>(settings.getInt(kFailedAttemptsKey).value_or(0), 0, kMaxAttempts);
    co_return PinAttemptResult{false, false, static_cast<int>(kMaxAttempts - failures),
                               std::chrono::microseconds(0)};
}

// While locked, the PIN is not even compared, so the right one is refused too and nothing is
// counted. Otherwise every false from verifyPin counts as a failure, including a malformed PIN.
QCoro::Task<PinAttemptResult> SecurityService::verifyPinAttempt(SecretText pin) {
    const PinAttemptResult status = co_await getPinAttemptStatus();
    if (status.lockedOut) {
        co_return status;
    }
    const bool matches = co_await verifyPin(std::move(pin));
    if (matches) {
        co_await clearPinAttemptLockout();
        co_return PinAttemptResult{true, false, kMaxAttempts, std::chrono::microseconds(0)};
    }
    auto& settings = _settings;
    // Read again after the comparison, then raised by this failure: a stored 3 becomes 4 and
    // leaves one attempt, a stored 4 becomes 5 and locks.
    const std::int64_t failures =
        std::clamp<std::int64_t>(settings.getInt(kFailedAttemptsKey).value_or(0), 0, kMaxAttempts) +
        1;
    if (failures < kMaxAttempts) {
        {
            const SettingsStore::Batch change{{kFailedAttemptsKey, SettingsValue(failures)}};
            co_await _write(change);
        }
        co_return PinAttemptResult{false, false, static_cast<int>(kMaxAttempts - failures),
                                   std::chrono::microseconds(0)};
    }
    const std::int64_t level =
        std::max<std::int64_t>(0, settings.getInt(kLockoutLevelKey).value_or(0));
    const std::int64_t seconds = lockoutSeconds(level);
    const std::int64_t nowMillis = Timestamp::now().millis();
    {
        // Count, level and end time change in one batch, so the lock is recorded together with its
        // reset count. At level 0 and 1000000 ms this stores count 0, level 1 and end 1060000.
        // Capping the level before adding 1 keeps a huge stored value from overflowing.
        const SettingsStore::Batch change{
            {kFailedAttemptsKey, SettingsValue(std::int64_t{0})},
            {kLockoutLevelKey, SettingsValue(std::min<std::int64_t>(level, 1000000) + 1)},
            {kLockoutUntilKey, SettingsValue(nowMillis + seconds * 1000)}};
        co_await _write(change);
    }
    co_return PinAttemptResult{false, true, 0, std::chrono::seconds(seconds)};
}

// Removing the keys equals zeroing them, as readers take a missing count or level as 0. The next
// lockout is then back to one minute.
QCoro::Task<> SecurityService::clearPinAttemptLockout() {
    {
        const SettingsStore::Batch change{{kFailedAttemptsKey, std::nullopt},
                                          {kLockoutUntilKey, std::nullopt},
                                          {kLockoutLevelKey, std::nullopt}};
        co_await _write(change);
    }
    co_return;
}

QCoro::Task<bool> SecurityService::changePin(SecretText currentPin, SecretText newPin) {
    // The current PIN goes through the counted check, so wrong guesses made here also lead to a
    // lockout. A right one clears the counters even if the new PIN is then refused for its format.
    const PinAttemptResult attempt = co_await verifyPinAttempt(std::move(currentPin));
    if (!attempt.success) {
        co_return false;
    }
    if (!isValidPinFormat(newPin.view())) {
        co_return false;
    }
    co_return co_await _storePin(std::move(newPin));
}

QCoro::Task<PinRecoveryResult> SecurityService::verifyStoreAccountCredentials(std::string email,
                                                                              SecretText password) {
    const std::string trimmedEmail = trim(email);
    if (trimmedEmail.empty() || trimmedEmail.find('@') == std::string::npos) {
        co_return PinRecoveryResult{false, "Enter the store owner email address."};
    }
    // Trimming serves this test only: a password of nothing but blanks is refused before any
    // request.
    if (password.trimmed().empty()) {
        co_return PinRecoveryResult{false, "Store account password cannot be empty."};
    }
    std::optional<std::string> failure;
    try {
        const std::string storeId = _settings.getString("storeId").value_or("");
        // The password goes exactly as typed, as at sign-in, and leaves
        // nothing of itself behind.
        auto signingIn = _rest.signIn(trimmedEmail, std::move(password));
        const auto session = co_await signingIn;
        // With no store id on this PC the comparison is skipped, and the account is judged by the
        // profile request alone. A mismatch signs out again so the other account's session does
        // not stay.
        if (!storeId.empty() && storeId != session.uid) {
            co_await _rest.signOut();
            co_return PinRecoveryResult{false, "This owner account does not match this store."};
        }
        Json data = Json::object();
        data["platform"] = "windows";
        // Signing in proves only the account; this call must also confirm that a store belongs to
        // it. On success the session is left signed in.
        const Json result = co_await _rest.callFunction("getStoreProfile", std::move(data));
        if (BillingJson::trueOnlyWhenTrue(jsonField(result, "ok"))) {
            co_return PinRecoveryResult{true, std::nullopt};
        }
        co_await _rest.signOut();
        co_return PinRecoveryResult{false, "No store found for this owner account."};
    } catch (const WindowsFirebaseRestException& error) {
        failure = error.message();
    } catch (...) {
        failure = "Unable to verify store account.";
    }
    co_return PinRecoveryResult{false, failure};
}

QCoro::Task<PinRecoveryResult> SecurityService::resetPinWithStoreCredentials(std::string email,
                                                                             SecretText password,
                                                                             SecretText newPin) {
    // Checked first, so a malformed new PIN costs no sign-in.
    if (!isValidPinFormat(newPin.view())) {
        co_return PinRecoveryResult{false, "PIN must be exactly 4 digits"};
    }
    const PinRecoveryResult check =
        co_await verifyStoreAccountCredentials(std::move(email), std::move(password));
    if (!check.ok) {
        co_return check;
    }
    // This path never asks for the lock state, so it works during a lockout, and the clearing
    // below ends that lockout.
    const bool stored = co_await _storePin(std::move(newPin));
    if (!stored) {
        co_return PinRecoveryResult{false, "Unable to save the new PIN."};
    }
    {
        const SettingsStore::Batch change{{kSetupCompleteKey, SettingsValue(true)}};
        co_await _write(change);
    }
    co_await clearPinAttemptLockout();
    co_return PinRecoveryResult{true, std::nullopt};
}

QCoro::Task<std::optional<std::string>> SecurityService::sendPasswordResetForStoreEmail(
    std::string email) {
    const std::string trimmed = trim(email);
    if (trimmed.empty() || trimmed.find('@') == std::string::npos) {
        co_return std::string("Enter a valid store account email.");
    }
    std::optional<std::string> failure;
    try {
        co_await _rest.sendPasswordReset(trimmed);
    } catch (const WindowsFirebaseRestException& error) {
        failure = error.message();
    } catch (...) {
        failure = "Unable to send password reset email.";
    }
    co_return failure;
}

// No session, a blank address and a failed lookup all give the same empty answer; no error reaches
// the caller.
QCoro::Task<std::optional<std::string>> SecurityService::getSignedInEmailAsync() {
    std::optional<std::string> email;
    try {
        const auto session = co_await _rest.currentSession();
        if (session) {
            std::string trimmed = trim(session->email);
            if (!trimmed.empty()) {
                email = std::move(trimmed);
            }
        }
    } catch (...) {
        email.reset();
    }
    co_return email;
}

}  // namespace lumbrisk
