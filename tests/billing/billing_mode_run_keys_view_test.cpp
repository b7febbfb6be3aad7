// A run is one run from its first key to the Enter that ends it, wherever
// its keys land meanwhile: a dialog opened from a dialog (or from the Tools
// menu) coming up in the middle of a scan takes its tail, and a scanner's
// Enter may come late behind its code. The scan is judged whole, where its
// first key went: it lands (or is named) once, answers nothing and leaves
// every field it reached as it was.
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "billing_mode_dialog_keys_support.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk::testing {
namespace {

const std::string kUnknown = "9990000000009";
const std::string kNotFound =
    ": No exact product or barcode found. Add this barcode to the correct product.";

class RunKeysTest : public DialogKeysTest {
protected:
    // The dialog answering over Billing Mode now (the top of a chain).
    QDialog* topDialog() { return qobject_cast<QDialog*>(dialogAnsweringOver(_host.get())); }
    // What the fields of `dialog` hold, each by its name.
    static std::vector<std::string> fieldTexts(const QWidget* dialog) {
        std::vector<std::string> texts;
        for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (!edit->objectName().startsWith(QLatin1String("qt_"))) {
                texts.push_back((edit->objectName() + '=' + edit->text()).toStdString());
            }
        }
        return texts;
    }
    // Every dialog over Billing Mode goes, the top one first, as Escape
    // would close it.
    void closeDialogs() {
        for (int i = 0; i < 6 && topDialog(); ++i) {
            topDialog()->reject();
            spinEventLoop();
        }
        QApplication::setActiveWindow(_host.get());
        spinEventLoop();
    }
    // The Tools menu, opened by a tap; its item of that name highlighted.
    QMenu* toolsMenuAt(const char* item) {
        auto* tools = _screen->findChild<QAbstractButton*>("desktopToolsButton");
        EXPECT_NE(tools, nullptr);
        QTimer::singleShot(0, tools, [tools] { tools->click(); });
        EXPECT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; },
                              std::chrono::seconds(5)));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu) {
            auto* action = menu->findChild<QAction*>(item);
            EXPECT_NE(action, nullptr) << item;
            menu->setActiveAction(action);
        }
        return menu;
    }
    static void sendKey(QWindow* to, char key) {
        QTest::keyClick(to, key == '\r' ? Qt::Key_Return : static_cast<Qt::Key>(key));
    }
};

// What a dialog comes up from, and the key that brings it up.
struct Opening {
    const char* name;
    // Gets there; gives the window that has the keys as the dialog is asked
    // for (the scan's first keys go there).
    std::function<QWindow*()> before;
    // The person's key that asks for the dialog, at their pace.
    std::function<void(QWindow*)> open;
    const char* dialog;
};

