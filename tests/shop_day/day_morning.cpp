// The morning: a new store on the cloud, the PIN, Billing Mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "account/security_service.h"
#include "billing/core/bill_draft.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/slot_boards.h"
#include "core/number_text.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/core/slot_layout.h"
#include "dashboard/views/billing_dashboard_screen.h"
#include "platform/settings_store.h"
#include "shop_day/shop_day.h"
#include "shop_day/shop_day_script.h"
#include "startup/controllers/app_context.h"

namespace lumbrisk::shopday {
namespace {

// Turns Qt text into a UTF-8 std::string, which gtest prints readably on failure and which
// compares directly with the script's plain character constants.
std::string text(const QString& value) {
    return value.toStdString();
}

// A fresh PC registers a new store on the development cloud.
void registerStore(ShopDay& day) {
    day.start();
    // A fatal failure inside start returns from start alone. Without this check the registration
    // would go on with no running program.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_NE(day.waitFor(QStringLiteral("storeSetupScreen")), nullptr)
        << "a fresh PC opens on store setup";
    ASSERT_TRUE(day.typeInto(QStringLiteral("storeNameField"), day.storeName()));
    auto* category = day.find<QComboBox>(QStringLiteral("businessCategory"));
    ASSERT_NE(category, nullptr);
    category->setFocus();
    // The box is worked by keyboard as a user would, one entry per press. The loop compares the
    // stored code behind each entry and stops at the last one, so a missing preset ends in the
    // failed check below and not in an endless loop.
    while (category->currentData().toString() != QLatin1String(script::kPreset) &&
           category->currentIndex() + 1 < category->count()) {
        day.key(category, Qt::Key_Down);
    }
    // The loop looked for the internal code. This makes sure that the text shown to the user for
    // it is the expected one too.
    ASSERT_EQ(text(category->currentText()), script::kPresetText);
    ASSERT_TRUE(day.typeInto(QStringLiteral("newStoreEmailField"), day.email()));
    ASSERT_TRUE(day.typeInto(QStringLiteral("newPasswordField"), script::kPassword));
    ASSERT_TRUE(day.typeInto(QStringLiteral("confirmPasswordField"), script::kPassword));
    ASSERT_TRUE(day.click(QStringLiteral("agreementCheck")));
    ASSERT_TRUE(day.click(QStringLiteral("createStoreButton")));
    ASSERT_NE(day.waitFor(QStringLiteral("pinSetupScreen")), nullptr)
        << "registration did not finish: "
        << text(visibleText(day.find(QStringLiteral("storeSetupScreen"))));

    // What registration leaves in the settings: some store id, whose value is not known
    // beforehand, and the name and preset exactly as entered. A missing id and an empty one fail
    // alike.
    SettingsStore& settings = day.settings();
    EXPECT_FALSE(settings.getString("storeId").value_or("").empty());
    EXPECT_EQ(settings.getString("storeName"), text(day.storeName()));
    EXPECT_EQ(settings.getString("billingBusinessPreset"), script::kPreset);
}

// The PIN, then mode selection.
void setPin(ShopDay& day) {
    ASSERT_TRUE(day.typeInto(QStringLiteral("setupPinField"), script::kPin));
    ASSERT_TRUE(day.typeInto(QStringLiteral("setupConfirmPinField"), script::kPin));
    ASSERT_TRUE(day.click(QStringLiteral("setPinButton")));
    ASSERT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr)
        << text(visibleText(day.find(QStringLiteral("pinSetupScreen"))));
    // The flag is compared with true and not just tested for presence, so a setting that is
    // missing or false fails.
    EXPECT_EQ(day.settings().getBool("appSetupComplete"), true);
    // The PIN is kept only as a hash. The file is read value by value: its
    // digits may turn up by chance inside a timestamp, an id or the hash.
    const QJsonDocument stored = [&] {
        // The file itself is read, not the settings object, because the question is what lies on
        // the disk. If it cannot be opened, the parse gets empty bytes and the check for an object
        // fails.
        QFile file(QString::fromStdString(
            (day.roamingDir() / "Lumbrisk" / "Lumbrisk" / SettingsStore::kFileName).string()));
        return QJsonDocument::fromJson(file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                      : QByteArray());
    }();
    ASSERT_TRUE(stored.isObject()) << "the settings file is not readable";
    const QString pin = QString::fromLatin1(script::kPin);
    // The search calls itself for nested values, so it needs a named std::function; a lambda held
    // in an auto variable could not refer to itself here.
    const std::function<bool(const QJsonValue&)> holdsPin = [&](const QJsonValue& value) {
        if (value.isString()) {
            // The whole string has to equal the PIN apart from outer spaces. A longer text that
            // merely contains the digits does not count.
            return value.toString().trimmed() == pin;
        }
        // A PIN may also have been written as a number, which drops leading zeros: "0123" would be
        // stored as 123. Turning both sides into numbers still finds it.
        if (value.isDouble()) {
            return value.toDouble() == pin.toDouble();
        }
        // A generic lambda, because arrays and objects are different types. Iterating a
        // QJsonObject yields its values, so the keys are not searched.
        const auto anyOf = [&](const auto& values) {
            return std::any_of(values.begin(), values.end(), holdsPin);
        };
        // Booleans and nulls are neither string, number, array nor object and end here as false.
        return value.isArray() ? anyOf(value.toArray())
                               : value.isObject() && anyOf(value.toObject());
    };
    EXPECT_FALSE(holdsPin(stored.object())) << "the PIN is stored in clear";
    EXPECT_TRUE(
        stored[SecurityService::kAppPinKey].toString().startsWith(QStringLiteral("$argon2")));
}

// Mode selection offers both modes; Billing Mode opens on the Billing
// section with the store loaded.
void openBillingMode(ShopDay& day) {
    // The titles are collected in the order they are found and compared as a list, so a missing,
    // extra or swapped mode fails.
    QStringList titles;
    for (QLabel* label : day.findAll<QLabel>(QStringLiteral("moduleTitle"))) {
        titles << label->text();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Token Mode"), QStringLiteral("Billing Mode")}));
    ASSERT_TRUE(day.click(QStringLiteral("billingModeCard")));
    ASSERT_NE(day.waitFor(QStringLiteral("billingModeScreen")), nullptr);
    BillingDashboardScreen* screen = day.dashboard();
    ASSERT_NE(screen, nullptr);
    // The screen shows before its store has been read. The later steps depend on the loaded data,
    // so the wait comes before any look at the products or bills.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->controller().historyLoaded(); }, kWaitMs))
        << "the store did not load: " << text(visibleText(screen));
    // The end of loading and its success are separate questions, so the error is asked for on its
    // own.
    EXPECT_FALSE(screen->controller().storeLoadError().has_value());
    EXPECT_EQ(screen->controller().businessPreset(), script::kPreset);
    auto* selector = day.find<QPushButton>(QStringLiteral("desktopSectionSelector"));
    ASSERT_NE(selector, nullptr) << "a 1280-pixel window has the desktop layout";
    EXPECT_TRUE(selector->text().contains(QStringLiteral("Billing")));
    // The one-time tour of the help button: a user reads it and closes it.
    if (day.waitFor(QStringLiteral("guideOverlay"), 3000)) {
        for (int i = 0; i < 10 && day.find(QStringLiteral("guideOverlay")); ++i) {
            day.click(QStringLiteral("guideNext"));
            QTest::qWait(50);
        }
        EXPECT_EQ(day.find(QStringLiteral("guideOverlay")), nullptr);
    }
    // A new store: nothing sold, nothing stocked.
    EXPECT_TRUE(day.snapshot().products.empty());
    EXPECT_TRUE(day.snapshot().bills.empty());
}

// The receipt printer: the test's capture queue, printing raw ESC/POS on
// 80 mm paper.
void choosePrinter(ShopDay& day) {
    ASSERT_TRUE(day.chooseTool(QStringLiteral("toolPrinter")));
    ASSERT_NE(day.waitForDialog(QStringLiteral("printerSettingsDialog")), nullptr);
    const QString queue = QString::fromStdString(day.queueName());
    ASSERT_FALSE(queue.isEmpty());
    // The combo box is on the dialog before its entries are, so its presence is not enough; the
    // next wait is for the queue's own name.
    QComboBox* printers = day.waitFor<QComboBox>(QStringLiteral("installedPrinterCombo"));
    ASSERT_NE(printers, nullptr);
    // findText gives -1 until an entry with this text is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printers->findText(queue) >= 0; }, kWaitMs))
        << "the printer list does not offer the queue " << text(queue);
    // Choosing the printer saves it by itself, with its own message. The print engine and the
    // paper size below are saved by the button instead, which is why two messages are awaited.
    ASSERT_TRUE(day.choose(printers, queue));
    EXPECT_EQ(text(day.waitForSnack(QStringLiteral("Windows printer saved."))),
              "Windows printer saved.");
    ASSERT_TRUE(day.choose(QStringLiteral("printEngineCombo"), script::kPrintEngineText));
    ASSERT_TRUE(day.choose(QStringLiteral("paperSizeCombo"), script::kPaperText));
    ASSERT_TRUE(day.click(QStringLiteral("savePrinterSettingsButton")));
    EXPECT_EQ(text(day.waitForSnack(QStringLiteral("Printer settings saved"))),
              "Printer settings saved");
    ASSERT_TRUE(day.click(QStringLiteral("closePrinterSettingsButton")));
    ASSERT_TRUE(day.waitGone(QStringLiteral("printerSettingsDialog")));
    // Stored at once; Billing Mode takes it up when its read-back ends.
    EXPECT_EQ(day.settings().getString("billingPrinterPaperSize"), "80mm");
    // The settings hold short codes while the boxes were set by their visible texts, so this also
    // checks the step from one to the other.
    EXPECT_EQ(day.settings().getString("billingPrinterWindowsPrintMode"), "thermalRaw");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The settings file and the running controller are checked apart. A slip printed
            // before the controller holds both values would still use the old ones, and the later
            // steps look for plain text in the printed bytes.
            const auto& held = day.controller().printerSettings();
            return held.paperSize == "80mm" && held.windowsPrintMode == "thermalRaw";
        },
        kWaitMs))
        << "Billing Mode prints with " << day.controller().printerSettings().paperSize << " / "
        << day.controller().printerSettings().windowsPrintMode;
}

