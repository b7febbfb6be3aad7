/*
 * Drives the checkout bar through its public face: a test hands setValues a bill and a width,
 * reads back the visible texts, then clicks or types and checks which callbacks ran. values()
 * supplies the base bill that the tests adjust, and a Recorder turns callbacks into an ordered
 * list of names. Each Recorder is declared before its bar or window, so it is destroyed after
 * them; the callbacks hold a pointer to it. A changed bill reaches the bar through another
 * setValues call, as it would from the page.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "billing/billing_views_support.h"
#include "billing/views/checkout_bar.h"
#include "billing/views/current_bill_panel.h"
#include "support/shown_layers.h"
#include "ui/widgets/key_kit.h"

namespace lumbrisk {
namespace {

using namespace billing_views_test;

// The figures agree with each other: 312.5 less 12.5 is 300. The two halves also exercise
// rounding, since the bar shows them as 313 and 13. Modes, tip and discount type stay at their
// defaults until a test sets them.
CheckoutBarValues values(std::string preset = "general") {
    CheckoutBarValues v;
    v.slotLabel = "Bill 4";
    v.lineCount = 3;
    v.itemCount = 7;
    v.subtotal = 312.5;
    v.discountAmount = 12.5;
    v.total = 300;
    v.preset = std::move(preset);
    return v;
}

// Every callback writes its name into the log.
struct Recorder {
    std::vector<std::string> log;
    // Kept apart from the log, so a test can prove that a guide entry was shown while no action
    // ran.
    std::vector<std::string> guides;
    CheckoutBarCallbacks callbacks() {
        CheckoutBarCallbacks cb;
        // The inner lambda copies both the Recorder pointer and the name pointer, so it stays
        // valid after rec goes out of scope. The names must be string literals, because only their
        // address is kept.
        auto rec = [this](const char* name) { return [this, name] { log.push_back(name); }; };
        cb.paid = rec("paid");
        cb.credit = rec("credit");
        cb.collect = rec("collect");
        cb.printToken = rec("token");
        cb.printKot = rec("kot");
        cb.printEstimate = rec("estimate");
        cb.shift = rec("shift");
        cb.merge = rec("merge");
        cb.transferPrintOnly = rec("transferPrintOnly");
        cb.transferSave = rec("transferSave");
        cb.transferSaveAndPrint = rec("transferSaveAndPrint");
        cb.savePurchase = rec("savePurchase");
        // These two callbacks carry a value, so it is logged behind a prefix: choosing percent
        // gives "type:percent", and a field edited to 125 gives "edited:125".
        cb.changeDiscountType = [this](const std::string& t) { log.push_back("type:" + t); };
        cb.discountEdited = [this](const QString& t) {
            log.push_back("edited:" + t.toStdString());
        };
        cb.showGuide = [this](const BillingGuideEntry& e) { guides.push_back(e.title); };
        return cb;
    }
};

// Returns the first match, or null when no visible button has exactly this label. Visibility is
// judged relative to root, so a button inside a hidden part of the bar is passed over even if its
// label matches.
CheckoutButton* button(const QWidget* root, const QString& label) {
    for (CheckoutButton* b : root->findChildren<CheckoutButton*>()) {
        if (b->text() == label && b->isVisibleTo(root)) {
            return b;
        }
    }
    return nullptr;
}

// Joins label and key cap with a slash, so one comparison covers both: "Paid/F9" has a cap,
// "Shift" has none. The order is that of findChildren, which makes the expected lists sensitive to
// the order of the widgets.
QStringList buttonTexts(const QWidget* root) {
    QStringList out;
    for (CheckoutButton* b : root->findChildren<CheckoutButton*>()) {
        if (b->isVisibleTo(root)) {
            out << b->text() +
                       (b->spec().keyCap.empty()
                            ? QString()
                            : QStringLiteral("/") + QString::fromStdString(b->spec().keyCap));
        }
    }
    return out;
}

TEST(CheckoutBarView, WidthsChooseCompactOrDesktopAndTheBoxWidths) {
    Recorder recorder;
    CheckoutBar bar(recorder.callbacks());
    CheckoutBarValues v = values();
    v.waiterTip = 25;

    // 1179 is the last compact width and 1180 the first desktop one, so this pair pins the
    // boundary from both sides.
    bar.setValues(v, 1179);
    showAt(&bar, 1179, 140);
    grabIfAsked(&bar, QStringLiteral("checkout_compact_1179"));
    EXPECT_EQ(bar.variant(), CheckoutBarVariant::compact);
    EXPECT_EQ(buttonTexts(&bar),
              (QStringList{"Print", "Paid", "Credit", "Collect", "Token", "Shift", "Merge"}));
    EXPECT_EQ(visibleTexts(&bar, "figureLabel"), (QStringList{"Sub", "Disc", "Tip", "Pay"}));
    // The tip comes on top of the total: 300 + 25 gives Rs 325. The discount of 12.5 is rounded to
    // 13 and shown with a minus sign.
    EXPECT_EQ(visibleTexts(&bar, "figureValue"),
              (QStringList{"Rs 313", "-Rs 13", "Rs 25", "Rs 325"}));

    bar.setValues(v, 1180);
    showAt(&bar, 1180, 90);
    grabIfAsked(&bar, QStringLiteral("checkout_desktop_1180"));
    EXPECT_EQ(bar.variant(), CheckoutBarVariant::desktop);
    EXPECT_EQ(buttonTexts(&bar), (QStringList{"Paid/F9", "Credit/F10", "Collect/F11", "Token/F6",
                                              "Print/F8", "Shift", "Merge"}));
    EXPECT_EQ(bar.findChild<QWidget*>("desktopCheckoutSummary")->width(), 390);
    EXPECT_EQ(bar.findChild<QWidget*>("desktopDiscountBox")->width(), 220);
    EXPECT_EQ(visibleTexts(&bar, "figureLabel"),
              (QStringList{"Subtotal", "Discount", "Tip", "Payable"}));
    EXPECT_EQ(visibleTexts(&bar, "slotChip"), QStringList{"Bill 4"});
    EXPECT_EQ(visibleTexts(&bar, "itemCount"), QStringList{"7 items"});
    // Another slot with the same layout: the same parts show its figures.
    QWidget* summary = bar.findChild<QWidget*>("desktopCheckoutSummary");
    // The copy keeps the tip of 25, so a total of 40 must end as Rs 65 in the last figure.
    CheckoutBarValues other = v;
    other.slotLabel = "Bill 9";
    other.itemCount = 2;
    other.total = 40;
    bar.setValues(other, 1180);
    EXPECT_EQ(bar.findChild<QWidget*>("desktopCheckoutSummary"), summary);
    EXPECT_EQ(visibleTexts(&bar, "slotChip"), QStringList{"Bill 9"});
    EXPECT_EQ(visibleTexts(&bar, "itemCount"), QStringList{"2 items"});
    EXPECT_EQ(visibleTexts(&bar, "figureValue").last(), "Rs 65");

    v.preset = "restaurant";
    v.waiterTip = 0;
    v.discountAmount = 0;
    bar.setValues(v, 1480);
    showAt(&bar, 1480, 90);
    grabIfAsked(&bar, QStringLiteral("checkout_desktop_1480_kot"));
    EXPECT_EQ(bar.findChild<QWidget*>("desktopCheckoutSummary")->width(), 470);
    EXPECT_EQ(bar.findChild<QWidget*>("desktopDiscountBox")->width(), 250);
    // Without a tip its figure disappears, leaving three, and a zero discount is shown without the
    // minus sign.
    EXPECT_EQ(visibleTexts(&bar, "figureValue"), (QStringList{"Rs 313", "Rs 0", "Rs 300"}));
    EXPECT_NE(button(&bar, "KOT"), nullptr);
    EXPECT_EQ(button(&bar, "KOT")->spec().keyCap, "F7");
}

TEST(CheckoutBarView, TransferAndPurchaseBarsAtEveryWidth) {
    Recorder recorder;
    CheckoutBar bar(recorder.callbacks());
    CheckoutBarValues v = values("liquor");
    v.transferMode = true;
    // One width lies on each side of the compact boundary; transfer mode must give the same
    // buttons at both, and no discount field.
    for (int width : {900, 1600}) {
        bar.setValues(v, width);
        showAt(&bar, width, 110);
        EXPECT_EQ(buttonTexts(&bar), (QStringList{"Print Only", "Save/F9", "Save & Print/F10"}));
        EXPECT_EQ(bar.discountField(), nullptr);
    }
    grabIfAsked(&bar, QStringLiteral("checkout_transfer"));
    EXPECT_EQ(visibleTexts(&bar, "pillLabel"), QStringList{"GTC"});
    QTest::mouseClick(button(&bar, "Save & Print"), Qt::LeftButton);
    QApplication::processEvents();

    v.transferMode = false;
    v.purchaseMode = true;
    bar.setValues(v, 1600);
    showAt(&bar, 1600, 70);
    grabIfAsked(&bar, QStringLiteral("checkout_purchase"));
    EXPECT_EQ(buttonTexts(&bar), QStringList{"Save Purchase/F9"});
    EXPECT_EQ(button(&bar, "Save Purchase")->height(), 42);
    QTest::mouseClick(button(&bar, "Save Purchase"), Qt::LeftButton);
    // The log is not cleared between the two modes, so this checks both clicks, their order, and
    // that neither ran anything else.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"transferSaveAndPrint", "savePurchase"}));
}

TEST(CheckoutBarView, EnterAndKeypadEnterOnAFocusedButtonRunIt) {
    // A Qt push button outside a dialog answers Space but not Enter by itself, so this must be
    // installed before the keys are sent.
    installEnterClicksFocusedButton();
    Recorder recorder;
    CheckoutBar bar(recorder.callbacks());
    bar.setValues(values(), 1600);
    showAt(&bar, 1600, 110);
    QApplication::setActiveWindow(&bar);
    // Keyboard focus takes effect only in an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    const std::pair<const char*, const char*> buttons[] = {
        {"Paid", "paid"}, {"Credit", "credit"}, {"Print", "estimate"}, {"Merge", "merge"}};
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                              {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& [label, action] : buttons) {
        for (const auto& [key, modifiers] : keys) {
            SCOPED_TRACE(std::string(label) + (key == Qt::Key_Enter ? " keypad" : ""));
            // Clearing for each of the eight button and key pairs lets the check below demand
            // exactly one action, so a key that fires twice fails too.
            recorder.log.clear();
            CheckoutButton* b = button(&bar, label);
            ASSERT_NE(b, nullptr);
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, key, modifiers);
            EXPECT_EQ(recorder.log, std::vector<std::string>{action});
        }
    }
}

TEST(CheckoutBarView, GuideModeShowsEntriesAndRunsNothing) {
    Recorder recorder;
    CheckoutBar bar(recorder.callbacks());
    CheckoutBarValues v = values("restaurant");
    v.guideMode = true;
    bar.setValues(v, 1300);
    showAt(&bar, 1300, 90);
    // Outside guide mode KOT opens a sheet with a choice; here the click must lead straight to its
    // guide entry.
    for (const char* label : {"KOT", "Collect"}) {
        QTest::mouseClick(button(&bar, label), Qt::LeftButton);
    }
    for (QPushButton* toggle : bar.findChildren<QPushButton*>("discountTypeToggle")) {
        QTest::mouseClick(toggle, Qt::LeftButton);
    }
    QLineEdit* field = bar.discountField();
    EXPECT_TRUE(field->isReadOnly());
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, "5");
    QApplication::processEvents();
    EXPECT_TRUE(recorder.log.empty());
    // The toggles and the field share one entry title, hence the repeated Discount. Typing into
    // the read-only field adds no further entry.
    EXPECT_EQ(recorder.guides, (std::vector<std::string>{"KOT / Token", "Collect", "Discount",
                                                         "Discount", "Discount"}));
    EXPECT_EQ(field->text(), "");
    // Paid, Credit and the others go to the page, which shows its own entry.
    QTest::mouseClick(button(&bar, "Paid"), Qt::LeftButton);
    EXPECT_EQ(recorder.log, std::vector<std::string>{"paid"});
}

TEST(CheckoutBarView, DiscountTypingKeepsTheFieldAndTheTogglesCommit) {
    Recorder recorder;
    CheckoutBar bar(recorder.callbacks());
    CheckoutBarValues v = values();
    bar.setValues(v, 1300);
    showAt(&bar, 1300, 90);
    // Text set by the program is not reported as an edit: the log checked at the end starts with
    // "edited:125", from the typed 5 appended to 12.
    bar.setDiscountText("12");
    QLineEdit* field = bar.discountField();
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(field->placeholderText(), "Disc Rs");
    field->setFocus();
    QTest::keyClicks(field, "5");
    // The page commits and hands the bar new figures: same field, same text.
    v.discountAmount = 125;
    bar.setValues(v, 1300);
    EXPECT_EQ(bar.discountField(), field);
    EXPECT_EQ(field->text(), "125");
    EXPECT_EQ(visibleTexts(&bar, "figureValue")[1], "-Rs 125");

    QPushButton* percent = bar.findChildren<QPushButton*>("discountTypeToggle")[1];
    QTest::mouseClick(percent, Qt::LeftButton);
    v.discountType = "percent";
    bar.setValues(v, 1300);
    // The field is fetched again because the test does not require the same widget after a type
    // change, only that its text survives.
    EXPECT_EQ(bar.discountField()->placeholderText(), "Disc %");
    EXPECT_EQ(bar.discountField()->text(), "125");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"edited:125", "type:percent"}));
}

TEST(CheckoutBarView, KotButtonAsksAndDismissingPrintsNothing) {
    Recorder recorder;
    QWidget window;
    window.resize(1300, 700);
    // The window owns the bar as its parent, so the bar needs no delete.
    auto* bar = new CheckoutBar(recorder.callbacks(), &window);
    bar->setValues(values("restaurant"), 1300);
    window.show();
    QApplication::processEvents();

    auto pick = [](int row) {
        // Queued before the click, so it can answer the sheet even if the click itself does not
        // return until the sheet closes. The row is captured by value because the timer fires
        // after pick has returned.
        QTimer::singleShot(0, [row] {
            for (QWidget* w : lumbrisk::testing::shownLayers()) {
                if (w->objectName() == "kotTokenSheet" && w->isVisible()) {
                    auto* sheet = static_cast<QDialog*>(w);
                    if (row < 0) {
                        sheet->reject();
                    } else {
                        auto* list = sheet->findChild<QListWidget*>("printActionList");
                        emit list->itemClicked(list->item(row));
                    }
                }
            }
        });
    };
    // Row -1 dismisses the sheet and must log nothing; row 1 then logs "kot" and row 0 logs
    // "token", which gives the order expected below.
    for (int row : {-1, 1, 0}) {
        pick(row);
        QTest::mouseClick(button(bar, "KOT"), Qt::LeftButton);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"kot", "token"}));
}

}  // namespace
}  // namespace lumbrisk
