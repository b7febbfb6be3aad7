#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <vector>

#include "support/colour_contrast.h"
#include "support/glyph_contrast.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/csv_or_pdf_dialog.h"
#include "ui/widgets/error_box.h"
#include "ui/widgets/error_line.h"
#include "ui/widgets/ringed_calendar.h"
#include "ui/widgets/state_row_colours.h"
#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using testing::iconContrast;

TEST(ContrastTest, KnownRatios) {
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Qt::white, Qt::white), 1.0, 1e-9);
    // The old error red on its tinted box, which was too faint.
    const QColor oldRed = QColor::fromRgb(0xD8452F);
    EXPECT_LT(contrast(oldRed, over(oldRed, 0x33, Qt::white)), 4.5);
}

struct TextPair {
    const char* what;
    QColor ThemeColors::*text;
    QColor ThemeColors::*background;
};

// Every text colour of the theme against each background it is drawn on.
const std::vector<TextPair> kPairs = {
    {"text on the page", &ThemeColors::onSurface, &ThemeColors::background},
    {"text on a card", &ThemeColors::onSurface, &ThemeColors::surface},
    {"text in a field", &ThemeColors::onSurface, &ThemeColors::inputFill},
    {"text on the app bar", &ThemeColors::onSurface, &ThemeColors::appBar},
    {"muted text on the page", &ThemeColors::muted, &ThemeColors::background},
    {"muted text on a card", &ThemeColors::muted, &ThemeColors::surface},
    {"hint in a field", &ThemeColors::muted, &ThemeColors::inputFill},
    {"error line on the page", &ThemeColors::error, &ThemeColors::background},
    {"error line on a card", &ThemeColors::error, &ThemeColors::surface},
    {"error text in its box", &ThemeColors::error, &ThemeColors::errorBox},
    {"text on a main button", &ThemeColors::onPrimary, &ThemeColors::primary},
    {"text on a busy main button", &ThemeColors::onDisabledFill, &ThemeColors::disabledFill},
    {"link on a card", &ThemeColors::link, &ThemeColors::surface},
    {"link on the page", &ThemeColors::link, &ThemeColors::background},
    {"snack bar", &ThemeColors::onSnackBar, &ThemeColors::snackBar},
    {"brand panel text, first stop", &ThemeColors::onBrand, &ThemeColors::brandPanelFrom},
    {"brand panel text, last stop", &ThemeColors::onBrand, &ThemeColors::brandPanelTo},
    {"mode screen text, first stop", &ThemeColors::modeText, &ThemeColors::startFrom},
    {"mode screen text, middle stop", &ThemeColors::modeText, &ThemeColors::startMiddle},
    {"mode screen text, last stop", &ThemeColors::modeText, &ThemeColors::startTo},
    {"web address, first stop", &ThemeColors::modeMuted, &ThemeColors::startFrom},
    {"web address, last stop", &ThemeColors::modeMuted, &ThemeColors::startTo},
    {"mode card title", &ThemeColors::modeText, &ThemeColors::modeCard},
    {"focused mode card title", &ThemeColors::modeText, &ThemeColors::modeCardFocused},
    {"mode card description", &ThemeColors::modeMuted, &ThemeColors::modeCard},
    {"focused mode card description", &ThemeColors::modeMuted, &ThemeColors::modeCardFocused},
    {"guide text", &ThemeColors::onGuideCard, &ThemeColors::guideCard},
    {"guide position", &ThemeColors::guideMuted, &ThemeColors::guideCard},
    {"guide button", &ThemeColors::guideLink, &ThemeColors::guideCard},
};

TEST(ContrastTest, EveryTextOfBothThemesReachesFourAndAHalfToOne) {
    for (const bool light : {false, true}) {
        const ThemeColors c = themeColors(light);
        for (const TextPair& pair : kPairs) {
            SCOPED_TRACE(std::string(light ? "light: " : "dark: ") + pair.what);
            EXPECT_GE(contrast(c.*pair.text, c.*pair.background), 4.5)
                << (c.*pair.text).name().toStdString() << " on "
                << (c.*pair.background).name().toStdString();
        }
        // Accent text on its tint over the dark mode card.
        for (const QColor& accent : {c.tokenAccent, c.billingAccent}) {
            SCOPED_TRACE(std::string(light ? "light: " : "dark: ") + "badge " +
                         accent.name().toStdString());
            EXPECT_GE(contrast(accent, over(accent, 0x33, c.modeCard)), 4.5);
            EXPECT_GE(contrast(accent, c.modeCard), 4.5);
        }
    }
}

