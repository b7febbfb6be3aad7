#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "core/secret_text.h"
#include "platform/settings_store.h"

namespace lumbrisk {

class WindowsFirebaseRestService;

struct PinAttemptResult {
    bool success = false;
    bool lockedOut = false;
    int remainingAttempts = 0;  // before the next lockout; 0 while locked
    std::chrono::microseconds lockoutRemaining{0};

    bool operator==(const PinAttemptResult&) const = default;
};

struct PinRecoveryResult {
    bool ok = false;
    std::optional<std::string> message;  // the failure text to show

    bool operator==(const PinRecoveryResult&) const = default;
};

// The app PIN: four digits kept as a salted one-way hash, verified with
// counted failures and lockouts of growing length, and reset after the
// store's owner account proves itself. Its whole state is in the settings
// store. Failures of the settings store reach the caller.
class SecurityService {
public:
    // The PIN lives in `settings`; owner sign-in goes through `rest`. Both
    // must outlive this.
    SecurityService(SettingsStore& settings, WindowsFirebaseRestService& rest);

    QCoro::Task<bool> isSetupComplete();
    static bool isValidPinFormat(std::string_view pin);
    QCoro::Task<bool> setupPin(SecretText pin);
    // The stored form of the PIN (a hash, or four digits from an older version).
    QCoro::Task<std::optional<std::string>> getStoredPin();
    // Counts nothing. A PIN stored in plain digits by an older version is
    // accepted and at once stored again as a hash.
    QCoro::Task<bool> verifyPin(SecretText pin);
    QCoro::Task<PinAttemptResult> getPinAttemptStatus();
    QCoro::Task<PinAttemptResult> verifyPinAttempt(SecretText pin);
    QCoro::Task<> clearPinAttemptLockout();
    QCoro::Task<bool> changePin(SecretText currentPin, SecretText newPin);
    // Signs in with the owner's e-mail and the password exactly as typed.
    QCoro::Task<PinRecoveryResult> verifyStoreAccountCredentials(std::string email,
                                                                 SecretText password);
    QCoro::Task<PinRecoveryResult> resetPinWithStoreCredentials(std::string email,
                                                                SecretText password,
                                                                SecretText newPin);
    // Nothing on success, else the text to show.
    QCoro::Task<std::optional<std::string>> sendPasswordResetForStoreEmail(std::string email);
    QCoro::Task<std::optional<std::string>> getSignedInEmailAsync();

    // Hashes and stores the PIN; true once the settings store has taken it.
    QCoro::Task<bool> _storePin(SecretText pin);
    static bool _isNumericOnly(std::string_view text);

    static constexpr const char* kAppPinKey = "appPin";
    static constexpr const char* kSetupCompleteKey = "appSetupComplete";
    static constexpr const char* kFailedAttemptsKey = "pinFailedAttempts";
    static constexpr const char* kLockoutLevelKey = "pinLockoutLevel";
    static constexpr const char* kLockoutUntilKey = "pinLockoutUntilMillis";

private:
    QCoro::Task<void> _write(const SettingsStore::Batch& batch);

    SettingsStore& _settings;
    WindowsFirebaseRestService& _rest;
};

}  // namespace lumbrisk
