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
#include "support/shown_layers.h"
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
        EXPECT_EQ(lumbrisk::testing::answeringDialog(), dialog);
        for (QWidget* window : lumbrisk::testing::shownLayers()) {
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
    EXPECT_EQ(lumbrisk::testing::answeringDialog(), nullptr);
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

// Space on "Open Designer", and a scan at once: the designer is up and has
// the keys the moment Space is taken (Printer Settings and the designer are
// drawn in Billing Mode's window, so no key waits for the window system to
// move the keys), and the scan is typed wholly into the designer's first
// field, where it stays as a person's typing does, the Enter held up behind
// the code or not. Nothing reaches the bill, and Printer Settings is set
// aside, still open, under the designer.
TEST_F(PrinterSheetKeysTest, AScanTypedAsTheDesignerComesUpIsTheDesigners) {
    const std::string unknown = "4006381333931";
    for (const std::string& code : {kBread, unknown}) {
        for (const std::int64_t late : {0, 150, 300}) {
            SCOPED_TRACE(code + ", Enter " + std::to_string(late) + " ms late");
            BillingPage& page = openPage({billLine("Tea", 1, 12)});
            page.productField()->setFocus();
            QDialog* sheet = openPrinterSettings();
            ASSERT_NE(sheet, nullptr);
            EXPECT_FALSE(sheet->isWindow());
            auto* open = sheet->findChild<QAbstractButton*>("openDesigner_kot");
            ASSERT_NE(open, nullptr);
            open->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(open->hasFocus());
            pause();
            QTest::keyClick(window(), Qt::Key_Space);
            auto* designer = qobject_cast<PrintTemplateDesignerScreen*>(_navigator->top());
            ASSERT_NE(designer, nullptr) << "Space opened no designer";
            EXPECT_TRUE(designer->isAncestorOf(QApplication::focusWidget()))
                << "the designer came up without the keys";
            for (const char key : code) {
                QTest::keyClick(window(), static_cast<Qt::Key>(key));
            }
            _keyClockMs += late;
            QTest::keyClick(window(), Qt::Key_Return);
            spinEventLoop();
            EXPECT_EQ(_navigator->top(), designer) << "the Enter pressed a button of the designer";
            EXPECT_FALSE(sheet->isVisible());
            EXPECT_EQ(linesOf(1), (Lines{{"Tea", 1}}));
            bool kept = false;
            for (const std::string& field : designerFields(designer)) {
                kept = kept || field.find(code) != std::string::npos;
            }
            EXPECT_TRUE(kept) << "the scan typed into the designer is not in its field";
            EXPECT_EQ(page.productField()->text().toStdString(), "");
            EXPECT_EQ(savedLines(), std::vector<std::string>{});
            closeAll();
        }
    }
}

}  // namespace
}  // namespace lumbrisk::testing
