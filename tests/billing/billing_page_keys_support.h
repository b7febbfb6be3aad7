#pragma once

// The Billing page on the real Billing Mode screen offscreen, with keys typed
// as a keyboard or a scanner types them.
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "billing/page/views/billing_page.h"
#include "billing/page/views/billing_page_keys.h"
#include "billing/views/bill_item_tile.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/current_bill_panel.h"
#include "billing_page_support.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"
#include "support/stepped_time.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/key_road.h"
#include "widget_input.h"

namespace lumbrisk::testing {

inline const std::string kMilk = "8900000000001";
inline const std::string kBread = "8900000000002";
inline const std::string kTea = "8900000000003";
// Loose goods with short codes, some the start of others, as shops give
// them: a quantity or an amount may equal one.
inline const std::string kGammaLoose = "120";
inline const std::string kGammaHalf = "1200";
inline const std::string kGammaCrate = "12000";
inline const std::string kDeltaNote = "500";
// Codes of the other barcode lengths: EAN-8, a 10-digit code and UPC-A.
// An amount field takes an EAN-8 as a value; no amount has ten digits
// before its point.
inline const std::string kKiwiEight = "96385074";
inline const std::string kKiwiTen = "4006381333";
inline const std::string kKiwiTwelve = "036000291452";

// What an open bill holds: each line's name and quantity, in order.
using Lines = std::vector<std::pair<std::string, std::int64_t>>;

class BillingPageKeysTest : public DashboardScreenTest {
protected:
    // The keys' clock: a test steps it for a pause; keys typed without a
    // step come at a scanner's pace.
    void SetUp() override {
        DashboardScreenTest::SetUp();
        KeyRoad::setClockForTesting([this] { return _keyClockMs; });
    }
    void TearDown() override {
        DashboardScreenTest::TearDown();
        KeyRoad::setClockForTesting({});
    }
    // A person's pause before the next key.
    void pause() { _keyClockMs += 1000; }
    std::int64_t _keyClockMs = 1'000'000;

    // Billing Mode over Milk, Bread and Tea (13-digit codes), loose goods
    // with short codes, goods with codes of 8, 10 and 12 digits and a
    // supplier, with `lines` open on slot 1. Only the test's own steps end
    // the pause that tells the page nobody is typing. `more` adds to what is stored.
    BillingPage& openPage(std::vector<BillItemRef> lines = {},
                          const std::function<void(BillingStoreSnapshot&)>& more = {},
                          int width = 1280) {
        // As the program does at its start, before any screen.
        installEnterClicksFocusedButton();
        BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
        snapshot.products = {stockProduct("p1", "Milk", 30, kMilk, 5000),
                             stockProduct("p2", "Bread", 45, kBread, 5000),
                             stockProduct("p3", "Tea", 12, kTea, 5000),
                             stockProduct("p4", "Gamma Loose", 20, kGammaLoose, 5000),
                             stockProduct("p5", "Gamma Half", 150, kGammaHalf, 5000),
                             stockProduct("p6", "Gamma Crate", 1400, kGammaCrate, 5000),
                             stockProduct("p7", "Delta Note", 10, kDeltaNote, 5000),
                             stockProduct("p8", "Kiwi Eight", 8, kKiwiEight, 5000),
                             stockProduct("p9", "Kiwi Ten", 10, kKiwiTen, 5000),
                             stockProduct("p10", "Kiwi Twelve", 12, kKiwiTwelve, 5000)};
        BillingParty metro;
        metro.id = "s1";
        metro.name = "Metro";
        metro.type = "supplier";
        snapshot.parties = {std::make_shared<const BillingParty>(metro)};
        if (!lines.empty()) {
            snapshot.drafts = {storedDraft(1, std::move(lines))};
        }
        if (more) {
            more(snapshot);
        }
        seed(std::move(snapshot));
        BillingDashboardScreen& screen = open(width);
        _host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(_host.get()));
        auto* page = findVisible<BillingPage>(&screen, "billingPage");
        EXPECT_NE(page, nullptr);
        page->entryTyping().idleTimer().setInterval(std::chrono::hours(1));
        spinEventLoop();
        return *page;
    }

    Lines linesOf(std::int64_t slot) {
        Lines out;
        if (const BillDraft* draft = controller().drafts().find(slot)) {
            for (const auto& line : draft->items()) {
                out.emplace_back(line->productName(), line->quantity());
            }
        }
        return out;
    }

    // Keys as a keyboard sends them: each to the widget that has the focus
    // when it comes, the event loop running between them.
    static void typeKeys(const std::string& keys) {
        for (const char key : keys) {
            ASSERT_NE(QApplication::focusWidget(), nullptr) << "typing " << keys;
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
        }
    }
    static void pressEnter() {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    void settle(BillingPage& page) { settlePage(page, controller()); }

    // The "+" or "−" of the open bill's line of that name.
    static QWidget* lineButton(BillingPage& page, const std::string& name, const char* tip) {
        for (CurrentBillList* list : page.findChildren<CurrentBillList*>()) {
            for (BillItemTile* tile : list->tiles()) {
                if (!list->isVisible() || tile->text().name != name) {
                    continue;
                }
                for (QToolButton* b : tile->findChildren<QToolButton*>("billIconButton")) {
                    if (b->toolTip() == QLatin1String(tip)) {
                        return b;
                    }
                }
            }
        }
        return nullptr;
    }

    // The checkout bar's button of that label (any shown one for none).
    static QWidget* checkoutButton(BillingPage& page, const std::string& label = "") {
        for (CheckoutButton* b : page.findChildren<CheckoutButton*>("checkoutButton")) {
            if (b->isVisible() && (label.empty() || b->spec().label == label)) {
                return b;
            }
        }
        return nullptr;
    }
};

}  // namespace lumbrisk::testing
