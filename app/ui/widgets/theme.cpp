/*
 * Turns one flag, light or dark, into a set of colours, and those into the palette and style sheet
 * of the whole application. applyTheme records the colours as current and sets both.
 * themeStyleSheet fills the {name} places of two templates, the general rules and the board rules.
 * Widgets are matched by class, object name or properties such as role and accent, so setRole
 * polishes an already polished widget again. The applied colours are one shared static, replaced
 * whole by applyTheme and read through currentTheme; over, accentTint and readableInk derive
 * further shades from the colours they are given.
 */
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace lumbrisk {
namespace {

// fromRgb ignores the alpha byte and gives an opaque colour, so the leading 0xFF of the values
// here has no effect. A translucent colour needs the four-argument QColor constructor, as scrim
// and shadow use.
QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}

ThemeColors& appliedTheme() {
    // Built at the first call, with the dark colours, so currentTheme() has a full set to return
    // even before applyTheme has run.
    static ThemeColors colors = themeColors(false);
    return colors;
}

// Rules written with {name} for the colours of the theme.
constexpr const char* kSheet = R"(
QWidget { color: {onSurface}; }
QMainWindow, QDialog, QWidget#page { background: {background}; }
QFrame#card, QDialog { background: {surface}; border: 1px solid {border}; border-radius: 10px; }
lumbrisk--ModalSheet { background: transparent; border: none; border-radius: 0px; }
QFrame[role="card"] { border: 1px solid {border}; border-radius: 10px; }
QWidget#appBar { background: {appBar}; }
QLineEdit, QPlainTextEdit, QComboBox { background: {inputFill}; border: 1px solid {border};
  border-radius: 8px; padding: 6px 8px; }
QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid {focusRing};
  padding: 5px 7px; }
QLineEdit[error="true"] { border: 1px solid {error}; }
QTextEdit[role="pathText"] { background: transparent; border: 1px solid transparent;
  border-radius: 4px; }
QTextEdit[role="pathText"]:focus { border: 1px solid {focusRing}; }
QLabel#hint, QLabel#muted, QLabel[role="muted"] { color: {muted}; }
QLabel#dialogTitle { font-size: 20px; font-weight: 800; }
QLabel[role="title"] { font-size: 20px; font-weight: 800; }
QLabel[role="screenTitle"] { font-size: 24px; font-weight: 800; }
QLabel[role="wordmark"] { font-size: 22px; font-weight: 900; }
QLabel[role="fieldLabel"] { font-size: 12px; }
QLabel[role="helper"] { font-size: 11px; color: {muted}; }
QLabel[role="small"] { font-size: 11px; }
QLabel[role="error"] { color: {error}; background: transparent; }
QLabel[role="footnote"] { color: {error}; font-size: 12px; }
QFrame[role="errorBox"] { background: {errorBox}; border: none; border-radius: 8px; }
QFrame[role="errorBox"] QLabel { color: {error}; background: transparent; }
QLabel[role="iconTile"] { background: {primaryTint}; border-radius: 10px; }
QPushButton { border-radius: 8px; padding: 8px 14px; border: 1px solid {border}; }
QPushButton:focus { border: 2px solid {focusRing}; }
QPushButton#filled, QPushButton[role="primary"] { background: {primary}; color: {onPrimary};
  border: none; font-weight: bold; }
QPushButton#filled:focus, QPushButton[role="primary"]:focus { border: 2px solid {onSurface}; }
QPushButton#filled:disabled, QPushButton[role="primary"]:disabled { background: {disabledFill};
  color: {onDisabledFill}; }
QPushButton:disabled { color: {muted}; }
QPushButton:checked:!flat, QToolButton[role="segment"]:checked { background: {primary};
  color: {onPrimary}; border: 1px solid {primary}; }
QPushButton:checked:!flat:focus, QToolButton[role="segment"]:checked:focus {
  border: 2px solid {onSurface}; }
QToolButton:focus { border: 2px solid {focusRing}; border-radius: 6px; }
QCheckBox:focus, QRadioButton:focus { border: 1px solid {focusRing}; border-radius: 4px; }
QToolButton[role="segment"] { border: 1px solid {border}; padding: 6px 10px; background: {surface}; }
QToolButton[role="segment"]:focus { border: 2px solid {focusRing}; }
QPushButton[role="link"] { border: none; padding: 0px 2px; color: {link};
  text-decoration: underline; background: transparent; }
