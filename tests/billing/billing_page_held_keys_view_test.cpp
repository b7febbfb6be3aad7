// No key is dropped: keys the window system sends while a question comes up
// or shows, and section keys pressed while a line is written, each act in
// the order typed, and every scan among them lands in its bill.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>
#include <algorithm>
#include <iterator>
#include <optional>

#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/views/slot_boards.h"
#include "billing_page_keys_support.h"

namespace lumbrisk::testing {
namespace {

// Every message shown while it lives, once each.
class MessagesShown final : public QObject {
public:
    explicit MessagesShown(std::vector<std::string>& shown) : _shown(shown) {
        qApp->installEventFilter(this);
    }
    ~MessagesShown() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* label = qobject_cast<QLabel*>(watched);
        if (event->type() == QEvent::Show && label && label->objectName() == "snackBar" &&
            !label->property("seen").toBool()) {
            label->setProperty("seen", true);
            _shown.push_back(label->text().toStdString());
        }
        return false;
    }

private:
    std::vector<std::string>& _shown;
};

class HeldKeysTest : public BillingPageKeysTest {
protected:
    // A scanner as the window system types: each key to the window that
    // has the keys when it comes, nothing in between.
    static void scanToWindow(QWindow* window, const std::string& code) {
        for (const char digit : code) {
            QTest::keyClick(window, static_cast<Qt::Key>(digit));
        }
        QTest::keyClick(window, Qt::Key_Return);
    }
    // Milk scanned while the store is held: its line's write waits.
    void scanMilkIntoAHeldWrite(QWindow* window) {
        pause();
        scanToWindow(window, kMilk);
        spinEventLoop();
        ASSERT_TRUE(controller().isMutatingDraft());
    }
    // Lets the held writes go and waits until Bill1 holds `want` with every
    // write ended, and every add of `page` when it is still the one shown.
    void releaseUntilLines(Completion& released, QCoro::Task<void> holding, const Lines& want,
                           BillingPage* page = nullptr) {
        released.complete();
        run(std::move(holding));
        ASSERT_TRUE(spinUntil(
            [&] {
                return linesOf(1) == want && !controller().isMutatingDraft() &&
                       (!page || !page->controller().isAddingItem());
            },
            std::chrono::seconds(20)));
    }
    void askLargeQuantity(BillingPage& page) {
        retype(page.quantityField(), "1500");
        page.productField()->setFocus();
        pause();
        for (const char digit : kMilk) {
            QTest::keyClick(page.productField(), digit);
        }
        QTest::keyClick(page.productField(), Qt::Key_Return);
        spinEventLoop();
    }
};

// A slot tapped while a line is written, between two scans: the screen
// takes no tap meanwhile, so the tap waits for the write, and the scan typed
// after it waits behind it and lands on the slot tapped.
TEST_F(HeldKeysTest, ASlotTappedWhileALineIsWrittenKeepsTheNextScansSlot) {
    BillingPage& page = openPage();
    Completion released;
    auto holding = holdStore(app().store, released);
    const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
    page.productField()->setFocus();
    QWindow* window = _host->windowHandle();
    ASSERT_NO_FATAL_FAILURE(scanMilkIntoAHeldWrite(window));
    pause();
    scanToWindow(window, kBread);
    QWidget* slotTwo = nullptr;
    for (auto* tile : page.findChildren<SlotTileView*>()) {
        if (tile->isVisible() && tile->slot() == 2) {
            slotTwo = tile;
        }
    }
    ASSERT_NE(slotTwo, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      slotTwo->mapTo(slotTwo->window(), slotTwo->rect().center()));
    pause();
    scanToWindow(window, kTea);
    spinEventLoop();
    ASSERT_NO_FATAL_FAILURE(
        releaseUntilLines(released, std::move(holding), Lines{{"Milk", 1}, {"Bread", 1}}, &page));
    ASSERT_TRUE(spinUntil([&] { return !linesOf(2).empty() && !controller().isMutatingDraft(); },
                          std::chrono::seconds(20)))
        << "Tea is on slot " << controller().selectedSlot() << "'s bill: "
        << (linesOf(1).size() > 2 ? linesOf(1)[2].first : std::string("(not on Bill1)"));
    EXPECT_EQ(linesOf(2), (Lines{{"Tea", 1}}));
    EXPECT_EQ(controller().selectedSlot(), 2);
    _host.reset();
    spinEventLoop();
}

// Taps on a line's + held behind a write and a section key each step it.
TEST_F(HeldKeysTest, HeldTapsOnALinesPlusEachStepIt) {
    for (const int taps : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(taps) + " taps");
        BillingPage& page = openPage();
        page.productField()->setFocus();
        QWindow* window = _host->windowHandle();
        for (const std::string& code : {kTea, kKiwiTwelve}) {
            pause();
            scanToWindow(window, code);
            settle(page);
        }
        ASSERT_EQ(linesOf(1), (Lines{{"Tea", 1}, {"Kiwi Twelve", 1}}));
        Completion released;
        auto holding = holdStore(app().store, released);
        const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
        pause();
        scanToWindow(window, kTea);
        spinEventLoop();
        ASSERT_TRUE(controller().isMutatingDraft());
        pause();
        QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
        for (int i = 0; i < taps; ++i) {
            QWidget* plus = lineButton(page, "Kiwi Twelve", "Increase quantity");
            ASSERT_NE(plus, nullptr);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                              plus->mapTo(plus->window(), plus->rect().center()));
            spinEventLoop(2);
        }
        ASSERT_NO_FATAL_FAILURE(releaseUntilLines(released, std::move(holding),
                                                  Lines{{"Tea", 2}, {"Kiwi Twelve", 1 + taps}}));
        _host.reset();
        spinEventLoop();
    }
}