// What the product form gets for one product.
struct ProductEntry {
    // The name is also how the new product is recognised in the snapshot, so it must differ from
    // that of the other products.
    QString name;
    QString category;
    QString itemType;  // "Product", "Prepared Item", ...
    // Decides which size field is filled: the loose size when true, the pack size otherwise.
    bool loose = false;
    QString unit;        // empty: the form's default
    QString size;        // pack size, or the loose size for a loose item
    QString sourcePack;  // a loose item's default source
    // The price of one sale unit, which for a loose item sold in kg is the price per kg.
    double salePrice = 0;
    // Left without a value, the purchase price field is not touched at all, which is different
    // from typing 0.00.
    std::optional<double> purchasePrice;
    // An empty barcode is not typed, and the form keeps what it has.
    QString barcode;
    // True makes addProduct click the matching control once; false leaves the form's own state
    // alone.
    bool kot = false;
    bool token = false;
};

// Amounts with two decimals, as the program writes them.
QString amountText(double value) {
    // 20 becomes "20.00". The same text is used for typing into fields and for comparing labels,
    // so both sides round alike.
    return QString::fromStdString(fixed(value, 2));
}

// Whole rupees as the checkout bar shows them.
std::string wholeRupees(double value) {
    // 1250 becomes "Rs 1250". The dialogs show two decimals instead, for which rupees is used.
    return "Rs " + fixed(value, 0);
}