// A scan that starts just as a dialog is asked for from a dialog, a Tools
// item or a shortcut: its first keys go where the keys were until the
// dialog is up (none where it comes up with the key that asks for it, as a
// dialog drawn in its window does) and the rest to the new dialog, and the
// scanner may be held up in between. Wherever it is split, it is one line
// on the bill (an unknown code is named, whole), and the dialog is not
// answered. Its fields hold what they held, but for an unknown code typed
// wholly into a name field the dialog had focused: a name can be digits,
// so the field keeps it as a person's typing.
TEST_F(RunKeysTest, AScanSplitAsADialogComesUpFromADialogOrToolLandsWhole) {
    const auto toWindow = [this] { return window(); };
    const auto menuItem = [this](const char* item) {
        return [this, item]() -> QWindow* {
            QMenu* menu = toolsMenuAt(item);
            return menu ? menu->windowHandle() : nullptr;
        };
    };
    // Enter on the highlighted item: the menu goes, and the keys are the
    // window's again.
    const auto chooseItem = [this](QWindow*) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        pause();
        QTest::keyClick(menu, Qt::Key_Return);
    };
    const Opening openings[] = {
        {"the split payment from F9's payment dialog",
         [this]() -> QWindow* {
             pressToWindow(Qt::Key_F9);
             auto* paid = waitForDialog<QDialog>("paidPaymentDialog");
             if (!paid) {
                 return nullptr;
             }
             QApplication::setActiveWindow(paid);
             paid->findChild<QAbstractButton*>("upiButton")->setFocus(Qt::TabFocusReason);
             return paid->window()->windowHandle();
         },
         [this](QWindow* paid) {
             pause();
             QTest::keyClick(paid, Qt::Key_Space);
         },
         "upiSplitDialog"},
        {"slot settings by Ctrl+,", toWindow,
         [this](QWindow* to) {
             pause();
             QTest::keyClick(to, Qt::Key_Comma, Qt::ControlModifier);
         },
         "slotSettingsDialog"},
        {"Tools: Slot settings", menuItem("toolSlotSettings"), chooseItem, "slotSettingsDialog"},
        {"Tools: Printer settings", menuItem("toolPrinter"), chooseItem, "printerSettingsDialog"},
        {"Tools: Backup and restore", menuItem("toolBackup"), chooseItem, "backupRestoreSheet"},
        {"the borrower dialog by F10", toWindow,
         [this](QWindow* to) {
             pause();
             QTest::keyClick(to, Qt::Key_F10);
         },
         "creditBillDialog"},
    };
    const int count = static_cast<int>(kBread.size()) + 1;
    for (const Opening& o : openings) {
        for (int split = 0; split <= count; ++split) {
            for (const auto& [code, heldUp] :
                 {std::pair{kBread, false}, std::pair{kBread, true}, std::pair{kUnknown, false},
                  std::pair{kUnknown, true}}) {
                if (heldUp && (split == 0 || split >= count - 1)) {
                    continue;
                }
                const std::string keys = code + "\r";
                SCOPED_TRACE(std::string(o.name) + ", " + code +
                             ", keys before the dialog takes them: " + std::to_string(split) +
                             (heldUp ? ", then a pause" : ""));
                BillingPage& page = openPage({billLine("Tea", 1, 12)});
                page.productField()->setFocus();
                // A dialog that goes as it opens the next gives the keys back
                // to Billing Mode's window.
                const QPointer<QWindow> first = o.before();
                ASSERT_NE(first, nullptr);
                QDialog* under = topDialog();
                o.open(first);
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
                // Whether the dialog is up as each key comes, and what its
                // fields held when it came.
                QDialog* dialog = nullptr;
                std::vector<std::string> held;
                const auto noteDialog = [&] {
                    QDialog* top = topDialog();
                    if (!dialog && top && top != under) {
                        dialog = top;
                        held = fieldTexts(top);
                    }
                };
                noteDialog();
                if (dialog && split > 0 && (!heldUp || first != window())) {
                    // Up with the key that asked for it: every split is the
                    // scan typed wholly into it (held up in mid-code where
                    // the scanner stalls).
                    closeAll();
                    continue;
                }
                // A name field focused as the dialog came: an unknown code
                // typed wholly there is the field's.
                auto* named =
                    dialog ? qobject_cast<QLineEdit*>(QApplication::focusWidget()) : nullptr;
                const bool nameKeeps =
                    named && dialog->isAncestorOf(named) && code != kBread &&
                    (named->inputMethodHints() & Qt::ImhFormattedNumbersOnly) == 0;
                for (int i = 0; i < split; ++i) {
                    sendKey(first ? first.data() : window(), keys[static_cast<std::size_t>(i)]);
                    noteDialog();
                }
                ASSERT_TRUE(spinUntil(
                    [&] {
                        noteDialog();
                        return dialog != nullptr;
                    },
                    std::chrono::seconds(5)));
                if (o.dialog) {
                    ASSERT_EQ(dialog->objectName().toStdString(), o.dialog);
                }
                // The window system gives the new dialog the keys.
                QApplication::setActiveWindow(dialog);
                if (heldUp) {
                    _keyClockMs += kScannerKeyGapMs + 17;
                }
                for (int i = split; i < count; ++i) {
                    sendKey(dialog->window()->windowHandle(), keys[static_cast<std::size_t>(i)]);
                }
                spinEventLoop();
                EXPECT_EQ(topDialog(), dialog) << "the scan answered the dialog";
                if (topDialog() == dialog && nameKeeps) {
                    EXPECT_EQ(named->text().toStdString().find(code) != std::string::npos, true)
                        << named->text().toStdString();
                } else if (topDialog() == dialog) {
                    EXPECT_EQ(fieldTexts(dialog), held);
                }
                closeDialogs();
                // An unknown code is named and put back in the product field,
                // whole.
                const bool known = code == kBread;
                expectLines(known ? Lines{{"Tea", 1}, {"Bread", 1}} : Lines{{"Tea", 1}});
                settle(page);
                EXPECT_EQ(page.productField()->text().toStdString(),
                          known || nameKeeps ? "" : code);
                if (!known && !nameKeeps) {
                    EXPECT_EQ(snack().rfind(code + kNotFound, 0), 0u) << snack();
                }
                EXPECT_EQ(savedLines(), std::vector<std::string>{});
                closeAll();
            }
        }
    }
}