// The question shows; before it takes the keys, the next scan reaches the
// window under it, which would be blocked for it: the scan is the next entry
// and lands after the answer; a key pressed on its own there answers.
TEST_F(HeldKeysTest, KeysSentToTheWindowUnderAQuestionAreNotLost) {
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        BillingPage& page = openPage();
        askLargeQuantity(page);
        QWindow* under = _host->windowHandle();
        // The question comes up as the wait ends; the window system has not
        // given it the keys yet.
        ASSERT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
        QCoreApplication::sendPostedEvents();
        auto* question = openDialog<LargeQuantityDialog>("largeQuantityDialog");
        ASSERT_NE(question, nullptr);
        pause();
        scanToWindow(under, kBread);
        spinEventLoop();
        ASSERT_NE(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr)
            << "the scan answered nothing";
        if (confirm) {
            question->checkBox()->setChecked(true);
            question->confirmButton()->click();
        } else {
            // Enter on its own, still sent to the window under it: Cancel.
            pause();
            QTest::keyClick(under, Qt::Key_Return);
        }
        QApplication::setActiveWindow(_host.get());
        spinEventLoop();
        settle(page);
        EXPECT_EQ(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
        EXPECT_EQ(linesOf(1),
                  confirm ? (Lines{{"Milk", 1500}, {"Bread", 1}}) : (Lines{{"Bread", 1}}));
        _host.reset();
        spinEventLoop();
    }
}

// A scan whose characters reached the product field just before the
// question came up, and whose Enter reaches the question: the Enter answers
// nothing, and the whole code is the next entry.
TEST_F(HeldKeysTest, AScanSplitByAQuestionComingUpIsOneEntry) {
    // The question comes up after the first character, or after all of them;
    // the rest go to the window under it, or to the question once it has
    // the keys.
    for (const auto& [split, toQuestion] : std::vector<std::pair<std::size_t, bool>>{
             {1, false}, {kBread.size(), false}, {1, true}, {kBread.size(), true}}) {
        SCOPED_TRACE(std::to_string(split) + (toQuestion ? " to the question" : " under it"));
        BillingPage& page = openPage();
        askLargeQuantity(page);
        QWindow* under = _host->windowHandle();
        pause();
        for (std::size_t i = 0; i < split; ++i) {
            QTest::keyClick(under, static_cast<Qt::Key>(kBread[i]));
        }
        ASSERT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
        QCoreApplication::sendPostedEvents();
        auto* question = openDialog<LargeQuantityDialog>("largeQuantityDialog");
        ASSERT_NE(question, nullptr);
        QWindow* rest = toQuestion ? question->window()->windowHandle() : under;
        for (std::size_t i = split; i < kBread.size(); ++i) {
            QTest::keyClick(rest, static_cast<Qt::Key>(kBread[i]));
        }
        QTest::keyClick(rest, Qt::Key_Return);
        spinEventLoop();
        ASSERT_NE(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr)
            << "the scan's Enter answered nothing";
        question->cancelButton()->click();
        QApplication::setActiveWindow(_host.get());
        spinEventLoop();
        settle(page);
        EXPECT_EQ(linesOf(1), (Lines{{"Bread", 1}}));
        _host.reset();
        spinEventLoop();
    }
}