QPushButton[role="link"]:focus { border: 1px solid {focusRing}; }
QPushButton[role="link"]:disabled { color: {muted}; }
QPushButton[role="tab"] { border: 2px solid transparent; border-radius: 10px; padding: 6px 16px;
  background: transparent; }
QPushButton[role="tab"]:focus { border: 2px solid {focusRing}; }
QPushButton[role="tab"]:checked { background: {primary}; color: {onPrimary}; }
QFrame[role="brandPanel"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,
  stop:0 {brandPanelFrom}, stop:1 {brandPanelTo}); border-radius: 14px; }
QFrame[role="brandPanel"] QLabel { color: {onBrand}; background: transparent; }
QLabel[role="brandHeadline"] { font-size: 22px; font-weight: 800; }
QLabel#snackBar { background: {snackBar}; color: {onSnackBar}; padding: 12px 16px;
  border-radius: 6px; }
QWidget#busyLayer { background: {scrim}; }
QWidget#dialogScrim { background: {scrim}; }
QWidget#dialogScrim[fill="true"], QFrame#dialogFrame { background: transparent; border: none; }
QFrame#dialogFrame[titled="true"] { background: {surface}; border: 1px solid {border};
  border-radius: 10px; }
QFrame#dialogFrame[titled="true"] > QDialog { border: none; border-radius: 0px; }
QLabel#dialogFrameTitle { font-size: 16px; font-weight: 800; background: transparent; }
QWidget#startupScreen { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,
  stop:0 {startFrom}, stop:0.5 {startMiddle}, stop:1 {startTo}); }
QWidget#startupScreen QScrollArea, QWidget#startupColumnHost { background: transparent; }
QLabel#brandMark { color: {modeText}; font-size: 30px; font-weight: 900; letter-spacing: 6px; }
QLabel#webAddress { color: {modeMuted}; font-size: 12px; }
QLabel#buildPill { color: {modeText}; border: 1px solid {modeBorder}; border-radius: 11px;
  padding: 3px 10px; }
QFrame[role="modeCard"] { background: {modeCard}; border: 1px solid {modeBorder};
  border-radius: 14px; }
QFrame[role="modeCard"][accent="token"] { border-color: {tokenBorder}; }
QFrame[role="modeCard"][accent="billing"] { border-color: {billingBorder}; }
QFrame[role="modeCard"]:focus { background: {modeCardFocused}; border: 2px solid {modeText}; }
QFrame[role="modeCard"] QLabel { background: transparent; }
QLabel[role="modeTitle"] { font-weight: bold; font-size: 17px; color: {modeText}; }
QLabel[role="modeDescription"] { color: {modeMuted}; }
QLabel[role="modeTile"] { border-radius: 12px; font-size: 26px; }
QLabel[role="modeArrow"] { font-size: 18px; }
QLabel[role="modeBadge"] { border-radius: 9px; padding: 2px 8px; }
QLabel[role="modeTile"][accent="token"], QLabel[role="modeBadge"][accent="token"] {
  background: {tokenTint}; color: {tokenAccent}; }
QLabel[role="modeTile"][accent="billing"], QLabel[role="modeBadge"][accent="billing"] {
  background: {billingTint}; color: {billingAccent}; }
QLabel[role="modeArrow"][accent="token"] { color: {tokenAccent}; }
QLabel[role="modeArrow"][accent="billing"] { color: {billingAccent}; }
QFrame#helpTile { border: 1px solid {border}; border-radius: 8px; }
QPushButton#helpTileHeader { text-align: left; border: 2px solid transparent; }
QPushButton#helpTileHeader:focus { border: 2px solid {focusRing}; }
QLabel[role="warningIcon"] { font-size: 64px; color: {secondary}; }
QFrame#guideCard { background: {guideCard}; border-radius: 12px; border: none; }
QFrame#guideCard QLabel { color: {onGuideCard}; background: transparent; }
QFrame#guideCard QLabel#guidePosition { color: {guideMuted}; font-size: 11px; }
QFrame#guideCard QLabel#guideTitle { font-weight: bold; font-size: 15px; }
QFrame#guideCard QPushButton { color: {guideLink}; background: transparent;
  border: 1px solid {guideBorder}; border-radius: 8px; padding: 6px 14px; }
