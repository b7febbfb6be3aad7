/*
 * Runs the real OpeningStockScreen with simulated keys and clicks, mostly inside a Navigator, and
 * finds its widgets by object name. Port results are kept in test locals, so they can still be
 * checked once the screen has closed. Clicks and Escape start work that finishes through the event
 * loop, so settle() has to come between such an input and the checks on its outcome.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "products/views/opening_stock_screen.h"
#include "support/shown_layers.h"
#include "ui/widgets/navigator.h"

#include "products/product_samples.h"

namespace lumbrisk {
namespace {

using testing::sampleProduct;

// Lets scripted coroutines and queued signals run.
void settle() {
    // Several passes, because handling one event can queue the next. Nothing here waits for work
    // that is not yet due.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// Searches all levels below root; type and name must both match. A miss fails the test but returns
// null, so the logged name tells which widget was absent if the caller then uses it.
template <typename T>
T* child(QWidget* root, const char* name) {
    auto* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(OpeningStockScreenTest, EntersReviewsAndApprovesWithTheTypedCode) {
    BillingStoreSnapshot snapshot;
    // A copy of the sample, changed before the screen is built, as the screen fills in the unit
    // cost from the purchase price: 45 shows as "45.0".
    auto rice = std::make_shared<BillingProduct>(*sampleProduct("p1", "Rice", "Grocery"));
    rice->unit = "kg";
    rice->purchasePrice = 45;
    snapshot.products = {rice};

    std::vector<std::string> reviews;
    std::vector<std::string> approvedCodes;
    std::vector<OpeningStockLine> approvedLines;
    OpeningStockScreenPorts ports;
    ports.review = [&reviews](std::string text) -> QCoro::Task<std::optional<bool>> {
        reviews.push_back(text);
        co_return true;
    };
    ports.callFunction = [](std::string, Json) -> QCoro::Task<Json> {
        co_return Json::parse(R"({"ok":true,"challengeId":"ch-9","maskedEmail":"o***@shop.in"})");
    };
    ports.approve = [&](Timestamp, std::vector<OpeningStockLine> lines, std::string,
                        std::string code) -> QCoro::Task<void> {
        approvedLines = lines;
        approvedCodes.push_back(code);
        co_return;
    };
    ports.now = [] { return Timestamp::now(); };

    Navigator navigator;
    // A page underneath, so the screen has something to return to; the final depth of 1 shows that
    // approval closed it.
    navigator.push(new QWidget);
    bool approved = false;
    auto* screen =
        new OpeningStockScreen(std::move(snapshot), std::move(ports), [&] { approved = true; });
    navigator.push(screen);
    navigator.resize(900, 700);
    // Needed for the isVisible() checks: a child of a hidden window is never visible, so they
    // would pass without proving anything.
    navigator.show();

    EXPECT_EQ(child<QLabel>(screen, "appBarTitle")->text(),
              QStringLiteral("Opening Stock \u2014 Owner Approval"));
    auto* godown = child<QLineEdit>(screen, "openingStockGodown");
    auto* cost = child<QLineEdit>(screen, "openingStockUnitCost");
    EXPECT_EQ(cost->text(), QStringLiteral("45.0"));
    auto* request = child<QPushButton>(screen, "openingStockRequest");
    auto* approve = child<QPushButton>(screen, "openingStockApprove");
    EXPECT_FALSE(approve->isVisible());

    QTest::keyClicks(godown, QStringLiteral("-12"));  // no sign can be typed
    EXPECT_EQ(godown->text(), QStringLiteral("12"));
    request->click();
    settle();
    ASSERT_EQ(reviews.size(), 1u);
    // The counter was left blank and is reviewed as 0.0. Only the start of the text is checked.
    EXPECT_TRUE(reviews[0].starts_with("Rice (kg): Godown 12.0, Counter 0.0, Cost 45.0"));
    EXPECT_FALSE(godown->isEnabled());
    EXPECT_FALSE(request->isVisible());
    EXPECT_EQ(child<QLabel>(screen, "openingStockCodeSent")->text(),
              QStringLiteral("OTP sent to o***@shop.in. Check Spam if missing. Expires in 10 "
                             "minutes. Quantities are locked to this request."));
    // The owner's code goes in next: after "Send owner OTP" its field has the keys.
    auto* code = child<QLineEdit>(screen, "openingStockCode");
    // Asks the window for its focus child, which works even when the test window is not active;
    // hasFocus() would need that.
    EXPECT_EQ(navigator.focusWidget(), code);

    QTest::keyClicks(code, QStringLiteral("12345"));
    approve->click();
    settle();
    EXPECT_TRUE(approvedCodes.empty());
    EXPECT_EQ(child<QLabel>(screen, "openingStockError")->text(),
              QStringLiteral("Enter the six-digit owner OTP."));

    // The field still holds 12345 after the refusal, so the 6 completes the code and the 7 is
    // dropped.
    QTest::keyClicks(code, QStringLiteral("67"));  // at most six characters
    EXPECT_EQ(code->text(), QStringLiteral("123456"));
    approve->click();
    settle();
    // Just one entry: the five-digit attempt never reached the port.
    EXPECT_EQ(approvedCodes, std::vector<std::string>{"123456"});
    EXPECT_EQ(approvedLines, (std::vector<OpeningStockLine>{{"p1", 12, 0, 45}}));
    EXPECT_TRUE(approved);
    EXPECT_EQ(navigator.depth(), 1);
}

// Escape leaves as the back arrow does, but a typed quantity is asked
// about first ("Keep editing" stays, "Discard" leaves); the unit cost comes
// filled in and counts as nothing typed.
TEST(OpeningStockScreenTest, EscapeAsksBeforeDroppingTypedQuantities) {
    const struct {
        const char* field;
        const char* text;
        // Whether Escape must bring up the question instead of leaving at once.
        bool asks;
    } cases[] = {
        {"openingStockGodown", "", false},
        {"openingStockUnitCost", "50", false},
        {"openingStockCounter", "5", true},
    };
    Navigator navigator;
    auto* below = new QWidget;
    navigator.push(below);
    navigator.resize(900, 700);
    navigator.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        BillingStoreSnapshot snapshot;
        snapshot.products = {sampleProduct("p1", "Rice", "Grocery")};
        // Empty ports and callback will do, as nothing in this test requests or approves a code.
        auto* screen = new OpeningStockScreen(std::move(snapshot), {}, {});
        navigator.push(screen);
        auto* field = child<QLineEdit>(screen, c.field);
        QTest::keyClicks(field, QString::fromLatin1(c.text));
        // The order matters: cancel keeps the screen, so Escape can be pressed again, and confirm
        // then closes it. Where nothing is asked the first Escape already leaves, and the break
        // keeps the second from going to a field that may be gone.
        for (const char* answer : {"cancelButton", "confirmButton"}) {
            QTest::keyClick(field, Qt::Key_Escape);
            settle();
            QWidget* question = nullptr;
            // The dialog cancelled in the first round may still be found, so only a visible one
            // counts as the question.
            for (auto* dialog : testing::dialogsFrom(screen, QStringLiteral("confirmDialog"))) {
                question = dialog->isVisible() ? dialog : question;
            }
            EXPECT_EQ(question != nullptr, c.asks);
            if (!c.asks) {
                break;
            }
            EXPECT_EQ(navigator.top(), screen);
            child<QPushButton>(question, answer)->click();
            settle();
        }
        // Holds for both ways out, and leaves the navigator ready for the next case.
        EXPECT_EQ(navigator.top(), below);
    }
}

TEST(OpeningStockScreenTest, SaysSoWhenNoProductIsEligible) {
    BillingStoreSnapshot snapshot;
    auto stocked = std::make_shared<BillingProduct>(*sampleProduct("p1", "Rice", "Grocery"));
    // Stock at one location is enough to rule the product out, which leaves the screen with no
    // rows.
    stocked->counterStock = 2;
    snapshot.products = {stocked};
    // Stands alone without a navigator and is never shown; text() and isEnabled() do not depend on
    // that.
    OpeningStockScreen screen(std::move(snapshot), {}, {});
    EXPECT_EQ(child<QLabel>(&screen, "openingStockNoEligible")->text(),
              QStringLiteral("No eligible products. Add a new stock-tracked product with zero "
                             "stock and no activity first."));
    EXPECT_FALSE(child<QPushButton>(&screen, "openingStockRequest")->isEnabled());
}

}  // namespace
}  // namespace lumbrisk
