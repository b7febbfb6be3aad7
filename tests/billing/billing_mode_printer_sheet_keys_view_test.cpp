// Printer Settings over Billing Mode: its scanner test keeps every scan it
// is given, and the receipt designer opened from it goes on Billing Mode's
// own screens, blocking no window; a scan typed as the designer comes up is
// the counter's, whole.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWindow>
#include <string>
#include <vector>

#include "billing/page/views/billing_counter.h"
#include "billing_mode_dialog_keys_support.h"
#include "designer/views/print_template_designer_screen.h"
#include "startup_ui_support.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk::testing {
namespace {

class PrinterSheetKeysTest : public DialogKeysTest {
protected:
    // Printer Settings opened as the cashier does, with Ctrl+P.
    QDialog* openPrinterSettings() {
        pause();
        QTest::keyClick(_host->windowHandle(), Qt::Key_P, Qt::ControlModifier);
        return waitForDialog<QDialog>("printerSettingsDialog", 10000);
    }
    // A scanner typing `code` and its Enter where the focus is.
    static void scan(const std::string& code) {
        for (const char digit : code) {
            QTest::keyClick(QApplication::focusWidget(), digit);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

// The scanner test answers a product's code as it answers any other, over
// the Billing page as over another section: the scan never reaches the bill.
TEST_F(PrinterSheetKeysTest, TheScannerTestKeepsEveryScanWhereverItIsOpened) {
    const std::string unknown = "4006381333931";
    for (const int section : {0, 1}) {
        for (const std::string& code : {kBread, unknown}) {
            SCOPED_TRACE("section " + std::to_string(section) + ", " + code);
            BillingPage& page = openPage({billLine("Tea", 1, 12)});
            if (section != 0) {
                pause();
                QTest::keyClick(_host->windowHandle(), Qt::Key_2, Qt::ControlModifier);
                ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 1; },
                                      std::chrono::seconds(5)));
            } else {
                page.productField()->setFocus();
            }
            QDialog* dialog = openPrinterSettings();
            ASSERT_NE(dialog, nullptr);
            auto* field = dialog->findChild<QLineEdit*>("scannerTestField");
            field->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
            pause();
            scan(code);
            spinEventLoop();
            EXPECT_EQ(dialog->findChild<QLabel*>("scannerStatus")->text().toStdString(),
                      "Last scan: " + code +
                          ". Scan received. Enter/CR suffix is working for fast billing.");
            EXPECT_EQ(field->text(), "");
            EXPECT_EQ(linesOf(1), (Lines{{"Tea", 1}}));
            dialog->close();
            _host.reset();
            spinEventLoop();
        }
    }
}

// The Enter that ends a scan in the scanner test, or a person's value in any
// other field of the sheet, answers that field and presses none of the
// sheet's buttons ("Select" would put the printer list up over it).
TEST_F(PrinterSheetKeysTest, AnEnterInAFieldOfTheSheetPressesNoButton) {
    struct Case {
        const char* field;
        std::string typed;
        bool scanned;
    };
    const Case cases[] = {
        {"scannerTestField", kBread, true}, {"scannerTestField", "4006381333931", true},
        {"shopNameField", "Orvel", false},  {"mobileField", "98450", false},
        {"upiField", "shop@upi", false},    {"footerField", "Thanks", false}};
    BillingPage& page = openPage({billLine("Tea", 1, 12)});
    page.productField()->setFocus();
    QDialog* dialog = openPrinterSettings();
    ASSERT_NE(dialog, nullptr);
    int pressed = 0;
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        QObject::connect(button, &QAbstractButton::clicked, dialog, [&pressed] { ++pressed; });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ": " + c.typed);
        auto* field = dialog->findChild<QLineEdit*>(c.field);
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
        field->selectAll();
        pause();
        if (c.scanned) {
            scan(c.typed);
        } else {
            for (const char key : c.typed) {
                QTest::keyClick(field, key);
                pause();
            }
            QTest::keyClick(field, Qt::Key_Return);
        }
        spinEventLoop();
        EXPECT_EQ(pressed, 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(window) && window != dialog) {
                EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
            }
        }
        if (!c.scanned) {
            EXPECT_EQ(field->text().toStdString(), c.typed);
        }
    }
    EXPECT_EQ(linesOf(1), (Lines{{"Tea", 1}}));
    dialog->close();
    _host.reset();
    spinEventLoop();
}

