// Billing Mode draws itself over a few turns of the event loop after the
// click that opens it (the shell, the page, its frame). The steps are run
// here one by one, with the state changed or the screen closed between them.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "billing/page/views/billing_page.h"
#include "billing/views/bill_item_tile.h"
#include "billing/views/current_bill_panel.h"
#include "billing/views/slot_boards.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"
#include "support/shown_layers.h"
#include "support/stepped_time.h"
#include "ui/widgets/key_hold.h"

namespace lumbrisk::testing {
namespace {

// Calls `seen` with every event the application delivers while it lives.
class EventWatch final : public QObject {
public:
    EventWatch(QObject* watched, std::function<void(QObject*, QEvent*)> seen)
        : _watched(watched), _seen(std::move(seen)) {
        watched->installEventFilter(this);
    }
    ~EventWatch() override { _watched->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        _seen(watched, event);
        return false;
    }

private:
    QObject* _watched;
    std::function<void(QObject*, QEvent*)> _seen;
};

class DashboardOpeningTest : public DashboardScreenTest {
protected:
    // Billing Mode pushed into a shown window, as a click leaves it: none
    // of its drawing steps has run, and none runs until the test runs one
    // or spins the event loop.
    BillingDashboardScreen& pushUndrawn(QSize window = {1280, 760}) {
        _host = std::make_unique<QWidget>();
        _host->resize(window);
        _navigator = new Navigator(_host.get());
        _navigator->resize(window);
        _navigator->push(new QWidget);
        _host->show();
        // The window shows the screen below, as the program's does.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(_host.get()));
        _screen = new BillingDashboardScreen(app());
        _openScreen = _screen;
        _navigator->push(_screen);
        return *_screen;
    }

    // A store with an open bill on slot 1 and a product below its counter
    // minimum (one stock alert).
    void seedOpenBillAndLowStock() {
        BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
        snapshot.drafts = {storedDraft(1, {billLine("Tea", 2)})};
        BillingProduct low;
        low.id = "p1";
        low.name = "Sugar";
        low.counterStock = 1;
        low.counterMinimumStock = 5;
        snapshot.products.push_back(std::make_shared<const BillingProduct>(low));
        seed(std::move(snapshot));
    }

