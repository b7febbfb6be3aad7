#pragma once

// The day's cast and catalogue. Every figure the phases check is worked out
// from these, never copied from what the program shows.

namespace lumbrisk::shopday::script {

inline constexpr const char* kPassword = "annapurna7";
inline constexpr const char* kPin = "4826";
// A small restaurant with a store counter: the preset that has KOT and the
// godown-to-counter transfer.
inline constexpr const char* kPreset = "restaurant";
inline constexpr const char* kPresetText = "Restaurant / Caf\u00e9 / Bar / Liquor";

}  // namespace lumbrisk::shopday::script
