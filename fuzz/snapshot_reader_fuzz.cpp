// Whole-store JSON in, snapshot out, written again and read back: reading
// must never crash, and what it writes must read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json.h"
#include "store/billing_store_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumbrisk;
    const auto json = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) {
        return 0;
    }
    const auto snapshot = BillingStoreSnapshot::fromJson(*json);
    std::string first;
    try {
        first = writeJson(snapshot.toJson());
    } catch (const std::domain_error&) {
        // Only a non-finite number refuses to be written, and readers never
        // produce one from valid JSON; reaching here is a fault.
        std::abort();
    }
    const auto again = BillingStoreSnapshot::fromJson(*parseJson(first));
    if (writeJson(again.toJson()) != first) {
        std::abort();
    }
    return 0;
}
