/*
 * Reads time through one process-wide atomic pointer, which starts at the system clock and which
 * ScopedClock swaps out and puts back.
 */
#include "core/clock.h"

#include <atomic>
#include <chrono>

namespace lumbrisk {
namespace {

const SystemClock kSystemClock;
std::atomic<const Clock*> gClock{&kSystemClock};

}  // namespace

std::int64_t SystemClock::nowMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::monotonicMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

const Clock& clock() {
    return *gClock.load();
}

// Keeps the replaced clock, so scopes can nest but must end in reverse order.
ScopedClock::ScopedClock(const Clock& clock) : _previous(gClock.exchange(&clock)) {}

ScopedClock::~ScopedClock() {
    gClock.store(_previous);
}

}  // namespace lumbrisk
