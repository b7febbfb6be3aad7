// Token history, closed days, the fallback file and price lists in, written
// again and read back: reading must never crash, and what is written must
// read back to the same records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "tokens/core/token_price_list.h"
#include "tokens/core/token_store_codec.h"

namespace {

using namespace lumbrisk;

bool sameHistory(const std::vector<std::shared_ptr<TokenEntry>>& a,
                 const std::vector<std::shared_ptr<TokenEntry>>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(*a[i] == *b[i])) {
            return false;
        }
    }
    return true;
}

void checkHistory(const std::vector<std::shared_ptr<TokenEntry>>& history) {
    std::string text;
    try {
        text = TokenStoreCodec::encodeHistory(history);
    } catch (const std::domain_error&) {
        // Readers never make a non-finite price from valid JSON.
        std::abort();
    }
    if (!sameHistory(TokenStoreCodec::_decodeHistoryJson(text), history)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The readers' diagnostic lines are not what is being tested.
    static const ScopedLogSink quiet([](std::string_view) {});
    static const ManualClock fixed(1'772'700'000'000'000);
    static const ScopedClock scope(fixed);

    const std::string_view text(reinterpret_cast<const char*>(data), size);

    checkHistory(TokenStoreCodec::_decodeHistoryJson(text));
    const auto fallback = TokenStoreCodec::_decodeFallbackText(text);
    checkHistory(fallback.history);
    TokenStoreCodec::_decodeClosedDateKeys(Json(std::string(text)));
    TokenStoreCodec::dateFromKey(text);

    const TokenPriceList list = TokenPriceListFormat::_decodeMap(text);
    const auto strict = TokenPriceListFormat::decodeStrict(text);
    if (strict && !(*strict == list)) {
        std::abort();
    }
    std::string written;
    try {
        written = TokenPriceListFormat::encode(list);
    } catch (const std::domain_error&) {
        std::abort();
    }
    if (!(TokenPriceListFormat::_decodeMap(written) == list)) {
        std::abort();
    }
    return 0;
}
