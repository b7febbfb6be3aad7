#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "startup/views/startup_screen.h"
#include "startup_ui_support.h"
#include "support/event_loop.h"
#include "ui/widgets/key_road.h"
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
// open yet) presses no card with its Enter: the scan is named. A person's
// Enter still opens the card.
TEST_F(ModeSelectionScreenTest, AScanOnACardOpensNothingAndIsNamed) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokenCard->hasFocus(); }));
    std::int64_t clock = 1'000'000;
    KeyRoad::setClockForTesting([&clock] { return clock; });
    const std::shared_ptr<void> restoreClock(nullptr,
                                             [](void*) { KeyRoad::setClockForTesting({}); });
    for (ModuleCard* card : {tokenCard, billingCard}) {
        SCOPED_TRACE(card->objectName().toStdString());
        card->setFocus();
        clock += 1000;
        for (const char digit : std::string("8900000000002")) {
            QTest::keyClick(screen->windowHandle(), static_cast<Qt::Key>(digit));
            clock += 2;
        }
        QTest::keyClick(screen->windowHandle(), Qt::Key_Return);
        testing::spinEventLoop();
        EXPECT_EQ(billingOpened, 0);
        EXPECT_EQ(tokenOpened, 0);
        const auto* snack = screen->findChild<QLabel*>("snackBar");
        ASSERT_NE(snack, nullptr);
        EXPECT_EQ(snack->text(), "Open Billing Mode to scan products.");
        EXPECT_TRUE(card->hasFocus());
    }
    clock += 1000;
    QTest::keyClick(screen->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return billingOpened == 1 && !screen->isBusy(); }));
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
