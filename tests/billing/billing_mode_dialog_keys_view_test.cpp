// Keys the window system sends to Billing Mode's window while a dialog is
// over it reach the road (no dialog blocks its window's keys), a held tap
// keeps what it meant, the platform's back key asks before Billing Mode
// closes, and a line landing out of sight is named.
#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "billing/page/views/billing_counter.h"
#include "billing/views/slot_boards.h"
#include "billing_mode_dialog_keys_support.h"
#include "dashboard_store_support.h"
#include "support/shown_layers.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/key_hold.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk::testing {
namespace {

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
            if (answer && std::string(c.dialog) == "confirmDialog") {
                // Closing is refused while an entry waits: the cashier answers
                // once the scan has landed behind the question.
                ASSERT_TRUE(spinUntil(
                    [&] {
                        return linesOf(1) == c.answered && !counter().controller().isAddingItem();
                    },
                    std::chrono::seconds(10)))
                    << "the scan lands while the close question shows";
            }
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

// "Save & Print" pressed with a scan right behind it, or a scan once the
// printing has failed (no printer is set up): the bill is saved, the scan
// answers nothing the printing shows, and once that is answered it is the
// next bill's line, whole.
TEST_F(DialogKeysTest, AScanWithSaveAndPrintIsTheNextBillsLine) {
    for (const bool withThePress : {true, false}) {
        SCOPED_TRACE(withThePress ? "scanned with the press" : "scanned over the failed print");
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        page.productField()->setFocus();
        pressToWindow(Qt::Key_F9);
        auto* paid = waitForDialog<QDialog>("paidPaymentDialog");
        ASSERT_NE(paid, nullptr);
        paid->findChild<QAbstractButton*>("cashButton")->click();
        auto* save = waitForDialog<QDialog>("saveBillConfirmation");
        ASSERT_NE(save, nullptr);
        save->findChild<QAbstractButton*>("saveAndPrintButton")->setFocus(Qt::TabFocusReason);
        pressToWindow(Qt::Key_Space);
        if (!withThePress) {
            ASSERT_NE(waitForDialog<QDialog>("savedPrintFailureDialog"), nullptr);
        }
        scanToWindow(kBread);
        QDialog* failed = waitForDialog<QDialog>("savedPrintFailureDialog");
        ASSERT_NE(failed, nullptr);
        spinEventLoop();
        ASSERT_EQ(shownDialog("savedPrintFailureDialog"), failed) << "the scan answered it";
        EXPECT_EQ(savedLines(), std::vector<std::string>{"Tea"});
        failed->findChild<QAbstractButton*>("okButton")->click();
        expectLines({{"Bread", 1}});
        settle(page);
        EXPECT_EQ(savedLines(), std::vector<std::string>{"Tea"});
        EXPECT_EQ(page.productField()->text(), QString());
        closeAll();
    }
}

// "Manual Backup" pressed with a scan right behind it, or a scan typed into
// its file chooser once up: the scan is the bill's line, and the chooser
// keeps the name it offered, saving nothing at the scan's Enter.
TEST_F(DialogKeysTest, AScanAsTheBackupChooserComesUpIsTheBillsLineAndNamesNoFile) {
    const auto chooser = []() -> QFileDialog* {
        for (QWidget* layer : shownLayers()) {
            if (auto* files = qobject_cast<QFileDialog*>(layer); files && files->isVisible()) {
                return files;
            }
        }
        return nullptr;
    };
    for (const bool withThePress : {true, false}) {
        SCOPED_TRACE(withThePress ? "scanned with the press" : "scanned into the chooser");
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        page.productField()->setFocus();
        pressToWindow(Qt::Key_B, Qt::ControlModifier);
        auto* sheet = waitForDialog<QDialog>("backupRestoreSheet");
        ASSERT_NE(sheet, nullptr);
        sheet->findChild<QAbstractButton*>("manualBackupButton")->setFocus(Qt::TabFocusReason);
        pressToWindow(Qt::Key_Space);
        if (!withThePress) {
            ASSERT_TRUE(spinUntil([&] { return chooser() != nullptr; }, std::chrono::seconds(10)));
        }
        scanToWindow(kBread);
        expectLines({{"Tea", 1}, {"Bread", 1}});
        spinEventLoop();
        QFileDialog* files = chooser();
        ASSERT_NE(files, nullptr) << "the scan's Enter answered the chooser";
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().startsWith(QStringLiteral("lumbrisk_billing_backup_")) &&
                    !name->text().contains(QString::fromStdString(kBread)))
            << name->text().toStdString();
        EXPECT_EQ(snack().find(kBread), std::string::npos) << snack();
        closeAll();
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
                        send(dialog->window()->windowHandle(), keys[static_cast<std::size_t>(i)]);
                    }
                    if (!escapeAtOnce) {
                        spinEventLoop();
                    }
                    ASSERT_EQ(shownDialog("paidPaymentDialog"), dialog) << "the scan answered";
                    pause();
                    QTest::keyClick(dialog->window()->windowHandle(), Qt::Key_Escape);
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

// A scan begun in the product field as the billing date's picker comes up
// lands on the bill, whole; the digits its calendar took pick no date, and
// the picker stays until the cashier answers it.
TEST_F(DialogKeysTest, AScanSplitByTheDatePickerLandsWholeAndPicksNoDate) {
    const std::string keys = kBread + "\r";
    const int count = static_cast<int>(keys.size());
    for (const int split : {1, 9, count - 1}) {
        SCOPED_TRACE("keys before the picker takes them: " + std::to_string(split));
        BillingPage& page = openPage();
        page.productField()->setFocus();
        const Timestamp day = controller().activeBillingDate();
        pressToWindow(Qt::Key_D, Qt::ControlModifier);
        for (int i = 0; i < split; ++i) {
            QTest::keyClick(window(), static_cast<Qt::Key>(keys[static_cast<std::size_t>(i)]));
        }
        QDialog* picker = waitForDialog<QDialog>("datePickerDialog");
        ASSERT_NE(picker, nullptr);
        // The window system gives the picker the keys.
        QApplication::setActiveWindow(picker);
        for (int i = split; i < count; ++i) {
            const char key = keys[static_cast<std::size_t>(i)];
            QTest::keyClick(picker->window()->windowHandle(),
                            key == '\r' ? Qt::Key_Return : static_cast<Qt::Key>(key));
        }
        spinEventLoop();
        EXPECT_EQ(shownDialog("datePickerDialog"), picker) << "the scan answered the picker";
        pause();
        QTest::keyClick(picker->window()->windowHandle(), Qt::Key_Escape);
        QApplication::setActiveWindow(_host.get());
        EXPECT_TRUE(spinUntil(
            [&] {
                return linesOf(1) == Lines{{"Bread", 1}} &&
                       !counter().controller().isAddingItem() && !controller().isMutatingDraft();
            },
            std::chrono::seconds(10)));
        settle(page);
        EXPECT_EQ(linesOf(1), (Lines{{"Bread", 1}}));
        EXPECT_TRUE(controller().activeBillingDate() == day);
        closeAll();
    }
}

// A scanner's Enter held up behind its code (sent apart from the digits, or
// on a loaded machine) is still that scan's Enter when the run names a
// product's code: under the payment dialog, however it came up around the
// digits, the scan is the next entry and answers nothing; on the page it is
// the product field's entry, once; on Bills it is an entry and presses no
// button. A person's typing, a held key and a run naming no code keep a
// late Enter the person's, as before.
TEST_F(DialogKeysTest, AScansEnterHeldUpBehindItsCodeStillEndsTheScan) {
    enum class At { paymentDialog, productField, linePlus, billsButton };
    struct Case {
        std::string name;
        At at;
        // Digits typed before F9's dialog takes the keys.
        int split = 0;
        std::string code = kBread;
        std::int64_t keyGap = 0;
        // A digit auto-repeated (a key held down), or -1.
        int heldAt = -1;
        std::int64_t enterAfter = 0;
        bool lands = true;
        // An unknown code's Enter is still its scan's: the code is named.
        bool named = false;
    };
    const std::int64_t personsGap = kScannerKeyGapMs + 1;
    std::vector<Case> cases;
    const int digits = static_cast<int>(kBread.size());
    for (const int split : {0, digits / 2, digits}) {
        for (const std::int64_t late : {60, 200, 1000}) {
            cases.push_back({"payment dialog up after " + std::to_string(split) +
                                 " digits, Enter " + std::to_string(late) + " ms late",
                             At::paymentDialog, split, kBread, 0, -1, late});
        }
    }
    cases.push_back({"a person's digits on the payment dialog", At::paymentDialog, 0, kBread,
                     personsGap, -1, personsGap, false});
    cases.push_back({"a person's digits on the payment dialog, Enter late", At::paymentDialog, 0,
                     kBread, personsGap, -1, 1000, false});
    cases.push_back({"a held digit on the payment dialog, Enter late", At::paymentDialog, 0, kBread,
                     0, 5, 200, false});
    cases.push_back({"a run naming no code on the payment dialog, Enter late", At::paymentDialog, 0,
                     "8900000000099", 0, -1, 200, false, true});
    cases.push_back({"the product field, Enter late", At::productField, 0, kBread, 0, -1, 200});
    cases.push_back({"a line's +, Enter late", At::linePlus, 0, kBread, 0, -1, 200});
    cases.push_back({"Bills' first button, Enter late", At::billsButton, 0, kBread, 0, -1, 200});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        page.productField()->setFocus();
        QDialog* dialog = nullptr;
        QWidget* button = nullptr;
        if (c.at == At::linePlus) {
            button = lineButton(page, "Tea", "Increase quantity");
        } else if (c.at == At::billsButton) {
            pressToWindow(Qt::Key_2, Qt::ControlModifier);
            ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 1; },
                                  std::chrono::seconds(5)));
            button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        }
        int pressed = 0;
        if (button) {
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(button->hasFocus());
            QObject::connect(qobject_cast<QAbstractButton*>(button), &QAbstractButton::clicked,
                             [&] { ++pressed; });
        }
        QWindow* to = window();
        const auto openPayment = [&] {
            dialog = waitForDialog<QDialog>("paidPaymentDialog");
            ASSERT_NE(dialog, nullptr);
            // The window system gives the dialog the keys.
            QApplication::setActiveWindow(dialog);
            to = dialog->window()->windowHandle();
        };
        if (c.at == At::paymentDialog) {
            pressToWindow(Qt::Key_F9);
        } else {
            pause();
        }
        for (int i = 0; i < static_cast<int>(c.code.size()); ++i) {
            if (c.at == At::paymentDialog && i == c.split) {
                openPayment();
            }
            const char digit = c.code[static_cast<std::size_t>(i)];
            // A held key repeats first after the keyboard's delay.
            _keyClockMs += i == 0 ? 0 : (i == c.heldAt ? 2 * kFirstRepeatDelayMs : c.keyGap);
            if (i == c.heldAt) {
                QKeyEvent held(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier,
                               QString(QChar(digit)), true);
                QCoreApplication::sendEvent(QApplication::focusWidget(), &held);
            } else {
                QTest::keyClick(to, static_cast<Qt::Key>(digit));
            }
        }
        if (c.at == At::paymentDialog && !dialog) {
            openPayment();
        }
        _keyClockMs += c.enterAfter;
        QTest::keyClick(to, Qt::Key_Return);
        spinEventLoop();
        if (dialog) {
            ASSERT_EQ(shownDialog("paidPaymentDialog"), dialog) << "the Enter answered";
            pause();
            QTest::keyClick(dialog->window()->windowHandle(), Qt::Key_Escape);
            QApplication::setActiveWindow(_host.get());
        }
        const Lines want = c.lands ? Lines{{"Tea", 1}, {"Bread", 1}} : Lines{{"Tea", 1}};
        EXPECT_TRUE(
            spinUntil([&] { return linesOf(1) == want && !counter().controller().isAddingItem(); },
                      std::chrono::seconds(10)));
        // (On Bills the Billing page that was opened is gone.)
        if (auto* shown = qobject_cast<BillingPage*>(_screen->currentPage())) {
            settle(*shown);
        }
        EXPECT_EQ(linesOf(1), want);
        EXPECT_EQ(savedLines(), std::vector<std::string>{});
        EXPECT_EQ(pressed, 0) << "the Enter pressed the focused button";
        if (c.named) {
            // Named, and put back in the product field as an entry that
            // found nothing is.
            EXPECT_EQ(snack().rfind(c.code + ": No exact product", 0), 0u) << snack();
            EXPECT_EQ(page.productField()->text().toStdString(), c.code);
        } else if (c.at == At::billsButton) {
            EXPECT_NE(snack().find("Bread added to"), std::string::npos) << snack();
        } else {
            EXPECT_EQ(page.productField()->text(), QString());
        }
        closeAll();
    }
}

