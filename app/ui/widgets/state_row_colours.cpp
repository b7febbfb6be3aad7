/*
 * Gives the fills and text colours of state rows for a light or a dark theme, or for whichever is
 * current.
 */
#include "ui/widgets/state_row_colours.h"

#include "ui/widgets/theme.h"

namespace lumbrisk {

StateRowColours stateRowColours(bool light) {
    const auto rgb = [](QRgb value) { return QColor::fromRgb(value); };
    if (light) {
        return {rgb(0xFDE8E6), rgb(0xFFF4DF), rgb(0xE0F2EF), rgb(0x101820),
                rgb(0x485865), rgb(0xB42318), rgb(0x8A4A00), rgb(0x8A4A00)};
    }
    return {rgb(0x2A1010), rgb(0x241B0A), rgb(0x102629), rgb(0xF8FAFC),
            rgb(0xDDE7EE), rgb(0xFFA3A3), rgb(0xFFD27A), rgb(0xFFD166)};
}

StateRowColours currentStateRowColours() {
    // A white surface has lightness 255, and the dark theme's 0x111820 about 24.
    return stateRowColours(currentTheme().surface.lightness() > 127);
}

}  // namespace lumbrisk
