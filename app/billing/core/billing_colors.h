#pragma once

#include <cstdint>

namespace lumbrisk {

// The colours that carry a state on the counter's screen parts (an open
// tile, a pending KOT, a refusal), as opaque 0xRRGGBB values. They mean the
// same in both appearances; everything else takes the theme's colours.
namespace billing_colors {

inline constexpr std::uint32_t okGreen = 0x0F7B5F;        // exact product, printed, grid plus
inline constexpr std::uint32_t pendingOrange = 0xC45A1D;  // KOT or token still to print
inline constexpr std::uint32_t refusalRed = 0xD8452F;     // closed date, transfer needs stock
inline constexpr std::uint32_t manualAmber = 0x8A6D2E;    // manual item notes
inline constexpr std::uint32_t transferViolet = 0x5E35B1;
inline constexpr std::uint32_t highlightTealLight = 0xE2F5F1;
inline constexpr std::uint32_t highlightTealDark = 0x123A34;

// Checkout bar fills.
inline constexpr std::uint32_t transferSave = 0x7A4DFF;
inline constexpr std::uint32_t darkTeal = 0x063B35;  // transfer Save & Print, compact Paid
inline constexpr std::uint32_t purchaseSave = 0x7C3AED;
inline constexpr std::uint32_t credit = 0xE5A443;
inline constexpr std::uint32_t printBlue = 0x2F6FED;

// Compact slot board.
inline constexpr std::uint32_t boardFrom = 0x063B35;
inline constexpr std::uint32_t boardTo = 0x0C675C;
inline constexpr std::uint32_t compactSpecialFrom = 0x8E5CFF;
inline constexpr std::uint32_t compactSpecialTo = 0x6035D5;
inline constexpr std::uint32_t estimateFrom = 0xFBBF24;
inline constexpr std::uint32_t estimateTo = 0xF59E0B;
inline constexpr std::uint32_t onWarm = 0x201407;  // dark brown label on amber and orange
inline constexpr std::uint32_t compactOpenFrom = 0xFFE7B3;
inline constexpr std::uint32_t compactOpenTo = 0xFFC86E;
inline constexpr std::uint32_t compactOpenBorder = 0xFFD796;
inline constexpr std::uint32_t selectedGlow = 0xE89A28;

// Desktop slot board.
inline constexpr std::uint32_t desktopSpecialFrom = 0x8B5CF6;
inline constexpr std::uint32_t desktopSpecialTo = 0x6D28D9;
inline constexpr std::uint32_t desktopSpecialBorder = 0x7C3AED;
inline constexpr std::uint32_t desktopEstimateBorder = 0xFCD34D;
inline constexpr std::uint32_t desktopOpenFrom = 0x35B779;
inline constexpr std::uint32_t desktopOpenTo = 0x15803D;
inline constexpr std::uint32_t desktopOpenBorder = 0x22A568;
inline constexpr std::uint32_t emptyLightFrom = 0xFBFCFD;
inline constexpr std::uint32_t emptyLightTo = 0xEEF3F6;
inline constexpr std::uint32_t emptyDarkFrom = 0x1B2530;
inline constexpr std::uint32_t emptyDarkTo = 0x151E27;
inline constexpr std::uint32_t metricSlate = 0x64748B;
inline constexpr std::uint32_t metricGreen = 0x22C55E;
inline constexpr std::uint32_t metricAmber = 0xF59E0B;

}  // namespace billing_colors
}  // namespace lumbrisk
