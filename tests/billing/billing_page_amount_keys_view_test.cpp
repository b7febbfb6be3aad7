// A quantity or an amount typed by the cashier stays theirs whatever
// product's code it equals: shops give loose goods short codes ("120",
// "500"), and a quantity of 120 is not a scan of Gamma Loose, at any pace,
// after a hesitation or with its Enter late. QTY then refuses it as its own
// check says; a money field keeps it.
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <string>

#include "billing_page_keys_support.h"
#include "support/shown_layers.h"

namespace lumbrisk::testing {
namespace {

// Runs a table of amount fields against a table of typing rhythms, and in each combination types a
// short product code into a freshly opened page whose bill holds one Tea line. Each table entry's
// opener brings its field to focus with its content selected; the test then moves the key clock by
// hand, sends the digits and Enter, and checks the field, the refusal where one is due, and the
// bill. The fixture's helpers reach the snack bar and dialogs, and tear everything down so that no
// combination inherits state from the one before.
const std::string kQtyRefused =
    "Not added. Enter a quantity from 1 to 999999 (negative for correction). Scan barcodes in "
    "Product / Barcode.";

class AmountKeysTest : public BillingPageKeysTest {
protected:
    // A missing label and a hidden one both give an empty string, so text left in a hidden snack
    // bar can't pass for a refusal on show.
    std::string snackShown() {
        const auto* label = _host->findChild<QLabel*>("snackBar");
        return label && label->isVisible() ? label->text().toStdString() : std::string();
    }
    // A dialog that doesn't come up is recorded as a failure but doesn't stop the test here; the
    // openers pass the null on, and the test's own assertion on the field ends it. Activating the
    // dialog's window lets its fields take focus.
    QDialog* dialogShown(const char* name) {
        auto* dialog = waitForDialog<QDialog>(name);
        EXPECT_NE(dialog, nullptr) << name;
        if (dialog) {
            QApplication::setActiveWindow(dialog);
        }
        return dialog;
    }
    // One pass may not be enough, since closing a dialog can leave or bring up another, so it
    // makes five, running the event loop after each. Visibility is checked again before each
    // reject because an earlier one in the same pass may already have hidden a later entry.
    void closeDialogs() {
        for (int i = 0; i < 5; ++i) {
            for (QWidget* top : lumbrisk::testing::shownLayers()) {
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                    dialog->reject();
                }
            }
            spinEventLoop();
        }
        QApplication::setActiveWindow(_host.get());
        spinEventLoop();
    }
    // Must come last in a combination: the page and field obtained from this host are not to be
    // used afterwards.
    void closeAll() {
        _host.reset();
        spinEventLoop();
    }
};

// How the value's keys come.
enum class Way { plain, hesitation, lateEnter };

TEST_F(AmountKeysTest, AValueEqualToAShortCodeStaysTheFieldsAtAnyPace) {
    struct Field {
        const char* name;
        // Focuses the field, its value offered selected; gives it.
        std::function<QLineEdit*(BillingPage&)> open;
        // QTY refuses a quantity equal to a code; the others keep it.
        bool refused = false;
    };
    const Field fields[] = {
        {"QTY of a picked product",
         [this](BillingPage& page) {
             page.productField()->setFocus();
             // A pause before each letter and before Enter keeps the name at a person's pace, so
             // it picks the product and moves on to QTY.
             for (const char key : std::string("Milk")) {
                 pause();
                 QTest::keyClick(page.productField(), key);
             }
             pause();
             QTest::keyClick(page.productField(), Qt::Key_Return);
             spinEventLoop();
             EXPECT_TRUE(page.quantityField()->hasFocus());
             // Typing then replaces the offered quantity; unselected, its digits would mix with
             // the typed ones and the final text check would fail.
             page.quantityField()->selectAll();
             return page.quantityField();
         },
         true},
        {"the split payment's Cash paid",
         [this](BillingPage&) -> QLineEdit* {
             pause();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
             QDialog* paid = dialogShown("paidPaymentDialog");
             if (!paid) {
                 return nullptr;
             }
             paid->findChild<QAbstractButton*>("upiButton")->click();
             QDialog* split = dialogShown("upiSplitDialog");
             auto* cash = split ? split->findChild<QLineEdit*>("cashField") : nullptr;
             if (cash) {
                 cash->setFocus();
                 cash->selectAll();
             }
             return cash;
         }},
        {"the credit bill's cash part",
         [this](BillingPage&) -> QLineEdit* {
             pause();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
             QDialog* credit = dialogShown("creditBillDialog");
             if (!credit) {
                 return nullptr;
             }
             // The cash part belongs to the split mode, so that is chosen before its field is
             // looked up and focused.
             credit->findChild<QAbstractButton*>("modeSplit")->click();
             auto* cash = credit->findChild<QLineEdit*>("splitCashField");
             if (cash) {
                 cash->setFocus();
                 cash->selectAll();
             }
             return cash;
         }},
        {"the bill's discount",
         [](BillingPage& page) {
             auto* discount = findVisible<QLineEdit>(&page, "discountField");
             discount->setFocus();
             discount->selectAll();
             return discount;
         }},
        {"the entry's rate",
         [](BillingPage& page) {
             page.rateField()->setFocus();
             page.rateField()->selectAll();
             return page.rateField();
         }},
    };
    const std::string codes[] = {kGammaLoose, kGammaHalf, kGammaCrate, kDeltaNote};
    // The pace is the gap in milliseconds before each key; the way changes at most one of those
    // gaps.
    struct Typing {
        std::int64_t pace;
        Way way;
    };
    std::vector<Typing> typings;
    for (const std::int64_t pace : {30, 40, 50, 150}) {
        for (const Way way : {Way::plain, Way::hesitation, Way::lateEnter}) {
            typings.push_back({pace, way});
        }
    }
    // A scanner's short code, its Enter on time.
    typings.push_back({2, Way::plain});
    int turn = 0;
    for (const Field& field : fields) {
        // Four paces in three ways plus the scanner's make 13 typings. As 13 is one more than a
        // multiple of four, the next field starts one code further on, and the same typing meets
        // another code there.
        for (const Typing& typing : typings) {
            // Every code in turn, each field seeing each of them.
            const std::string& value = codes[static_cast<std::size_t>(turn++) % std::size(codes)];
            SCOPED_TRACE(std::string(field.name) + ", " + value + " at " +
                         std::to_string(typing.pace) + " ms a key" +
                         (typing.way == Way::hesitation  ? ", a pause after two keys"
                          : typing.way == Way::lateEnter ? ", the Enter 400 ms late"
                                                         : ""));
            BillingPage& page = openPage({billLine("Tea", 1, 12)});
            QLineEdit* edit = field.open(page);
            ASSERT_NE(edit, nullptr);
            // Keys are sent straight to the widget, focused or not, so this confirms that a
            // cashier's keys would land there too.
            ASSERT_TRUE(edit->hasFocus());
            pause();
            for (std::size_t i = 0; i < value.size(); ++i) {
                // At 40 ms with a hesitation, the gaps before "120" are 40, 40 and 300, and Enter
                // follows after 40.
                _keyClockMs += i == 2 && typing.way == Way::hesitation ? 300 : typing.pace;
                QTest::keyClick(edit, value[i]);
            }
            _keyClockMs += typing.way == Way::lateEnter ? 400 : typing.pace;
            QTest::keyClick(edit, Qt::Key_Return);
            spinEventLoop();
            EXPECT_EQ(edit->text().toStdString(), value) << "the field keeps the value";
            if (field.refused) {
                // 120 lies within the range the message names, so it is the match with a code that
                // brings the refusal, and the text still stays in the field.
                EXPECT_EQ(snackShown(), kQtyRefused);
            }
            closeDialogs();
            settle(page);
            EXPECT_EQ(linesOf(1), (Lines{{"Tea", 1}})) << "no product of that code, nor Milk";
            closeAll();
        }
    }
}

}  // namespace
}  // namespace lumbrisk::testing
