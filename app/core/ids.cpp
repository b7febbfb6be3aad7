/*
 * Hands out increasing ids from one atomic value shared by all threads.
 */
#include "core/ids.h"

#include <atomic>
#include <cstdint>

#include "core/clock.h"

namespace lumbrisk {

std::string newId() {
    static std::atomic<std::int64_t> last{INT64_MIN};
    const std::int64_t now = clock().nowMicros();
    std::int64_t previous = last.load();
    std::int64_t next = 0;
    do {
        // A failed exchange reloads `previous`, so `next` is recomputed; now 100 after 105 gives
        // 106.
        next = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, next));
    return std::to_string(next);
}

}  // namespace lumbrisk