// A scanner held up in mid-code, once or more (a busy machine), types one
// code as several runs, on the payment question's button or into the
// split's "Cash paid": at its Enter, at once or late, the whole is one scan,
// and lands; the dialog is not answered and its field keeps what it held.
TEST_F(RunKeysTest, AScanHeldUpInMidCodeIsOneScan) {
    for (const bool split : {false, true}) {
        for (const std::vector<std::size_t>& stalls :
             {std::vector<std::size_t>{6}, std::vector<std::size_t>{4, 9}}) {
            for (const std::int64_t late : {0, 280}) {
                SCOPED_TRACE(std::string(split ? "the split" : "the payment question") + ", " +
                             std::to_string(stalls.size()) + " stalls, Enter " +
                             std::to_string(late) + " ms late");
                openPage({billLine("Tea", 1, 12)});
                pressToWindow(Qt::Key_F9);
                QDialog* dialog = waitForDialog<QDialog>("paidPaymentDialog");
                ASSERT_NE(dialog, nullptr);
                if (split) {
                    dialog->findChild<QAbstractButton*>("upiButton")->setFocus(Qt::TabFocusReason);
                    pause();
                    QTest::keyClick(window(), Qt::Key_Space);
                    dialog = waitForDialog<QDialog>("upiSplitDialog");
                    ASSERT_NE(dialog, nullptr);
                }
                const std::vector<std::string> held = fieldTexts(dialog);
                pause();
                for (std::size_t i = 0; i < kBread.size(); ++i) {
                    const bool stall = std::find(stalls.begin(), stalls.end(), i) != stalls.end();
                    _keyClockMs += i == 0 ? 0 : stall ? kScannerKeyGapMs + 30 : 2;
                    sendKey(window(), kBread[i]);
                }
                _keyClockMs += late > 0 ? late : 2;
                sendKey(window(), '\r');
                spinEventLoop();
                EXPECT_EQ(topDialog(), dialog) << "the scan answered the dialog";
                if (topDialog() == dialog) {
                    EXPECT_EQ(fieldTexts(dialog), held);
                }
                closeDialogs();
                expectLines({{"Tea", 1}, {"Bread", 1}});
                closeAll();
            }
        }
    }
}

// What the late Enter's run was.
enum class Typed { known, unknown, shortValue };

// A scanner's Enter held up behind its code (a wedge on a loaded machine),
// over each dialog and on Bills: behind a product's code it is that scan's
// Enter and the line lands; behind an unknown 13-digit code it is that
// scan's too, and the code is named; neither answers the dialog, presses the
// focused button or leaves the code in a field. Behind a short value, and
// behind an unknown code in a name (a name may be anything), it is the
// place's own Enter, and the value stays where it was typed.
// "UPI / Split" opens the split over the payment question, as its child, and
// the question stays up until the split is answered: there is no moment
// without one of them up for a scanner's keys to fall into. Both go then.
TEST_F(RunKeysTest, TheSplitComesUpOverThePaymentQuestionWhichStaysUntilItIsAnswered) {
    openPage({billLine("Tea", 1, 12)});
    pressToWindow(Qt::Key_F9);
    const QPointer<QDialog> paid = waitForDialog<QDialog>("paidPaymentDialog");
    ASSERT_TRUE(paid);
    QApplication::setActiveWindow(paid);
    paid->findChild<QAbstractButton*>("upiButton")->click();
    const QPointer<QDialog> split = waitForDialog<QDialog>("upiSplitDialog");
    ASSERT_TRUE(split);
    EXPECT_EQ(layerBelow(split), paid.data());
    EXPECT_FALSE(split->isWindow());
    for (int turn = 0; turn < 5; ++turn) {
        spinEventLoop();
    }
    EXPECT_TRUE(paid && paid->isVisible()) << "the question went before the split was answered";
    EXPECT_EQ(topDialog(), split.data());
    split->reject();
    EXPECT_TRUE(spinUntil([&] { return !paid || !paid->isVisible(); }, std::chrono::seconds(5)));
    EXPECT_EQ(topDialog(), nullptr);
    expectLines({{"Tea", 1}});
}

