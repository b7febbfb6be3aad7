#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json.h"

namespace lumbrisk {

// Reads a stored row's payload as parseJson does (no value for any error,
// trailing text or nesting deeper than 512 levels), through the parser's
// event interface directly: a load parses 100k payloads, and the general
// reader's per-event callback costs it several times the parse.
std::optional<Json> parseStoredPayload(std::string_view text);

// How many threads decode `rows` payloads: one per 1024 rows, at most four
// and at most the machine's cores.
std::size_t payloadDecodeThreads(std::size_t rows);

// A 128-bit fingerprint of a payload text (its length included): what the
// save cache keeps of each row instead of the text. Two independent 64-bit
// lanes: texts that differ practically never share one.
struct PayloadHash {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const PayloadHash&, const PayloadHash&) = default;
};
PayloadHash hashPayload(std::string_view text);

}  // namespace lumbrisk
