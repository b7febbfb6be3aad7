// Keys the window system sends to Billing Mode's window while a dialog is
// over it reach the road (no dialog blocks its window's keys), a held tap
// keeps what it meant, the platform's back key asks before Billing Mode
// closes, and a line landing out of sight is named.
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "billing/page/views/billing_counter.h"
#include "billing/views/slot_boards.h"
#include "billing_page_keys_support.h"
#include "dashboard_store_support.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/key_hold.h"
#include "ui/widgets/key_questions.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk::testing {
namespace {

class DialogKeysTest : public BillingPageKeysTest {
protected:
    QWindow* window() { return _host->windowHandle(); }
    // A scanner as the window system types: every key to the window under
    // the dialog (it has not given the dialog the keys yet).
    void scanToWindow(const std::string& code) {
        pause();
        for (const char digit : code) {
            QTest::keyClick(window(), static_cast<Qt::Key>(digit));
        }
        QTest::keyClick(window(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void pressToWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pause();
        QTest::keyClick(window(), key, modifiers);
        QCoreApplication::processEvents();
    }
    std::string snack() {
        const auto* label = _host->findChild<QLabel*>("snackBar");
        return label ? label->text().toStdString() : std::string();
    }
    // The products of the saved bills' lines, in order.
    std::vector<std::string> savedLines() {
        std::vector<std::string> names;
        for (const auto& bill : controller().storeSnapshot().bills) {
            for (const auto& line : bill->items) {
                names.push_back(line.productName);
            }
        }
        return names;
    }
    QDialog* shownDialog(const char* name) { return openDialog<QDialog>(name); }
    // The stored open bill of `slot`.
    Lines storedLines(std::int64_t slot) {
        Lines out;
        const BillingStoreSnapshot stored = run(app().store.load(BillingStoreLoadScope::full));
        for (const auto& draft : stored.drafts) {
            if (draft->slotNumber == slot) {
                for (const auto& line : draft->items) {
                    out.emplace_back(line.productName, static_cast<std::int64_t>(line.quantity));
                }
            }
        }
        return out;
    }
    BillingCounter& counter() {
        return *_screen->findChild<BillingCounter*>(QString(), Qt::FindDirectChildrenOnly);
    }
    void closeAll() {
        _host.reset();
        spinEventLoop();
    }
};

struct DialogCase {
    const char* name;
    // Opens the dialog; gives its object name.
    std::function<void()> open;
    const char* dialog;
    // Answers it (nothing: answering is closing it, as for the tools).
    std::function<void(QDialog&)> answer;
    // The open bill after the scan, when answered (the bill was saved with
    // Tea, the scan is the next bill) and when cancelled.
    Lines answered;
    std::vector<std::string> savedWhenAnswered;
};

// The dialog comes up on a key (or a tap); the scan that follows at once
// reaches the window under it, which Qt would block for a modal dialog. It
// is the counter's next entry, on the bill, whether the dialog is then
// answered or cancelled; it answers nothing.
TEST_F(DialogKeysTest, AScanRightAfterADialogComesUpLandsOnTheBill) {
    const auto click = [](const char* button) {
        return [button](QDialog& dialog) {
            auto* b = dialog.findChild<QAbstractButton*>(button);
            ASSERT_NE(b, nullptr) << button;
            b->click();
        };
    };
    // The payment answered, the bill is saved without printing.
    const auto pay = [](const char* button) {
        return [button](QDialog& dialog) {
            dialog.findChild<QAbstractButton*>(button)->click();
            auto* save = waitForDialog<QDialog>("saveBillConfirmation");
            ASSERT_NE(save, nullptr);
            save->findChild<QAbstractButton*>("saveOnlyButton")->click();
        };
    };
    const DialogCase cases[] = {
        {"F9",
         [this] { pressToWindow(Qt::Key_F9); },
         "paidPaymentDialog",
         pay("cashButton"),
         {{"Bread", 1}},
         {"Tea"}},
        {"F10",
         [this] { pressToWindow(Qt::Key_F10); },
         "creditBillDialog",
         [pay](QDialog& dialog) {
             retype(dialog.findChild<QLineEdit*>("nameField"), "Ravi");
             pay("saveButton")(dialog);
         },
         {{"Bread", 1}},
         {"Tea"}},
        {"the split payment",
         [this] {
             pressToWindow(Qt::Key_F9);
             auto* paid = waitForDialog<QDialog>("paidPaymentDialog");
             ASSERT_NE(paid, nullptr);
             paid->findChild<QAbstractButton*>("upiButton")->click();
         },
         "upiSplitDialog",
         pay("continueButton"),
         {{"Bread", 1}},
         {"Tea"}},
        // Answered, Billing Mode closes with the scan on the kept bill.
        {"the back arrow's close question",
         [this] { _screen->findChild<QAbstractButton*>("dashboardBack")->click(); },
         "confirmDialog",
         click("confirmButton"),
         {{"Tea", 1}, {"Bread", 1}},
         {}},
        {"a Tools item (Printer settings)",
         [this] { pressToWindow(Qt::Key_P, Qt::ControlModifier); },
         "printerSettingsDialog",
         nullptr,
         {{"Tea", 1}, {"Bread", 1}},
         {}},
        {"Ctrl+B",
         [this] { pressToWindow(Qt::Key_B, Qt::ControlModifier); },
         "backupRestoreSheet",
         nullptr,
         {{"Tea", 1}, {"Bread", 1}},
         {}},
    };
    for (const DialogCase& c : cases) {
        for (const bool answer : {true, false}) {
            if (answer && !c.answer) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (answer ? ", answered" : ", cancelled"));
            BillingPage& page = openPage({billLine("Tea", 1, 12)});
            page.productField()->setFocus();
            c.open();
            QDialog* dialog = waitForDialog<QDialog>(c.dialog);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialogAnsweringOver(_host.get()), dialog);
            scanToWindow(kBread);
            spinEventLoop();
            ASSERT_EQ(shownDialog(c.dialog), dialog) << "the scan answered nothing";
            if (answer) {
                c.answer(*dialog);
            } else {
                dialog->reject();
            }
            QApplication::setActiveWindow(_host.get());
            const Lines want = answer ? c.answered : Lines{{"Tea", 1}, {"Bread", 1}};
            if (answer && std::string(c.dialog) == "confirmDialog") {
                ASSERT_TRUE(spinUntil([&] { return !_openScreen; }, std::chrono::seconds(10)))
                    << "Billing Mode closed";
                EXPECT_EQ(storedLines(1), want);
                closeAll();
                continue;
            }
            EXPECT_TRUE(spinUntil(
                [&] { return linesOf(1) == want && !counter().controller().isAddingItem(); },
                std::chrono::seconds(10)));
            settle(page);
            EXPECT_EQ(linesOf(1), want);
            EXPECT_EQ(savedLines(), answer ? c.savedWhenAnswered : std::vector<std::string>{});
            EXPECT_EQ(_navigator->top(), _screen) << "Billing Mode stays";
            closeAll();
        }
    }
}

// F9 as a scan is already running: the window system sends the scan's
// first keys to Billing Mode's window and the rest, once it has given the
// payment dialog the keys, to the dialog; busy putting the dialog up, it may
// hold the scanner up there for longer than a scanner's gap. F9 may also
// wait for a line being written, so the first keys come before the dialog
// is up. Wherever the scan is split, and whether the dialog is closed by
// Escape before or after the entry's turn, the scan is one line on the bill
// and answers nothing.
TEST_F(DialogKeysTest, AScanSplitByThePaymentDialogLandsWholeWhereverItIsSplit) {
    const std::string keys = kBread + "\r";
    const int count = static_cast<int>(keys.size());
    const auto send = [](QWindow* to, char key) {
        QTest::keyClick(to, key == '\r' ? Qt::Key_Return : static_cast<Qt::Key>(key));
    };
    for (const bool writing : {false, true}) {
        for (const bool heldUp : {false, true}) {
            for (int split = 0; split <= count; ++split) {
                if (heldUp && (writing || split == 0 || split >= count - 1)) {
                    continue;
                }
                for (const bool escapeAtOnce : {true, false}) {
                    SCOPED_TRACE(std::string(writing ? "F9 behind a line write, " : "") +
                                 "keys before the dialog takes them: " + std::to_string(split) +
                                 (heldUp ? ", then a pause" : "") +
                                 (escapeAtOnce ? ", Escape at once" : ", Escape after the turn"));
                    BillingPage& page = openPage({billLine("Tea", 1, 12)});
                    page.productField()->setFocus();
                    Completion released;
                    std::optional<QCoro::Task<void>> holding;
                    const std::shared_ptr<void> releaseOnFailure(
                        nullptr, [&](void*) { released.complete(); });
                    Lines want{{"Tea", 1}, {"Bread", 1}};
                    if (writing) {
                        holding.emplace(holdStore(app().store, released));
                        scanToWindow(kMilk);
                        ASSERT_TRUE(spinUntil([&] { return controller().isMutatingDraft(); },
                                              std::chrono::seconds(5)));
                        want = {{"Tea", 1}, {"Milk", 1}, {"Bread", 1}};
                    }
                    pressToWindow(Qt::Key_F9);
                    for (int i = 0; i < split; ++i) {
                        send(window(), keys[static_cast<std::size_t>(i)]);
                    }
                    if (writing) {
                        released.complete();
                        run(std::move(*holding));
                    }
                    QDialog* dialog = waitForDialog<QDialog>("paidPaymentDialog");
                    ASSERT_NE(dialog, nullptr);
                    // The window system gives the dialog the keys.
                    QApplication::setActiveWindow(dialog);
                    if (heldUp) {
                        _keyClockMs += kScannerKeyGapMs + 17;
                    }
                    for (int i = split; i < count; ++i) {
                        send(dialog->windowHandle(), keys[static_cast<std::size_t>(i)]);
                    }
                    if (!escapeAtOnce) {
                        spinEventLoop();
                    }
                    ASSERT_EQ(shownDialog("paidPaymentDialog"), dialog) << "the scan answered";
                    pause();
                    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
                    QApplication::setActiveWindow(_host.get());
                    EXPECT_TRUE(spinUntil(
                        [&] {
                            return linesOf(1) == want && !counter().controller().isAddingItem() &&
                                   !controller().isMutatingDraft();
                        },
                        std::chrono::seconds(10)));
                    settle(page);
                    EXPECT_EQ(linesOf(1), want);
                    EXPECT_EQ(page.productField()->text(), QString());
                    EXPECT_EQ(savedLines(), std::vector<std::string>{});
                    closeAll();
                }
            }
        }
    }
}

// The platform's back key asks Billing Mode, as its back arrow does: on the
// Billing page and on Bills it shows "Close billing mode?" (a scan then is
// an entry, not an answer, and the question stays); with an entry waiting
// it does nothing; Billing Mode never closes unasked.
TEST_F(DialogKeysTest, TheBackKeyAsksBeforeBillingModeCloses) {
    const struct {
        const char* name;
        int section;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool entryWaiting;
        bool asks;
    } cases[] = {
        {"Alt+Left on Billing", 0, Qt::Key_Left, Qt::AltModifier, false, true},
        {"the Back key on Billing", 0, Qt::Key_Back, Qt::NoModifier, false, true},
        {"Alt+Left on Bills", 1, Qt::Key_Left, Qt::AltModifier, false, true},
        {"Alt+Left with an entry waiting", 0, Qt::Key_Left, Qt::AltModifier, true, false},
        // A back key of some platforms' lists, but a field's own.
        {"Backspace in the product field", 0, Qt::Key_Backspace, Qt::NoModifier, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        bindPlatformBackKey(_host.get(), _navigator);
        if (c.section == 1) {
            pressToWindow(Qt::Key_2, Qt::ControlModifier);
            ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 1; },
                                  std::chrono::seconds(5)));
        } else {
            page.productField()->setFocus();
        }
        Completion released;
        std::optional<QCoro::Task<void>> holding;
        if (c.entryWaiting) {
            holding.emplace(holdStore(app().store, released));
            scanToWindow(kMilk);
            ASSERT_TRUE(spinUntil([&] { return counter().controller().isAddingItem(); },
                                  std::chrono::seconds(5)));
        }
        pressToWindow(c.key, c.modifiers);
        spinEventLoop();
        EXPECT_EQ(_navigator->top(), _screen) << "closed unasked";
        QDialog* question = openDialog<QDialog>("confirmDialog");
        if (!c.asks) {
            EXPECT_EQ(question, nullptr);
        }
        if (c.entryWaiting) {
            released.complete();
            run(std::move(*holding));
        }
        if (c.asks) {
            ASSERT_NE(question, nullptr);
            const auto* title = question->findChild<QLabel*>("dialogTitle");
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text(), "Close billing mode?");
        }
        scanToWindow(kBread);
        const Lines want = c.entryWaiting ? Lines{{"Tea", 1}, {"Milk", 1}, {"Bread", 1}}
                                          : Lines{{"Tea", 1}, {"Bread", 1}};
        EXPECT_TRUE(spinUntil([&] { return linesOf(1) == want; }, std::chrono::seconds(10)));
        if (question) {
            EXPECT_EQ(openDialog<QDialog>("confirmDialog"), question) << "the scan answered";
            question->reject();
            QApplication::setActiveWindow(_host.get());
            spinEventLoop();
        }
        EXPECT_EQ(_navigator->top(), _screen);
        EXPECT_EQ(controller().selectedSectionIndex(), c.section);
        closeAll();
    }
}

