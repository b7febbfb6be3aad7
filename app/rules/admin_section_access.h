#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk {

// Remembers an admin approval for a while, so the admin PIN is not asked
// again for every related action in the same dashboard section. A grant
// opens a 300-second window for one section; approving a section's view
// permission unlocks all of its related permissions at once. Runs on the
// monotonic clock, so moving the wall clock changes nothing.
class AdminSectionAccess {
public:
    // Starts the stopwatch.
    AdminSectionAccess();

    void grant(std::string_view permission, int section);
    bool allows(std::string_view permission, int section);
    // Forgets every unlock and raises the grant epoch.
    void clear();
    // Raised by every clear(): a PIN accepted while it changed is stale.
    std::int64_t grantEpoch() const { return _grantEpoch; }

    // The permissions an unlock can grant in a section (none for sections
    // without an entry), and the permission needed to open a section.
    static const std::vector<std::string_view>& sectionUnlockPermissions(int section);
    static std::optional<std::string_view> sectionViewPermission(int section);

    static constexpr std::int64_t kUnlockWindowMicros = 300LL * 1000000;

private:
    std::int64_t _elapsedMicros() const;
    bool _windowEnded() const;

    std::int64_t _startMicros;
    std::int64_t _grantEpoch = 0;
    std::optional<int> _unlockedSection;
    std::optional<std::int64_t> _unlockedUntil;  // on the stopwatch
    std::set<std::string, std::less<>> _unlockedPermissions;
};

}  // namespace lumbrisk