// As the program does for every dialog (installDialogFirstFieldFocus, which
// a test cannot take back): `dialog` shown gets its first field after the
// frame.
class FirstFieldOnShow final : public QObject {
public:
    explicit FirstFieldOnShow(QWidget* dialog) : QObject(dialog) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            focusFirstFieldAfterFrame(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

// "Open Designer" pushes the designer on Billing Mode's screens: no window
// is blocked, Printer Settings waits behind it, a code scanned into its "X"
// field stays there, one scanned on its buttons presses none, a line landing
// under it is named, and once it closes Printer Settings is back with the
// keys on the button that opened it.
TEST_F(PrinterSheetKeysTest, TheDesignerGoesOnBillingModesScreensAndBlocksNothing) {
    BillingPage& page = openPage({billLine("Tea", 1, 12)});
    page.productField()->setFocus();
    QDialog* dialog = openPrinterSettings();
    ASSERT_NE(dialog, nullptr);
    new FirstFieldOnShow(dialog);
    auto* open = dialog->findChild<QAbstractButton*>("openDesigner_kot");
    ASSERT_NE(open, nullptr);
    open->setFocus(Qt::TabFocusReason);
    open->click();
    ASSERT_TRUE(spinUntil(
        [&] { return qobject_cast<PrintTemplateDesignerScreen*>(_navigator->top()) != nullptr; },
        std::chrono::seconds(5)));
    auto* designer = qobject_cast<PrintTemplateDesignerScreen*>(_navigator->top());
    spinEventLoop();
    EXPECT_EQ(designer->window(), _host.get());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(dialog->isVisible());
    // The keys are the designer's window's.
    EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == _host.get(); },
                          std::chrono::seconds(5)));

    designer->apply([](PrintTemplateDesignerState& state) { state._addElement("text"); });
    auto* x = designer->findChild<QLineEdit*>("designerFieldX");
    ASSERT_NE(x, nullptr);
    x->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(x->hasFocus());
    x->selectAll();
    pause();
    scan(kBread);
    spinEventLoop();
    EXPECT_EQ(linesOf(1), (Lines{{"Tea", 1}}));
    EXPECT_EQ(_navigator->top(), designer);
    EXPECT_EQ(x->text().toStdString(), kBread);
    // On its buttons a scan presses nothing and is named: the bill is under it.
    auto* save = designer->findChild<QAbstractButton*>("designerSave");
    save->setFocus(Qt::TabFocusReason);
    pause();
    scan(kBread);
    spinEventLoop();
    EXPECT_EQ(_navigator->top(), designer);
    EXPECT_EQ(linesOf(1), (Lines{{"Tea", 1}}));
    const auto* snack = _host->findChild<QLabel*>("snackBar");
    EXPECT_EQ(snack ? snack->text().toStdString() : std::string(),
              "Go back to the Billing page to scan products.");
    // An entry whose turn comes while the designer covers the bill is named.
    auto* counter = _screen->findChild<BillingCounter*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(counter, nullptr);
    counter->controller().enterScan(kBread);
    ASSERT_TRUE(spinUntil([&] { return linesOf(1).size() == 2; }, std::chrono::seconds(10)));
    spinEventLoop();
    snack = _host->findChild<QLabel*>("snackBar");
    ASSERT_NE(snack, nullptr);
    EXPECT_NE(snack->text().toStdString().find("Bread added to"), std::string::npos);
    EXPECT_TRUE(snack->isVisible());

    designer->findChild<QAbstractButton*>("designerBack")->click();
    ASSERT_TRUE(spinUntil([&] { return dialog->isVisible(); }, std::chrono::seconds(5)));
    EXPECT_EQ(_navigator->top(), _screen);
    EXPECT_TRUE(spinUntil([&] { return open->hasFocus(); }, std::chrono::seconds(5)));
    // Also once the sheet's first-field focus has had its turn.
    spinEventLoop();
    EXPECT_TRUE(open->hasFocus()) << "the focus went to "
                                  << QApplication::focusWidget()->objectName().toStdString();
    dialog->close();
    _host.reset();
    spinEventLoop();
}

// What the designer's fields hold, each by its name.
std::vector<std::string> designerFields(const QWidget* designer) {
    std::vector<std::string> texts;
    for (const QWidget* field : designer->findChildren<QWidget*>()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(field)) {
            texts.push_back((field->objectName() + '=' + line->text()).toStdString());
        } else if (const auto* text = qobject_cast<const QPlainTextEdit*>(field)) {
            texts.push_back((field->objectName() + '=' + text->toPlainText()).toStdString());
        }
    }
    return texts;
}

