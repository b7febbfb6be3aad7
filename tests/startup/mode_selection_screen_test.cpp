#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>

#include "startup/views/startup_screen.h"
#include "startup_ui_support.h"
#include "support/event_loop.h"
#include "support/paced_keys.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

QCoro::Task<StartupState> readyState() {
    co_return StartupState::ready;
}

QCoro::Task<void> countOpening(int& opened) {
    ++opened;
    co_return;
}

class ModeSelectionScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ModeSelectionPorts ports;
        ports.resolveState = [] { return readyState(); };
        ports.openTokenMode = [this] { ++tokenOpened; };
        ports.billingModeOpener = [this]() -> std::function<QCoro::Task<void>()> {
            return [this] { return countOpening(billingOpened); };
        };
        screen = std::make_unique<StartupScreen>(stores.app(), ports);
        screen->setStyleSheet(themeStyleSheet(false));
        screen->resize(800, 760);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        tokenCard = screen->findChild<ModuleCard*>("tokenModeCard");
        billingCard = screen->findChild<ModuleCard*>("billingModeCard");
        ASSERT_NE(tokenCard, nullptr);
        ASSERT_NE(billingCard, nullptr);
    }

    testing::TempStores stores;
    int tokenOpened = 0;
    int billingOpened = 0;
    std::unique_ptr<StartupScreen> screen;
    ModuleCard* tokenCard = nullptr;
    ModuleCard* billingCard = nullptr;
};

TEST_F(ModeSelectionScreenTest, TheCardsAreReachedAndOpenedFromTheKeyboard) {
    // The first card has the focus when the screen opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokenCard->hasFocus(); }));
    QTest::keyClick(tokenCard, Qt::Key_Space);
    EXPECT_EQ(tokenOpened, 1);
    QTest::keyClick(tokenCard, Qt::Key_Return);
    EXPECT_EQ(tokenOpened, 2);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(billingCard->hasFocus());
    QTest::keyClick(billingCard, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return billingOpened == 1 && !screen->isBusy(); }));
    // Back from Billing Mode, the card has the focus again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return billingCard->hasFocus(); }));
    QTest::keyClick(billingCard, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return billingOpened == 2 && !screen->isBusy(); }));

    // Shortcuts with a modifier are not a press of the card.
    QTest::keyClick(billingCard, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(billingCard, Qt::Key_Space, Qt::AltModifier);
    testing::spinEventLoop();
    EXPECT_EQ(billingOpened, 2);
    EXPECT_EQ(tokenOpened, 2);
}

// The arrow keys move between the cards as Tab and Shift+Tab do, and stop
// at the ends: Down from Token Mode and Enter opens Billing Mode.
TEST_F(ModeSelectionScreenTest, TheArrowKeysMoveBetweenTheCards) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokenCard->hasFocus(); }));
    const struct {
        Qt::Key key;
        ModuleCard* from;
        ModuleCard* to;
    } steps[] = {
        {Qt::Key_Down, tokenCard, billingCard},  {Qt::Key_Down, billingCard, billingCard},
        {Qt::Key_Up, billingCard, tokenCard},    {Qt::Key_Up, tokenCard, tokenCard},
        {Qt::Key_Right, tokenCard, billingCard}, {Qt::Key_Left, billingCard, tokenCard},
        {Qt::Key_Down, tokenCard, billingCard},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        ASSERT_TRUE(step.from->hasFocus());
        QTest::keyClick(step.from, step.key);
        EXPECT_TRUE(step.to->hasFocus());
    }
    QTest::keyClick(billingCard, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return billingOpened == 1 && !screen->isBusy(); }));
    EXPECT_EQ(tokenOpened, 0);
}

// A scanner's run typed on the mode selection (Billing Mode closed, or not
// open yet) presses no card with its Enter, also when its Enter comes late
// behind a code, or when it is a short code typed at a scanner's own pace:
// the scan is named. A person's Enter opens the focused card, also after a
// short word typed fast.
TEST_F(ModeSelectionScreenTest, AScanOnACardOpensNothingAndIsNamed) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokenCard->hasFocus(); }));
    testing::PacedKeys keys;
    const struct {
        const char* keys;
        int gapMs;
        int enterMs;
        bool scan;
    } rows[] = {
        {"8900000000002", 2, 2, true},
        {"8900000000002", 2, 150, true},
        {"8900000000002", 2, 300, true},
        {"40063813", 2, 2, true},
        {"4006381333931", 30, 300, true},
        // Shorter than a barcode: a scanner's at its own pace, Enter too,
        // one of its gaps stretched by a busy machine; a person's at 20 ms
        // a key and slower, or with an Enter later than a run's gap.
        {"120", 2, 2, true},
        {"1234567", 15, 15, true},
        {"120", 2, 40, true},
        {"120", 2, 60, false},
        {"1200", 20, 20, false},
        {"123", 40, 40, false},
        {"", 0, 0, false},
    };
    for (ModuleCard* card : {tokenCard, billingCard}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(card->objectName().toStdString() + " " + row.keys + " Enter after " +
                         std::to_string(row.enterMs));
            const int before = tokenOpened + billingOpened;
            if (auto* snack = screen->findChild<QLabel*>("snackBar")) {
                snack->setObjectName(QString());
            }
            card->setFocus();
            keys.type(row.keys, row.gapMs, row.enterMs, screen->windowHandle());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy(); }));
            EXPECT_EQ(tokenOpened + billingOpened, before + (row.scan ? 0 : 1));
            const auto* snack = screen->findChild<QLabel*>("snackBar");
            EXPECT_EQ(snack ? snack->text().toStdString() : std::string(),
                      row.scan ? "Open Billing Mode to scan products." : "");
            if (row.scan) {
                EXPECT_TRUE(card->hasFocus());
            }
        }
    }
    EXPECT_EQ(tokenOpened, 4);
    EXPECT_EQ(billingOpened, 4);
}

// Back from Billing Mode, a scan typed before the card has the focus again
// reaches the window itself (no widget has the keys): it is still named
// there, and opens nothing.
TEST_F(ModeSelectionScreenTest, AScanTypedBeforeACardHasTheFocusIsNamed) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    screen->setParent(&window);
    // The fixture owns the screen: it leaves the window before the window goes.
    const std::shared_ptr<void> unparent(nullptr, [this](void*) { screen->setParent(nullptr); });
    column->addWidget(screen.get());
    window.resize(800, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    screen->show();
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    testing::PacedKeys keys;
    keys.type("8900000000002", 2, 2, window.windowHandle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy(); }));
    EXPECT_EQ(tokenOpened + billingOpened, 0);
    const auto* snack = window.findChild<QLabel*>("snackBar");
    EXPECT_EQ(snack ? snack->text().toStdString() : std::string(),
              "Open Billing Mode to scan products.");
}

TEST_F(ModeSelectionScreenTest, TheFocusedCardLooksDifferent) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokenCard->hasFocus(); }));
    const QImage unfocused = billingCard->grab().toImage();
    billingCard->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(billingCard->hasFocus());
    const QImage focused = billingCard->grab().toImage();
    EXPECT_NE(unfocused, focused);
    tokenCard->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(billingCard->grab().toImage(), unfocused);
}

}  // namespace
}  // namespace lumbrisk