// Fills the product form for one entry, saves it and waits until the program holds a product of
// that name. Empty texts and missing values are skipped so that the form's defaults stand. A fatal
// failure returns from here only, so addProducts asks for it after each entry.
void addProduct(ShopDay& day, const ProductEntry& entry) {
    SCOPED_TRACE(text(entry.name));
    ASSERT_TRUE(day.click(QStringLiteral("addProduct")));
    QDialog* dialog = day.waitForDialog(QStringLiteral("productDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text()),
              "Add Product");
    ASSERT_TRUE(day.typeInto(QStringLiteral("productName"), entry.name));
    ASSERT_TRUE(day.typeInto(QStringLiteral("productCategory"), entry.category));
    ASSERT_TRUE(day.choose(QStringLiteral("productItemType"), entry.itemType));
    if (entry.kot) {
        ASSERT_TRUE(day.click(QStringLiteral("productKot")));
    }
    if (!entry.barcode.isEmpty()) {
        ASSERT_TRUE(day.typeInto(QStringLiteral("productBarcode"), entry.barcode));
    }
    // The loose mode is chosen before unit and size are entered, because the size below goes into
    // the field that belongs to this mode.
    if (entry.loose) {
        ASSERT_TRUE(day.click(QStringLiteral("looseChip")));
    }
    if (!entry.unit.isEmpty()) {
        ASSERT_TRUE(day.choose(QStringLiteral("productUnit"), entry.unit));
    }
    ASSERT_TRUE(day.typeInto(QStringLiteral("productSalePrice"), amountText(entry.salePrice)));
    if (entry.purchasePrice) {
        ASSERT_TRUE(
            day.typeInto(QStringLiteral("productPurchasePrice"), amountText(*entry.purchasePrice)));
    }
    if (!entry.size.isEmpty()) {
        ASSERT_TRUE(day.typeInto(
            entry.loose ? QStringLiteral("productLooseSize") : QStringLiteral("productPackSize"),
            entry.size));
    }
    if (!entry.sourcePack.isEmpty()) {
        // The picker is answered once it shows.
        day.whenDialog(QStringLiteral("sourcePickerDialog"), [&](QDialog& picker) {
            // A missing list and a list without the pack end in the same failure below, since the
            // loop does not run on a null pointer.
            auto* list = picker.findChild<QListWidget*>(QStringLiteral("sourceList"));
            for (int i = 0; list && i < list->count(); ++i) {
                // The line break after the name makes the match exact: a pack whose name merely
                // begins with the wanted one is not taken.
                if (list->item(i)->text().startsWith(entry.sourcePack + QLatin1Char('\n'))) {
                    const QRect at = list->visualItemRect(list->item(i));
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
                    return;
                }
            }
            ADD_FAILURE() << "the source picker does not offer " << text(entry.sourcePack);
            // Turning the picker down closes it, so that the failure is reported without an open
            // dialog holding up the rest of the run.
            picker.reject();
        });
        ASSERT_TRUE(day.click(QStringLiteral("chooseSource")));
        auto* line = day.find<QLabel>(QStringLiteral("defaultSourceLine"));
        ASSERT_NE(line, nullptr);
        // The line shows the name followed by " - " and more text, so the start alone is compared.
        // This proves that the picked source reached the product form.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return line->text().startsWith(entry.sourcePack + QStringLiteral(" - ")); },
            kWaitMs))
            << text(line->text());
    }
    if (entry.token) {
        ASSERT_TRUE(day.click(QStringLiteral("productToken")));
    }
    ASSERT_TRUE(
        day.answerDialog(QStringLiteral("productDialog"), {}, QStringLiteral("productSave")))
        << "on screen: " << text(day.overlayText());
    // The closed form does not yet mean that the product is in place. The next entry may need it,
    // as the loose rice needs the bag as its source, so the wait is for the name in the held
    // snapshot.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& product : day.snapshot().products) {
                if (product->name == text(entry.name)) {
                    return true;
                }
            }
            return false;
        },
        kWaitMs))
        << "the product was not added";
}

// The catalogue: a rice bag and loose rice from it, a barcode packet and a
// kitchen item, each through the product form.
void addProducts(ShopDay& day) {
    ASSERT_TRUE(day.openSection(QStringLiteral("Products")));
    ASSERT_NE(day.waitFor(QStringLiteral("productsPage")), nullptr);
    const QString riceBag = QString::fromUtf8(script::kRiceBag);
    // The order matters: the rice bag has to exist before the loose rice, whose form picks it as
    // the source. In each entry the braces stand for fields that addProduct leaves alone.
    const ProductEntry entries[] = {
        {riceBag,
         script::kGrocery,
         "Product",
         false,
         "kg",
         amountText(script::kRiceBagSizeKg),
         {},
         script::kRiceBagPrice,
         script::kRiceBagCost,
         {},
         false,
         false},
        {script::kLooseRice,
         script::kGrocery,
         "Product",
         true,
         "kg",
         amountText(script::kLooseRiceStepKg),
         riceBag,
         script::kLooseRicePricePerKg,
         {},
         {},
         false,
         false},
        {script::kBiscuit,
         script::kGrocery,
         "Product",
         false,
         {},
         {},
         {},
         script::kBiscuitPrice,
         script::kBiscuitCost,
         script::kBiscuitBarcode,
         false,
         false},
        {script::kDosa,
         script::kFood,
         "Prepared Item",
         false,
         {},
         {},
         {},
         script::kDosaPrice,
         {},
         {},
         true,
         true},
    };
    for (const ProductEntry& entry : entries) {
        addProduct(day, entry);
        // Without this stop, one failed form would make every later entry fail as well and hide
        // the first cause.
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }

    // The checks read what was stored and not what the form showed. The count is asked again below
    // because the wait can also end by running out of time.
    const BillingStoreSnapshot stored =
        day.waitForStore([](const BillingStoreSnapshot& s) { return s.products.size() == 4; });
    ASSERT_EQ(stored.products.size(), 4u);
    const auto bag = ShopDay::productNamed(stored, script::kRiceBag);
    const auto loose = ShopDay::productNamed(stored, script::kLooseRice);
    const auto biscuit = ShopDay::productNamed(stored, script::kBiscuit);
    const auto dosa = ShopDay::productNamed(stored, script::kDosa);
    // All four pointers are checked at once, since the lines below follow them without further
    // tests.
    ASSERT_TRUE(bag && loose && biscuit && dosa);
    EXPECT_EQ(bag->stockMode, "pack");
    EXPECT_EQ(bag->packSize, script::kRiceBagSizeKg);
    EXPECT_EQ(bag->packUnit, "kg");
    EXPECT_EQ(bag->salePrice, script::kRiceBagPrice);
    EXPECT_EQ(bag->purchasePrice, script::kRiceBagCost);
    EXPECT_EQ(loose->stockMode, "loose");
    // The form chose the source by name, while the store links it by id. A wrong link would take
    // loose sales out of another product's stock.
    EXPECT_EQ(loose->stockSourceProductId, bag->id);
    EXPECT_EQ(loose->stockDeductionQuantity, script::kLooseRiceStepKg);
    EXPECT_EQ(loose->salePrice, script::kLooseRicePricePerKg);
    EXPECT_EQ(biscuit->barcode, script::kBiscuitBarcode);
    EXPECT_EQ(biscuit->salePrice, script::kBiscuitPrice);
    EXPECT_TRUE(dosa->kotEnabled);
    // The form only switched the KOT on; no kitchen was entered, so this value is the form's own.
    // The cash bill later expects it in the ticket's heading.
    EXPECT_EQ(dosa->kotType, "Kitchen");
    EXPECT_TRUE(dosa->tokenEnabled);
    EXPECT_EQ(dosa->itemRole, BillingItemRole::preparedItem);
    // Adding a product brings no stock. The purchase and the transfer account for every later
    // quantity.
    for (const auto& product : stored.products) {
        EXPECT_EQ(product->counterStock, 0) << product->name;
        EXPECT_EQ(product->godownStock, 0) << product->name;
    }
    // The page lists them.
    auto* list = day.find<QAbstractItemView>(QStringLiteral("productList"));
    ASSERT_NE(list, nullptr);
    // The page has to keep up with the store: four rows without leaving and opening it again.
    EXPECT_EQ(list->model()->rowCount(), 4);
}