// The window system as the designer comes up: keys go to the window that
// has them. When Printer Settings gives them up to no window of ours (it
// hides while it has them), the keys typed then go nowhere until the
// designer's window takes them.
class KeysOnTheirWay final : public QObject {
public:
    explicit KeysOnTheirWay(QWidget* sheet) : _sheet(sheet) { sheet->installEventFilter(this); }
    bool lostKeys = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _sheet && event->type() == QEvent::WindowDeactivate &&
            !QApplication::activeWindow()) {
            lostKeys = true;
        }
        return false;
    }

private:
    QWidget* _sheet;
};

// Space on "Open Designer", and a scan at once: the window system sends the
// scan's first keys to Printer Settings, which has them until the designer's
// window takes them, and the rest to the designer (to its first field); the
// Enter may come at once or held up behind the code. Wherever it is split,
// the scan is judged where its first key went, over the page: it is the
// counter's entry, whole, named as it lands under the designer. Its Enter
// presses nothing and types no new line, and the designer's fields hold
// what they held. A scan typed wholly into the designer stays there, as a
// person's typing does. No key is lost on the way: Printer Settings goes
// only once the designer's window has the keys.
TEST_F(PrinterSheetKeysTest, AScanTypedAsTheDesignerComesUpIsTheCountersWhole) {
    const std::string unknown = "4006381333931";
    struct Case {
        std::string code;
        int split;
        std::int64_t enterLate;
    };
    const int count = static_cast<int>(kBread.size()) + 1;
    std::vector<Case> cases;
    for (int split = 0; split <= count; ++split) {
        for (const std::int64_t late : {0, 150, 300}) {
            cases.push_back({kBread, split, late});
        }
    }
    for (const int split : {1, count - 1, count}) {
        cases.push_back({unknown, split, 0});
        cases.push_back({unknown, split, 300});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code +
                     ", keys before the designer's window takes them: " + std::to_string(c.split) +
                     ", Enter " + std::to_string(c.enterLate) + " ms late");
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        page.productField()->setFocus();
        QDialog* sheet = openPrinterSettings();
        ASSERT_NE(sheet, nullptr);
        QApplication::setActiveWindow(sheet);
        auto* open = sheet->findChild<QAbstractButton*>("openDesigner_kot");
        ASSERT_NE(open, nullptr);
        open->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(open->hasFocus());
        const KeysOnTheirWay windowSystem(sheet);
        pause();
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Space);
        auto* designer = qobject_cast<PrintTemplateDesignerScreen*>(_navigator->top());
        ASSERT_NE(designer, nullptr) << "Space opened no designer";
        const std::vector<std::string> held = designerFields(designer);
        const std::string keys = c.code + "\r";
        const auto send = [&](QWindow* to, int i) {
            const char key = keys[static_cast<std::size_t>(i)];
            if (key == '\r') {
                _keyClockMs += c.enterLate;
            }
            QTest::keyClick(to, key == '\r' ? Qt::Key_Return : static_cast<Qt::Key>(key));
        };
        for (int i = 0; i < c.split; ++i) {
            send(sheet->windowHandle(), i);
        }
        // The designer's window takes the keys, as it asked.
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == _host.get(); },
                              std::chrono::seconds(5)));
        EXPECT_FALSE(windowSystem.lostKeys) << "Printer Settings went while it had the keys";
        for (int i = c.split + (windowSystem.lostKeys ? 1 : 0); i < count; ++i) {
            send(window(), i);
        }
        spinEventLoop();
        EXPECT_EQ(_navigator->top(), designer) << "the Enter pressed a button of the designer";
        EXPECT_FALSE(sheet->isVisible());
        if (c.split == 0) {
            // Typed into the designer: its own.
            EXPECT_EQ(linesOf(1), (Lines{{"Tea", 1}}));
            bool kept = false;
            for (const std::string& field : designerFields(designer)) {
                kept = kept || field.find(c.code) != std::string::npos;
            }
            EXPECT_TRUE(kept) << "the scan typed into the designer is not in its field";
        } else {
            EXPECT_EQ(designerFields(designer), held);
            EXPECT_FALSE(designer->hasChanges());
            if (c.code == kBread) {
                expectLines({{"Tea", 1}, {"Bread", 1}});
                EXPECT_NE(snack().find("Bread added to"), std::string::npos) << snack();
            } else {
                expectLines({{"Tea", 1}});
                EXPECT_EQ(snack().rfind(c.code + ": No exact product", 0), 0u) << snack();
            }
        }
        // An unknown code is put back in the product field, whole, as any
        // entry that found nothing.
        const bool putBack = c.split > 0 && c.code != kBread;
        EXPECT_EQ(page.productField()->text().toStdString(), putBack ? c.code : "");
        EXPECT_EQ(savedLines(), std::vector<std::string>{});
        closeAll();
    }
}

}  // namespace
}  // namespace lumbrisk::testing
