#pragma once

#include <string>
#include <string_view>

#include "core/json.h"

namespace lumbrisk {

// Pieces of a JSON text written exactly as writeJson writes them, for a
// document written a part at a time (a backup of the whole store).

// Appends `value`, indented as a value nested `depth` levels deep (its inner
// lines and closing bracket take that indent). Throws as writeJson throws.
void appendJson(std::string& out, const Json& value, JsonStyle style, int depth = 0);

// Appends `text` as a JSON string, quoted and escaped. Valid UTF-8 is
// written straight into `out`, one character after another: where `out` has
// room reserved for it (at most six bytes a byte), no other copy is made.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace lumbrisk