// The supplier the morning buys from, new on the Parties page.
void addSupplier(ShopDay& day) {
    ASSERT_TRUE(day.openSection(QStringLiteral("Parties & Ledgers")));
    ASSERT_TRUE(day.click(QStringLiteral("addSupplier")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("partyDialog"),
        [&](QDialog& dialog) {
            // Suppliers and borrowers share one party form, so the title shows that the right
            // button opened it. The stored type below confirms it.
            EXPECT_EQ(text(dialog.windowTitle()), "Add Supplier");
            day.typeInto(QStringLiteral("nameField"), script::kSupplier);
            day.typeInto(QStringLiteral("phoneField"), script::kSupplierPhone);
        },
        QStringLiteral("saveButton")));
    const BillingStoreSnapshot stored = day.waitForStore([](const BillingStoreSnapshot& s) {
        // The wait looks for the name and not for a number of parties, so other parties in the
        // store would not disturb it.
        return ShopDay::partyNamed(s, script::kSupplier) != nullptr;
    });
    const auto supplier = ShopDay::partyNamed(stored, script::kSupplier);
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(supplier->type, "supplier");
    EXPECT_EQ(supplier->phone, script::kSupplierPhone);
}

// Stock bought on part credit into the godown, through the purchase slot.
void buyStock(ShopDay& day) {
    ASSERT_TRUE(day.openSection(QStringLiteral("Billing")));
    // Purchases go through a slot of their own, with its own view. The product lines entered next
    // would land on a customer's bill if another slot were open.
    ASSERT_TRUE(day.selectSlot(SlotLayout::kPurchaseSlot));
    ASSERT_NE(day.waitFor(QStringLiteral("purchaseSlotView")), nullptr);
    // The third value is the cost of one unit, which a purchase line takes in place of the sale
    // price.
    ASSERT_TRUE(day.enterLine(script::kRiceBag, script::kBagsBought, script::kRiceBagCost));
    ASSERT_TRUE(day.enterLine(script::kBiscuit, script::kBiscuitsBought, script::kBiscuitCost));

    auto* supplier = day.find<QComboBox>(QStringLiteral("purchaseSupplier"));
    ASSERT_NE(supplier, nullptr);
    ASSERT_TRUE(day.choose(supplier, script::kSupplier));
    ASSERT_TRUE(day.typeInto(QStringLiteral("purchaseInvoice"), script::kSupplierInvoice));
    ASSERT_TRUE(day.click(QStringLiteral("purchaseLocationGodown")));
    // Credit is chosen before the paid-now amount is typed, since a part payment has a meaning
    // only when something stays due.
    ASSERT_TRUE(day.click(QStringLiteral("purchasePaymentCredit")));
    // A paid-now text that is no amount: the due says so, the save refuses it
    // and the keys go back to the field with the text selected.
    ASSERT_TRUE(day.typeInto(QStringLiteral("purchasePaidNow"), QStringLiteral("2oo")));
    auto* paidNow = day.find<QLineEdit>(QStringLiteral("purchasePaidNow"));
    ASSERT_NE(paidNow, nullptr);
    EXPECT_EQ(text(day.find<QLabel>(QStringLiteral("purchasePaidNowLabel"))->text()),
              "Paid now \u2014 Enter a valid amount");
    // The key is sent to the product field, so the keyboard is known to be elsewhere when the save
    // is refused. That makes the return to the amount field a real test.
    day.key(day.find(QStringLiteral("billingProductField")), Qt::Key_F9);
    EXPECT_EQ(text(day.waitForOverlay(QStringLiteral("Paid amount"))),
              "Paid amount must be between zero and the purchase total.");
    // The window's focus (an offscreen window need not be the active one).
    EXPECT_TRUE(QTest::qWaitFor([&] { return paidNow->window()->focusWidget() == paidNow; }));
    // The whole text has to be selected, because the next keys are plain typing: with a selection
    // they replace "2oo", without one they would be added to it.
    EXPECT_EQ(paidNow->selectedText(), QStringLiteral("2oo"));
    QTest::keyClicks(paidNow, amountText(script::kPurchasePaidNow));
    EXPECT_EQ(paidNow->text(), amountText(script::kPurchasePaidNow));
    // The expected total comes from quantities and unit costs. Say 10 bags at 1000 and 50 packets
    // at 8: 10000 + 400 = 10400; with 2400 paid now, 8000 stay due.
    const double total =
        script::kBagsBought * script::kRiceBagCost + script::kBiscuitsBought * script::kBiscuitCost;
    const double due = total - script::kPurchasePaidNow;
    auto* paidLabel = day.find<QLabel>(QStringLiteral("purchasePaidNowLabel"));
    ASSERT_NE(paidLabel, nullptr);
    EXPECT_EQ(text(paidLabel->text()), "Paid now \u2014 due Rs " + text(amountText(due)));

    // The checkout bar shows whole rupees while the label above shows two decimals, so the same
    // purchase is compared in two forms.
    EXPECT_EQ(day.checkoutFigure("Total"), wholeRupees(total));
    day.key(day.find(QStringLiteral("billingProductField")), Qt::Key_F9);
    EXPECT_EQ(text(day.waitForOverlay(QStringLiteral("Purchase saved."))), "Purchase saved.");

    const BillingStoreSnapshot stored =
        day.waitForStore([](const BillingStoreSnapshot& s) { return !s.purchases.empty(); });
    ASSERT_EQ(stored.purchases.size(), 1u);
    // The reference points into `stored`, which stays alive to the end of the function.
    const BillingPurchase& purchase = *stored.purchases[0];
    const auto party = ShopDay::partyNamed(stored, script::kSupplier);
    ASSERT_NE(party, nullptr);
    // The purchase must point at the supplier added before. Choosing the name must not have made a
    // second party.
    EXPECT_EQ(purchase.supplierId, party->id);
    EXPECT_EQ(purchase.invoiceNumber, script::kSupplierInvoice);
    EXPECT_EQ(purchase.stockLocation, "godown");
    EXPECT_EQ(purchase.paymentMode, "credit");
    // These sums are results of floating-point arithmetic, so they are compared with gtest's small
    // tolerance and not for identical bits.
    EXPECT_DOUBLE_EQ(purchase.total(), total);
    EXPECT_DOUBLE_EQ(purchase.dueAmount(), due);
    EXPECT_DOUBLE_EQ(purchase.paidAmount, script::kPurchasePaidNow);
    const auto bag = ShopDay::productNamed(stored, script::kRiceBag);
    const auto biscuit = ShopDay::productNamed(stored, script::kBiscuit);
    ASSERT_TRUE(bag && biscuit);
    // All of the purchase lands in the godown and nothing on the counter, so selling needs the
    // transfer that comes next.
    EXPECT_EQ(bag->godownStock, script::kBagsBought);
    EXPECT_EQ(biscuit->godownStock, script::kBiscuitsBought);
    EXPECT_EQ(bag->counterStock, 0);
    EXPECT_EQ(biscuit->counterStock, 0);
}

