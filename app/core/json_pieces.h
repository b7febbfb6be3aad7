#pragma once

#include <string>

#include "core/json.h"

namespace lumbrisk {

// Pieces of a JSON text written exactly as writeJson writes them, for a
// document written a part at a time (a backup of the whole store).

// Appends `value`, indented as a value nested `depth` levels deep (its inner
// lines and closing bracket take that indent). Throws as writeJson throws.
void appendJson(std::string& out, const Json& value, JsonStyle style, int depth = 0);

// Appends `text` as a JSON string, quoted and escaped.
void appendJsonString(std::string& out, const std::string& text);

}  // namespace lumbrisk