TEST_F(RunKeysTest, AnEnterLateBehindARunIsThatRunsWhereverItWasTyped) {
    int pressed = 0;
    struct Place {
        const char* name;
        std::string shortValue;
        // Gets there; gives the field typed into, if the keys go to one.
        std::function<QLineEdit*()> open;
        // On Bills, with its focused button counted.
        bool bills = false;
        // A name: it keeps a word typed fast, an unknown code too.
        bool nameField = false;
    };
    // The dialog a key brings up, with the keys; its field of that name
    // focused (none: where the dialog put the focus).
    const auto dialogBy = [this](Qt::Key key, Qt::KeyboardModifiers modifiers, const char* name,
                                 const char* fieldName) {
        return [=, this]() -> QLineEdit* {
            pressToWindow(key, modifiers);
            auto* dialog = waitForDialog<QDialog>(name);
            EXPECT_NE(dialog, nullptr) << name;
            if (!dialog) {
                return nullptr;
            }
            QApplication::setActiveWindow(dialog);
            auto* field = fieldName ? dialog->findChild<QLineEdit*>(fieldName) : nullptr;
            if (field) {
                field->setFocus();
            }
            return field;
        };
    };
    const auto splitCash = [this]() -> QLineEdit* {
        pressToWindow(Qt::Key_F9);
        auto* paid = waitForDialog<QDialog>("paidPaymentDialog");
        EXPECT_NE(paid, nullptr);
        paid->findChild<QAbstractButton*>("upiButton")->click();
        auto* split = waitForDialog<QDialog>("upiSplitDialog");
        EXPECT_NE(split, nullptr);
        QApplication::setActiveWindow(split);
        return split ? split->findChild<QLineEdit*>("cashField") : nullptr;
    };
    const Place places[] = {
        {"the payment dialog (F9)", "",
         dialogBy(Qt::Key_F9, Qt::NoModifier, "paidPaymentDialog", nullptr)},
        {"the split payment's Cash paid", "250", splitCash},
        {"slot settings' section name", "tea",
         dialogBy(Qt::Key_Comma, Qt::ControlModifier, "slotSettingsDialog", "sectionNameField"),
         false, true},
        {"Printer settings (Ctrl+P)", "",
         dialogBy(Qt::Key_P, Qt::ControlModifier, "printerSettingsDialog", nullptr)},
        {"the borrower's name (F10)", "Ravi",
         dialogBy(Qt::Key_F10, Qt::NoModifier, "creditBillDialog", "nameField"), false, true},
        {"Bills' first button", "tea",
         [this, &pressed]() -> QLineEdit* {
             pressToWindow(Qt::Key_2, Qt::ControlModifier);
             EXPECT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 1; },
                                   std::chrono::seconds(5)));
             auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
             EXPECT_NE(button, nullptr);
             if (button) {
                 QObject::connect(button, &QAbstractButton::clicked, [&pressed] { ++pressed; });
             }
             return nullptr;
         },
         true},
    };
    for (const Place& place : places) {
        for (const Typed typed : {Typed::known, Typed::unknown, Typed::shortValue}) {
            if (typed == Typed::shortValue && place.shortValue.empty()) {
                continue;
            }
            const std::string value = typed == Typed::known     ? kBread
                                      : typed == Typed::unknown ? kUnknown
                                                                : place.shortValue;
            for (const std::int64_t late : {2, 150, 300}) {
                SCOPED_TRACE(std::string(place.name) + ", " + value + ", Enter " +
                             std::to_string(late) + " ms late");
                pressed = 0;
                BillingPage& page = openPage({billLine("Tea", 1, 12)});
                page.productField()->setFocus();
                QLineEdit* field = place.open();
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
                QDialog* dialog = topDialog();
                const QString before = field ? field->text() : QString();
                pause();
                for (const char key : value) {
                    _keyClockMs += 2;
                    QTest::keyClick(QApplication::focusWidget(), key);
                }
                _keyClockMs += late;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                spinEventLoop();
                // What stays where it was typed: a short value, and an unknown
                // code in a name; its Enter is the place's own.
                const bool stays =
                    typed == Typed::shortValue || (typed == Typed::unknown && place.nameField);
                // A short word and its Enter at a scanner's own pace are a
                // scan on a button.
                const bool ownPaceShort =
                    typed == Typed::shortValue && late <= kScannerOwnGapMs && place.bills;
                if (dialog && !stays) {
                    EXPECT_EQ(topDialog(), dialog) << "the Enter answered the dialog";
                }
                if (field && topDialog() == dialog) {
                    if (stays) {
                        EXPECT_TRUE(field->text().endsWith(QString::fromStdString(value)))
                            << field->text().toStdString();
                    } else {
                        EXPECT_EQ(field->text(), before);
                    }
                }
                if (place.bills) {
                    EXPECT_EQ(pressed > 0, typed == Typed::shortValue && !ownPaceShort)
                        << "only a person's Enter presses the button";
                }
                closeDialogs();
                expectLines(typed == Typed::known ? Lines{{"Tea", 1}, {"Bread", 1}}
                                                  : Lines{{"Tea", 1}});
                const std::string message = snack();
                if (typed == Typed::unknown && !place.nameField) {
                    EXPECT_EQ(message.rfind(kUnknown + kNotFound, 0), 0u) << message;
                } else {
                    EXPECT_EQ(message.find("No exact product"), std::string::npos) << message;
                }
                closeAll();
            }
        }
    }
}

}  // namespace
}  // namespace lumbrisk::testing