// Whether the printed bytes hold `part` (ESC/POS keeps plain text as it is).
bool printed(const std::string& job, const std::string& part) {
    // A plain byte search, so upper and lower case differ. Callers pass names through upper where
    // the printer gets them in capitals.
    return job.find(part) != std::string::npos;
}

// The printed line that holds `part`, empty when none does.
std::string printedLine(const std::string& job, const std::string& part) {
    // Only the first occurrence is looked at. For "A", "Table 1 x" and "B" on three lines, the
    // part "Table 1" is found at 2, the breaks lie at 1 and 11, and the cut takes 9 characters
    // from position 2.
    const std::size_t at = job.find(part);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = job.rfind('\n', at);
    const std::size_t end = job.find('\n', at);
    // With no break before the match the line starts at 0, and with none after it the rest of the
    // job is taken, so first and last lines work too.
    return job.substr(start == std::string::npos ? 0 : start + 1,
                      end == std::string::npos
                          ? std::string::npos
                          : end - (start == std::string::npos ? 0 : start + 1));
}

// Gives a script name in capitals, as the slips and tickets print it. The change is made on
// decoded text, so letters outside ASCII are handled as well.
std::string upper(const char* value) {
    return QString::fromUtf8(value).toUpper().toStdString();
}

// Part of the stock goes from the godown to the counter before opening, with
// its transfer slip printed.
void transferToCounter(ShopDay& day) {
    // The Billing section is still open from the purchase, so changing the slot is enough. The
    // step depends on that order, and on the godown holding the goods.
    ASSERT_TRUE(day.selectSlot(SlotLayout::kTransferSlot));
    ASSERT_TRUE(day.enterLine(script::kRiceBag, script::kBagsToCounter));
    ASSERT_TRUE(day.enterLine(script::kBiscuit, script::kBiscuitsToCounter));
    // Taken before the save, because the slip may reach the queue as soon as the button is
    // clicked.
    const std::size_t jobsBefore = day.printedJobs().size();
    ASSERT_TRUE(day.clickCheckout("Save & Print"));
    EXPECT_EQ(text(day.waitForSnack(QStringLiteral("GTC saved"))), "GTC saved and printed.");

    const BillingStoreSnapshot stored =
        day.waitForStore([](const BillingStoreSnapshot& s) { return !s.gtcTransfers.empty(); });
    ASSERT_EQ(stored.gtcTransfers.size(), 1u);
    EXPECT_EQ(stored.gtcTransfers[0]->items.size(), 2u);
    // The quantities of both lines are added although one counts bags and the other packets: 4
    // bags and 20 packets would give 24.
    EXPECT_EQ(stored.gtcTransfers[0]->totalQuantity(),
              script::kBagsToCounter + script::kBiscuitsToCounter);
    const auto bag = ShopDay::productNamed(stored, script::kRiceBag);
    const auto biscuit = ShopDay::productNamed(stored, script::kBiscuit);
    ASSERT_TRUE(bag && biscuit);
    // A transfer moves stock without making or losing any. With 10 bags bought and 4 moved, 6 stay
    // in the godown and 4 stand on the counter.
    EXPECT_EQ(bag->godownStock, script::kBagsBought - script::kBagsToCounter);
    EXPECT_EQ(bag->counterStock, script::kBagsToCounter);
    EXPECT_EQ(biscuit->godownStock, script::kBiscuitsBought - script::kBiscuitsToCounter);
    EXPECT_EQ(biscuit->counterStock, script::kBiscuitsToCounter);
    // The slot is empty again.
    const BillDraft* draft = day.controller().drafts().find(SlotLayout::kTransferSlot);
    // An emptied slot may have no draft at all or one without lines; both mean it is free.
    EXPECT_TRUE(!draft || draft->items().empty());

    // The slip reached the printer.
    const std::vector<std::string> jobs = day.printedJobs(jobsBefore + 1);
    // Exactly one new job is allowed, so a slip printed twice fails as well.
    ASSERT_EQ(jobs.size(), jobsBefore + 1) << "the transfer slip did not reach the printer";
    // Each line: the godown before, [moved], the counter after.
    const std::string& slip = jobs.back();
    EXPECT_TRUE(printed(slip, "GODOWN -> COUNTER")) << slip;
    // The quantity is searched in the product's own line. Searching the whole slip could find the
    // bracketed number of the other product.
    const std::string bagLine = printedLine(slip, "SONA MASOORI RICE");
    EXPECT_TRUE(printed(bagLine, "[" + std::to_string(script::kBagsToCounter) + "]")) << slip;
    const std::string biscuitLine = printedLine(slip, upper(script::kBiscuit));
    EXPECT_TRUE(printed(biscuitLine, "[" + std::to_string(script::kBiscuitsToCounter) + "]"))
        << slip;
}

// The checkout bar's KOT button opens the print sheet; `entry` is "KOT" or
// "Token".
void printFromSheet(ShopDay& day, const QString& entry) {
    // The caller must ask for a fatal failure afterwards, since the checks here return from this
    // function or from the sheet's callback and not from the step.
    ASSERT_TRUE(day.clickCheckout("KOT"));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("kotTokenSheet"),
        [&](QDialog& sheet) {
            auto* list = sheet.findChild<QListWidget*>(QStringLiteral("printActionList"));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i) {
                // The entry name has to stand between two spaces and a line break, so asking for
                // "KOT" or "Token" does not match a longer entry that holds the same word.
                if (list->item(i)->text().contains(QStringLiteral("  ") + entry +
                                                   QLatin1Char('\n'))) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(i)).center());
                    return;
                }
            }
            ADD_FAILURE() << "the print sheet has no " << text(entry);
        },
        {}));
    // The sheet must be gone before the next dialog is answered. For a token, a question about the
    // print follows right after it.
    ASSERT_TRUE(day.waitGone(QStringLiteral("kotTokenSheet")));
}