QFrame#guideCard QPushButton:focus { border: 2px solid {guideLink}; }
QFrame#guideCard QPushButton:disabled { color: {guideDisabled}; }
)";

}  // namespace

ThemeColors themeColors(bool light) {
    ThemeColors c;
    // A colour that differs between the themes has to be set in both branches; the ones after the
    // branches are shared.
    if (light) {
        c.primary = rgb(0xFF0F766E);
        c.onPrimary = rgb(0xFFFFFFFF);
        c.secondary = rgb(0xFFA15C00);
        c.surface = rgb(0xFFFFFFFF);
        c.onSurface = rgb(0xFF101820);
        c.muted = rgb(0xFF485865);
        c.border = rgb(0xFF425466);
        c.background = rgb(0xFFF4F7F8);
        c.appBar = rgb(0xFFFFFFFF);
        c.inputFill = rgb(0xFFEFF4F6);
        c.error = rgb(0xFFB42318);
        c.errorBox = rgb(0xFFFBE4E1);
        c.link = rgb(0xFF0F766E);
        c.primaryTint = rgb(0xFFD5EAE8);
        c.disabledFill = rgb(0xFFC9D6DA);
        c.onDisabledFill = rgb(0xFF2A3842);
        c.focusRing = rgb(0xFF0F766E);
        c.guideDisabled = rgb(0xFF6B7680);
    } else {
        c.primary = rgb(0xFF14B8A6);
        c.onPrimary = rgb(0xFF061A18);
        c.secondary = rgb(0xFFE5A443);
        c.surface = rgb(0xFF111820);
        c.onSurface = rgb(0xFFEAF2F0);
        c.muted = rgb(0xFF9AA8A4);
        c.border = rgb(0xFF34414D);
        c.background = rgb(0xFF070B10);
        c.appBar = rgb(0xFF05080D);
        c.inputFill = rgb(0xFF17212B);
        c.error = rgb(0xFFFF8A7A);
        c.errorBox = rgb(0xFF3A2326);
        c.link = rgb(0xFF14B8A6);
        c.primaryTint = rgb(0xFF12383B);
        c.disabledFill = rgb(0xFF24433F);
        c.onDisabledFill = rgb(0xFFC9D6D3);
        c.focusRing = rgb(0xFF14B8A6);
        c.guideDisabled = rgb(0xFF6B7680);
    }
    c.snackBar = rgb(0xFF323232);
    c.onSnackBar = rgb(0xFFFFFFFF);
    // Alpha 140 of 255 lets a little under half of what lies beneath show through. It reaches the
    // style sheet as #8c000000, since the names there are written with their alpha.
    c.scrim = QColor(0, 0, 0, 140);
    c.brand = rgb(0xFF14B8A6);
    c.onBrand = rgb(0xFFFFFFFF);
    c.brandPanelFrom = rgb(0xFF0F766E);
    c.brandPanelTo = rgb(0xFF17110A);
    c.startFrom = rgb(0xFF070B10);
    c.startMiddle = rgb(0xFF101820);
    c.startTo = rgb(0xFF17110A);
    // The mode cards stay dark under the light theme too: these values repeat the dark theme's
    // surface, text, muted and border colours. That is why the token and billing tints are mixed
    // over modeCard and not over the theme's surface.
    c.modeCard = rgb(0xFF111820);
    c.modeCardFocused = rgb(0xFF1A2531);
    c.modeText = rgb(0xFFEAF2F0);
    c.modeMuted = rgb(0xFF9AA8A4);
    c.modeBorder = rgb(0xFF34414D);
    c.tokenAccent = rgb(0xFF14B8A6);
    c.billingAccent = rgb(0xFFE5A443);
    c.shadow = QColor(0, 0, 0, 90);
    // The guide card goes the other way and stays white in both themes, with the light theme's
    // text and primary colours on it.
    c.guideCard = rgb(0xFFFFFFFF);
    c.onGuideCard = rgb(0xFF101820);
    c.guideMuted = rgb(0xFF5A6570);
    c.guideLink = rgb(0xFF0F766E);
    c.guideBorder = rgb(0xFFC9D3D8);
    c.guideShade = rgb(0xFF000000);
    return c;
}

