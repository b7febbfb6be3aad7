#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace lumbrisk {

// The colours of the two themes.
struct ThemeColors {
    QColor primary;
    QColor secondary;
    QColor surface;
    QColor onSurface;
    QColor muted;
    QColor border;
    QColor background;
    QColor appBar;
    QColor inputFill;
    QColor error;
};

ThemeColors themeColors(bool light);

// The style sheet of a theme: compact controls, flat app bars, 10-unit
// rounded cards and dialogs, filled 8-unit rounded fields.
QString themeStyleSheet(bool light);

// Applies the theme's palette and style sheet to the whole application.
void applyTheme(QApplication& application, bool light);

}  // namespace lumbrisk