// What the save confirmation says of a bill.
struct SaveConfirmation {
    // The window title, compared for the whole text; the heading and the lines are compared in the
    // same strict way.
    std::string title;
    std::string heading;
    // In the order shown. An amount that does not apply has no line, so a cash bill lists no UPI
    // line.
    std::vector<std::string> lines;
};

// Compares the save question with the expected texts and then saves. The checks run before the
// button is pressed, and a wrong text is recorded while the bill is still saved, so the later
// steps keep their bills.
void confirmSave(ShopDay& day, const SaveConfirmation& expected) {
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("saveBillConfirmation"),
        [&](QDialog& dialog) {
            EXPECT_EQ(text(dialog.windowTitle()), expected.title);
            auto* heading = dialog.findChild<QLabel*>(QStringLiteral("confirmHeading"));
            ASSERT_NE(heading, nullptr);
            EXPECT_EQ(text(heading->text()), expected.heading);
            std::vector<std::string> lines;
            for (QLabel* line : dialog.findChildren<QLabel*>(QStringLiteral("confirmLine"))) {
                lines.push_back(text(line->text()));
            }
            // The vectors are compared as a whole: a missing, extra or misplaced line fails, not
            // just a wrong figure.
            EXPECT_EQ(lines, expected.lines);
        },
        QStringLiteral("saveOnlyButton")));
}

// 1250 becomes "Rs 1250.00", the form the dialogs, messages and party cards use.
std::string rupees(double value) {
    return "Rs " + text(amountText(value));
}

// Saves the open bill as paid (F9): in cash, or by UPI with `cashPart` in
// cash; then "Save Paid" on the confirmation.
void payBill(ShopDay& day, std::optional<double> cashPart, const SaveConfirmation& expected) {
    // F9 saves whatever the open slot holds. In buyStock it saved the purchase; with a table open
    // it starts the payment questions.
    day.key(day.find(QStringLiteral("billingProductField")), Qt::Key_F9);
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("paidPaymentDialog"),
        [&](QDialog& dialog) { EXPECT_EQ(text(dialog.windowTitle()), "Payment received by?"); },
        cashPart ? QStringLiteral("upiButton") : QStringLiteral("cashButton")));
    // The test is whether a cash part was given, not how large it is: an amount of 0 would still
    // go the UPI way. Only the cash is typed, and the rest counts as UPI, so 300 of 1000 leaves
    // 700.
    if (cashPart) {
        ASSERT_TRUE(day.answerDialog(
            QStringLiteral("upiSplitDialog"),
            [&](QDialog&) { day.typeInto(QStringLiteral("cashField"), amountText(*cashPart)); },
            QStringLiteral("continueButton")));
    }
    confirmSave(day, expected);
}

// Table 1: biscuits by barcode and a dosa by name; the kitchen gets its KOT
// and the customer a token; paid in cash.
void sellForCash(ShopDay& day) {
    ASSERT_TRUE(day.selectSlot(script::kTable1Slot));
    // Each scan stands for one packet. Repeated scans must add up on one line, as the confirmation
    // later lists two items for the biscuits and the dosa together.
    for (int i = 0; i < script::kCashBillBiscuits; ++i) {
        ASSERT_TRUE(day.scan(script::kBiscuitBarcode));
    }
    ASSERT_TRUE(day.enterLine(script::kDosa, script::kCashBillDosas));

    // F7: the KOT, with the kitchen item only.
    std::size_t jobs = day.printedJobs().size();
    day.key(day.find(QStringLiteral("billingProductField")), Qt::Key_F7);
    EXPECT_EQ(text(day.waitForSnack(QStringLiteral("KOT "))),
              "KOT printed for " + std::string(script::kTable1) + ".");
    std::vector<std::string> printedJobs = day.printedJobs(jobs + 1);
    // One ticket exactly. The bill also holds biscuits, but they must not cause a second ticket.
    ASSERT_EQ(printedJobs.size(), jobs + 1) << "the KOT did not reach the printer";
    // The kitchen's ticket: its table and the kitchen item with its
    // quantity, nothing that is not cooked.
    const std::string kot = printedJobs.back();
    EXPECT_TRUE(printed(kot, "KOT - KITCHEN")) << kot;
    EXPECT_TRUE(
        printed(printedLine(kot, script::kTable1), "Slot " + std::to_string(script::kTable1Slot)))
        << kot;
    EXPECT_TRUE(printed(kot, upper(script::kDosa))) << kot;
    EXPECT_TRUE(printed(kot, " Qty " + std::to_string(script::kCashBillDosas))) << kot;
    // The biscuit is on the same bill but not KOT-enabled, so its name on the kitchen's ticket
    // would be wrong.
    EXPECT_FALSE(printed(kot, upper(script::kBiscuit))) << kot;

    // The billing token from the KOT button's sheet: the token-enabled item;
    // the cashier says it printed.
    jobs = printedJobs.size();
    printFromSheet(day, QStringLiteral("Token"));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The cashier's yes is what has the token saved as printed; the message after it says so.
    ASSERT_TRUE(day.confirm(QStringLiteral("Confirm Token Print")));
    EXPECT_EQ(text(day.waitForSnack(QStringLiteral("Token "))),
              "Token printed and saved from billing.");
    printedJobs = day.printedJobs(jobs + 1);
    // More than one new job is accepted here, unlike for the KOT, and the first new one is read as
    // the token.
    ASSERT_GE(printedJobs.size(), jobs + 1) << "the token did not reach the printer";
    const std::string token = printedJobs[jobs];
    EXPECT_TRUE(
        printed(token, upper(script::kDosa) + " x " + std::to_string(script::kCashBillDosas)))
        << token;
    EXPECT_FALSE(printed(token, upper(script::kBiscuit))) << token;

    const double total = script::kCashBillBiscuits * script::kBiscuitPrice +
                         script::kCashBillDosas * script::kDosaPrice;
    // No cash part is given, so payBill takes the cash button and the whole total counts as cash.
    payBill(
        day, std::nullopt,
        {"Save paid bill?",
         "Bill #1 for " + std::string(script::kTable1),
         {"Items: 2", "Qty: " + std::to_string(script::kCashBillBiscuits + script::kCashBillDosas),
          "Total: " + rupees(total), "Type: Cash", "Cash received: " + rupees(total)}});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(text(day.waitForSnack(QStringLiteral("Bill #1 saved"))), "Bill #1 saved as paid.");
    // The message can come before the test sees the bill in the store, so the wait is for the
    // stored number of bills.
    const BillingStoreSnapshot stored =
        day.waitForStore([](const BillingStoreSnapshot& s) { return s.bills.size() == 1; });
    ASSERT_EQ(stored.bills.size(), 1u);
    // The store was empty, so the first bill gets number 1. The two sales that follow expect 2 and
    // 3, which ties the steps to this order.
    const auto bill = ShopDay::billNumbered(stored, 1);
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->status, "paid");
    EXPECT_EQ(bill->slotNumber, script::kTable1Slot);
    EXPECT_DOUBLE_EQ(bill->total, total);
    // For a bill paid in cash the whole total is cash and the UPI amount is a plain zero; the
    // evening's day figures depend on this split.
    EXPECT_DOUBLE_EQ(bill->cashPaid, total);
    EXPECT_DOUBLE_EQ(bill->upiPaid, 0);
    EXPECT_EQ(bill->items.size(), 2u);
    EXPECT_EQ(ShopDay::productNamed(stored, script::kBiscuit)->counterStock,
              script::kBiscuitsToCounter - script::kCashBillBiscuits);
    // The table is free again.
    const BillDraft* draft = day.controller().drafts().find(script::kTable1Slot);
    // Saving has to empty the table, or the next customer would start with these lines.
    EXPECT_TRUE(!draft || draft->items().empty());
}