// Keeps the colour and sets its alpha to 51 of 255, a fifth. The result is translucent and takes
// on whatever it is painted over, unlike over(), which mixes with a known background and returns
// an opaque colour.
QColor accentTint(const QColor& accent) {
    QColor tint = accent;
    tint.setAlpha(0x33);
    return tint;
}

// Mixes channel by channel; `alpha` runs from 0, which gives the background, to 255, which gives
// the colour. The alpha that either colour carries itself is not looked at.
QColor over(const QColor& color, int alpha, const QColor& background) {
    const auto mix = [alpha](int top, int bottom) {
        // Adding 127 rounds to the nearest whole value where plain division would cut. For 20 over
        // 17 at alpha 51 the sum is 1020 + 3468 = 4488, and 4615 / 255 gives 18; without the 127
        // it would be 17.
        return (top * alpha + bottom * (255 - alpha) + 127) / 255;
    };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

namespace {

// The luminance that WCAG defines for sRGB, from 0 for black to 1 for white. Each channel is made
// linear before weighting, because the stored values follow a curve and their plain average would
// misjudge how bright a colour looks.
double relativeLuminance(const QColor& color) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) +
           0.0722 * channel(color.blue());
}

// The lighter colour goes on top of the fraction, so the order of the arguments doesn't matter.
// Equal colours give 1, black with white gives 1.05 / 0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

QColor readableInk(const QColor& ink, const QColor& background) {
    // The contrast WCAG asks for normal text. At a background luminance of 0.18, black reaches
    // 0.23 / 0.05 = 4.6 and white 1.05 / 0.23, about 4.57, so the side chosen below can pass on
    // either side of that limit.
    constexpr double kReadable = 4.5;
    // Against mid grey, black and white read equally well; past it, one wins.
    const QColor target = relativeLuminance(background) > 0.18 ? Qt::black : Qt::white;
    // An ink that already reads well enough is returned unchanged, as the loop then never runs.
    QColor shade = ink;
    // Each try mixes the original ink anew, not the last shade, so the steps stay even and the
    // first that reads is the one nearest the ink. White ink on white goes towards black: alpha
    // 136 gives grey 119, just short of 4.5, and alpha 144 gives grey 111, which passes.
    for (int alpha = 0; alpha <= 255 && contrastRatio(shade, background) < kReadable; alpha += 8) {
        shade = over(target, std::min(alpha, 255), ink);
    }
    return shade;
}

// ---- Report boards ----

std::vector<std::pair<QString, QColor>> boardAccents(bool light) {
    // The names are what the accent property of a board widget is matched against, so renaming one
    // here leaves the widgets that use it without their rules. The last two entries follow the
    // theme's own primary and muted colours instead of having a pair of their own.
    const ThemeColors c = themeColors(light);
    const auto pick = [light](QRgb onLight, QRgb onDark) { return rgb(light ? onLight : onDark); };
    return {
        {QStringLiteral("darkGreen"), pick(0xFF166534, 0xFF34D399)},
        {QStringLiteral("green"), pick(0xFF137235, 0xFF4ADE80)},
        {QStringLiteral("orange"), pick(0xFFB23A0A, 0xFFFB923C)},
        {QStringLiteral("red"), pick(0xFFB91C1C, 0xFFF87171)},
        {QStringLiteral("blue"), pick(0xFF1D4ED8, 0xFF60A5FA)},
        {QStringLiteral("purple"), pick(0xFF7E22CE, 0xFFC084FC)},
        {QStringLiteral("amber"), pick(0xFFA14A07, 0xFFFBBF24)},
        {QStringLiteral("greyBlue"), pick(0xFF475569, 0xFF94A3B8)},
        {QStringLiteral("gold"), pick(0xFF9A6700, 0xFFEAB308)},
        {QStringLiteral("brown"), pick(0xFF7C4A1E, 0xFFD6A676)},
        {QStringLiteral("accent"), c.primary},
        {QStringLiteral("muted"), c.muted},
    };
}

// The same in both themes: the first colour is the light theme's gold accent, kept in the dark one
// as well. The values are positional and have to follow the field order of the struct.
BoardRankColors boardRankColors() {
    return {rgb(0xFF9A6700), rgb(0xFFFFFFFF), rgb(0xFFF6EAD7), rgb(0xFF7C4A1E)};
}