// The rows that mark a state follow the theme: dark in the dark theme, a
// light tint in the light one (a dark band in a light list was a leftover),
// and every text on them reads.
TEST(ContrastTest, StateRowsFollowTheThemeAndTheirTextsRead) {
    struct Pair {
        const char* what;
        QColor StateRowColours::*text;
        QColor StateRowColours::*background;
    };
    using S = StateRowColours;
    const std::vector<Pair> pairs = {
        {"text on a negative stock row or a return", &S::onStateRow, &S::dangerRow},
        {"secondary text there", &S::onStateRowMuted, &S::dangerRow},
        {"text on a low stock row", &S::onStateRow, &S::warningRow},
        {"secondary text there", &S::onStateRowMuted, &S::warningRow},
        {"text on an exchange", &S::onStateRow, &S::exchangeRow},
        {"secondary text there", &S::onStateRowMuted, &S::exchangeRow},
        {"closing of a negative row", &S::dangerFigure, &S::dangerRow},
        {"closing of a low row", &S::warningFigure, &S::warningRow},
        {"unsaved slots on a negative row", &S::pendingOnStateRow, &S::dangerRow},
        {"unsaved slots on a low row", &S::pendingOnStateRow, &S::warningRow},
    };
    for (const bool light : {false, true}) {
        const StateRowColours c = stateRowColours(light);
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(std::string(light ? "light: " : "dark: ") + pair.what);
            EXPECT_GE(contrast(c.*pair.text, c.*pair.background), 4.5);
        }
        for (const QColor& row : {c.dangerRow, c.warningRow, c.exchangeRow}) {
            EXPECT_EQ(luminance(row) > luminance(c.onStateRow), light) << row.name().toStdString();
        }
    }
}

// State colours keep their hue but are shaded until they read on their tint;
// a colour that reads already stays as it is.
TEST(ContrastTest, ReadableInkShadesOnlyWhatDoesNotRead) {
    struct Case {
        const char* what;
        QColor ink;
        QColor background;
    };
    const QColor slate = QColor::fromRgb(0x64748B);
    const QColor teal = QColor::fromRgb(0x0F766E);
    const std::vector<Case> cases = {
        {"slate on a dark tint", slate, over(slate, 41, QColor::fromRgb(0x111820))},
        {"slate on a light tint", slate, over(slate, 41, Qt::white)},
        {"teal on its light tint", teal, over(teal, 0x30, Qt::white)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor shaded = readableInk(c.ink, c.background);
        EXPECT_GE(contrast(shaded, c.background), 4.5);
        EXPECT_LT(contrast(shaded, c.ink), 2.5);  // still the same colour family
    }
    EXPECT_EQ(readableInk(teal, Qt::white), teal);
    EXPECT_EQ(readableInk(Qt::black, Qt::white), QColor(Qt::black));
    // With nothing of the hue left to keep, the ink still ends readable.
    EXPECT_GE(contrast(readableInk(Qt::white, Qt::white), Qt::white), 4.5);
    EXPECT_GE(contrast(readableInk(Qt::black, Qt::black), Qt::black), 4.5);
}

// The style sheet really paints those colours: a widget styled by its role
// takes the theme's colour.
TEST(ThemeStyleTest, RolesTakeTheThemeColours) {
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        const ThemeColors c = themeColors(light);
        QWidget page;
        page.setStyleSheet(themeStyleSheet(light));
        ErrorBox box(QStringLiteral("someError"), &page);
        box.showError(QStringLiteral("Passwords do not match."));
        ErrorLine line(QStringLiteral("otherError"), &page);
        QPushButton* button =
            makePrimaryButton(QStringLiteral("main"), QStringLiteral("Save"), 44, false);
        button->setParent(&page);
        page.show();
        box.ensurePolished();
        box.line()->ensurePolished();
        line.ensurePolished();
        button->ensurePolished();
        EXPECT_EQ(box.line()->palette().color(QPalette::WindowText), c.error);
        EXPECT_EQ(line.palette().color(QPalette::WindowText), c.error);
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), c.onPrimary);
        EXPECT_EQ(button->palette().color(QPalette::Button), c.primary);
    }
}

