#pragma once

#include <string>

namespace lumbrisk {

// A record id: the current time in microseconds since the epoch, as decimal
// text. Two calls in one process never give the same id: a call that would
// repeat (or go back behind) the last id takes the next microsecond.
std::string newId();

}  // namespace lumbrisk
