#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace lumbrisk {

// A small line icon, so the screens need no image files: a named drawing
// ("store", "lock", "lockOpen", "shield", "shieldCheck", "eye", "eyeOff",
// "search", "key", "download" and the business preset ids) or else the text glyph itself.
// Without a colour it takes the current theme's muted colour.
QIcon glyphIcon(const QString& glyph, const QColor& color = QColor(), int size = 18);

}  // namespace lumbrisk