    static int shownBillLines(QWidget* screen) {
        int shown = 0;
        for (const auto* tile : screen->findChildren<BillItemTile*>()) {
            shown += tile->isVisible() ? 1 : 0;
        }
        return shown;
    }
};

// Whatever happens between the steps, the screen they end on is the one of
// the state at their end, painted only once it is whole; and once the store
// is in, it shows what it holds.
TEST_F(DashboardOpeningTest, StepsEndOnTheScreenOfTheStateAtTheirEnd) {
    const struct {
        const char* name;
        int stepsBefore;  // steps run before the change
        std::function<void(BillingDashboardController&)> change;
        const char* page;        // right after the last step
        const char* finalTitle;  // once the history is in
    } cases[] = {
        {"no change", 0, {}, "billingPage", "Billing"},
        {"a section chosen before the page is made", 1,
         [](BillingDashboardController& c) { c._selectSection(1); }, "historyWarmupPage",
         "Bills & Returns"},
        {"a section chosen after the page is made, before its frame", 2,
         [](BillingDashboardController& c) { c._selectSection(1); }, "historyWarmupPage",
         "Bills & Returns"},
    };
    seedOpenBillAndLowStock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BillingDashboardScreen& screen = pushUndrawn();
        EXPECT_FALSE(screen.updatesEnabled());
        for (int step = 0; step < c.stepsBefore; ++step) {
            screen._continueOpening();
        }
        if (c.change) {
            c.change(controller());
        }
        while (screen.isOpening()) {
            EXPECT_FALSE(screen.updatesEnabled());
            // The window shows what it showed until then.
            EXPECT_FALSE(_host->updatesEnabled());
            screen._continueOpening();
        }
        // Read before the events run: the history may come in with them.
        ASSERT_NE(screen.currentPage(), nullptr);
        EXPECT_EQ(screen.currentPage()->objectName(), c.page);
        // Exactly one page was framed: the one made ahead for another state
        // went.
        EXPECT_EQ(screen.findChildren<QWidget*>(c.page).size(), 1);
        for (const QWidget* top : lumbrisk::testing::shownLayers()) {
            EXPECT_NE(top->objectName(), "billingPage");
        }
        // The window paints again once the store is in.
        ASSERT_TRUE(spinUntil([&] { return !screen.holdsWindow(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(screen.updatesEnabled());
        EXPECT_TRUE(_host->updatesEnabled());

        waitForHistory();
        EXPECT_EQ(findVisible(&screen, "historyWarmupPage"), nullptr);
        if (std::string(c.finalTitle) == "Billing") {
            ASSERT_NE(findVisible(&screen, "billingPage"), nullptr);
            EXPECT_EQ(shownBillLines(&screen), 1);
        } else {
            EXPECT_NE(findVisible(&screen, "billsPage"), nullptr);
        }
        auto* alerts = findVisible<QToolButton>(&screen, "dashboardAlerts");
        ASSERT_NE(alerts, nullptr);
        EXPECT_EQ(alerts->toolTip(), "1 active alerts");
        waitForAutoBackup();
        _host.reset();
        spinEventLoop();
    }
}

// Closed after any step, the screen goes with what it made; the steps left
// never run.
TEST_F(DashboardOpeningTest, ClosingBetweenStepsLeavesNothingRunning) {
    seedOpenBillAndLowStock();
    for (int steps = 0; steps < 3; ++steps) {
        SCOPED_TRACE(steps);
        BillingDashboardScreen& screen = pushUndrawn();
        for (int step = 0; step < steps; ++step) {
            screen._continueOpening();
        }
        QPointer<BillingDashboardScreen> gone(&screen);
        _navigator->pop();
        spinFor(std::chrono::milliseconds(50));
        EXPECT_TRUE(gone.isNull());
        // The window the screen held paints again.
        EXPECT_TRUE(_host->updatesEnabled());
        _host.reset();
        EXPECT_TRUE(_openScreen.isNull());
    }
}

// Ten scans typed as Billing Mode opens, before the store's products are in
// (and, with many products, while their catalogue is prepared): each code
// leaves the field at its Enter, and all land in order once they are in.
TEST_F(DashboardOpeningTest, TenScansTypedAsItOpensLandInOrder) {
    const auto codeOf = [](int i) { return "890" + std::to_string(1000000000 + i); };
    for (const int count : {300, 5000}) {
        SCOPED_TRACE(count);
        BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
        for (int i = 0; i < count; ++i) {
            BillingProduct product;
            product.id = "p" + std::to_string(i);
            product.name = "Item " + std::to_string(i);
            product.salePrice = 10;
            product.barcode = codeOf(i);
            product.counterStock = 50;
            snapshot.products.push_back(std::make_shared<const BillingProduct>(product));
        }
        seed(std::move(snapshot));
        BillingDashboardScreen& screen = pushUndrawn();
        while (screen.isOpening()) {
            screen._continueOpening();
        }
        auto* page = qobject_cast<BillingPage*>(screen.currentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(controller().storeLoaded()) << "the scans start before the store is in";
        QLineEdit* field = page->productField();
        std::vector<std::string> expected;
        for (int scan = 0; scan < 10; ++scan) {
            const int item = scan * (count / 10) + 7;
            expected.push_back("Item " + std::to_string(item));
            for (const char key : codeOf(item)) {
                QTest::keyClick(field, key);
                QCoreApplication::processEvents();
            }
            QTest::keyClick(field, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(field->text(), "") << scan;
        }
        ASSERT_TRUE(spinUntil(
            [&] { return !page->controller().isAddingItem() && !controller().isMutatingDraft(); },
            std::chrono::seconds(60)));
        const BillDraft* draft = controller().drafts().find(1);
        ASSERT_NE(draft, nullptr);
        std::vector<std::string> landed;
        for (const auto& line : draft->items()) {
            landed.push_back(line->productName());
        }
        EXPECT_EQ(landed, expected);
        EXPECT_EQ(field->text(), "");
        waitForHistory();
        _host.reset();
        spinEventLoop();
    }
}

// Scans typed as Billing Mode opens, before the products are in, then a tap
// on slot 2, then more scans: the tap waits behind the keys typed before it,
// so each line lands in the slot that was selected when it was typed.
TEST_F(DashboardOpeningTest, ASlotTappedWhileKeysWaitKeepsEachScansSlot) {
    const auto codeOf = [](int i) { return "890" + std::to_string(1000000000 + i); };
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    for (int i = 0; i < 300; ++i) {
        BillingProduct product;
        product.id = "p" + std::to_string(i);
        product.name = "Item " + std::to_string(i);
        product.salePrice = 10;
        product.barcode = codeOf(i);
        product.counterStock = 50;
        snapshot.products.push_back(std::make_shared<const BillingProduct>(product));
    }
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = pushUndrawn();
    while (screen.isOpening()) {
        screen._continueOpening();
    }
    auto* page = qobject_cast<BillingPage*>(screen.currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(controller().storeLoaded()) << "the scans start before the store is in";
    QWidget* window = page->window();
    const auto scan = [&](int item) {
        for (const char key : codeOf(item)) {
            QTest::keyClick(window->windowHandle(), static_cast<Qt::Key>(key));
        }
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    };
    // Each message shown, as the cashier sees it.
    std::vector<std::string> messages;
    const EventWatch shownMessages(qApp, [&](QObject* watched, QEvent* event) {
        const QString name = watched->objectName();
        if (auto* label = qobject_cast<QLabel*>(watched);
            label && event->type() == QEvent::Show &&
            (name == "snackBar" || name == "overlayMessageText")) {
            messages.push_back(label->text().toStdString());
        }
    });
    page->productField()->setFocus();
    scan(1);
    scan(2);
    QWidget* slotTwo = nullptr;
    for (QWidget* tile : page->findChildren<QWidget*>()) {
        const QString name = tile->objectName();
        if ((name == "slotTile" || name == "desktopSlotTile") && tile->isVisibleTo(page) &&
            static_cast<SlotTileView*>(tile)->slot() == 2) {
            slotTwo = tile;
        }
    }
    ASSERT_NE(slotTwo, nullptr);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      slotTwo->mapTo(window, slotTwo->rect().center()));
    scan(3);
    const auto names = [&](std::int64_t slot) {
        std::vector<std::string> out;
        if (const BillDraft* draft = controller().drafts().find(slot)) {
            for (const auto& line : draft->items()) {
                out.push_back(line->productName());
            }
        }
        return out;
    };
    // Where the third scan is: a line of which bill, a field that holds its
    // code, a message that names it, or keys the window still holds.
    const auto whereIsTheThirdScan = [&] {
        const QString code = QString::fromStdString(codeOf(3));
        std::string out;
        for (const auto& [slot, draft] : controller().drafts()) {
            for (const std::string& name : names(slot)) {
                if (name == "Item 3") {
                    out += "a line of slot " + std::to_string(slot) + "; ";
                }
            }
        }
        for (QWidget* layer : shownLayers()) {
            for (const QLineEdit* field : layer->findChildren<QLineEdit*>()) {
                if (field->isVisible() && field->text().contains(code)) {
                    out += "the field " + field->objectName().toStdString() + " (\"" +
                           field->text().toStdString() + "\"); ";
                }
            }
        }
        for (const std::string& message : messages) {
            if (message.find(codeOf(3)) != std::string::npos ||
                message.find("Item 3") != std::string::npos) {
                out += "the message \"" + message + "\"; ";
            }
        }
        if (const KeyHold* hold = KeyHold::of(window)) {
            out += std::to_string(hold->heldCount()) + " keys or taps still held; ";
        }
        std::string bills;
        for (const auto& [slot, draft] : controller().drafts()) {
            bills += " slot " + std::to_string(slot) + ":";
            for (const std::string& name : names(slot)) {
                bills += " " + name;
            }
        }
        QWidget* focused = QApplication::focusWidget();
        return (out.empty() ? std::string("nowhere; ") : out) + "slot " +
               std::to_string(controller().selectedSlot()) + " selected; bills" + bills +
               "; the keys in " + (focused ? focused->objectName().toStdString() : "nothing") +
               "; the product field holds \"" + page->productField()->text().toStdString() +
               "\"; " + std::to_string(messages.size()) + " messages";
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            const BillDraft* two = controller().drafts().find(2);
            return controller().storeLoaded() && two && !two->items().empty() &&
                   !page->controller().isAddingItem() && !controller().isMutatingDraft();
        },
        std::chrono::seconds(60)))
        << "the third scan is in " << whereIsTheThirdScan();
    EXPECT_EQ(names(1), (std::vector<std::string>{"Item 1", "Item 2"}));
    EXPECT_EQ(names(2), (std::vector<std::string>{"Item 3"}));
    waitForHistory();
    _host.reset();
    spinEventLoop();
}

// Scans typed as Billing Mode is put up, before its page exists and while
// a button of the screen has the focus: the keys wait for the product field
// and every code lands, in order, none pressing a button.
TEST_F(DashboardOpeningTest, ScansTypedBeforeThePageIsMadeLandInOrder) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    std::vector<std::string> codes;
    for (int i = 0; i < 3; ++i) {
        BillingProduct product;
        product.id = "p" + std::to_string(i);
        product.name = "Item " + std::to_string(i);
        product.salePrice = 10;
        product.barcode = "89000000000" + std::to_string(10 + i);
        product.counterStock = 50;
        codes.push_back(product.barcode);
        snapshot.products.push_back(std::make_shared<const BillingProduct>(product));
    }
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = pushUndrawn();
    ASSERT_TRUE(screen.isOpening());
    // Each key goes to whatever has the keys as it is typed, as a keyboard's.
    const auto target = [&] {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused : static_cast<QWidget*>(&screen);
    };
    for (const std::string& code : codes) {
        for (const char digit : code) {
            QTest::keyClick(target(), digit);
        }
        QTest::keyClick(target(), Qt::Key_Return);
    }
    EXPECT_FALSE(screen.isOpening()) << "the first key finishes the drawing";
    ASSERT_TRUE(spinUntil(
        [&] {
            const BillDraft* draft = controller().drafts().find(1);
            return draft && draft->items().size() == codes.size() &&
                   !controller().isMutatingDraft();
        },
        std::chrono::seconds(60)));
    std::vector<std::string> landed;
    for (const auto& line : controller().drafts().find(1)->items()) {
        landed.push_back(line->productName());
    }
    EXPECT_EQ(landed, (std::vector<std::string>{"Item 0", "Item 1", "Item 2"}));
    auto* page = qobject_cast<BillingPage*>(screen.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->productField()->text(), "");
    EXPECT_EQ(controller().selectedSectionIndex(), BillingDashboardSection::billing);
    waitForHistory();
}

// A product's name and its quantity typed before the products are in give
// the line they give once the products are in: the name is picked, and the
// count typed after it goes to the quantity field.
TEST_F(DashboardOpeningTest, ANameAndItsCountTypedBeforeTheProductsAreInGiveTheSameLine) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    for (int i = 0; i < 3; ++i) {
        BillingProduct product;
        product.id = "p" + std::to_string(i);
        product.name = "Item " + std::to_string(i);
        product.salePrice = 10;
        product.counterStock = 50;
        snapshot.products.push_back(std::make_shared<const BillingProduct>(product));
    }
    seed(std::move(snapshot));
    Completion released;
    auto holding = holdStore(app().store, released);
    const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
    BillingDashboardScreen& screen = pushUndrawn();
    while (screen.isOpening()) {
        screen._continueOpening();
    }
    auto* page = qobject_cast<BillingPage*>(screen.currentPage());
    ASSERT_NE(page, nullptr);
    _host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_host.get()));
    page->productField()->setFocus();
    spinEventLoop();
    ASSERT_FALSE(controller().storeLoaded());
    const auto type = [](const QString& keys) {
        for (const QChar key : keys) {
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    type(QStringLiteral("Item 1"));
    type(QStringLiteral("5"));
    released.complete();
    run(std::move(holding));
    ASSERT_TRUE(spinUntil(
        [&] {
            const BillDraft* draft = controller().drafts().find(1);
            return draft && !draft->items().empty() && !page->controller().isAddingItem();
        },
        std::chrono::seconds(30)));
    const BillDraft* draft = controller().drafts().find(1);
    ASSERT_EQ(draft->items().size(), 1u);
    EXPECT_EQ(draft->items()[0]->productName(), "Item 1");
    EXPECT_EQ(draft->items()[0]->quantity(), 5);
    waitForHistory();
}

// The Billing page goes in a part a turn: once framed, its product field
// takes a scan while the other parts are still to come, and the window
// shows the page only once it is whole, with the scanned line.
TEST_F(DashboardOpeningTest, ThePageGoesInAPartATurnAndTakesAScanMeanwhile) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    BillingProduct product;
    product.id = "p1";
    product.name = "Item 1";
    product.salePrice = 10;
    product.barcode = "8900000000011";
    product.counterStock = 50;
    snapshot.products.push_back(std::make_shared<const BillingProduct>(product));
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = pushUndrawn();
    while (screen.isOpening()) {
        screen._continueOpening();
    }
    auto* page = qobject_cast<BillingPage*>(screen.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->whole());
    EXPECT_EQ(page->findChild<QWidget*>("currentBillList"), nullptr)
        << "the bill went in with the first part";
    ASSERT_TRUE(screen.holdsWindow());
    for (const char digit : product.barcode) {
        QTest::keyClick(page->productField(), digit);
    }
    QTest::keyClick(page->productField(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return page->whole(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(screen.isOpening());
    ASSERT_TRUE(spinUntil(
        [&] {
            const BillDraft* draft = controller().drafts().find(1);
            return draft && !draft->items().empty() && !controller().isMutatingDraft() &&
                   !screen.holdsWindow();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(controller().drafts().find(1)->items()[0]->productName(), "Item 1");
    ASSERT_TRUE(spinUntil([&] { return shownBillLines(&screen) == 1; }, std::chrono::seconds(30)));
    waitForHistory();
}

// A key that arrives while the screen is still being drawn acts on the
// drawn screen: the shortcut changes the section at once.
TEST_F(DashboardOpeningTest, AKeyDuringTheStepsActsOnTheDrawnScreen) {
    BillingDashboardScreen& screen = pushUndrawn();
    ASSERT_TRUE(screen.isOpening());
    QTest::keyClick(&screen, Qt::Key_4, Qt::ControlModifier);  // Products
    EXPECT_FALSE(screen.isOpening());
    ASSERT_TRUE(spinUntil([&] { return !screen.holdsWindow(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(screen.updatesEnabled());
    EXPECT_EQ(controller().selectedSectionIndex(), 3);
    ASSERT_NE(screen.currentPage(), nullptr);
    EXPECT_EQ(screen.currentPage()->property("sectionIndex").toInt(), 3);
    waitForHistory();
}

// What the window shows in its first frame after the screen it replaces:
// the Billing page laid out at the window's size, with the open bill's lines
// and the active business date in, whatever the store holds.
TEST_F(DashboardOpeningTest, TheFirstFrameShowsTheWholePageWithItsDrafts) {
    const struct {
        const char* name;
        QSize window;
        int lines;
        const char* activeDate;  // stored; none for today
        const char* dateShown;
        // The store is slower than the window's hold limit.
        bool slowerThanTheLimit = false;
    } cases[] = {
        {"an empty store", {1366, 768}, 0, nullptr, "10 Mar 2026"},
        {"17 lines read after the hold limit", {1366, 768}, 17, nullptr, "10 Mar 2026", true},
        {"17 lines", {1366, 768}, 17, nullptr, "10 Mar 2026"},
        {"17 lines on an older date", {1366, 768}, 17, "2026-03-07", "07 Mar 2026"},
        {"17 lines on an older date, small screen", {1024, 578}, 17, "2026-03-07", "07 Mar 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (_services) {
            run(_services->context().store.close());
            _services.reset();
        }
        seedSettings(c.activeDate ? std::string(R"({"billingActiveDate":")") + c.activeDate + "\"}"
                                  : std::string("{}"));
        BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
        std::vector<BillItemRef> lines;
        for (int i = 0; i < c.lines; ++i) {
            lines.push_back(billLine("Item " + std::to_string(i + 1), 1 + i % 3));
        }
        snapshot.drafts = {storedDraft(1, lines)};
        seed(std::move(snapshot));

        // The first paint anywhere in the window, as it finds the screen.
        struct FirstFrame {
            bool seen = false;
            bool pageWhole = false;
            int tiles = -1;
            bool emptyBillShown = false;
            std::string date;
            bool olderDateStrip = false;
        };
        FirstFrame first;
        BillingDashboardScreen* screen = nullptr;
        const auto look = [&] {
            first.seen = true;
            auto* page = qobject_cast<BillingPage*>(screen->currentPage());
            const auto* frame = findVisible<QScrollArea>(screen, "dashboardBodyScroll");
            first.pageWhole =
                page && page->isVisible() && frame && page->width() == frame->viewport()->width() &&
                page->height() >= frame->viewport()->height() &&
                QRect(page->mapTo(_host.get(), QPoint()), page->size()).intersects(_host->rect());
            if (CurrentBillList* list =
                    page ? findVisible<CurrentBillList>(page, "currentBillList") : nullptr) {
                first.tiles = static_cast<int>(list->tiles().size());
            }
            first.emptyBillShown = page && findVisible(page, "emptyBillState") != nullptr;
            if (auto* date = findVisible<QLabel>(screen, "desktopDateChipDate")) {
                first.date = date->text().toStdString();
            }
            first.olderDateStrip = findVisible(screen, "pastBillingDateWarning") != nullptr;
        };
        // A part painted off the window while the window holds its paints
        // (into an image, readying its fonts) is not a frame on the screen.
        EventWatch paints(qApp, [&](QObject* watched, QEvent* event) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Paint && !first.seen && screen && widget &&
                widget->window() == _host.get() && _host->updatesEnabled()) {
                look();
            }
        });
        // A slow disk: the store is read only once the screen's steps are
        // over and a few more turns have passed.
        Completion released;
        auto holding = holdStore(app().store, released);
        const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
        screen = &pushUndrawn(c.window);
        ASSERT_TRUE(spinUntil([&] { return !screen->isOpening(); }, std::chrono::seconds(30)));
        spinEventLoop();
        if (c.slowerThanTheLimit) {
            ASSERT_TRUE(fireTimer(&screen->windowHoldLimit()));
            spinEventLoop();
            EXPECT_FALSE(first.seen) << "the window waits for the open bills";
        }
        released.complete();
        run(std::move(holding));
        ASSERT_TRUE(spinUntil([&] { return first.seen; }, std::chrono::seconds(30)));
        EXPECT_TRUE(first.pageWhole);
        EXPECT_EQ(first.tiles, c.lines);
        EXPECT_EQ(first.emptyBillShown, c.lines == 0);
        EXPECT_EQ(first.date, c.dateShown);
        EXPECT_EQ(first.olderDateStrip, c.activeDate != nullptr);
        for (const QWidget* top : lumbrisk::testing::shownLayers()) {
            EXPECT_FALSE(top->isVisible() && top->objectName() == "billingPage");
        }
        waitForHistory();
        _host.reset();
        spinEventLoop();
    }
}

}  // namespace
}  // namespace lumbrisk::testing