// A tap held behind section keys during a line write keeps what it meant:
// slot 2's tile chooses slot 2 on the Billing page drawn anew at its turn,
// and the scan after it lands there. Behind Ctrl+2 alone the tile is not on
// screen at its turn: the tap chooses nothing, and the scan after it lands
// on the selected bill, named, also once Billing is back on screen.
TEST_F(DialogKeysTest, AHeldTapOnASlotTileChoosesThatSlotAtItsTurn) {
    const struct {
        const char* name;
        std::vector<Qt::Key> before;
        std::vector<Qt::Key> after;
        std::int64_t slot;
        int section;
    } cases[] = {
        {"Ctrl+2, Ctrl+1, the tap", {Qt::Key_2, Qt::Key_1}, {}, 2, 0},
        {"Ctrl+1, the tap", {Qt::Key_1}, {}, 2, 0},
        {"Ctrl+2, the tap", {Qt::Key_2}, {}, 1, 1},
        {"Ctrl+2, the tap, Ctrl+1", {Qt::Key_2}, {Qt::Key_1}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BillingPage& page = openPage();
        page.productField()->setFocus();
        SlotTileView* tile = nullptr;
        for (SlotTileView* each : _screen->findChildren<SlotTileView*>()) {
            if (each->isVisible() && each->slot() == 2) {
                tile = each;
            }
        }
        ASSERT_NE(tile, nullptr);
        const QPoint at = tile->mapTo(_host.get(), tile->rect().center());
        Completion released;
        auto holding = holdStore(app().store, released);
        const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
        for (const std::string& code : {kMilk, kBread}) {
            scanToWindow(code);
        }
        spinEventLoop();
        ASSERT_TRUE(controller().isMutatingDraft());
        for (const Qt::Key key : c.before) {
            pressToWindow(key, Qt::ControlModifier);
        }
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        for (const Qt::Key key : c.after) {
            pressToWindow(key, Qt::ControlModifier);
        }
        scanToWindow(kTea);
        spinEventLoop();
        EXPECT_EQ(controller().selectedSlot(), 1) << "the tap waits";
        released.complete();
        run(std::move(holding));
        ASSERT_TRUE(spinUntil(
            [&] {
                return linesOf(1).size() + linesOf(2).size() == 3 &&
                       !controller().isMutatingDraft() && !counter().controller().isAddingItem();
            },
            std::chrono::seconds(20)));
        spinEventLoop();
        EXPECT_EQ(controller().selectedSectionIndex(), c.section);
        EXPECT_EQ(controller().selectedSlot(), c.slot);
        if (c.slot == 2) {
            EXPECT_EQ(linesOf(1), (Lines{{"Milk", 1}, {"Bread", 1}}));
            EXPECT_EQ(linesOf(2), (Lines{{"Tea", 1}}));
        } else {
            EXPECT_EQ(linesOf(1), (Lines{{"Milk", 1}, {"Bread", 1}, {"Tea", 1}}));
            EXPECT_NE(snack().find("Tea added to"), std::string::npos) << snack();
        }
        closeAll();
    }
}

// A line that lands while a dialog covers the bill (Printer Settings opened
// from Tools) is named; over a small question the bill is in sight.
TEST_F(DialogKeysTest, ALineLandingUnderADialogCoveringTheBillIsNamed) {
    for (const bool covering : {true, false}) {
        SCOPED_TRACE(covering ? "covering" : "small");
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        page.productField()->setFocus();
        auto* dialog = new QDialog(_host.get());
        dialog->setObjectName("printerSettingsDialog");
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(new QPushButton("Close"));
        if (covering) {
            dialog->resize(_host->size());
        }
        showKeepingKeys(dialog);
        if (covering) {
            dialog->move(_host->geometry().topLeft());
        } else {
            dialog->move(_host->geometry().topLeft());
            dialog->resize(120, 60);
        }
        spinEventLoop();
        scanToWindow(kBread);
        ASSERT_TRUE(spinUntil([&] { return linesOf(1).size() == 2; }, std::chrono::seconds(10)));
        spinEventLoop();
        if (covering) {
            EXPECT_NE(snack().find("Bread added to"), std::string::npos) << snack();
        } else {
            EXPECT_EQ(snack().find("Bread added to"), std::string::npos) << snack();
        }
        dialog->close();
        closeAll();
    }
}

}  // namespace
}  // namespace lumbrisk::testing
