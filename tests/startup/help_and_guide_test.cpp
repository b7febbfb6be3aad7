/*
 * Tests the offline help search and dialog, the legal links and the step-by-step guide overlay.
 * The search is called directly, while the dialog and the overlay are shown over real widgets as
 * coroutine tasks that finish through the event loop. A dialog test therefore starts the task,
 * waits for the window by name, drives it with mouse and keys, and then waits for the answer.
 * Layout checks use fixed window sizes, so their numbers follow from those sizes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "account/account_config.h"
#include "platform/url_opener.h"
#include "startup/views/guide_overlay.h"
#include "startup/views/legal_links.h"
#include "startup/views/offline_help.h"
#include "startup_ui_support.h"
#include "support/event_loop.h"
#include "support/stepped_time.h"
#include "ui/widgets/focus_kit.h"

namespace lumbrisk {
namespace {

using testing::findVisible;
using testing::waitForDialog;

// Keeps the result order while dropping the rest, since ranking is what the search tests compare.
std::vector<std::string> titles(const std::vector<OfflineHelpResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) {
        out.push_back(r.topic.title);
    }
    return out;
}

TEST(OfflineHelpSearchTest, KeepsOnlyUsefulWords) {
    // "How" and "to" are dropped as filler, the rest is lower-cased, and the repeated "print" is
    // kept once.
    EXPECT_EQ(offlineHelpWords("How to PRINT, print?"), std::vector<std::string>{"print"});
    EXPECT_EQ(offlineHelpWords("a"), std::vector<std::string>{});
    EXPECT_EQ(offlineHelpWords("to the"), std::vector<std::string>{});
    // Hyphen and underscore split words as spaces do, while digits stay part of a word.
    EXPECT_EQ(offlineHelpWords("80mm-printer_cut"),
              (std::vector<std::string>{"80mm", "printer", "cut"}));
}

TEST(OfflineHelpSearchTest, Ranking) {
    // Both match "print" once; both belong to Billing, so the title decides.
    auto results = findOfflineHelp("how to print", 0);
    EXPECT_EQ(titles(results),
              (std::vector<std::string>{"Create and save a paid bill",
                                        "Printer not printing or cutting a report"}));
    // The score counts matched words, and "how to print" leaves just one after the filler is
    // removed.
    EXPECT_EQ(results[0].score, 1);
    EXPECT_EQ(results[1].score, 1);

    results = findOfflineHelp("barcode scanner", 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].topic.title, "One product with multiple barcodes");
    // Both "barcode" and "scanner" match this topic, hence two.
    EXPECT_EQ(results[0].score, 2);

    // "bar" matches inside "barcode"; equal scores put the current section first.
    results = findOfflineHelp("stock", 4);
    EXPECT_EQ(titles(results), (std::vector<std::string>{"Review counter and godown stock",
                                                         "Recipe ingredients and stock"}));
    results = findOfflineHelp("stock", 3);
    EXPECT_EQ(titles(results), (std::vector<std::string>{"Recipe ingredients and stock",
                                                         "Review counter and godown stock"}));

    // A query with no useful word lists the ten topics instead of finding nothing, so an untouched
    // search field still offers help.
    for (const char* everything : {"a", "to the", ""}) {
        results = findOfflineHelp(everything, 7);
        ASSERT_EQ(results.size(), 10u) << everything;
        EXPECT_EQ(results[0].topic.title, "Find business reports");  // the current section
        EXPECT_EQ(results[1].topic.title, "Add a product");
    }
    // This word is kept but matches no topic, so the result is empty, unlike the wordless queries
    // above.
    EXPECT_TRUE(findOfflineHelp("xyzzy", 0).empty());
}

class OfflineHelpDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(800, 700);
        host.show();
    }
    QWidget host;
};

TEST_F(OfflineHelpDialogTest, SearchesAndClosesWithTheDestination) {
    // The outer optional tells whether the dialog has finished, the inner one which destination
    // was chosen. Closing without a choice fills the outer and leaves the inner empty.
    std::optional<std::optional<HelpDestination>> answer;
    auto task = testing::storeResult(OfflineHelpDialog::show(&host, 3, false), answer);
    QDialog* dialog = waitForDialog("offlineHelpDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(600, 640));
    EXPECT_EQ(dialog->findChild<QLabel*>("helpOfflineNote")->text(),
              "Offline guide \u2022 Prepared instructions, not AI-generated answers.");
    EXPECT_EQ(dialog->findChild<QPushButton*>("helpGuideToggle")->text(),
              "Turn on tap-to-explain Guide Mode");
    EXPECT_EQ(dialog->findChildren<QWidget*>("helpTile").size(), 10);
    auto* search = dialog->findChild<QLineEdit*>("helpSearch");
    EXPECT_EQ(search->placeholderText(), "Try: two barcodes, printer, backup, OTP");

    QTest::keyClicks(search, "barcode scanner");
    // Lets the dialog bring its tiles in line with the typed words before they are counted.
    testing::spinEventLoop();
    QList<QWidget*> tiles;
    // findChildren() also returns hidden widgets, so visibility decides which tiles count as
    // results.
    for (QWidget* tile : dialog->findChildren<QWidget*>("helpTile")) {
        if (tile->isVisible()) {
            tiles << tile;
        }
    }
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_EQ(tiles[0]->findChild<QLabel*>("helpTileTitle")->text(),
              "One product with multiple barcodes");
    // The dialog was opened for section 3, and this topic belongs with it.
    EXPECT_EQ(tiles[0]->findChild<QLabel*>("helpTileSubtitle")->text(), "Related to this screen");
    auto* action = tiles[0]->findChild<QPushButton*>("helpTileAction");
    EXPECT_FALSE(action->isVisible());  // folded
    QTest::mouseClick(tiles[0]->findChild<QPushButton*>("helpTileHeader"), Qt::LeftButton);
    EXPECT_TRUE(action->isVisible());
    EXPECT_EQ(action->text(), "Open Products");
    EXPECT_EQ(tiles[0]->findChild<QLabel*>("helpTileNote")->text(),
              "Opens the screen only. Existing access checks still apply.");
    QTest::mouseClick(action, Qt::LeftButton);
    // The answer is written when the waiting task resumes, which may take a turn of the event loop
    // after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, HelpDestination::products);
}

TEST_F(OfflineHelpDialogTest, NoMatchTextAndGuideToggle) {
    // Copies the current configuration and changes only the web address, so the help text below
    // can be compared in full. The scoped object has to live as long as the dialog is in use.
    ScopedAccountConfig config([] {
        AccountConfig c = AccountConfig::current();
        c.productWebAddress = "https://shop.example/";
        return c;
    }());
    std::optional<std::optional<HelpDestination>> answer;
    auto task = testing::storeResult(OfflineHelpDialog::show(&host, 0, true), answer);
    QDialog* dialog = waitForDialog("offlineHelpDialog");
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("helpSearch"), "xyzzy");
    testing::spinEventLoop();
    EXPECT_EQ(findVisible<QWidget>(dialog, "helpTile"), nullptr);
    // The base address already ends in a slash, and the contact link must not double it.
    EXPECT_EQ(findVisible<QLabel>(dialog, "helpNoMatch")->text(),
              "No matching guide found. Try a short topic such as \u201Cprinter\u201D or "
              "\u201Cbarcode\u201D. For more help, use the contact options at "
              "https://shop.example/contact. Do not share passwords or OTPs.");
    auto* guide = dialog->findChild<QPushButton*>("helpGuideToggle");
    // The dialog was opened with Guide Mode on, so the same button now offers to turn it off.
    EXPECT_EQ(guide->text(), "Turn off tap-to-explain Guide Mode");
    QTest::mouseClick(guide, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    // The button answers with the same destination whether it reads "Turn on" or "Turn off";
    // switching the mode is left to the caller.
    EXPECT_EQ(*answer, HelpDestination::guide);
}

// Tab walks the dialog in reading order: the search, the topics, the
// Guide Mode button at the foot, also after a search rebuilt the topics.
TEST_F(OfflineHelpDialogTest, TabReachesTheTopicsAndThenTheGuideModeButton) {
    installScrollAreaTabPassThrough();
    std::optional<std::optional<HelpDestination>> answer;
    auto task = testing::storeResult(OfflineHelpDialog::show(&host, 0, false), answer);
    QDialog* dialog = waitForDialog("offlineHelpDialog");
    ASSERT_NE(dialog, nullptr);
    // Qt reports a focus widget only within the active window, so without this the Tab walk would
    // have nothing to start from.
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* search = dialog->findChild<QLineEdit*>("helpSearch");
    auto* guide = dialog->findChild<QPushButton*>("helpGuideToggle");
    // The two words leave two topics, which is why two tile headers are expected before the foot
    // button.
    QTest::keyClicks(search, "printer backup");
    testing::spinEventLoop();
    search->setFocus(Qt::TabFocusReason);
    std::vector<std::string> walked;
    // Three Tabs should be enough. The limit of four turns a wrong order into a failed comparison
    // instead of an endless loop.
    for (int i = 0; i < 4 && QApplication::focusWidget() != guide; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        walked.push_back(focused ? focused->objectName().toStdString() : "none");
    }
    EXPECT_EQ(walked,
              (std::vector<std::string>{"helpTileHeader", "helpTileHeader", "helpGuideToggle"}));
    // Space presses the focused button, so the Guide Mode button is usable from the keyboard as
    // well as reachable.
    QTest::keyClick(guide, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, HelpDestination::guide);
}

TEST_F(OfflineHelpDialogTest, CloseAnswersNothing) {
    std::optional<std::optional<HelpDestination>> answer;
    auto task = testing::storeResult(OfflineHelpDialog::show(&host, 0, false), answer);
    QDialog* dialog = waitForDialog("offlineHelpDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QToolButton*>("helpClose")->toolTip(), "Close help");
    QTest::mouseClick(dialog->findChild<QToolButton*>("helpClose"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    // The task did finish, so the outer optional is filled; it is the inner one that is empty.
    EXPECT_EQ(*answer, std::nullopt);
}

TEST(LegalLinksTest, AddressesAndAFailedOpen) {
    ScopedAccountConfig config([] {
        AccountConfig c = AccountConfig::current();
        c.productWebAddress = "https://shop.example/";
        return c;
    }());
    // Each path is appended to a base that ends in a slash, without doubling it.
    EXPECT_EQ(LegalLinks::termsAndConditions(), "https://shop.example/terms");
    EXPECT_EQ(LegalLinks::privacyPolicy(), "https://shop.example/privacy");
    EXPECT_EQ(LegalLinks::accountDeletion(),
              "https://shop.example/contact?intent=account_deletion");

    QWidget window;
    window.resize(600, 400);
    window.show();
    QStringList opened;
    // Replaces the system's opener, so no browser starts. It accepts only the terms page, which
    // makes the privacy page the failing case.
    setUrlOpenerForTesting([&](const QString& url) {
        opened << url;
        return url.endsWith("/terms");
    });
    EXPECT_TRUE(LegalLinks::open(&window, LegalLinks::termsAndConditions()));
    // Checked before the failing open, because after that a message would be present anyway.
    EXPECT_EQ(window.findChild<QLabel*>("snackBar"), nullptr);
    EXPECT_FALSE(LegalLinks::open(&window, LegalLinks::privacyPolicy()));
    auto* snack = window.findChild<QLabel*>("snackBar");
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), "Unable to open link right now.");
    // The refused address was passed to the opener too, once and without a retry.
    EXPECT_EQ(opened, (QStringList{"https://shop.example/terms", "https://shop.example/privacy"}));
    // The opener refers to the local list above, so it has to be removed before that list goes out
    // of scope.
    setUrlOpenerForTesting(nullptr);
}

// --- guide overlay ------------------------------------------------------------

TEST(GuideOverlayClampTest, MovesInsideKeepingTheSize) {
    const QSize bounds(400, 300);
    // The left edge moves from -20 to 0. The bottom would be at 290 + 40 = 330, past 300, so the
    // top becomes 300 - 40 = 260.
    EXPECT_EQ(GuideOverlay::_clampRectToBounds(QRect(-20, 290, 50, 40), bounds),
              QRect(0, 260, 50, 40));
    // The right edge would be at 380 + 50 = 430, past 400, so the left becomes 350, and the top
    // moves from -5 to 0.
    EXPECT_EQ(GuideOverlay::_clampRectToBounds(QRect(380, -5, 50, 40), bounds),
              QRect(350, 0, 50, 40));
    EXPECT_EQ(GuideOverlay::_clampRectToBounds(QRect(100, 100, 50, 40), bounds),
              QRect(100, 100, 50, 40));
    // Larger than the overlay: starts at the edge and runs past the far one.
    EXPECT_EQ(GuideOverlay::_clampRectToBounds(QRect(30, 50, 500, 400), bounds),
              QRect(0, 0, 500, 400));
}

class GuideOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 600);
        auto* top = new QPushButton("Top", &window);
        top->setObjectName("topControl");
        top->setGeometry(790, 40, 40, 30);  // partly off the right edge
        auto* bottom = new QPushButton("Bottom", &window);
        bottom->setObjectName("bottomControl");
        bottom->setGeometry(40, 500, 120, 40);
        window.show();
        // Positions are compared in pixels, so the window has to be on screen before a guide is
        // laid over it. A fatal failure here makes GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Looked up afresh on each call, because the overlay goes away when the guide closes; null
    // then means it is gone.
    GuideOverlay* overlay() { return window.findChild<GuideOverlay*>("guideOverlay"); }
    QPushButton* cardButton(const char* name) {
        return overlay()->card()->findChild<QPushButton*>(name);
    }
    QString cardText(const char* name) {
        return overlay()->card()->findChild<QLabel*>(name)->text();
    }

    QWidget window;
};

TEST_F(GuideOverlayTest, WalksTheStepsAndFinishesAfterClosing) {
    bool finished = false;
    bool overlayGoneAtFinish = false;
    bool shown = false;
    const std::vector<GuideStep> steps = {
        {"topControl", "Top", "Explains the top control."},
        {"bottomControl", "Bottom", "Explains the bottom control."}};
    auto task = testing::markDone(GuideOverlay::show(&window, steps,
                                                     [&] {
                                                         finished = true;
                                                         // The callback may run while the closed overlay
                                                         // still awaits deletion, so a hidden one counts as
                                                         // gone too.
                                                         overlayGoneAtFinish =
                                                             !overlay() || !overlay()->isVisible();
                                                     }),
                                  shown);
    ASSERT_NE(overlay(), nullptr);
    // The target is looked for over several frames, so its rectangle is not yet known right after
    // show().
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay()->targetRect().has_value(); }));
    // The button spans 790 to 830 in a window 800 wide, so its rectangle is shifted left to 760.
    EXPECT_EQ(*overlay()->targetRect(), QRect(760, 40, 40, 30));  // moved inside
    EXPECT_TRUE(overlay()->cardBelowTarget());
    // The target's top and height plus a gap of 12 put the card at 82.
    EXPECT_EQ(overlay()->card()->geometry().top(), 40 + 30 + 12);
    EXPECT_EQ(overlay()->card()->geometry().left(), 20);
    // The 800-wide window less a margin of 20 on both sides.
    EXPECT_EQ(overlay()->card()->width(), 760);
    EXPECT_EQ(cardText("guideTitle"), "Top");
    EXPECT_EQ(cardText("guidePosition"), "1 / 2");
    EXPECT_FALSE(cardButton("guideBack")->isEnabled());
    EXPECT_EQ(cardButton("guideNext")->text(), "Next");
    // The arrow leans right: centre 780 of 800 gives 0.95, limited to 0.9.
    EXPECT_EQ(overlay()->arrowRect().left(), 20 + 703);
    // QRect::bottom() is one less than top plus height, so adding 1 checks that the arrow touches
    // the card without a gap.
    EXPECT_EQ(overlay()->arrowRect().bottom() + 1, overlay()->card()->geometry().top());

    // A click outside the card does not close it.
    QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(5, 590));
    ASSERT_NE(overlay(), nullptr);

    QTest::mouseClick(cardButton("guideNext"), Qt::LeftButton);
    EXPECT_EQ(cardText("guidePosition"), "2 / 2");
    EXPECT_EQ(cardButton("guideNext")->text(), "Done");
    // The second target is also looked up after the step changes, so the test waits for its exact
    // rectangle.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return overlay()->targetRect() == std::optional<QRect>(QRect(40, 500, 120, 40)); }));
    // The target's centre is at 520, below 0.55 * 600 = 330, so the card has to go above it.
    EXPECT_FALSE(overlay()->cardBelowTarget());
    EXPECT_EQ(overlay()->card()->geometry().bottom() + 1, 500 - 12);

    QTest::mouseClick(cardButton("guideBack"), Qt::LeftButton);
    EXPECT_EQ(overlay()->currentIndex(), 0);
    // The first click returns to step two, and the second presses Done, which closes the guide.
    QTest::mouseClick(cardButton("guideNext"), Qt::LeftButton);
    QTest::mouseClick(cardButton("guideNext"), Qt::LeftButton);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(overlayGoneAtFinish);
    // The callback has already run during the click, while the awaiting task may resume only on a
    // later turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }));
    EXPECT_EQ(overlay(), nullptr);
}

TEST_F(GuideOverlayTest, AMissingTargetFallsBackToTheCentre) {
    auto task = GuideOverlay::show(&window, {{"nowhere", "Only", "A one-step guide."}});
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(cardButton("guideBack")->isEnabled());
    EXPECT_EQ(cardButton("guideNext")->text(), "Done");
    // Nine looks, one per frame, then the centre square.
    for (int look = 0;
         look < 100 && testing::fireTimer(overlay()->findChild<QTimer*>("guideLookTimer"));
         ++look) {
    }
    EXPECT_FALSE(overlay()->targetRect().has_value());
    // An 80-pixel square in the middle: (800 - 80) / 2 = 360 across and (600 - 80) / 2 = 260 down.
    EXPECT_EQ(overlay()->effectiveTarget(), QRect(360, 260, 80, 80));
    EXPECT_TRUE(overlay()->cardBelowTarget());  // centre 300 < 0.55 * 600
    // The square ends at 260 + 80 = 340, and the usual gap of 12 follows.
    EXPECT_EQ(overlay()->card()->geometry().top(), 340 + 12);
    QTest::mouseClick(cardButton("guideNext"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay() == nullptr; }));
}

TEST_F(GuideOverlayTest, KeysDoNotReachTheScreenBelow) {
    auto* field = new QLineEdit(&window);
    field->setObjectName("field");
    field->show();
    field->setFocus();
    auto task = GuideOverlay::show(&window, {{"field", "Field", "Type here later."}});
    // The keys are sent to the field itself, so an empty text shows that they are stopped on the
    // way and not merely sent elsewhere by a focus change.
    QTest::keyClicks(field, "abc");
    EXPECT_EQ(field->text(), "");
    QTest::mouseClick(cardButton("guideNext"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay() == nullptr; }));
    // The same keys must get through once the guide has closed, or the screen would stay dead to
    // typing.
    QTest::keyClicks(field, "abc");
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(GuideOverlayTest, EnterGoesOnAndEscapeCloses) {
    auto* field = new QLineEdit(&window);
    field->setObjectName("field");
    field->show();
    field->setFocus();
    // Enter steps on and closes after the last step, wherever the focus is.
    bool finished = false;
    auto task =
        GuideOverlay::show(&window, {{"field", "One", "First."}, {"field", "Two", "Second."}},
                           [&finished] { finished = true; });
    // Sent to the field under the overlay, yet it moves the guide on by one step.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(cardText("guidePosition"), "2 / 2");
    // Qt gives the keypad's Enter its own key code, so it is checked apart from Return. Here it
    // lands on the Done button itself.
    QTest::keyClick(cardButton("guideNext"), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay() == nullptr; }));
    EXPECT_TRUE(finished);
    EXPECT_EQ(field->text(), "");

    // Escape closes from the first step and still counts as shown.
    finished = false;
    auto again =
        GuideOverlay::show(&window, {{"field", "One", "First."}, {"field", "Two", "Second."}},
                           [&finished] { finished = true; });
    // The second step was never shown, but the finish callback still runs.
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay() == nullptr; }));
    EXPECT_TRUE(finished);
    QTest::keyClicks(field, "abc");
    EXPECT_EQ(field->text(), "abc");
}

}  // namespace
}  // namespace lumbrisk
