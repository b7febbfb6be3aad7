#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/secret_text.h"

namespace lumbrisk {

// The answer to an entry in the admin PIN prompt.
struct AdminPinCheck {
    enum class Outcome { accepted, wrong, locked };
    Outcome outcome = Outcome::wrong;
    std::string message;  // "" when accepted, else the text under the field
};

// The admin PIN: what a valid PIN is, its stored form and the check of an
// entry against it. Hashing is slow on purpose (libsodium's interactive
// limits): callers run `_hashAdminPin` and `_adminPinMatches` off the UI
// thread.
//
// Stored form: libsodium's `crypto_pwhash_str` text ("$argon2id$..."), which
// holds its own random salt and never consists of digits alone. A stored
// value of digits alone is a PIN kept before hashing was used: it is
// compared in constant time and replaced by its hash once it unlocked.
class AdminPinRules {
public:
    // Where Admin Control keeps its switch and the stored PIN.
    static constexpr const char* kAdminEnabledKey = "billingAdminEnabled";
    static constexpr const char* kAdminPinKey = "billingAdminPin";

    // Four or more ASCII digits after trimming ("0007" and "12345678" are
    // valid; "123", "12a4" and "" are not).
    static bool _isValidAdminPin(std::string_view pin);
    // A PIN stored before hashing was used: one or more ASCII digits.
    static bool _isLegacyStoredPin(std::string_view stored);
    // The salted hash of `pin`; throws std::runtime_error when the hashing
    // library cannot start or runs out of memory.
    static std::string _hashAdminPin(std::string_view pin);
    // The trimmed entry against the stored value; false for an empty stored
    // value or an empty entry.
    static bool _adminPinMatches(std::string_view entry, std::string_view stored);
};

// Wrong admin PINs slow the next tries down, as the app PIN does: five
// failures lock the prompt for 60 s, the next five for 5 min, then 15 min,
// then an hour each time; a right PIN clears the count and the level. Timed
// on the monotonic clock (microseconds) within a run, so moving the wall
// clock frees nothing; the run keeps one lock-out for every Billing Mode
// screen it opens, and the settings store carries it to the next run with
// the lock's end on the wall clock.
class AdminPinLockout {
public:
    static constexpr int kMaxAttempts = 5;
    static constexpr const char* kFailedAttemptsKey = "billingAdminPinFailedAttempts";
    static constexpr const char* kLockoutLevelKey = "billingAdminPinLockoutLevel";
    static constexpr const char* kLockoutUntilKey = "billingAdminPinLockoutUntilMillis";

    // What the settings store keeps: the lock's end in wall-clock
    // milliseconds since the epoch, 0 for none.
    struct Stored {
        std::int64_t failures = 0;
        std::int64_t level = 0;
        std::int64_t lockedUntilMillis = 0;
        bool operator==(const Stored&) const = default;
    };
    // The lock-out a new run starts with: counts held within their ranges,
    // a lock that ends in the future (on the wall clock) moved onto this
    // run's monotonic clock.
    static AdminPinLockout fromStored(const Stored& stored, std::int64_t wallMicros,
                                      std::int64_t monotonicMicros);
    Stored toStored(std::int64_t wallMicros, std::int64_t monotonicMicros) const;

    // Microseconds left while locked, else nothing.
    std::optional<std::int64_t> remaining(std::int64_t monotonicMicros) const;
    // Counts a wrong PIN; answers the lock-out length (microseconds) when
    // this failure started one.
    std::optional<std::int64_t> recordFailure(std::int64_t monotonicMicros);
    void recordSuccess();
    int failures() const { return _failures; }
    // No failure counted, no level reached, no lock.
    bool isClear() const { return _failures == 0 && _level == 0 && !_lockedUntil; }

    static std::int64_t lockoutMicros(int level);
    // "Too many wrong PINs. Try again in 1 min." (whole minutes, rounded up;
    // seconds under a minute).
    static std::string lockedText(std::int64_t remainingMicros);

private:
    int _failures = 0;
    int _level = 0;
    std::optional<std::int64_t> _lockedUntil;
};

}  // namespace lumbrisk
