// The purchase table placed on the Billing page of the real Billing Mode
// screen, offscreen, over a store on a temporary file: details, two lines
// (one through "Bulk total & tax"), Save Purchase with F9, and the stock
// that moved; the quick purchase entry and the history hook.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "billing/page/views/billing_page.h"
#include "billing/page/views/purchase_slot_view.h"
#include "billing/purchase/purchase_details_panel.h"
#include "billing/purchase/purchase_line_dialog.h"
#include "dashboard_screen_support.h"
#include "support/shown_layers.h"
#include "widget_input.h"

namespace lumbrisk::testing {
namespace {

// Both stocks start at fixed values, 5 at the counter and 10 in the godown, and the checks after
// saving count from these. A product without a purchase price lets a test see which rate is
// offered instead.
std::shared_ptr<const BillingProduct> purchaseStockProduct(std::string id, std::string name,
                                                           double salePrice,
                                                           std::optional<double> purchasePrice) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.salePrice = salePrice;
    p.purchasePrice = purchasePrice;
    p.counterStock = 5;
    p.godownStock = 10;
    return std::make_shared<const BillingProduct>(std::move(p));
}

class PurchaseSlotViewTest : public DashboardScreenTest {
protected:
    // Seeds the store before the screen opens, so the page already finds its products and
    // supplier. The default width of 1280 gives the desktop layout; 1100 does not.
    BillingPage& openPage(int width = 1280) {
        BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
        snapshot.products = {purchaseStockProduct("p1", "Milk", 30, 22),
                             purchaseStockProduct("p2", "Bread", 45, std::nullopt)};
        BillingParty metro;
        metro.id = "s1";
        metro.name = "Metro";
        metro.type = "supplier";
        snapshot.parties = {std::make_shared<const BillingParty>(metro)};
        seed(std::move(snapshot));
        BillingDashboardScreen& screen = open(width);
        auto* page = findVisible<BillingPage>(&screen, "billingPage");
        EXPECT_NE(page, nullptr);
        spinEventLoop();
        return *page;
    }
    // Looks the draft up anew on each call and gives null when slot -1 has none. The tests call it
    // again after each step and do not keep the pointer.
    const BillDraft* purchaseDraft() { return controller().drafts().find(-1); }
    // Adds what the entry holds with the Add button and waits for the line.
    void clickAdd(BillingPage& page, std::size_t lines) {
        QTest::mouseClick(child<QPushButton>(&page, "billingAddButton"), Qt::LeftButton);
        // The line arrives some time after the click, and there may be no draft at all before the
        // first one, so the pointer is tested before its items are counted.
        ASSERT_TRUE(
            spinUntil([&] { return purchaseDraft() && purchaseDraft()->items().size() == lines; },
                      std::chrono::seconds(5)));
        spinEventLoop();
    }
};

TEST_F(PurchaseSlotViewTest, APurchaseEnteredOnThePageMovesGodownStock) {
    BillingPage& page = openPage();
    EXPECT_FALSE(page.purchaseSlot()->isVisible());
    run(page.controller().handleSlotTap(-1));
    spinEventLoop();
    PurchaseSlotView* slot = page.purchaseSlot();
    ASSERT_TRUE(slot->isVisible());
    // What the button shows: "&&" is a plain ampersand there.
    EXPECT_EQ(
        slot->bulkTotalButton()->text().replace("&&", "&"),
        QString::fromUtf8("Bulk total & tax \u2014 enter supplier\u2019s total for this product"));
    PurchaseDetailsPanel* panel = slot->panel();
    EXPECT_EQ(panel->subtitle(),
              QString::fromUtf8("Select supplier \u2022 cash \u2022 Due Rs 0.00"));

    // The details: supplier and invoice.
    auto* supplier = child<QComboBox>(panel, "purchaseSupplier");
    ASSERT_EQ(supplier->count(), 1);
    supplier->setCurrentIndex(0);
    // QComboBox sends activated only when a user picks an entry, not when the index is set from
    // code, so the test has to send the signal itself.
    emit supplier->activated(0);
    QTest::keyClicks(child<QLineEdit>(panel, "purchaseInvoice"), "INV-9");
    spinEventLoop();
    EXPECT_EQ(page.controller().purchaseDetails().invoiceText, "INV-9");

    // Milk at its purchase price, 4 of them.
    page.productField()->setFocus();
    QTest::keyClicks(page.productField(), "Milk");
    QTest::keyClick(page.productField(), Qt::Key_Return);
    spinEventLoop();
    // Milk sells at 30 but was bought at 22, and the purchase table offers the purchase price.
    EXPECT_EQ(page.rateField()->text(), "22.00");
    retype(page.quantityField(), "4");
    clickAdd(page, 1);

    // Bread through the bulk total: 10 for 300 with 5 % GST included.
    page.productField()->setFocus();
    QTest::keyClicks(page.productField(), "Bread");
    QTest::mouseClick(slot->bulkTotalButton(), Qt::LeftButton);
    PurchaseLineDialog* dialog = nullptr;
    // The dialog opens after the click has returned, so each round looks for it again and also
    // waits until it is visible.
    ASSERT_TRUE(spinUntil(
        [&] { return (dialog = dialogFrom<PurchaseLineDialog>(&page)) && dialog->isVisible(); },
        std::chrono::seconds(5)));
    // Bread has no purchase price, so its sale price of 45 is the starting cost.
    EXPECT_EQ(child<QLineEdit>(dialog, "purchaseLineRate")->text(), "45.0");
    retype(child<QLineEdit>(dialog, "purchaseLineQuantity"), "10");
    retype(child<QLineEdit>(dialog, "purchaseLineTotal"), "300");
    auto* category = child<QComboBox>(dialog, "purchaseLineCategory");
    // Selects the category by its stored key, so the test does not depend on the label or position
    // of the entry.
    category->setCurrentIndex(category->findData("gst"));
    retype(child<QLineEdit>(dialog, "purchaseLineTax"), "5");
    QTest::mouseClick(child<QPushButton>(dialog, "purchaseLineApply"), Qt::LeftButton);
    // Apply hands the result back to the entry fields of the page: 300 / 10 = 30.0 each. No line
    // is added yet; that still takes the Add button.
    ASSERT_TRUE(
        spinUntil([&] { return page.rateField()->text() == "30.0"; }, std::chrono::seconds(30)));
    EXPECT_EQ(page.quantityField()->text(), "10");
    // The offscreen platform has no window manager to give the window back
    // its activation when the dialog closes.
    QApplication::setActiveWindow(page.window());
    clickAdd(page, 2);
    // The tax chosen in the dialog has to stay with the entry until Add turns it into a line.
    EXPECT_EQ(purchaseDraft()->items()[1]->fields().taxCategory, "gst");
    EXPECT_EQ(purchaseDraft()->items()[1]->fields().taxRate, 5);
    // The lines add up to 4 x 22 + 10 x 30 = 388, yet nothing is due, because a cash purchase
    // counts as paid in full.
    EXPECT_EQ(panel->subtitle(), QString::fromUtf8("Metro \u2022 cash \u2022 Due Rs 0.00"));

    // F9 saves the purchase in slot -1.
    const std::string purchaseId = page.controller().purchaseId();
    QTest::keyClick(page.productField(), Qt::Key_F9);
    // Waits for both signs of a finished save: the draft is gone and the controller no longer
    // reports saving. Either one alone could be seen while work is still going on.
    ASSERT_TRUE(
        spinUntil([&] { return !purchaseDraft() && !page.controller().isSavingPurchaseDraft(); },
                  std::chrono::seconds(10)));
    spinEventLoop();
    // Saving clears the invoice number, which belongs to one purchase, but keeps the supplier for
    // the next one.
    EXPECT_EQ(page.controller().purchaseDetails().invoiceText, "");
    EXPECT_EQ(page.controller().purchaseDetails().supplierId, "s1");
    EXPECT_EQ(child<QLineEdit>(panel, "purchaseInvoice")->text(), "");
    EXPECT_TRUE(page.productField()->hasFocus());

    // What the store holds afterwards, read back from the file.
    const BillingStoreSnapshot stored = run(app().store.load(BillingStoreLoadScope::full));
    ASSERT_EQ(stored.purchases.size(), 1u);
    const BillingPurchase& purchase = *stored.purchases[0];
    EXPECT_EQ(purchase.id, purchaseId);
    EXPECT_EQ(purchase.supplierName, "Metro");
    EXPECT_EQ(purchase.invoiceNumber, "INV-9");
    EXPECT_EQ(purchase.stockLocation, "godown");
    ASSERT_EQ(purchase.items.size(), 2u);
    // Line ids are the purchase id and the position counted from 0.
    EXPECT_EQ(purchase.items[0].lineId, purchaseId + "-0");
    EXPECT_EQ(purchase.items[1].quantity, 10);
    EXPECT_EQ(purchase.items[1].rate, 30);
    for (const auto& product : stored.products) {
        EXPECT_EQ(product->counterStock, 5) << product->name;
        // The purchase went to the godown, so only that stock rises: Milk 10 + 4 = 14 and Bread 10
        // + 10 = 20. The counter stays at 5.
        EXPECT_EQ(product->godownStock, product->id == "p1" ? 14 : 20) << product->name;
    }
    EXPECT_EQ(stored.stockMovements.size(), 2u);
    for (const auto& draft : stored.drafts) {
        EXPECT_NE(draft->slotNumber, -1) << "the purchase table was cleared";
    }
}

TEST_F(PurchaseSlotViewTest, BothLayoutsShowTheTableOnlyInItsSlot) {
    BillingPage& page = openPage(1100);
    EXPECT_FALSE(page.desktop());
    run(page.controller().handleSlotTap(-1));
    spinEventLoop();
    EXPECT_TRUE(page.purchaseSlot()->isVisible());
    // Back on a bill slot the table goes; its details stay for later.
    PurchaseDetails details = page.controller().purchaseDetails();
    details.noteText = "Evening delivery";
    page.controller().setPurchaseDetails(details);
    run(page.controller().handleSlotTap(1));
    spinEventLoop();
    EXPECT_FALSE(page.purchaseSlot()->isVisible());
    // The width changes while a bill slot is open. The note therefore has to reach the table of
    // the desktop layout from the details the controller kept.
    resizeTo(1280);
    ASSERT_TRUE(page.desktop());
    run(page.controller().handleSlotTap(-1));
    spinEventLoop();
    ASSERT_TRUE(page.purchaseSlot()->isVisible());
    EXPECT_EQ(child<QLineEdit>(page.purchaseSlot()->panel(), "purchaseNote")->text(),
              "Evening delivery");
}

TEST_F(PurchaseSlotViewTest, QuickPurchaseEntryAndHistoryHook) {
    BillingPage& first = openPage();
    (void)first;
    ShellContext& context = _screen->context();
    // Leaves the Billing page first, so that the tool has to change the section itself and the
    // checks can see whether it did.
    run(_screen->_selectBottomIndex(BillingDashboardSection::products));
    spinEventLoop();

    // In guide mode the tool shows its entry and stays where it is.
    run(controller()._setGuideMode(true));
    // The task ends while the guide sheet is still open, which lets the test find the sheet and
    // close it afterwards.
    run(openQuickPurchaseEntry(context));
    EXPECT_EQ(controller().selectedSectionIndex(), BillingDashboardSection::products);
    auto* guide = dialogFrom(_screen, QStringLiteral("guideSheet"));
    ASSERT_NE(guide, nullptr);
    guide->reject();
    run(controller()._setGuideMode(false));
    spinEventLoop();

    // With guide mode off, the same call goes to the Billing section and selects slot -1.
    run(openQuickPurchaseEntry(context));
    spinEventLoop();
    EXPECT_EQ(controller().selectedSectionIndex(), BillingDashboardSection::billing);
    EXPECT_EQ(controller().selectedSlot(), -1);
    auto* page = findVisible<BillingPage>(_screen, "billingPage");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->purchaseSlot()->isVisible());

    int pushed = 0;
    // Replaces the navigation with a counter, so the test sees that the button uses this hook and
    // calls it once.
    context.pushPurchaseHistory = [&] { ++pushed; };
    QTest::mouseClick(child<QPushButton>(page, "purchaseHistoryButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return pushed == 1; }, std::chrono::seconds(30)));
}

}  // namespace
}  // namespace lumbrisk::testing