// An icon on a filled button (the download arrow of Export) is drawn in the
// button's text colour, and drawn again when the theme switches under it.
TEST(ThemeStyleTest, AButtonIconFollowsItsTextColourAcrossAThemeSwitch) {
    for (const bool startLight : {false, true}) {
        SCOPED_TRACE(startLight ? "light, then dark" : "dark, then light");
        QWidget page;
        page.setStyleSheet(themeStyleSheet(startLight));
        auto* button = new QPushButton(QStringLiteral("Export"), &page);
        button->setProperty("role", QStringLiteral("primary"));
        setTextColourGlyph(button, QStringLiteral("download"));
        page.show();
        button->ensurePolished();
        for (const bool light : {startLight, !startLight}) {
            page.setStyleSheet(themeStyleSheet(light));
            button->ensurePolished();
            QApplication::processEvents();
            const ThemeColors c = themeColors(light);
            EXPECT_GE(iconContrast(button->icon(), c.primary), 3.0) << (light ? "light" : "dark");
        }
    }
}

// A choice (Cash / UPI / Credit, Left / Center / Right) shows which one is
// on: the checked button is filled with the primary colour, the others not.
TEST(ThemeStyleTest, CheckedChoicesAreFilledInBothThemes) {
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        const ThemeColors c = themeColors(light);
        QWidget page;
        page.setStyleSheet(themeStyleSheet(light));
        auto* push = new QPushButton(QStringLiteral("Cash"), &page);
        auto* tool = new QToolButton(&page);
        tool->setText(QStringLiteral("Left"));
        setRole(tool, "segment");
        page.show();
        for (QAbstractButton* button :
             {static_cast<QAbstractButton*>(push), static_cast<QAbstractButton*>(tool)}) {
            button->setCheckable(true);
            button->resize(90, 36);
            const auto fill = [button] {
                return QColor(button->grab().toImage().pixel(6, button->height() / 2));
            };
            EXPECT_NE(fill(), c.primary);
            button->setChecked(true);
            EXPECT_EQ(fill(), c.primary);
            EXPECT_GE(contrast(c.onPrimary, c.primary), 4.5);
        }
    }
}

// The glyphs of the export question: CSV on a plain button, PDF on the
// primary fill, each drawn in its button's text colour, in both themes.
TEST(ThemeStyleTest, TheExportQuestionsGlyphsReadOnTheirButtons) {
    for (const bool light : {false, true}) {
        applyTheme(*qApp, light);
        CsvOrPdfDialog dialog(new QLabel(QStringLiteral("Export")), QStringLiteral("Format?"));
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(testing::expectButtonGlyphsRead(&dialog, light ? "light" : "dark"), 2);
    }
    applyTheme(*qApp, false);
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// The day the arrow keys move to and Enter takes is ringed while the
// calendar has the keys: the focus colour at the cell's edge, the colour of
// text on the chosen day's fill inside it; without the focus, no ring.
TEST(ThemeStyleTest, TheCalendarsChosenDayIsRingedWhileFocused) {
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        applyTheme(*qApp, light);
        const ThemeColors c = themeColors(light);
        QWidget window;
        auto* calendar = new RingedCalendar(&window);
        calendar->setSelectedDate(QDate(2026, 3, 10));
        auto* other = new QPushButton(QStringLiteral("OK"), &window);
        other->move(0, 260);
        calendar->resize(320, 240);
        window.show();
        QApplication::setActiveWindow(&window);
        calendar->setFocus();
        QApplication::processEvents();
        auto* grid = calendar->findChild<QAbstractItemView*>();
        ASSERT_NE(grid, nullptr);
        QImage image = grid->viewport()->grab().toImage();
        const QRect cell = calendar->ringedCell();
        ASSERT_FALSE(cell.isEmpty());
        const int middle = cell.center().y();
        EXPECT_EQ(image.pixelColor(cell.left(), middle), c.focusRing);
        EXPECT_EQ(image.pixelColor(cell.left() + 2, middle), c.onPrimary);
        EXPECT_EQ(image.pixelColor(cell.right() - 2, middle), c.onPrimary);
        // A key moves the day and the ring with it.
        QTest::keyClick(grid, Qt::Key_Right);
        QApplication::processEvents();
        EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 11));
        grid->viewport()->grab();
        EXPECT_EQ(calendar->ringedCell().top(), cell.top());
        EXPECT_GT(calendar->ringedCell().left(), cell.left());

        other->setFocus();
        QApplication::processEvents();
        image = grid->viewport()->grab().toImage();
        EXPECT_TRUE(calendar->ringedCell().isEmpty());
        EXPECT_NE(image.pixelColor(cell.left() + 2, middle), c.onPrimary);
    }
    applyTheme(*qApp, false);
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

}  // namespace
}  // namespace lumbrisk