namespace {

// The board rules: fonts of the board texts, then per accent the tiles,
// badges, bars and accent texts, each tint drawn over the surface it sits on.
QString boardStyleSheet(const ThemeColors& c, bool light) {
    // HexArgb writes the alpha first, as in #ff0f766e, which is the order Qt style sheets read for
    // eight digits.
    const auto n = [](const QColor& color) { return color.name(QColor::HexArgb); };
    QString sheet = QStringLiteral(R"(
QLabel[role="boardValue"] { font-size: 20px; font-weight: 800; }
QLabel[role="boardCaption"] { font-size: 11px; color: {muted}; }
QLabel[role="boardTitle"] { font-size: 17px; font-weight: 800; }
QLabel[role="boardHeading"] { font-size: 14px; font-weight: 800; }
QLabel[role="boardMuted"] { font-size: 12px; color: {muted}; }
QLabel[role="boardMutedLabel"] { font-size: 12px; font-weight: 800; color: {muted}; }
QLabel[role="boardStrong"] { font-size: 13px; font-weight: 800; }
QLabel[role="boardIcon"] { font-size: 16px; background: transparent; }
QLabel[role="boardAccentLabel"] { font-size: 12px; font-weight: 800; }
QLabel[role="boardAccentValue"] { font-size: 20px; font-weight: 800; }
QLabel[role="boardAccentText"] { font-size: 13px; font-weight: 800; }
QFrame[role="boardCard"] { background: {surface}; border: 1px solid {border}; border-radius: 12px; }
QFrame[role="boardDarkCard"] { background: {appBar}; border: 1px solid {border};
  border-radius: 12px; }
QFrame[role="boardPlain"] { background: transparent; border: none; }
QFrame[role="boardSmallMetric"] { background: {inputFill}; border: none; border-radius: 10px; }
QFrame[role="boardDivider"] { background: {border}; border: none; max-height: 1px; }
QFrame[role="boardBar"] { background: {gold}; border: none; border-radius: 2px; }
QLabel[role="boardRankBadge"] { background: {creamFill}; color: {onCream}; font-weight: 800;
  border-radius: 8px; }
QLabel[role="boardRankBadge"][accent="gold"] { background: {goldFill}; color: {onGold}; }
QPushButton[role="boardFocusTab"] { border: none; border-radius: 10px; background: transparent;
  color: {muted}; font-weight: 700; min-height: 42px; max-height: 42px; padding: 0px 6px; }
QPushButton[role="boardFocusTab"][selected="true"] { color: {primary}; }
QPushButton[role="boardFocusTab"]:focus { border: 2px solid {focusRing}; }
)");
    const BoardRankColors rank = boardRankColors();
    // Taken from the accent list by name, so the plain bar and the gold accent cannot drift apart.
    // If that entry were renamed, this would stay an invalid colour.
    QColor gold;
    for (const auto& [name, color] : boardAccents(light)) {
        if (name == QLatin1String("gold")) {
            gold = color;
        }
    }
    // Each {name} used in the template above needs an entry here. One without would stay in the
    // sheet as literal text and spoil its rule.
    const std::vector<std::pair<const char*, QColor>> names = {
        {"muted", c.muted},
        {"surface", c.surface},
        {"border", c.border},
        {"appBar", c.appBar},
        {"inputFill", c.inputFill},
        {"primary", c.primary},
        {"focusRing", c.focusRing},
        {"gold", gold},
        {"goldFill", rank.goldFill},
        {"onGold", rank.onGold},
        {"creamFill", rank.creamFill},
        {"onCream", rank.onCream},
    };
    for (const auto& [name, color] : names) {
        // The braces are part of the search, so {gold} does not touch {goldFill}. The braces of
        // the rules themselves are followed by a space or a line end and never match.
        sheet.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), n(color));
    }
    // Opacities of the tints: 8 % fills, 10 % badges, 12 % bar tracks, 14 %
    // and 16 % tile borders, 33 % pills (over white, under black text) and
    // 60 % board borders.
    constexpr int fill8 = 20, badge10 = 26, track12 = 31, border14 = 36, border16 = 41;
    // Out of 255, 0x55 is 85, exactly a third, and 0x99 is 153, exactly 60 %.
    constexpr int pill33 = 0x55, cardBorder60 = 0x99;
    for (const auto& [name, a] : boardAccents(light)) {
        // For the accent "green" this is [accent="green"]. Added to a role selector it makes the
        // rule more specific, so it wins over the plain role rule in the template.
        const QString sel = QStringLiteral("[accent=\"%1\"]").arg(name);
        const auto rule = [&](const QString& selector, const QString& body) {
            sheet += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
        };
        // arg() replaces every %1 in the string, so one call puts the accent into all four
        // selectors.
        rule(QStringLiteral(
                 "QLabel[role=\"boardIcon\"]%1, QLabel[role=\"boardAccentLabel\"]%1, "
                 "QLabel[role=\"boardAccentValue\"]%1, QLabel[role=\"boardAccentText\"]%1")
                 .arg(sel),
             QStringLiteral("color: %1;").arg(n(a)));
        rule(QStringLiteral("QFrame[role=\"boardMetricTile\"]") + sel +
                 QStringLiteral(", QFrame[role=\"boardRowTile\"]") + sel,
             QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px;")
                 .arg(n(c.surface), n(over(a, border16, c.surface))));
        // Light red, #b91c1c, on the white surface becomes the fill #fffaeded and the border
        // #fff5dfdf. Both are opaque, so the tile looks the same whatever lies behind it.
        rule(QStringLiteral("QFrame[role=\"boardFilledTile\"]") + sel,
             QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px;")
                 .arg(n(over(a, fill8, c.surface)), n(over(a, border14, c.surface))));
        rule(QStringLiteral("QFrame[role=\"boardMiniTile\"]") + sel,
             QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px;")
                 .arg(n(c.surface), n(over(a, border14, c.surface))));
        // A column is filled with inputFill, so its border is mixed over that and not over the
        // surface.
        rule(QStringLiteral("QFrame[role=\"boardColumn\"]") + sel,
             QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px;")
                 .arg(n(c.inputFill), n(over(a, border14, c.inputFill))));
        // Sets only the border; the background and the radius still come from the boardCard rule
        // in the template.
        rule(QStringLiteral("QFrame[role=\"boardCard\"]") + sel,
             QStringLiteral("border: 1px solid %1;").arg(n(over(a, cardBorder60, c.surface))));
        rule(QStringLiteral("QLabel[role=\"boardBadge\"]") + sel,
             QStringLiteral("color: %1; background: %2; border-radius: 8px; font-size: 16px;")
                 .arg(n(a), n(over(a, badge10, c.surface))));
        // Mixing over white in both themes keeps the pill light enough for its fixed black text.
        // The dark theme's blue, #60a5fa, becomes #ffcae1fd.
        rule(QStringLiteral("QLabel[role=\"boardPill\"]") + sel,
             QStringLiteral("color: #ff000000; background: %1; border-radius: 10px;"
                            " padding: 2px 10px; font-weight: 800;")
                 .arg(n(over(a, pill33, Qt::white))));
        rule(QStringLiteral("QLabel[role=\"boardDot\"]") + sel,
             QStringLiteral("background: %1; border-radius: 4px;").arg(n(a)));
        rule(QStringLiteral("QProgressBar[role=\"boardShareBar\"]") + sel,
             QStringLiteral("background: %1; border: none; border-radius: 3px;")
                 .arg(n(over(a, track12, c.surface))));
        // The bar's own background is the track, and ::chunk is the filled part, drawn in the full
        // accent.
        rule(QStringLiteral("QProgressBar[role=\"boardShareBar\"]") + sel +
                 QStringLiteral("::chunk"),
             QStringLiteral("background: %1; border-radius: 3px;").arg(n(a)));
    }
    return sheet;
}

}  // namespace

