// The counter's keys on their one road, as a table: what has the focus ×
// what is typed (a scan at scanner speed with its Enter, or a key pressed on
// its own after a pause) × the state of the page → where the key went and
// what landed. A scan is never lost, glued to other text, taken as an answer
// or given another entry's quantity.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <optional>
#include <string>

#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing_page_keys_support.h"
#include "ui/widgets/theme.h"

namespace lumbrisk::testing {
namespace {

class BillingPageKeyTableTest : public BillingPageKeysTest {
protected:
    // A scanner, after a pause: the digits and the Enter to whatever has
    // the keys as each comes, no pause between them.
    void scan(const std::string& code) {
        pause();
        for (const char digit : code) {
            QTest::keyClick(keysNow(), digit);
        }
        QTest::keyClick(keysNow(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A person: a pause, then one key.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pause();
        QTest::keyClick(keysNow(), key, modifiers);
        QCoreApplication::processEvents();
    }
    void press(char key) {
        pause();
        QTest::keyClick(keysNow(), key);
        QCoreApplication::processEvents();
    }
    // Where a keyboard's key goes now: the focused widget, or the active
    // popup or modal window.
    static QWidget* keysNow() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            return popup->focusWidget() ? popup->focusWidget() : popup;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            return modal->focusWidget() ? modal->focusWidget() : modal;
        }
        // A question that does not block its window has the keys once it
        // is the active window.
        if (QWidget* active = QApplication::activeWindow();
            active && active->focusWidget() && active->isVisible()) {
            return active->focusWidget();
        }
        if (QWidget* focused = QApplication::focusWidget()) {
            return focused;
        }
        return QApplication::activeWindow();
    }

    // The large quantity question over the page: 1500 of Milk entered, the
    // typing over. Cancel has the focus.
    LargeQuantityDialog* askLargeQuantity(BillingPage& page) {
        retype(page.quantityField(), "1500");
        page.productField()->setFocus();
        scan(kMilk);
        EXPECT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
        return waitForDialog<LargeQuantityDialog>("largeQuantityDialog");
    }

    void answer(LargeQuantityDialog* dialog, bool confirm) {
        ASSERT_NE(dialog, nullptr);
        if (confirm) {
            dialog->checkBox()->setChecked(true);
            dialog->confirmButton()->click();
        } else {
            dialog->cancelButton()->click();
        }
    }

    // A closed dialog may leave the window without the keys offscreen, as a
    // window manager would give them back.
    void backToWindow() {
        QApplication::setActiveWindow(_host.get());
        spinEventLoop();
    }

    QWidget* tile(BillingPage& page, const std::string& name) {
        for (CurrentBillList* list : page.findChildren<CurrentBillList*>()) {
            for (BillItemTile* t : list->tiles()) {
                if (list->isVisible() && t->text().name == name) {
                    return t;
                }
            }
        }
        return nullptr;
    }

