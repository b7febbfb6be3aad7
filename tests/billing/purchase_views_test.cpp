/*
 * Drives the purchase line dialog, the date fields and the details panel on their own, with no
 * page or store behind them. Child controls are found by object name and used as a user would, by
 * typing and clicking. Results come back in three ways: the dialog gives an answer once Apply
 * accepts the entries, the date fields report each change through callbacks, and the panel is read
 * with fields(). Dates, suppliers and the purchase total are handed in by the caller, so the tests
 * set them first.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "billing/purchase/purchase_details_panel.h"
#include "billing/purchase/purchase_line_dialog.h"
#include "support/task_runner.h"
#include "widget_input.h"

namespace lumbrisk {
namespace {

using testing::child;
using testing::retype;
using testing::run;

// The starting line for the dialog tests: 200 at 120, which makes a total of 24000. The line id is
// left empty, and the answer is expected to keep it so.
BillingPurchaseItem whiskyLine() {
    BillingPurchaseItem line;
    line.productId = "w";
    line.productName = "Whisky";
    line.unit = "bottle";
    line.quantity = 200;
    line.rate = 120;
    line.taxCategory = "gst";
    line.taxRate = 18;
    return line;
}

TEST(PurchaseLineDialogTest, ABulkTotalBecomesTheUnitCostOfTheNextLine) {
    PurchaseLineDialog dialog(whiskyLine());
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Bulk total & tax \u2014 Whisky"));
    auto* quantity = child<QLineEdit>(&dialog, "purchaseLineQuantity");
    auto* total = child<QLineEdit>(&dialog, "purchaseLineTotal");
    auto* rate = child<QLineEdit>(&dialog, "purchaseLineRate");
    EXPECT_EQ(quantity->text(), "200");
    EXPECT_EQ(rate->text(), "120.0");
    EXPECT_EQ(total->text(), "24000.00");

    // The dialog remembers which of total and cost was typed last and works out the other when the
    // quantity changes. Here the total leads: 30000 / 200 = 150, then 30000 / 100 = 300.
    retype(total, "30000");
    EXPECT_EQ(rate->text(), "150.0");
    retype(quantity, "100");
    EXPECT_EQ(rate->text(), "300.0") << "the typed total stays, the cost follows";
    // Typing a cost makes the cost lead from now on: 100 x 150 = 15000, and back at a quantity of
    // 200 the total becomes 30000.
    retype(rate, "150");
    EXPECT_EQ(total->text(), "15000.00");
    retype(quantity, "200");
    EXPECT_EQ(total->text(), "30000.00") << "the typed cost stays, the total follows";

    child<QCheckBox>(&dialog, "purchaseLineIncluded")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(&dialog, "purchaseLineApply"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Has to stop the test when there is no answer, because the checks below read through it.
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.answer()->quantity, 200);
    EXPECT_EQ(dialog.answer()->rate, 150);
    EXPECT_EQ(dialog.answer()->taxRate, 18);
    EXPECT_TRUE(dialog.answer()->taxIncluded);
    EXPECT_EQ(dialog.answer()->lineId, "");
}

TEST(PurchaseLineDialogTest, InvalidEntriesKeepTheDialogOpenWithOneText) {
    PurchaseLineDialog dialog(whiskyLine());
    // Qt reports a child as not visible while its window is hidden, so the visibility checks below
    // need the dialog on show.
    dialog.show();
    auto* error = child<QLabel>(&dialog, "purchaseLineError");
    EXPECT_FALSE(error->isVisible());
    // 2.5 breaks only the rule for whole quantities; the cost and the tax rate of the starting
    // line are still valid.
    retype(child<QLineEdit>(&dialog, "purchaseLineQuantity"), "2.5");
    QTest::mouseClick(child<QPushButton>(&dialog, "purchaseLineApply"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(),
              QString::fromUtf8("Use whole quantities 1\u2013999999, a positive cost "
                                "and tax rates from 0\u2013100%."));

    // Without tax the hidden tax fields are not read.
    auto* tax = child<QLineEdit>(&dialog, "purchaseLineTax");
    // 500 is outside the allowed 0 to 100 %, so Apply could not succeed if this field were still
    // read.
    retype(tax, "500");
    auto* category = child<QComboBox>(&dialog, "purchaseLineCategory");
    category->setCurrentIndex(category->findData("none"));
    EXPECT_FALSE(tax->isVisible());
    // Makes the quantity valid again, which leaves the hidden 500 as the only entry that could
    // stop Apply.
    retype(child<QLineEdit>(&dialog, "purchaseLineQuantity"), "2");
    QTest::mouseClick(child<QPushButton>(&dialog, "purchaseLineApply"), Qt::LeftButton);
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.answer()->taxCategory, "none");
    // Without tax the rate becomes 0; neither the typed 500 nor the 18 of the starting line gets
    // through.
    EXPECT_EQ(dialog.answer()->taxRate, 0);
    EXPECT_TRUE(dialog.answer()->taxIncluded);
}

TEST(PurchaseDateFieldsTest, TheDueDateClearsAndThePickerReachesOldInvoiceYears) {
    PurchaseDateFields fields;
    std::vector<std::optional<Timestamp>> dueChanges;
    std::vector<Timestamp> invoicePicks;
    std::vector<std::pair<Timestamp, Timestamp>> ranges;
    fields.setOnDueDateChanged([&](std::optional<Timestamp> due) { dueChanges.push_back(due); });
    fields.setOnInvoiceDatePicked([&](Timestamp date) { invoicePicks.push_back(date); });
    // Stands in for the calendar. It notes the allowed range and answers with the day after the
    // date it was given, so the result also shows which date the widget passed in.
    fields.setDatePicker([&](Timestamp initial, Timestamp first,
                             Timestamp last) -> QCoro::Task<std::optional<Timestamp>> {
        ranges.emplace_back(first, last);
        std::optional<Timestamp> picked = initial.addCalendarDays(1);
        co_return picked;
    });
    // The order is business date, invoice date, due date.
    fields.setDates(Timestamp::local(2026, 3, 10), Timestamp::local(1850, 6, 1),
                    Timestamp::local(2026, 4, 1));
    fields.show();
    EXPECT_EQ(child<QLabel>(&fields, "purchaseBusinessDate")->text(),
              "Receipt / business date: 10/03/2026");
    EXPECT_EQ(child<QPushButton>(&fields, "purchaseInvoiceDateButton")->text(),
              "Invoice: 01/06/1850");
    EXPECT_EQ(child<QPushButton>(&fields, "purchaseDueDateButton")->text(), "Due: 01/04/2026");

    // The argument chooses the date: false picks the invoice date, true the due date.
    run(fields.pick(false));
    ASSERT_EQ(ranges.size(), 1u);
    // The range has to include the date being changed. It starts on 1 January 1850, so the invoice
    // date of 1 June 1850 lies inside it.
    EXPECT_EQ(ranges[0].first, Timestamp::local(1850, 1, 1));
    EXPECT_EQ(ranges[0].second, Timestamp::local(2200, 12, 31));
    EXPECT_EQ(invoicePicks, (std::vector<Timestamp>{Timestamp::local(1850, 6, 2)}));
    run(fields.pick(true));
    EXPECT_EQ(dueChanges.back(), Timestamp::local(2026, 4, 2));

    auto* clear = child<QToolButton>(&fields, "purchaseDueDateClear");
    EXPECT_EQ(clear->toolTip(), "Clear due date");
    QTest::mouseClick(clear, Qt::LeftButton);
    // Clearing goes through the same callback as a new due date, with an empty value.
    EXPECT_EQ(dueChanges.back(), std::nullopt);
    // The new state is handed in through setDates. Without a due date the button turns into an
    // invitation to set one, and there is nothing left to clear.
    fields.setDates(Timestamp::local(2026, 3, 10), Timestamp::local(2026, 3, 10), std::nullopt);
    EXPECT_EQ(child<QPushButton>(&fields, "purchaseDueDateButton")->text(),
              "Set due date (optional)");
    EXPECT_FALSE(clear->isVisible());
}

TEST(PurchaseDetailsPanelTest, TheSubtitleFollowsSupplierPaymentAndDue) {
    PurchaseDetailsPanel panel;
    const BillingParty metro{"s1", "Metro", "", "supplier"};
    const Timestamp today = Timestamp::local(2026, 3, 10);
    // The last argument is the purchase total, from which the amount due is worked out.
    panel.setContext(today, {metro, BillingParty{"s2", "Fresh", "", "supplier"}}, 100);
    panel.show();
    EXPECT_EQ(panel.subtitle(),
              QString::fromUtf8("Select supplier \u2022 cash \u2022 Due Rs 0.00"));

    auto* supplier = child<QComboBox>(&panel, "purchaseSupplier");
    ASSERT_EQ(supplier->count(), 2);
    supplier->setCurrentIndex(0);
    // The signal is sent by hand because setting the index from code does not count as a user's
    // choice.
    emit supplier->activated(0);
    QTest::mouseClick(child<QPushButton>(&panel, "purchasePaymentCredit"), Qt::LeftButton);
    auto* paidNow = child<QLineEdit>(&panel, "purchasePaidNow");
    EXPECT_TRUE(paidNow->isVisible());
    // The field for a part payment is shown for credit. The due amount follows the typing: 100 -
    // 40 = 60.
    QTest::keyClicks(paidNow, "40");
    EXPECT_EQ(panel.subtitle(), QString::fromUtf8("Metro \u2022 credit \u2022 Due Rs 60.00"));
    EXPECT_EQ(child<QLabel>(&panel, "purchasePaidNowLabel")->text(),
              QString::fromUtf8("Paid now \u2014 due Rs 60.00"));
    QTest::mouseClick(child<QPushButton>(&panel, "purchaseLocationCounter"), Qt::LeftButton);
    QTest::keyClicks(child<QLineEdit>(&panel, "purchaseInvoice"), " INV 7 ");

    const PurchaseTableFields fields = panel.fields("buy1", today);
    ASSERT_TRUE(fields.supplier);
    EXPECT_EQ(fields.supplier->id, "s1");
    EXPECT_EQ(fields.paymentMode, "credit");
    EXPECT_EQ(fields.stockLocation, "counter");
    EXPECT_EQ(fields.paidNowText, "40");
    // The panel hands the text over as typed, spaces included; whoever reads the fields has to
    // trim it.
    EXPECT_EQ(fields.invoiceText, " INV 7 ");

    // Payment, stock location and invoice go back to their starting values, while the supplier
    // stays.
    panel.resetAfterSave();
    EXPECT_EQ(panel.paymentMode(), "cash");
    EXPECT_FALSE(paidNow->isVisible());
    const PurchaseTableFields cleared = panel.fields("buy2", today);
    EXPECT_EQ(cleared.stockLocation, "godown");
    EXPECT_EQ(cleared.invoiceText, "");
    ASSERT_TRUE(cleared.supplier) << "the supplier stays chosen";

    // A supplier no longer among the parties is no longer chosen.
    panel.setContext(today, {BillingParty{"s2", "Fresh", "", "supplier"}}, 100);
    EXPECT_FALSE(panel.purchaseSupplier());
    EXPECT_EQ(panel.subtitle(),
              QString::fromUtf8("Select supplier \u2022 cash \u2022 Due Rs 0.00"));
}

}  // namespace
}  // namespace lumbrisk
