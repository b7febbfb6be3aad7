// A scanner's Enter on Token Mode presses no button: its code has nowhere to
// go there, so nothing opens and the scan is named. A person's Enter still
// presses the focused button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <utility>

#include "support/event_loop.h"
#include "support/paced_keys.h"
#include "support/shown_layers.h"
#include "tokens/token_screens_fixture.h"
#include "tokens/views/token_home_screen.h"
#include "tokens/views/token_mode_selection_screen.h"
#include "ui/widgets/key_kit.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;
using testing::spinEventLoop;
using testing::spinUntil;

QCoro::Task<bool> pinAsked(int* asked) {
    ++*asked;
    co_return false;
}

class TokenModeScans : public testing::TokenScreensFixture {
public:
    TokenModeScans() {
        // As the program does at its start.
        installEnterClicksFocusedButton();
        QApplication::setActiveWindow(&navigator);
    }

    // The PIN prompt counts its askings and answers no.
    TokenModeEnvironment environment() {
        TokenModeEnvironment result = TokenScreensFixture::environment();
        result.verifyPin = [this](QWidget*) { return pinAsked(&pinsAsked); };
        return result;
    }

    bool settingsShown() const {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if (top->objectName() == QStringLiteral("tokenSettingsSheet") && top->isVisible()) {
                return true;
            }
        }
        return false;
    }

    testing::PacedKeys keys;
    int pinsAsked = 0;
};

TEST_F(TokenModeScans, AScannersEnterPressesNoButtonAndIsNamed) {
    struct Case {
        const char* button;
        std::function<QWidget*(TokenModeEnvironment)> screen;
        // What a press of the button did so far.
        std::function<bool(TokenModeScans&)> pressed;
    };
    const Case cases[] = {
        {"tokenModeButton",
         [](TokenModeEnvironment env) -> QWidget* {
             return new TokenModeSelectionScreen(std::move(env));
         },
         [](TokenModeScans& t) { return t.pinsAsked > 0; }},
        {"tokenOffButton",
         [](TokenModeEnvironment env) -> QWidget* {
             return new TokenModeSelectionScreen(std::move(env));
         },
         [](TokenModeScans& t) { return t.pinsAsked > 0; }},
        {"settingsButton",
         [](TokenModeEnvironment env) -> QWidget* { return new HomePage(std::move(env)); },
         [](TokenModeScans& t) { return t.settingsShown(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        pinsAsked = 0;
        QWidget* screen = c.screen(environment());
        navigator.replaceAll(screen);
        auto* button = screen->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(spinUntil([&] { return screen->isVisible(); }, 30s));
        // The screen has put its first focus.
        spinEventLoop();
        // A code, known to no counter here (EAN-13 and EAN-8), its Enter at
        // once or late, and short codes at a scanner's own pace.
        const std::pair<const char*, int> scans[] = {
            {"8900000000002", 2}, {"8900000000002", 150}, {"8900000000002", 300}, {"40063813", 2},
            {"120", 2},           {"1200", 10},           {"1234567", 2}};
        for (const auto& [code, enterMs] : scans) {
            SCOPED_TRACE(std::string(code) + " Enter after " + std::to_string(enterMs));
            button->setFocus(Qt::OtherFocusReason);
            keys.type(code, 2, enterMs);
            EXPECT_FALSE(c.pressed(*this));
            EXPECT_EQ(snackBar(), QStringLiteral("Open Billing Mode to scan products."));
            EXPECT_TRUE(button->hasFocus());
        }
        // A person's Enter, after a short word typed fast, presses it.
        keys.type("120", 30, 30);
        EXPECT_TRUE(spinUntil([&] { return c.pressed(*this); }, 30s));
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if (top->objectName() == QStringLiteral("tokenSettingsSheet")) {
                top->close();
            }
        }
        spinEventLoop();
    }
}

}  // namespace
}  // namespace lumbrisk