// Table 2: loose rice weighed out of the counter bag and a whole bag, paid
// by UPI with a cash part.
void sellSplit(ShopDay& day) {
    ASSERT_TRUE(day.selectSlot(script::kTable2Slot));
    // The quantity is in kilos while the next line counts whole bags. Both draw on the same bag
    // stock on the counter.
    ASSERT_TRUE(day.enterLine(script::kLooseRice, script::kSplitBillLooseRiceKg));
    ASSERT_TRUE(day.enterLine(script::kRiceBag, script::kSplitBillBags));
    // Kilos times the price per kg plus bags times the bag price: 3 kg at 60 and one bag at 1400
    // would make 180 + 1400 = 1580.
    const double total = script::kSplitBillLooseRiceKg * script::kLooseRicePricePerKg +
                         script::kSplitBillBags * script::kRiceBagPrice;
    EXPECT_EQ(day.checkoutFigure("Total"), wholeRupees(total));
    // The expected "Qty" adds the kilos and the bags as plain numbers, so 3 kg and one bag would
    // read 4.
    payBill(day, script::kSplitBillCashPart,
            {"Save paid bill?",
             "Bill #2 for " + std::string(script::kTable2),
             {"Items: 2",
              "Qty: " + std::to_string(script::kSplitBillLooseRiceKg + script::kSplitBillBags),
              "Total: " + rupees(total), "Type: Split",
              "Cash received: " + rupees(script::kSplitBillCashPart),
              "UPI received: " + rupees(total - script::kSplitBillCashPart)}});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(text(day.waitForSnack(QStringLiteral("Bill #2 saved"))), "Bill #2 saved as paid.");

    const BillingStoreSnapshot stored =
        day.waitForStore([](const BillingStoreSnapshot& s) { return s.bills.size() == 2; });
    const auto bill = ShopDay::billNumbered(stored, 2);
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->status, "paid");
    EXPECT_DOUBLE_EQ(bill->total, total);
    EXPECT_DOUBLE_EQ(bill->cashPaid, script::kSplitBillCashPart);
    // The UPI amount was never typed. It has to be the total less the cash part, so that both
    // together pay the bill in full.
    EXPECT_DOUBLE_EQ(bill->upiPaid, total - script::kSplitBillCashPart);
    // The loose kilos come out of the counter's bags.
    EXPECT_DOUBLE_EQ(
        ShopDay::productNamed(stored, script::kRiceBag)->counterStock,
        script::kBagsToCounter - script::kSplitBillBags -
            script::kSplitBillLooseRiceKg * script::kLooseRiceStepKg / script::kRiceBagSizeKg);
}

// Table 3: on credit to a borrower added in the credit dialog, part paid.
void sellOnCredit(ShopDay& day) {
    ASSERT_TRUE(day.selectSlot(script::kTable3Slot));
    ASSERT_TRUE(day.enterLine(script::kRiceBag, script::kCreditBillBags));
    ASSERT_TRUE(day.enterLine(script::kBiscuit, script::kCreditBillBiscuits));
    const double total = script::kCreditBillBags * script::kRiceBagPrice +
                         script::kCreditBillBiscuits * script::kBiscuitPrice;
    // The due is what remains after the payment made now: 3000 less 1000 would leave 2000.
    const double due = total - script::kCreditBillPaidNow;
    EXPECT_EQ(day.checkoutFigure("Total"), wholeRupees(total));
    day.key(day.find(QStringLiteral("billingProductField")), Qt::Key_F10);
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("creditBillDialog"),
        [&](QDialog& dialog) {
            // The total is read before anything is typed, so the dialog is known to speak of this
            // bill.
            EXPECT_EQ(text(dialog.findChild<QLabel*>(QStringLiteral("billTotalLine"))->text()),
                      "Bill total Rs " + text(amountText(total)));
            day.typeInto(QStringLiteral("nameField"), script::kBorrower);
            day.typeInto(QStringLiteral("phoneField"), script::kBorrowerPhone);
            day.typeInto(QStringLiteral("paidNowField"), amountText(script::kCreditBillPaidNow));
            // The due line is read while the dialog is still open, so it has to follow the typed
            // amount at once and not just on saving.
            EXPECT_EQ(text(dialog.findChild<QLabel*>(QStringLiteral("dueLine"))->text()),
                      "Remaining due: Rs " + text(amountText(due)));
        },
        QStringLiteral("saveButton")));
    // The question appears after the credit dialog and names the borrower. Its lines show both the
    // part received and the part due.
    confirmSave(day,
                {"Save credit bill?",
                 "Bill #3 for " + std::string(script::kTable3),
                 {"Items: 2",
                  "Qty: " + std::to_string(script::kCreditBillBags + script::kCreditBillBiscuits),
                  "Total: " + rupees(total), "Type: Part Paid Cash",
                  "Cash received: " + rupees(script::kCreditBillPaidNow), "Due: " + rupees(due),
                  "Borrower: " + std::string(script::kBorrower)}});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(text(day.waitForSnack(QStringLiteral("Bill #3 saved"))),
              "Bill #3 saved for " + std::string(script::kBorrower) + ". Received " +
                  rupees(script::kCreditBillPaidNow) + " now, due " + rupees(due) + ".");

    const BillingStoreSnapshot stored =
        day.waitForStore([](const BillingStoreSnapshot& s) { return s.bills.size() == 3; });
    const auto bill = ShopDay::billNumbered(stored, 3);
    ASSERT_NE(bill, nullptr);
    const auto borrower = ShopDay::partyNamed(stored, script::kBorrower);
    // The borrower did not exist before. Saving the bill has to create the party from the typed
    // name and phone.
    ASSERT_NE(borrower, nullptr) << "the new borrower was not stored";
    EXPECT_EQ(borrower->type, "borrower");
    EXPECT_EQ(borrower->phone, script::kBorrowerPhone);
    // A bill with an open due counts as unpaid although some money came in. The received part is
    // checked separately below.
    EXPECT_EQ(bill->status, "unpaid");
    // The bill is tied to the new party by id, which is what lets the ledger find it.
    EXPECT_EQ(bill->partyId, borrower->id);
    EXPECT_DOUBLE_EQ(bill->total, total);
    EXPECT_DOUBLE_EQ(billingBillReceivedAmount(*bill), script::kCreditBillPaidNow);
}