// A tap on the window under the question does nothing while it shows.
TEST_F(HeldKeysTest, ATapUnderAQuestionDoesNothing) {
    BillingPage& page = openPage();
    askLargeQuantity(page);
    ASSERT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
    ASSERT_NE(waitForDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
    auto* paid = checkoutButton(page, "Paid");
    ASSERT_NE(paid, nullptr);
    QTest::mouseClick(_host->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      paid->mapTo(_host.get(), paid->rect().center()));
    spinEventLoop();
    EXPECT_EQ(openDialog<QDialog>("paidPaymentDialog"), nullptr);
    openDialog<LargeQuantityDialog>("largeQuantityDialog")->cancelButton()->click();
    QApplication::setActiveWindow(_host.get());
    settle(page);
}

// A section key pressed while lines are written waits for the writes and
// then acts, in order with the keys typed after it: Ctrl+2 alone goes to
// Bills once the lines are in; Ctrl+2, Ctrl+1 and a scan come back to
// Billing with the scan on the bill.
TEST_F(HeldKeysTest, SectionKeysWaitForTheLineWrites) {
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "Ctrl+2, Ctrl+1, scan" : "Ctrl+2");
        BillingPage& page = openPage();
        Completion released;
        auto holding = holdStore(app().store, released);
        const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
        page.productField()->setFocus();
        QWindow* window = _host->windowHandle();
        for (const std::string& code : {kMilk, kBread}) {
            pause();
            scanToWindow(window, code);
        }
        spinEventLoop();
        ASSERT_TRUE(controller().isMutatingDraft());
        pause();
        QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
        if (back) {
            pause();
            QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
            pause();
            scanToWindow(window, kTea);
        }
        spinEventLoop();
        EXPECT_EQ(controller().selectedSectionIndex(), 0) << "waiting for the writes";
        const Lines want =
            back ? Lines{{"Milk", 1}, {"Bread", 1}, {"Tea", 1}} : Lines{{"Milk", 1}, {"Bread", 1}};
        ASSERT_NO_FATAL_FAILURE(releaseUntilLines(released, std::move(holding), want));
        spinEventLoop();
        EXPECT_EQ(controller().selectedSectionIndex(), back ? 0 : 1);
        _host.reset();
        spinEventLoop();
    }
}

// A line is judged where the cashier is as it lands, not where it was
// typed: a scan waiting behind a line write lands after a section key held
// behind the write took the cashier to Bills, and is named there, once;
// with the bill still on screen no line is named.
TEST_F(HeldKeysTest, ALineIsNamedWhenItLandsOutOfSight) {
    for (const bool toBills : {true, false}) {
        SCOPED_TRACE(toBills ? "Ctrl+2 behind the write" : "the bill on screen");
        BillingPage& page = openPage();
        std::vector<std::string> shown;
        MessagesShown watch(shown);
        std::optional<std::int64_t> breadLandedOn;
        QObject::connect(&controller(), &BillingDashboardController::changed, _host.get(), [&] {
            const Lines lines = linesOf(1);
            if (!breadLandedOn && lines.size() == 2 && lines[1].first == "Bread") {
                breadLandedOn = controller().selectedSectionIndex();
            }
        });
        Completion released;
        auto holding = holdStore(app().store, released);
        const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
        page.productField()->setFocus();
        QWindow* window = _host->windowHandle();
        ASSERT_NO_FATAL_FAILURE(scanMilkIntoAHeldWrite(window));
        pause();
        scanToWindow(window, kBread);
        if (toBills) {
            pause();
            QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
        }
        spinEventLoop();
        ASSERT_NO_FATAL_FAILURE(
            releaseUntilLines(released, std::move(holding), Lines{{"Milk", 1}, {"Bread", 1}}));
        spinEventLoop();
        ASSERT_EQ(breadLandedOn, toBills ? 1 : 0);
        std::vector<std::string> named;
        std::copy_if(
            shown.begin(), shown.end(), std::back_inserter(named),
            [](const std::string& m) { return m.find(" added to ") != std::string::npos; });
        EXPECT_EQ(named, toBills ? std::vector<std::string>{"Bread added to Bill1."}
                                 : std::vector<std::string>{});
        _host.reset();
        spinEventLoop();
    }
}

// A code that names nothing, held behind a section key with a scan typed
// after it: when the write ends it is named, and it is not put back into the
// product field ahead of the scan the cashier had already typed (not even
// for a moment: the next key might be typed over it).
TEST_F(HeldKeysTest, AnUnknownCodeHeldBehindAWriteIsNotPutBackAheadOfTheScanAfterIt) {
    BillingPage& page = openPage();
    std::vector<std::string> shown;
    MessagesShown watch(shown);
    Completion released;
    auto holding = holdStore(app().store, released);
    const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
    page.productField()->setFocus();
    // The code's keys show it in the field as they are typed; a put-back
    // would show it a second time after its Enter emptied the field.
    int shownWhole = 0;
    QObject::connect(page.productField(), &QLineEdit::textChanged, _host.get(),
                     [&](const QString& text) { shownWhole += text == "8906999999999" ? 1 : 0; });
    QWindow* window = _host->windowHandle();
    ASSERT_NO_FATAL_FAILURE(scanMilkIntoAHeldWrite(window));
    pause();
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    const std::string unknown = "8906999999999";
    for (const std::string& code : {unknown, kBread}) {
        pause();
        scanToWindow(window, code);
    }
    spinEventLoop();
    ASSERT_NO_FATAL_FAILURE(
        releaseUntilLines(released, std::move(holding), Lines{{"Milk", 1}, {"Bread", 1}}, &page));
    settle(page);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& message) {
        return message.rfind(unknown + ": No exact product", 0) == 0;
    })) << "the code is named";
    EXPECT_EQ(shownWhole, 1) << "put back ahead of the scan after it";
    EXPECT_EQ(page.productField()->text(), "");
    _host.reset();
    spinEventLoop();
}

}  // namespace
}  // namespace lumbrisk::testing