// The platform's back key asks Billing Mode, as its back arrow does: on the
// Billing page and on Bills it shows "Close billing mode?" (a scan then is
// an entry, not an answer, and the question stays); with an entry waiting
// it asks nothing and says why; Billing Mode never closes unasked.
TEST_F(DialogKeysTest, TheBackKeyAsksBeforeBillingModeCloses) {
    const struct {
        const char* name;
        int section;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool entryWaiting;
        bool asks;
        // The message shown as the key is pressed; "" for none.
        const char* says = "";
    } cases[] = {
        {"Alt+Left on Billing", 0, Qt::Key_Left, Qt::AltModifier, false, true},
        {"the Back key on Billing", 0, Qt::Key_Back, Qt::NoModifier, false, true},
        {"Alt+Left on Bills", 1, Qt::Key_Left, Qt::AltModifier, false, true},
        {"Alt+Left with an entry waiting", 0, Qt::Key_Left, Qt::AltModifier, true, false,
         "An item is still being added."},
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
            EXPECT_EQ(snack(), c.says);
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

// "Close" with an entry still waiting keeps the question and says why over
// it, below its buttons at 1024×600, also as the question grows; once the
// entry has landed, "Close" closes.
TEST_F(DialogKeysTest, CloseWithAnEntryWaitingSaysWhyOverTheQuestion) {
    BillingPage& page = openPage({billLine("Tea", 1, 12)}, {}, 1024);
    _host->resize(1024, 600);
    spinEventLoop();
    page.productField()->setFocus();
    _screen->findChild<QAbstractButton*>("dashboardBack")->click();
    QDialog* question = waitForDialog<QDialog>("confirmDialog");
    ASSERT_NE(question, nullptr);
    Completion released;
    QCoro::Task<void> holding = holdStore(app().store, released);
    scanToWindow(kMilk);
    ASSERT_TRUE(
        spinUntil([&] { return counter().controller().isAddingItem(); }, std::chrono::seconds(5)));
    auto* close = question->findChild<QPushButton*>("confirmButton");
    ASSERT_NE(close, nullptr);
    close->click();
    spinEventLoop();
    EXPECT_EQ(shownDialog("confirmDialog"), question) << "the question went";
    const auto* message = question->findChild<QLabel*>("snackBar");
    ASSERT_NE(message, nullptr) << "refused in silence";
    EXPECT_EQ(message->text(), "An item is still being added.");
    EXPECT_EQ(_navigator->top(), _screen);
    const auto belowTheButtons = [&](const char* when) {
        SCOPED_TRACE(when);
        spinEventLoop();
        const QRect buttons(close->mapTo(question, QPoint(0, 0)), close->size());
        EXPECT_GT(message->geometry().top(), buttons.bottom());
        EXPECT_TRUE(question->rect().contains(message->geometry()));
    };
    belowTheButtons("as it shows");
    question->resize(question->width(), question->height() + 90);
    belowTheButtons("the question grown");

    released.complete();
    run(std::move(holding));
    ASSERT_TRUE(spinUntil(
        [&] {
            return linesOf(1) == Lines{{"Tea", 1}, {"Milk", 1}} &&
                   !counter().controller().isAddingItem();
        },
        std::chrono::seconds(10)));
    close->click();
    EXPECT_TRUE(spinUntil([&] { return !_openScreen; }, std::chrono::seconds(10)))
        << "Billing Mode closed";
    closeAll();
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

// A held tap on a bill's line or on a section's button keeps what it meant
// when the page is drawn anew before its turn: the "+" of Bread, tapped in
// the copy shown first (the line added last), steps Bread at its turn,
// although Milk, landing meanwhile, is shown there then, also when an entry
// still waits to be added at its turn. Behind Ctrl+2 alone
// the line is not on screen at its turn: it steps nothing, and the scan
// after it is named. A section's button opens its section at its turn (its
// search then takes the scan typed after the tap).
TEST_F(DialogKeysTest, AHeldTapOnALineOrASectionButtonKeepsWhatItMeant) {
    const struct {
        const char* name;
        bool line;  // else the Products button of the compact bottom bar
        std::vector<Qt::Key> before;
        Lines want;
        int section;
        // A scan whose entry waits behind the held write, typed before the
        // keys.
        std::string waiting = {};
    } cases[] = {
        {"a line, behind Ctrl+2, Ctrl+1",
         true,
         {Qt::Key_2, Qt::Key_1},
         {{"Tea", 1}, {"Bread", 2}, {"Milk", 1}, {"Tea", 1}},
         BillingDashboardSection::billing},
        // The step waits for the entry still to be added, then steps Bread.
        {"a line, behind an entry waiting for the write and Ctrl+1",
         true,
         {Qt::Key_1},
         {{"Tea", 1}, {"Bread", 2}, {"Milk", 2}, {"Tea", 1}},
         BillingDashboardSection::billing,
         kMilk},
        {"a line, behind Ctrl+2",
         true,
         {Qt::Key_2},
         {{"Tea", 1}, {"Bread", 1}, {"Milk", 1}, {"Tea", 1}},
         BillingDashboardSection::billsAndReturns},
        // The scan after the tap is typed into the Products search.
        {"a section's button, behind Ctrl+2, Ctrl+1",
         false,
         {Qt::Key_2, Qt::Key_1},
         {{"Tea", 1}, {"Bread", 1}, {"Milk", 1}},
         BillingDashboardSection::products},
        {"a section's button, behind Ctrl+2",
         false,
         {Qt::Key_2},
         {{"Tea", 1}, {"Bread", 1}, {"Milk", 1}},
         BillingDashboardSection::products},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BillingPage& page = openPage({billLine("Tea", 1, 12)}, {}, c.line ? 1280 : 900);
        page.productField()->setFocus();
        scanToWindow(kBread);
        ASSERT_TRUE(spinUntil(
            [&] {
                return linesOf(1) == Lines{{"Tea", 1}, {"Bread", 1}};
            },
            std::chrono::seconds(10)));
        settle(page);
        QWidget* target = nullptr;
        if (c.line) {
            // The first shown: the copy of the line added last.
            for (CurrentBillList* list : page.findChildren<CurrentBillList*>()) {
                for (BillItemTile* tile : list->tiles()) {
                    if (!target && list->isVisible() && tile->isVisible() &&
                        tile->text().name == "Bread") {
                        for (QToolButton* b : tile->findChildren<QToolButton*>("billIconButton")) {
                            if (b->toolTip() == QLatin1String("Increase quantity")) {
                                target = b;
                            }
                        }
                    }
                }
            }
        } else {
            target = findVisible<QWidget>(_screen, "bottomNavItem3");
        }
        ASSERT_NE(target, nullptr);
        const QPoint at = target->mapTo(_host.get(), target->rect().center());
        Completion released;
        auto holding = holdStore(app().store, released);
        const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
        scanToWindow(kMilk);
        spinEventLoop();
        ASSERT_TRUE(controller().isMutatingDraft());
        if (!c.waiting.empty()) {
            scanToWindow(c.waiting);
        }
        for (const Qt::Key key : c.before) {
            pressToWindow(key, Qt::ControlModifier);
        }
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        scanToWindow(kTea);
        spinEventLoop();
        released.complete();
        run(std::move(holding));
        ASSERT_TRUE(spinUntil(
            [&] {
                return linesOf(1) == c.want && !controller().isMutatingDraft() &&
                       !counter().controller().isAddingItem();
            },
            std::chrono::seconds(20)))
            << ::testing::PrintToString(linesOf(1));
        spinEventLoop();
        EXPECT_EQ(linesOf(1), c.want);
        EXPECT_EQ(controller().selectedSectionIndex(), c.section);
        if (c.line && c.section != BillingDashboardSection::billing) {
            EXPECT_NE(snack().find("Tea added to"), std::string::npos) << snack();
        }
        closeAll();
    }
}

// Counts the wheel turns that reach the widgets of one window, not those of
// a dialog drawn in it or the scrim under that dialog.
class WheelCount final : public QObject {
public:
    explicit WheelCount(QWidget* window) : _window(window) { qApp->installEventFilter(this); }
    ~WheelCount() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Wheel && widget && layerOf(widget) == _window &&
            widget->objectName() != QLatin1String("dialogScrim")) {
            ++count;
        }
        return false;
    }

private:
    QWidget* _window;
};

// A dialog drawn over Billing Mode's window blocks its wheel as a modal one
// would (the bill under it does not scroll), and has its keys: a scan the
// window system sends to the window reaches the dialog, lands on the bill
// and answers nothing. So for a dialog of the window, one shown without a
// parent (over the active window, not application-modal) and a file chooser.
TEST_F(DialogKeysTest, ADialogOverTheWindowBlocksItsWheelButNotItsKeys) {
    const auto ownDialog = [](QWidget* parent) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName("ownDialog");
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(new QPushButton("Close"));
        showInWindow(dialog);
        return dialog;
    };
    const struct {
        const char* name;
        const char* dialog;  // none: the window alone, whose wheel turns
    } cases[] = {
        {"no dialog", nullptr},
        {"a dialog of the window", "ownDialog"},
        {"a dialog without a parent", "ownDialog"},
        {"a file chooser", "openFileDialog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        page.productField()->setFocus();
        std::optional<QCoro::Task<QString>> choosing;
        const std::string name = c.name;
        if (name == "a dialog of the window") {
            ownDialog(_host.get());
        } else if (name == "a dialog without a parent") {
            ownDialog(nullptr);
        } else if (name == "a file chooser") {
            choosing.emplace(
                askOpenFileName(_host.get(), "Restore billing backup", "JSON (*.json)"));
        }
        QDialog* dialog = c.dialog ? waitForDialog<QDialog>(c.dialog) : nullptr;
        if (c.dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialogAnsweringOver(_host.get()), dialog);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "blocks every window";
            EXPECT_FALSE(dialog->isWindow());
        }
        spinEventLoop();
        WheelCount wheels(_host.get());
        auto* list = findVisible<CurrentBillList>(&page, QString());
        ASSERT_NE(list, nullptr);
        const QPointF at = list->mapTo(_host.get(), list->rect().center());
        QWheelEvent wheel(at, _host->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window(), &wheel);
        spinEventLoop();
        if (dialog) {
            EXPECT_EQ(wheels.count, 0);
        } else {
            EXPECT_GT(wheels.count, 0);
        }
        scanToWindow(kBread);
        EXPECT_TRUE(spinUntil(
            [&] {
                return linesOf(1) == Lines{{"Tea", 1}, {"Bread", 1}};
            },
            std::chrono::seconds(10)));
        if (dialog) {
            EXPECT_EQ(openDialog<QDialog>(c.dialog), dialog) << "the scan answered it";
            dialog->reject();
        }
        if (choosing) {
            EXPECT_TRUE(run(std::move(*choosing)).isEmpty());
        }
        QApplication::setActiveWindow(_host.get());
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
        showInWindow(dialog);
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