// Works from `light` alone and not from the applied theme, so the sheet of either theme can be
// built without switching to it.
QString themeStyleSheet(bool light) {
    const ThemeColors c = themeColors(light);
    const auto n = [](const QColor& color) { return color.name(QColor::HexArgb); };
    // Besides the plain colours this holds four mixed ones for the mode cards. tokenTint, a fifth
    // of #14b8a6 over #111820, comes out as #ff12383b, and the borders take a third. A new {name}
    // in kSheet needs an entry here too.
    const std::vector<std::pair<const char*, QColor>> names = {
        {"primary", c.primary},
        {"onPrimary", c.onPrimary},
        {"secondary", c.secondary},
        {"surface", c.surface},
        {"onSurface", c.onSurface},
        {"muted", c.muted},
        {"border", c.border},
        {"background", c.background},
        {"appBar", c.appBar},
        {"inputFill", c.inputFill},
        {"error", c.error},
        {"errorBox", c.errorBox},
        {"link", c.link},
        {"primaryTint", c.primaryTint},
        {"disabledFill", c.disabledFill},
        {"onDisabledFill", c.onDisabledFill},
        {"focusRing", c.focusRing},
        {"snackBar", c.snackBar},
        {"onSnackBar", c.onSnackBar},
        {"scrim", c.scrim},
        {"onBrand", c.onBrand},
        {"brandPanelFrom", c.brandPanelFrom},
        {"brandPanelTo", c.brandPanelTo},
        {"startFrom", c.startFrom},
        {"startMiddle", c.startMiddle},
        {"startTo", c.startTo},
        {"modeCard", c.modeCard},
        {"modeCardFocused", c.modeCardFocused},
        {"modeText", c.modeText},
        {"modeMuted", c.modeMuted},
        {"modeBorder", c.modeBorder},
        {"tokenAccent", c.tokenAccent},
        {"billingAccent", c.billingAccent},
        {"tokenTint", over(c.tokenAccent, 0x33, c.modeCard)},
        {"billingTint", over(c.billingAccent, 0x33, c.modeCard)},
        {"tokenBorder", over(c.tokenAccent, 0x55, c.modeCard)},
        {"billingBorder", over(c.billingAccent, 0x55, c.modeCard)},
        {"guideCard", c.guideCard},
        {"onGuideCard", c.onGuideCard},
        {"guideMuted", c.guideMuted},
        {"guideLink", c.guideLink},
        {"guideBorder", c.guideBorder},
        {"guideDisabled", c.guideDisabled},
    };
    QString sheet = QString::fromLatin1(kSheet);
    for (const auto& [name, color] : names) {
        sheet.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), n(color));
    }
    // The board part has had its own names filled in already. Coming last, its rules win over
    // general ones of equal specificity.
    return sheet + boardStyleSheet(c, light);
}

