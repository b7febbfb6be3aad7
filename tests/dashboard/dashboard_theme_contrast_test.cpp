/*
 * Measures how well text stands out from its background in both themes, with a contrast of 4.5 as
 * the lowest allowed. The screen tests open the dashboard, render it to an image and compare each
 * visible text with the colour sampled around it, before and after theme switches and width
 * changes. The colour tests need no screen and compare pairs taken straight from the theme's
 * colour tables. The theme is state of the whole application, so the fixture applies it before the
 * screen opens and clears it again after each test.
 */
#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <string>
#include <tuple>
#include <vector>

#include "dashboard/kit/dashboard_kit.h"
#include "dashboard_screen_support.h"
#include "parties/views/parties_page.h"
#include "support/colour_contrast.h"
#include "support/glyph_contrast.h"
#include "ui/widgets/theme.h"

namespace lumbrisk::testing {
namespace {

// Every text the user can see under `root` (labels and the text of buttons)
// against the colour it is drawn on in a real rendering of the screen.
void expectReadableTexts(QWidget* root, const std::string& when) {
    // One picture serves all the widgets, so their areas are mapped to the coordinates of `root`
    // below.
    const QImage image = root->grab().toImage();
    int checked = 0;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled()) {
            continue;  // disabled controls are exempt
        }
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
        } else if (qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget)) {
            text = static_cast<QAbstractButton*>(widget)->text();
        } else {
            continue;
        }
        // The visible region leaves out what a parent clips, so a label scrolled out of view gets
        // an empty area and is skipped below instead of being measured against whatever is drawn
        // there.
        const QRect visible = widget->visibleRegion().boundingRect();
        const QRect area =
            QRect(widget->mapTo(root, visible.topLeft()), visible.size()) & image.rect();
        if (text.trimmed().isEmpty() || area.width() < 4 || area.height() < 4) {
            continue;
        }
        // The commonest colour of the area stands for the background, as letters cover fewer
        // pixels than the fill behind them.
        const QColor background = mostUsedColour(image, area);
        QColor ink = widget->palette().color(widget->foregroundRole());
        // A translucent ink is mixed with its background first, since the eye sees the mixture and
        // not the palette's own colour.
        if (ink.alpha() < 255) {
            ink = over(ink, ink.alpha(), background);
        }
        ++checked;
        EXPECT_GE(contrast(ink, background), 4.5)
            << when << ": " << widget->metaObject()->className() << " "
            << widget->objectName().toStdString() << " \"" << text.toStdString() << "\" "
            << ink.name().toStdString() << " on " << background.name().toStdString();
    }
    // Guards against an empty pass: if the widgets were hidden or their texts blank, the loop
    // would check nothing and still succeed. At least 11 texts must have been measured.
    EXPECT_GT(checked, 10) << when;
}

class DashboardThemeContrastTest : public DashboardScreenTest {
protected:
    void TearDown() override {
        // The connection hangs on qApp, which outlives the test, and its lambda holds a reference
        // to this test's appearance service, so it goes before the base class tears down. In a
        // test that never connected, disconnect does nothing.
        QObject::disconnect(_followTheme);
        DashboardScreenTest::TearDown();
        // Style sheet and palette belong to the process; left in place they would colour the tests
        // that run next.
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    }

    // The program applies the theme to the whole application before Billing
    // Mode reacts to a change; so does the test.
    void followTheme() {
        AppearanceService& appearance = app().appearance;
        // The stored setting is loaded before the first applyTheme, which is called by hand
        // because the connection below only hears later changes.
        run(appearance.load());
        applyTheme(*qApp, appearance.lightMode());
        _followTheme =
            QObject::connect(&appearance, &AppearanceService::changed, qApp,
                             [&appearance] { applyTheme(*qApp, appearance.lightMode()); });
    }

    // The event loop runs after the toggle so that pending restyling and repainting is done before
    // the next picture is taken.
    void switchTheme() {
        run(app().appearance.toggle());
        spinEventLoop();
    }

    QMetaObject::Connection _followTheme;
};

