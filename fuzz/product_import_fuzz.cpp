// A products file in: decoding must never crash, every product it gives
// must be writable again (no number that is not finite, no two products of
// one id), and the written catalogue must read back to the same products.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/log.h"
#include "products/core/product_catalogue_exchange.h"
#include "store/records/format_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumbrisk;
    static const ScopedLogSink quiet([](std::string_view) {});
    static const ManualClock fixed(1'772'700'000'000'000);
    static const ScopedClock scope(fixed);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<BillingProduct> products;
    try {
        products = ProductCatalogueExchange::_decodeImportedProducts(text);
    } catch (const FormatException&) {
        return 0;
    }
    std::set<std::string> ids;
    for (const BillingProduct& product : products) {
        if (!ids.insert(product.id).second) {
            std::abort();
        }
    }
    std::string written;
    try {
        written = ProductCatalogueExchange::exportText(products, Timestamp::local(2025, 1, 1));
    } catch (const std::domain_error&) {
        std::abort();
    }
    if (!(ProductCatalogueExchange::_decodeImportedProducts(written) == products)) {
        std::abort();
    }
    return 0;
}
