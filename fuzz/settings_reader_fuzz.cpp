// A settings file in: reading must never crash; NULs padding the end are
// read past and nowhere else, so the reading is the strict parse of the text
// without its padding, padding more changes nothing, and what is read writes
// back to text that reads the same.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumbrisk;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Json> read = parseJsonPaddedWithNuls(text);

    std::string_view unpadded = text;
    while (!unpadded.empty() && unpadded.back() == '\0') {
        unpadded.remove_suffix(1);
    }
    const std::optional<Json> strict = parseJson(unpadded);
    if (read.has_value() != strict.has_value() || (read && !(*read == *strict))) {
        std::abort();
    }
    if (read && unpadded.find('\0') != std::string_view::npos) {
        std::abort();
    }
    const std::optional<Json> morePadded = parseJsonPaddedWithNuls(std::string(text) + '\0');
    if (morePadded.has_value() != read.has_value() || (read && !(*morePadded == *read))) {
        std::abort();
    }
    if (read) {
        std::string written;
        try {
            written = writeJson(*read);
        } catch (const std::domain_error&) {
            std::abort();  // the parser gives no number the writer refuses
        }
        const std::optional<Json> again = parseJson(written);
        if (!again || writeJson(*again) != written) {
            std::abort();
        }
    }
    return 0;
}
