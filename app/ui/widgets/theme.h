#pragma once

#include <QColor>
#include <QString>
#include <utility>
#include <vector>

class QApplication;
class QWidget;

namespace lumbrisk {

// The colours of the two themes. Every text colour here reaches at least
// 4.5:1 against the backgrounds it is drawn on (tests/ui checks the pairs).
struct ThemeColors {
    QColor primary;
    QColor onPrimary;  // text and icons on a primary fill
    QColor secondary;
    QColor surface;
    QColor onSurface;
    QColor muted;
    QColor border;
    QColor background;
    QColor appBar;
    QColor inputFill;
    QColor error;        // error text, on the surface and on `errorBox`
    QColor errorBox;     // the fill behind an error message
    QColor link;         // link text on the surface and the background
    QColor primaryTint;  // the square behind a heading icon
    QColor disabledFill;
    QColor onDisabledFill;
    QColor focusRing;
    QColor snackBar;
    QColor onSnackBar;
    QColor scrim;  // the layer that dims a busy screen

    // The mode selection screen and the brand panels are dark in both themes.
    QColor brand;    // the round mark
    QColor onBrand;  // the letter on the mark, text on the brand panels
    QColor brandPanelFrom;
    QColor brandPanelTo;
    QColor startFrom;
    QColor startMiddle;
    QColor startTo;
    QColor modeCard;
    QColor modeCardFocused;
    QColor modeText;
    QColor modeMuted;
    QColor modeBorder;
    QColor tokenAccent;
    QColor billingAccent;
    QColor shadow;

    // The guide card is light in both themes.
    QColor guideCard;
    QColor onGuideCard;
    QColor guideMuted;
    QColor guideLink;
    QColor guideBorder;
    QColor guideDisabled;
    QColor guideShade;  // drawn with the overlay's own alpha
};

ThemeColors themeColors(bool light);

// The accent as a light tint (alpha 0x33), for fills under accent text.
QColor accentTint(const QColor& accent);
// `color` drawn with `alpha` over `background`, as one opaque colour.
QColor over(const QColor& color, int alpha, const QColor& background);
// `ink` taken toward black on a light background (toward white on a dark
// one) just far enough to read at 4.5:1 on `background`; an ink that reads
// already is returned as it is. For state colours (a slate count, an accent
// on its own tint) that must stay recognisable and readable in both themes.
QColor readableInk(const QColor& ink, const QColor& background);

// The style sheet of a theme: compact controls, flat app bars, 10-unit
// rounded cards and dialogs, filled 8-unit rounded fields. Screens pick their
// look through object names and the dynamic property "role" (and "accent").
QString themeStyleSheet(bool light);

// Applies the theme's palette and style sheet to the whole application.
void applyTheme(QApplication& application, bool light);

// The colours of the theme applied last (dark before any), for what is
// painted by hand rather than styled.
const ThemeColors& currentTheme();

// Sets the dynamic property "role" that the theme's style sheet matches.
void setRole(QWidget* widget, const char* role);

// ---- Report boards ----
// The accents of the report boards by the role names their tiles carry
// ("darkGreen", "greyBlue", ...; "accent" is the primary colour, "muted" the
// muted one), in the theme's shades. Board widgets pick them through the
// properties "role" (board...) and "accent"; every accent reads at 4.5:1 on
// the tiles it colours (tests/reports checks it).
std::vector<std::pair<QString, QColor>> boardAccents(bool light);
// The rank badges of the sold items: white on gold for rank 1, brown on
// light cream for the others, the same in both themes.
struct BoardRankColors {
    QColor goldFill;
    QColor onGold;
    QColor creamFill;
    QColor onCream;
};
BoardRankColors boardRankColors();

}  // namespace lumbrisk