    std::string fieldText(BillingPage& page) { return page.productField()->text().toStdString(); }
};

// What each case starts from, types and finds. `lines` is slot 1's bill at
// the end (slot -1's for the purchase drop-down).
struct KeyCase {
    const char* name;
    std::function<void(BillingPage&)> focus;
    std::function<void(BillingPage&)> type;
    Lines lines;
    std::function<void(BillingPage&)> check;
    std::int64_t slot = 1;
};

TEST_F(BillingPageKeyTableTest, EveryKeyGoesWhereTheTableSays) {
    using P = BillingPage;
    const auto productField = [this](P& page) { page.productField()->setFocus(); };
    const auto scanBread = [this](P&) { scan(kBread); };
    // The large quantity question shows without blocking the window, so it
    // is looked for by name too.
    const auto noQuestion = [this](P&) {
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
    };
    const auto fieldEmptyQuantityOne = [this](P& page) {
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
        EXPECT_EQ(this->fieldText(page), "");
        EXPECT_EQ(page.controller().entryQuantity(), 1);
    };
    // The entry declined at its question comes back: "Milk", 1500, selected.
    const auto putBack = [this](P& page) {
        this->answer(this->askLargeQuantity(page), false);
        this->backToWindow();
        this->settle(page);
        ASSERT_EQ(this->fieldText(page), "Milk");
        ASSERT_EQ(page.controller().entryQuantity(), 1500);
        EXPECT_TRUE(page.productField()->hasFocus());
        EXPECT_EQ(page.productField()->selectedText(), "Milk");
    };
    // Tea's line loaded for a correction, then F2 to the product field.
    const auto correctionLoad = [this](P& page) {
        page.controller().loadItemForCorrection(0);
        spinEventLoop();
        this->press(Qt::Key_F2);
        spinEventLoop();
        ASSERT_EQ(this->fieldText(page), "Tea");
        EXPECT_EQ(page.productField()->selectedText(), "Tea");
    };
    const auto rateTyped = [this](P& page) {
        page.rateField()->setFocus();
        this->press('7');
    };
    const auto questionShown = [this](P& page) {
        ASSERT_NE(this->askLargeQuantity(page), nullptr);
        EXPECT_EQ(QApplication::focusWidget(),
                  openDialog<LargeQuantityDialog>("largeQuantityDialog")->cancelButton());
    };
    const auto closeQuestion = [this](P&) {
        auto* back = this->_screen->findChild<QAbstractButton*>("dashboardBack");
        ASSERT_NE(back, nullptr);
        back->click();
        ASSERT_NE(waitForDialog<QDialog>("confirmDialog"), nullptr);
    };
    const auto paid = [this](P& page) {
        for (CheckoutButton* b : page.findChildren<CheckoutButton*>("checkoutButton")) {
            if (b->isVisible() && b->spec().label == "Paid") {
                b->setFocus(Qt::TabFocusReason);
            }
        }
    };

    // The Tools menu opened by a tap; a scan closes it and takes no item.
    const auto toolsMenu = [this](P&) {
        auto* tools = this->_screen->findChild<QAbstractButton*>("desktopToolsButton");
        ASSERT_NE(tools, nullptr);
        QTimer::singleShot(0, tools, [tools] { tools->click(); });
        ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; },
                              std::chrono::seconds(5)));
    };
    const auto menuClosed = [this](P&) {
        EXPECT_FALSE(this->app().appearance.lightMode()) << "the menu's item was not taken";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    };

    // The close question is still open after the scan; Cancel keeps Billing
    // Mode.
    const auto closeQuestionStillOpen = [this](P&) {
        auto* dialog = openDialog<QDialog>("confirmDialog");
        ASSERT_NE(dialog, nullptr) << "the scan answered nothing";
        dialog->reject();
        spinEventLoop();
        EXPECT_EQ(this->_navigator->depth(), 2);
    };

    const KeyCase cases[] = {
        // The empty product field.
        {"empty field, scan",
         productField,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"empty field, Escape",
         productField,
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         [this](P&) {
             EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no close question";
             EXPECT_EQ(this->_navigator->depth(), 2);
         }},
        {"empty field, one key",
         productField,
         [this](P&) { this->press('b'); },
         {{"Tea", 1}},
         [this](P& page) { EXPECT_EQ(this->fieldText(page), "b"); }},
        {"empty field, Tab",
         productField,
         [this](P&) { this->press(Qt::Key_Tab); },
         {{"Tea", 1}},
         [this](P& page) { EXPECT_TRUE(page.quantityField()->hasFocus()); }},
        {"empty field, F9 on a bill",
         productField,
         [this](P&) { this->press(Qt::Key_F9); },
         {{"Tea", 1}},
         [this](P&) {
             auto* dialog = waitForDialog<QDialog>("paidPaymentDialog");
             ASSERT_NE(dialog, nullptr);
             dialog->reject();
         }},
        {"empty field, Ctrl+2",
         productField,
         [this](P&) { this->press(Qt::Key_2, Qt::ControlModifier); },
         {{"Tea", 1}},
         [this](P&) { EXPECT_EQ(this->controller().selectedSectionIndex(), 1); }},
        {"text in the field, Escape",
         [this](P& page) {
             page.productField()->setFocus();
             this->press('T');
         },
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         fieldEmptyQuantityOne},

        // Text the page put into the field: the scan replaces it, from 1.
        {"put-back entry, scan",
         putBack,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"put-back entry, one key",
         putBack,
         [this](P&) { this->press('b'); },
         {{"Tea", 1}},
         [this](P& page) {
             EXPECT_EQ(this->fieldText(page), "b");
             EXPECT_EQ(page.controller().entryQuantity(), 1);
         }},
        {"put-back entry, Escape",
         putBack,
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         fieldEmptyQuantityOne},
        {"correction load, scan",
         correctionLoad,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"correction load, its bill cleared",
         correctionLoad,
         [this](P&) { run(this->controller()._clearDraftSlot(1)); },
         {},
         fieldEmptyQuantityOne},

        // Other fields of the page keep a person's keys. In the entry's own
        // quantity or rate field a scan is the entry's product, with the
        // quantity typed there; elsewhere it is an entry of its own and the
        // field keeps what it held.
        {"rate field, scan",
         rateTyped,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"rate field, one key",
         rateTyped,
         [this](P&) { this->press('5'); },
         {{"Tea", 1}},
         [this](P& page) { EXPECT_EQ(page.rateField()->text(), "75"); }},
        {"quantity field, scan",
         [this](P& page) { page.quantityField()->setFocus(); },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P& page) { EXPECT_EQ(page.quantityField()->text(), "1"); }},
        {"quantity field holding 1500, scan",
         [this](P& page) { retype(page.quantityField(), "1500"); },
         [this](P& page) {
             scan(kBread);
             ASSERT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
             auto* dialog = waitForDialog<LargeQuantityDialog>("largeQuantityDialog");
             ASSERT_NE(dialog, nullptr) << "the typed quantity goes with the scan";
             this->answer(dialog, true);
         },
         {{"Tea", 1}, {"Bread", 1500}},
         fieldEmptyQuantityOne},
        {"discount field, scan",
         [this](P& page) { findVisible<QLineEdit>(&page, "discountField")->setFocus(); },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P& page) {
             EXPECT_EQ(findVisible<QLineEdit>(&page, "discountField")->text(), "");
         }},
        {"purchase supplier drop-down, scan",
         [this](P& page) {
             run(page.controller().handleSlotTap(-1));
             spinEventLoop();
             findVisible<QComboBox>(&page, "purchaseSupplier")->setFocus();
         },
         scanBread,
         {{"Bread", 1}},
         [this](P& page) {
             EXPECT_EQ(findVisible<QComboBox>(&page, "purchaseSupplier")->currentIndex(), -1);
         },
         -1},

        // Buttons and lines press nothing on a scan.
        {"Paid, scan", paid, scanBread, {{"Tea", 1}, {"Bread", 1}}, noQuestion},
        // What the cashier typed by hand stays theirs; a scan after it is an
        // entry of its own.
        {"text typed by hand, then Paid, scan",
         [this, paid](P& page) {
             page.productField()->setFocus();
             for (const char key : std::string("abc")) {
                 this->press(key);
             }
             this->press(Qt::Key_Tab);
             paid(page);
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P& page) { EXPECT_EQ(this->fieldText(page), "abc"); }},
        {"a stray key on Paid, then a scan",
         [this, paid](P& page) {
             paid(page);
             this->press('7');
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P& page) { EXPECT_EQ(this->fieldText(page), "7"); }},
        {"Paid, Escape",
         paid,
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         noQuestion},
        {"Paid, Ctrl+2",
         paid,
         [this](P&) { this->press(Qt::Key_2, Qt::ControlModifier); },
         {{"Tea", 1}},
         [this](P&) { EXPECT_EQ(this->controller().selectedSectionIndex(), 1); }},
        {"a bill line, scan",
         [this](P& page) { this->tile(page, "Tea")->setFocus(); },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"a bill line, Escape",
         [this](P& page) { this->tile(page, "Tea")->setFocus(); },
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         noQuestion},
        {"a bill line, Enter",
         [this](P& page) { this->tile(page, "Tea")->setFocus(); },
         [this](P&) { this->press(Qt::Key_Return); },
         {{"Tea", 1}},
         [this](P& page) { EXPECT_EQ(this->fieldText(page), "Tea") << "loaded for a correction"; }},

        // A question over the page: a scan is the next entry and waits for
        // the answer; a key on its own answers.
        {"question, scan, then confirmed",
         questionShown,
         [this](P&) {
             scan(kBread);
             EXPECT_NE(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
             this->answer(openDialog<LargeQuantityDialog>("largeQuantityDialog"), true);
         },
         {{"Tea", 1}, {"Milk", 1500}, {"Bread", 1}},
         noQuestion},
        {"question, scan, then cancelled",
         questionShown,
         [this](P&) {
             scan(kBread);
             this->answer(openDialog<LargeQuantityDialog>("largeQuantityDialog"), false);
         },
         {{"Tea", 1}, {"Bread", 1}},
         noQuestion},
        {"question, Enter",
         questionShown,
         [this](P&) { this->press(Qt::Key_Return); },
         {{"Tea", 1}},
         noQuestion},
        {"question, Space",
         questionShown,
         [this](P&) { this->press(Qt::Key_Space); },
         {{"Tea", 1}},
         noQuestion},
        {"question, Escape",
         questionShown,
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         noQuestion},
        {"question, Tab",
         questionShown,
         [this](P&) {
             this->press(Qt::Key_Tab);
             auto* dialog = openDialog<LargeQuantityDialog>("largeQuantityDialog");
             ASSERT_NE(dialog, nullptr);
             EXPECT_FALSE(dialog->cancelButton()->hasFocus()) << "Tab moved on in the dialog";
             this->answer(dialog, false);
         },
         {{"Tea", 1}},
         noQuestion},
        {"close question, scan",
         closeQuestion,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         closeQuestionStillOpen},
        {"close question over Bills, scan",
         [this](P&) {
             this->press(Qt::Key_2, Qt::ControlModifier);
             this->_screen->findChild<QAbstractButton*>("dashboardBack")->click();
             ASSERT_NE(waitForDialog<QDialog>("confirmDialog"), nullptr);
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         closeQuestionStillOpen},
        {"close question, Enter",
         closeQuestion,
         [this](P&) { this->press(Qt::Key_Return); },
         {{"Tea", 1}},
         [this](P&) {
             EXPECT_EQ(openDialog<QDialog>("confirmDialog"), nullptr);
             EXPECT_EQ(this->_navigator->depth(), 2) << "Cancel had the focus";
         }},
        {"Tools menu, scan", toolsMenu, scanBread, {{"Tea", 1}, {"Bread", 1}}, menuClosed},
        // Bills without a saved bill has no field: the keys rest on its first
        // button, and stay there after the Tools menu opened by a tap closes.
        {"Bills, its first button, scan",
         [this](P&) {
             this->press(Qt::Key_2, Qt::ControlModifier);
             ASSERT_NE(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), nullptr);
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P&) {
             EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the button was not pressed";
             EXPECT_EQ(this->controller().selectedSectionIndex(), 1);
         }},
        {"Tools menu over Bills, scan",
         [this, toolsMenu](P& page) {
             this->press(Qt::Key_2, Qt::ControlModifier);
             toolsMenu(page);
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         menuClosed},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        const QPointer<BillingPage> shown(&page);
        c.focus(page);
        c.type(page);
        backToWindow();
        if (shown) {
            settle(page);
        } else {
            // The section changed: the page went with it.
            ASSERT_TRUE(spinUntil([&] { return !controller().isMutatingDraft(); },
                                  std::chrono::seconds(30)));
            spinEventLoop();
        }
        EXPECT_EQ(linesOf(c.slot), c.lines);
        c.check(page);
        _host.reset();
        spinEventLoop();
    }
}

// A question comes at once when the cashier typed at a person's pace, and
// 500 ms after the last key before a scanner's Enter otherwise.
TEST_F(BillingPageKeyTableTest, AQuestionWaitsOnlyForAScannersKeys) {
    BillingPage& page = openPage();
    retype(page.quantityField(), "1500");
    page.productField()->setFocus();
    for (const char digit : kMilk) {
        press(digit);
    }
    press(Qt::Key_Return);
    EXPECT_NE(waitForDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr)
        << "typed by hand: asked at once";
    answer(openDialog<LargeQuantityDialog>("largeQuantityDialog"), false);
    backToWindow();
    settle(page);
    press(Qt::Key_Escape);

    retype(page.quantityField(), "1500");
    page.productField()->setFocus();
    scan(kMilk);
    spinEventLoop();
    EXPECT_EQ(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr)
        << "a scan: the next code may follow at once";
    ASSERT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
    EXPECT_NE(waitForDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
}

}  // namespace
}  // namespace lumbrisk::testing
