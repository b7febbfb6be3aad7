#pragma once

#include <QColor>

namespace lumbrisk {

// The colours of rows and tiles that mark a state (a negative or low stock
// row, a return or an exchange in the bills history): dark fills with light
// text in the dark theme, light tints with dark text in the light one. Every
// text colour reads at 4.5:1 on each fill (tests/ui checks the pairs).
struct StateRowColours {
    QColor dangerRow;          // a negative stock row, a plain return
    QColor warningRow;         // a low stock row
    QColor exchangeRow;        // an exchange
    QColor onStateRow;         // text and icons on those rows
    QColor onStateRowMuted;    // their secondary text
    QColor dangerFigure;       // the closing of a negative row
    QColor warningFigure;      // the closing of a low row
    QColor pendingOnStateRow;  // the unsaved-slots line on a marked row
};

StateRowColours stateRowColours(bool light);
// Those of the theme applied last.
StateRowColours currentStateRowColours();

}  // namespace lumbrisk