// The books at the end of the morning, as the Parties page shows them and as
// the store holds them: what the afternoon starts from.
void checkMorningBooks(ShopDay& day) {
    // The expected books are built again from the script's constants and not taken from earlier
    // steps, so an error in a stored figure cannot confirm itself.
    const double purchased =
        script::kBagsBought * script::kRiceBagCost + script::kBiscuitsBought * script::kBiscuitCost;
    const double supplierDue = purchased - script::kPurchasePaidNow;
    const double creditTotal = script::kCreditBillBags * script::kRiceBagPrice +
                               script::kCreditBillBiscuits * script::kBiscuitPrice;
    const double borrowerDue = creditTotal - script::kCreditBillPaidNow;

    ASSERT_TRUE(day.openSection(QStringLiteral("Parties & Ledgers")));
    // If the card or its label is missing, the result is a text naming the card, so the comparison
    // fails with a readable reason.
    const auto figures = [&](const char* card) {
        QWidget* box = day.waitFor(QString::fromLatin1(card));
        QLabel* label = box ? box->findChild<QLabel*>(QStringLiteral("cardFigures")) : nullptr;
        return label ? text(label->text()) : std::string("(no ") + card + ")";
    };
    // This borrower is the only one, so the total outstanding is the due of the one credit bill.
    EXPECT_EQ(figures("borrowersCard"), "Outstanding " + rupees(borrowerDue));
    EXPECT_EQ(figures("suppliersCard"),
              "Payable " + rupees(supplierDue) + " | Purchased " + rupees(purchased));

    const BillingStoreSnapshot stored = day.readStore();
    ASSERT_EQ(stored.bills.size(), 3u);
    // Three bills were saved, so the next number is 4. A higher one would mean that a number was
    // used up without a bill.
    EXPECT_EQ(stored.nextBillNumber, 4);
    int paid = 0;
    int unpaid = 0;
    for (const auto& bill : stored.bills) {
        // A true comparison adds 1 and a false one 0. A status other than these two would be
        // counted nowhere, and the sums below would then fall short of three.
        paid += bill->status == "paid";
        unpaid += bill->status == "unpaid";
    }
    EXPECT_EQ(paid, 2);
    EXPECT_EQ(unpaid, 1);
    // The store may still list drafts for the used slots. What counts is that none of them holds a
    // line.
    for (const auto& draft : stored.drafts) {
        EXPECT_TRUE(draft->items.empty()) << "slot " << draft->slotNumber << " is still open";
    }
    const auto bag = ShopDay::productNamed(stored, script::kRiceBag);
    const auto biscuit = ShopDay::productNamed(stored, script::kBiscuit);
    ASSERT_TRUE(bag && biscuit);
    EXPECT_EQ(bag->godownStock, script::kBagsBought - script::kBagsToCounter);
    // Bags moved, less whole bags sold, less the share opened for loose rice. Say 5 moved, 1 sold
    // whole, 1 on credit, and 5 kg at a step of 1 from 25 kg bags: 5 - 1 - 1 - 0.2 = 2.8 bags.
    EXPECT_DOUBLE_EQ(
        bag->counterStock,
        script::kBagsToCounter - script::kSplitBillBags - script::kCreditBillBags -
            script::kSplitBillLooseRiceKg * script::kLooseRiceStepKg / script::kRiceBagSizeKg);
    // Sales draw on the counter alone, so the godown still stands where the transfer left it.
    EXPECT_EQ(biscuit->godownStock, script::kBiscuitsBought - script::kBiscuitsToCounter);
    EXPECT_EQ(biscuit->counterStock,
              script::kBiscuitsToCounter - script::kCashBillBiscuits - script::kCreditBillBiscuits);
    // What the program holds in memory is what the file holds.
    EXPECT_EQ(day.snapshot().bills.size(), stored.bills.size());
    // Equal bill counts could hide another difference. Equal revisions show that the program's
    // data and the stored data come from the same save.
    EXPECT_EQ(day.snapshot().persistenceRevision, stored.persistenceRevision);
}

// One part of the morning: a name for the failure message and the function that does it. The steps
// return void because gtest's ASSERT macros need that.
struct Step {
    const char* name;
    void (*run)(ShopDay&);
};

// clang-format off
constexpr Step kSteps[] = {
    {"registering the store", registerStore},
    {"setting the PIN", setPin},
    {"opening Billing Mode", openBillingMode},
    {"choosing the receipt printer", choosePrinter},
    {"adding products", addProducts},
    {"adding the supplier", addSupplier},
    {"buying stock into the godown", buyStock},
    {"moving stock to the counter", transferToCounter},
    {"a cash bill with its KOT and token", sellForCash},
    {"a UPI bill with a cash part", sellSplit},
    {"a credit bill to a new borrower", sellOnCredit},
    {"the morning's books", checkMorningBooks},
};
// clang-format on

}  // namespace

// Runs the steps in table order, each one building on the store and the screen its predecessor
// left. An ASSERT in a step returns from that step only, so the check after each one ends the
// morning at the first fatal failure and names the step. Failed EXPECTs are recorded but do not
// stop the run. The caller has to ask for fatal failures in the same way.
void runMorning(ShopDay& day) {
    for (const Step& step : kSteps) {
        step.run(day);
        ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "morning: " << step.name;
    }
}

}  // namespace lumbrisk::shopday
