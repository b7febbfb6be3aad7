/*
 * Checks admin PIN entries against a hashed or plain-digit stored value, and separately counts
 * wrong entries to decide how long further tries are blocked. The two classes do not call each
 * other: a caller asks `remaining`, runs the match, then reports the result through
 * `recordFailure` or `recordSuccess`. Lock state runs on monotonic time; `toStored` and
 * `fromStored` convert its end to and from wall time.
 */
#include "dashboard/core/admin_pin_rules.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

#include "core/text.h"

namespace lumbrisk {
namespace {

bool allAsciiDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void ensureSodium() {
    // `sodium_init` returns 1 when it has already run, so only a negative result is a failure and
    // repeated calls are fine.
    if (sodium_init() < 0) {
        throw std::runtime_error("The PIN hashing library could not start.");
    }
}

}  // namespace

bool AdminPinRules::_isValidAdminPin(std::string_view pin) {
    const std::string trimmed = trim(pin);
    return trimmed.size() >= 4 && allAsciiDigits(trimmed);
}

bool AdminPinRules::_isLegacyStoredPin(std::string_view stored) {
    return allAsciiDigits(stored);
}

// Hashes the bytes as given, while `_adminPinMatches` trims the entry; pass a trimmed PIN, or its
// hash will not match later.
std::string AdminPinRules::_hashAdminPin(std::string_view pin) {
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pin.data(), pin.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("The admin PIN could not be secured. Please try again.");
    }
    return std::string(out);
}

bool AdminPinRules::_adminPinMatches(std::string_view entry, std::string_view stored) {
    const SecretText pin = SecretText(entry).trimmed();
    if (pin.empty() || stored.empty()) {
        return false;
    }
    ensureSodium();
    if (_isLegacyStoredPin(stored)) {
        // Constant time over the stored length; a length difference only
        // tells that the entry is wrong.
        return pin.size() == stored.size() &&
               sodium_memcmp(pin.data(), stored.data(), pin.size()) == 0;
    }
    const std::string hashed(stored);  // verify needs a terminated text
    return crypto_pwhash_str_verify(hashed.c_str(), pin.data(), pin.size()) == 0;
}

std::optional<std::int64_t> AdminPinLockout::remaining(std::int64_t monotonicMicros) const {
    // The end itself counts as unlocked, so a returned value is above zero.
    if (!_lockedUntil || monotonicMicros >= *_lockedUntil) {
        return std::nullopt;
    }
    return *_lockedUntil - monotonicMicros;
}

std::optional<std::int64_t> AdminPinLockout::recordFailure(std::int64_t monotonicMicros) {
    // Any earlier lock is dropped even if still running, so ask `remaining` before counting a
    // failure.
    _lockedUntil.reset();
    if (++_failures < kMaxAttempts) {
        return std::nullopt;
    }
    const std::int64_t length = lockoutMicros(_level);
    _failures = 0;
    // The length is read before the level rises, so the first lock uses level 0. The cap stops the
    // counter overflowing; levels from 3 up share one length.
    _level = std::min(_level + 1, 1000);
    _lockedUntil = monotonicMicros + length;
    return length;
}

void AdminPinLockout::recordSuccess() {
    _failures = 0;
    _level = 0;
    _lockedUntil.reset();
}

AdminPinLockout AdminPinLockout::fromStored(const Stored& stored, std::int64_t wallMicros,
                                            std::int64_t monotonicMicros) {
    AdminPinLockout lockout;
    // At most four failures are restored, so a stored 9 becomes 4 and the next wrong PIN locks.
    lockout._failures =
        static_cast<int>(std::clamp<std::int64_t>(stored.failures, 0, kMaxAttempts - 1));
    lockout._level = static_cast<int>(std::clamp<std::int64_t>(stored.level, 0, 1000));
    const std::int64_t wallMillis = wallMicros / 1000;
    // The stored level was already raised when the lock began, so after a 60 s lock the limit here
    // is 300 s. With 20,000 ms left at level 1, `left` is 20,000,000.
    if (stored.lockedUntilMillis > wallMillis) {
        // Never longer than the longest lock: a lock's end far in the future
        // (a clock that was wrong when it was set, a garbled value) frees
        // within the hour. Compared before scaling, so no end overflows.
        const std::int64_t longest = lockoutMicros(lockout._level);
        const std::int64_t left = stored.lockedUntilMillis - longest / 1000 >= wallMillis
                                      ? longest
                                      : (stored.lockedUntilMillis - wallMillis) * 1000;
        lockout._lockedUntil = monotonicMicros + left;
    }
    return lockout;
}

AdminPinLockout::Stored AdminPinLockout::toStored(std::int64_t wallMicros,
                                                  std::int64_t monotonicMicros) const {
    Stored stored{_failures, _level, 0};
    if (const auto left = remaining(monotonicMicros)) {
        // Rounds up so the stored lock does not end early: wall time 1,000,000 with 1 microsecond
        // left gives 1001 ms.
        stored.lockedUntilMillis = (wallMicros + *left + 999) / 1000;
    }
    return stored;
}

std::int64_t AdminPinLockout::lockoutMicros(int level) {
    constexpr std::int64_t kSecond = 1'000'000;
    switch (level) {
        case 0:
            return 60 * kSecond;
        case 1:
            return 300 * kSecond;
        case 2:
            return 900 * kSecond;
        default:
            return 3600 * kSecond;
    }
}

std::string AdminPinLockout::lockedText(std::int64_t remainingMicros) {
    constexpr std::int64_t kSecond = 1'000'000;
    // Rounds up to at least 1 s; 61 s reads "2 min".
    const std::int64_t seconds =
        std::max<std::int64_t>(1, (remainingMicros + kSecond - 1) / kSecond);
    const std::string wait = seconds < 60 ? std::to_string(seconds) + " s"
                                          : std::to_string((seconds + 59) / 60) + " min";
    return "Too many wrong PINs. Try again in " + wait + ".";
}

}  // namespace lumbrisk