// Both switches happen on an open screen, one at 1280 and one at 900, so each layout is also
// measured after a resize that follows a switch.
TEST_F(DashboardThemeContrastTest, DarkAtStartThenLightAndBackAtRunTime) {
    followTheme();
    open(1280);
    expectReadableTexts(_host.get(), "dark at start");
    switchTheme();
    expectReadableTexts(_host.get(), "light after a switch");
    resizeTo(900);
    expectReadableTexts(_host.get(), "light, compact");
    switchTheme();
    expectReadableTexts(_host.get(), "dark after a switch back, compact");
    resizeTo(1280);
    expectReadableTexts(_host.get(), "dark after a switch back");
}

TEST_F(DashboardThemeContrastTest, LightAtStartCompactAndWide) {
    // Seeded before followTheme, which reads the setting; the assertion below stops the test if it
    // was not taken up, as it would otherwise measure the dark theme under a light label.
    seedSettings(R"({"miraboPcLightMode":true})");
    followTheme();
    ASSERT_TRUE(app().appearance.lightMode());
    open(900);
    expectReadableTexts(_host.get(), "light at start, compact");
    resizeTo(1280);
    expectReadableTexts(_host.get(), "light at start, wide");
}

// The colours of the dashboard's own style sheet, pair by pair, so a shade
// that no screen of the run above shows is held to the same rule.
TEST(DashboardColoursTest, EveryTextColourReadsOnItsBackgrounds) {
    for (const bool light : {false, true}) {
        const DesktopColors c = desktopColors(light);
        struct Pair {
            const char* what;
            QColor text;
            QColor background;
        };
        const std::vector<Pair> pairs = {
            {"text on the canvas", c.text, c.canvas},
            {"text on a card", c.text, c.surface},
            {"text on the raised fill", c.text, c.surfaceAlt},
            {"text on the app bar", c.text, c.header},
            {"muted on the canvas", c.mutedText, c.canvas},
            {"muted on a card", c.mutedText, c.surface},
            {"muted on the raised fill", c.mutedText, c.surfaceAlt},
            {"muted on the app bar", c.mutedText, c.header},
            {"accent on a card", c.accent, c.surface},
            {"page header", c.pageHeaderForeground, c.pageHeader},
            {"borrower text", c.borrowerText, c.borrowerPanel},
            {"supplier text", c.supplierText, c.supplierPanel},
        };
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(std::string(light ? "light: " : "dark: ") + pair.what);
            EXPECT_GE(contrast(pair.text, pair.background), 4.5)
                << pair.text.name().toStdString() << " on " << pair.background.name().toStdString();
        }
    }
}

// A party's amount pill reads on its tint in both themes, owed or cleared,
// on a row at rest and under the pointer.
TEST(DashboardColoursTest, PartyAmountPillsRead) {
    for (const bool light : {false, true}) {
        const DesktopColors c = desktopColors(light);
        const ThemeColors theme = themeColors(light);
        for (const auto& [type, accent, panel] :
             {std::tuple{"borrower", c.borrowerAccent, c.borrowerPanel},
              std::tuple{"supplier", c.supplierAccent, c.supplierPanel}}) {
            for (const double balance : {60.0, 0.0}) {
                for (const QColor& row : {theme.inputFill, theme.surface}) {
                    // Sixteen pills are checked: two themes, two party types, two balances and two
                    // row colours. The two limits pull against each other, as a stronger fill may
                    // help the text but moves away from the row.
                    const PartyPillColours pill =
                        partyAmountPillColours({accent, panel, c.mutedText}, balance, row);
                    SCOPED_TRACE(std::string(light ? "light " : "dark ") + type + " balance " +
                                 std::to_string(balance) + " on " + row.name().toStdString());
                    EXPECT_GE(contrast(pill.text, pill.fill), 4.5)
                        << pill.text.name().toStdString() << " on "
                        << pill.fill.name().toStdString();
                    // Still a tint of the row, not a block of colour.
                    EXPECT_LT(contrast(pill.fill, row), 1.6);
                }
            }
        }
    }
}

}  // namespace
}  // namespace lumbrisk::testing
