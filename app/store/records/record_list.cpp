/*
 * Hands out ids from an atomic counter; relaxed order suffices as only uniqueness matters.
 */
#include "store/records/record_list.h"

#include <atomic>

namespace lumbrisk::record_list_detail {

std::uint64_t newStorageId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace lumbrisk::record_list_detail