void applyTheme(QApplication& application, bool light) {
    const ThemeColors c = themeColors(light);
    // Stored before the palette and the style sheet are set, because setting those sends change
    // events to the widgets at once, and a handler that asks currentTheme() must get the new
    // colours.
    appliedTheme() = c;
    // Serves what is drawn from the palette and not by a style rule, such as placeholder text and
    // selections. setColor without a group sets the active, inactive and disabled colours alike,
    // so the greyed look of disabled buttons comes from the :disabled rules.
    QPalette palette;
    palette.setColor(QPalette::Window, c.background);
    palette.setColor(QPalette::WindowText, c.onSurface);
    palette.setColor(QPalette::Base, c.inputFill);
    palette.setColor(QPalette::AlternateBase, c.surface);
    palette.setColor(QPalette::Text, c.onSurface);
    palette.setColor(QPalette::Button, c.surface);
    palette.setColor(QPalette::ButtonText, c.onSurface);
    palette.setColor(QPalette::Highlight, c.primary);
    palette.setColor(QPalette::HighlightedText, c.onPrimary);
    palette.setColor(QPalette::PlaceholderText, c.muted);
    palette.setColor(QPalette::ToolTipBase, c.surface);
    palette.setColor(QPalette::ToolTipText, c.onSurface);
    application.setPalette(palette);
    // Replaces the previous sheet as a whole, so no rule of the other theme is left after a
    // switch.
    application.setStyleSheet(themeStyleSheet(light));
}

// The reference stays valid, but its colours change with the next applyTheme; copy a colour that
// has to outlast a switch.
const ThemeColors& currentTheme() {
    return appliedTheme();
}

void setRole(QWidget* widget, const char* role) {
    // Stored as a string, which selectors such as [role="primary"] compare with. On a widget not
    // yet polished this is enough, since its first polish reads the property.
    widget->setProperty("role", QString::fromLatin1(role));
    // A widget already polished picks the new rules up only when polished again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        // Only the widget itself is polished again. Where a role also styles the children, as
        // QFrame[role="errorBox"] QLabel does, repolishTree reaches them.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

}  // namespace lumbrisk
