#pragma once

#include <QString>

class QAbstractButton;

namespace lumbrisk {

// Gives `button` the icon `glyph` (a name or a glyph of glyphIcon) in the
// button's own text colour, drawn again whenever that colour changes (the
// theme switched while the button is shown), so the icon reads wherever its
// label does.
void setTextColourGlyph(QAbstractButton* button, const QString& glyph);

}  // namespace lumbrisk
