// Where no counter takes a scan, its Enter answers nothing: the coach mark's
// Next and Done are not pressed, and a code scanned into a PIN field (Token
// Mode's "Enter PIN") costs no attempt, its Enter at once or late. A
// person's keys still act.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>

#include "core/clock.h"
#include "fake_pin_security.h"
#include "startup/views/guide_overlay.h"
#include "startup/views/pin_verification_dialog.h"
#include "startup_ui_support.h"
#include "support/event_loop.h"
#include "support/paced_keys.h"
#include "support/shown_layers.h"
#include "ui/widgets/key_kit.h"

namespace lumbrisk {
namespace {

using testing::FakePinSecurity;
using testing::spinEventLoop;
using testing::TempStores;
using testing::waitForDialog;

class ScansOffTheCounter : public ::testing::Test {
protected:
    ScansOffTheCounter()
        : clock(1767225600LL * 1000000, 0),
          scoped(clock),
          security(std::make_shared<FakePinSecurity>(stores.security())) {
        // As the program does at its start.
        installEnterClicksFocusedButton();
        window.resize(800, 600);
        auto* target = new QPushButton("Target", &window);
        target->setObjectName("target");
        target->setGeometry(40, 40, 120, 40);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    static QString snackBar() {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if (const auto* bar = top->findChild<QLabel*>(QStringLiteral("snackBar"),
                                                          Qt::FindDirectChildrenOnly)) {
                return bar->text();
            }
        }
        return {};
    }

    testing::PacedKeys keys;
    ManualClock clock;
    ScopedClock scoped;
    TempStores stores;
    std::shared_ptr<FakePinSecurity> security;
    QWidget window;
};

TEST_F(ScansOffTheCounter, TheCoachMarksButtonsTakeNoScan) {
    bool finished = false;
    auto task =
        GuideOverlay::show(&window, {{"target", "One", "First."}, {"target", "Two", "Second."}},
                           [&finished] { finished = true; });
    auto* overlay = window.findChild<GuideOverlay*>("guideOverlay");
    ASSERT_NE(overlay, nullptr);
    const auto position = [&] {
        return overlay->card()->findChild<QLabel*>("guidePosition")->text();
    };
    for (const char* step : {"1 / 2", "2 / 2"}) {
        SCOPED_TRACE(step);
        for (const int enterMs : {2, 150, 300}) {
            SCOPED_TRACE(enterMs);
            keys.type("8900000000002", 2, enterMs);
            ASSERT_FALSE(finished);
            EXPECT_EQ(position(), QString::fromLatin1(step));
            EXPECT_EQ(snackBar(), QStringLiteral("Open Billing Mode to scan products."));
        }
        // A person's Enter goes on (Next, then Done).
        keys.type("", 0, 0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }));
}

TEST_F(ScansOffTheCounter, ACodeScannedIntoThePinFieldCostsNoAttempt) {
    ASSERT_TRUE(testing::run(stores.security().setupPin("1234")));
    std::optional<bool> answer;
    auto task = testing::storeResult(PinVerificationDialog::show(&window, security), answer);
    auto* dialog = waitForDialog<PinVerificationDialog>("pinVerificationDialog");
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>("pinField");
    auto* error = dialog->findChild<QLabel*>("pinError");
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    // An EAN-8 and an EAN-13, both longer than a PIN, their Enter at once or
    // held up behind them: emptied, not checked.
    for (const char* code : {"12345670", "8900000000002"}) {
        for (const int enterMs : {2, 150, 300}) {
            SCOPED_TRACE(std::string(code) + " Enter after " + std::to_string(enterMs));
            keys.type(code, 2, enterMs);
            EXPECT_EQ(field->text(), "");
            EXPECT_EQ(snackBar(), QStringLiteral("Scanned code ignored. Type the PIN."));
            EXPECT_EQ(error->text(), "") << "checked";
            EXPECT_FALSE(answer.has_value());
            ASSERT_TRUE(field->hasFocus());
        }
    }
    // Nothing of the scans is left to check.
    QTest::mouseClick(dialog->findChild<QPushButton*>("pinVerify"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error->text().isEmpty(); }, 10000));
    EXPECT_FALSE(error->text().startsWith(QStringLiteral("Incorrect")))
        << error->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    // The first wrong PIN typed by hand is the first attempt; a PIN typed at
    // a scanner's pace is still checked.
    keys.type("1111", 120, 120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error->text().isEmpty(); }, 10000));
    EXPECT_EQ(error->text(), QStringLiteral("Incorrect PIN (4 attempts remaining)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    keys.type("1234", 2, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000));
    EXPECT_TRUE(*answer);
}

}  // namespace
}  // namespace lumbrisk
