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
#include <utility>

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
    // A code, its Enter at once or late, and short codes at a scanner's own
    // pace.
    const std::pair<const char*, int> scans[] = {{"8900000000002", 2},   {"8900000000002", 150},
                                                 {"8900000000002", 300}, {"1200", 2},
                                                 {"1234567", 2},         {"120", 10}};
    for (const char* step : {"1 / 2", "2 / 2"}) {
        SCOPED_TRACE(step);
        for (const auto& [code, enterMs] : scans) {
            SCOPED_TRACE(std::string(code) + " Enter after " + std::to_string(enterMs));
            keys.type(code, 2, enterMs);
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
    // An EAN-8 and an EAN-13, their Enter at once or held up behind them,
    // and short codes at a scanner's own pace, Enter too: emptied, not
    // checked.
    const std::pair<const char*, int> scans[] = {
        {"12345670", 2},      {"12345670", 150},      {"12345670", 300},
        {"8900000000002", 2}, {"8900000000002", 150}, {"8900000000002", 300},
        {"120", 2},           {"1234567", 2},         {"1234", 15}};
    for (const auto& [code, enterMs] : scans) {
        {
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
    // A person's PIN is checked at any pace, however long: the field takes
    // four digits, and each wrong one is an attempt.
    const struct {
        const char* pin;
        int gapMs;
        const char* error;
    } typed[] = {{"1111", 120, "Incorrect PIN (4 attempts remaining)"},
                 {"1111", 20, "Incorrect PIN (3 attempts remaining)"},
                 {"11112222", 35, "Incorrect PIN (2 attempts remaining)"},
                 {"1111222233", 50, "Incorrect PIN (1 attempts remaining)"}};
    for (const auto& each : typed) {
        SCOPED_TRACE(std::string(each.pin) + " at " + std::to_string(each.gapMs));
        error->clear();
        keys.type(each.pin, each.gapMs, each.gapMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !error->text().isEmpty(); }, 10000));
        EXPECT_EQ(error->text(), QString::fromLatin1(each.error));
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    }
    keys.type("12345678", 60, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000));
    EXPECT_TRUE(*answer);
}

}  // namespace
}  // namespace lumbrisk
