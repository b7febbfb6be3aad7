#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "products/views/product_dialog.h"
#include "products/views/products_page_view.h"
#include "support/shown_layers.h"
#include "ui/widgets/field_refusal.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/product_category_filter_button.h"

#include "products/product_samples.h"
#include "support/event_loop.h"
#include "support/file_dialogs.h"
#include "support/form_escape.h"
#include "support/refused_field.h"
#include "support/scoped_home.h"
#include "support/small_screen.h"

namespace lumbrisk {
namespace {

using testing::sampleProduct;

// The order counts: tests take the peg as the second entry and expect it one step below the top of
// the list. Rum and tea have barcodes; soap and salt have none. Each call makes new records, so
// two catalogues share ids but not pointers.
ProductList sampleCatalogue() {
    // The sample is copied into a record of its own, so its fields can be set before it goes into
    // the list.
    auto rum = std::make_shared<BillingProduct>(
        *sampleProduct("rum", "Old Monk Rum 750ml", "Liquor", "8901"));
    rum->unit = "ml";
    rum->packUnit = "ml";
    rum->packSize = 750;
    rum->salePrice = 640;
    rum->purchasePrice = 520;
    rum->counterMinimumStock = 2;
    auto peg =
        std::make_shared<BillingProduct>(*sampleProduct("peg", "Old Monk Peg 30ml", "Liquor"));
    peg->unit = "ml";
    peg->stockMode = "loose";
    peg->inventoryBehavior = BillingInventoryBehavior::deductFromSource;
    // One peg takes 30 ml from the product whose id is "rum". With a pack of 750 ml that makes 25
    // pegs to a pack.
    peg->stockDeductionQuantity = 30;
    peg->stockSourceProductId = "rum";
    peg->kotEnabled = true;
    peg->kotType = "Bar";
    auto tikka = std::make_shared<BillingProduct>(*sampleProduct("tikka", "Paneer Tikka", "Food"));
    tikka->kotEnabled = true;
    tikka->tokenEnabled = true;
    tikka->salePrice = 220;
    return {rum,
            peg,
            tikka,
            sampleProduct("tea", "Tata Tea Gold 500g", "Grocery", "8902"),
            sampleProduct("soap", "Dettol Soap", "Personal Care"),
            sampleProduct("salt", "Tata Salt 1kg", "")};
}

// Saves a picture of the widget for review when LUMBRISK_PRODUCTS_PNG names a folder.
void grabFor(QWidget& widget, const char* name) {
    if (const char* folder = std::getenv("LUMBRISK_PRODUCTS_PNG")) {
        // The result of save() is not looked at, so a folder that does not exist costs the picture
        // and not the test.
        widget.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
    }
}

// isVisibleTo() asks whether the widget would be seen if root were, so it works on forms that are
// not shown themselves; isVisible() would be false for them. A name that finds nothing gives false
// too, so EXPECT_FALSE also holds for a block that was not created.
bool shown(QWidget& root, const char* objectName) {
    auto* widget = root.findChild<QWidget*>(QString::fromLatin1(objectName));
    return widget && widget->isVisibleTo(&root);
}

TEST(ProductsViewsTest, FormShowsTheBlocksOfItsRoleAndPreset) {
    std::vector<std::string> messages;
    const auto remember = [&messages](const std::string& text) { messages.push_back(text); };
    // No product in the request means a new one. The second argument receives messages, and the
    // third supplies ids, fixed here to "n1".
    ProductDialog form({std::nullopt, sampleCatalogue(), "restaurant"}, remember,
                       [] { return std::string("n1"); });
    form.resize(560, 1400);
    EXPECT_TRUE(shown(form, "kotBlock"));
    EXPECT_TRUE(shown(form, "barcodeBlock"));
    EXPECT_TRUE(shown(form, "productTypeSection"));
    EXPECT_TRUE(shown(form, "purchaseBlock"));
    EXPECT_FALSE(shown(form, "recipeBlock"));
    EXPECT_FALSE(shown(form, "productTaxRate"));
    grabFor(form, "product_form_new");

    // A prepared item: recipe shown, no purchase block; a kitchen KOT item
    // still holding a barcode shows the notice.
    auto* type = form.findChild<QComboBox*>("productItemType");
    type->setCurrentIndex(2);
    // Setting the index from code does not send activated(), which Qt keeps for a choice by the
    // user, so the test sends it by hand.
    emit type->activated(2);
    EXPECT_TRUE(shown(form, "recipeBlock"));
    EXPECT_FALSE(shown(form, "purchaseBlock"));
    EXPECT_FALSE(shown(form, "stockBlock"));
    form.findChild<QCheckBox*>("productKot")->click();
    EXPECT_FALSE(shown(form, "barcodeBlock"));
    // The notice is about a barcode that is still in the field. None has been entered yet, so the
    // block goes away without it.
    EXPECT_FALSE(shown(form, "barcodeNotNeeded"));
    type->setCurrentIndex(0);
    emit type->activated(0);
    // With the KOT box still ticked, a barcode in the field brings the notice up.
    form.findChild<QLineEdit*>("productBarcode")->setText("123");
    EXPECT_TRUE(shown(form, "barcodeNotNeeded"));

    // Save shows the first refusal under its field and keeps the form open.
    form.save();
    auto* refusal =
        qobject_cast<QLabel*>(fieldRefusalLine(form.findChild<QLineEdit*>("productName")));
    // Stops the test here if no line was made, since the next check reads through the pointer.
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->text(), "Enter item name and sale price.");
    // The refusal is told under the field alone; the message callback stays unused.
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(form.result());
}

// A refused save leaves the keys in the field it is about, its text
// selected, whichever field of the long form that is.
// Escape asks before it drops a typed product; an untouched form closes as
// before and Cancel closes without asking.
TEST(ProductsViewsTest, EscapeInTheProductFormAsksOnlyWhenAFieldChanged) {
    for (const char* preset : {"general", "restaurant"}) {
        SCOPED_TRACE(preset);
        testing::expectEscapeKeepsTypedWork(
            {[preset]() -> QDialog* {
                 // The name and price are not filled in: what counts is the difference from the
                 // state the form opened with, not whether it could be saved.
                 auto* form = new ProductDialog({std::nullopt, sampleCatalogue(), preset}, {},
                                                [] { return std::string("n1"); });
                 form->show();
                 QApplication::setActiveWindow(form);
                 form->findChild<QLineEdit*>("productName")->setFocus();
                 return form;
             },
             [](QDialog* form) {
                 // Four typed letters are the work that Escape must not drop without asking.
                 QTest::keyClicks(form->findChild<QLineEdit*>("productName"), "Chai");
             },
             QStringLiteral("productCancel")});
    }
    // A choice is a change too; choosing back what the form opened with is not.
    ProductDialog form({std::nullopt, sampleCatalogue(), "general"}, {},
                       [] { return std::string("n1"); });
    // Two clicks bring the box back to where it began. hasChanges() is false again, so it goes by
    // the present values and not by whether something was ever touched.
    auto* sellable = form.findChild<QCheckBox*>("productSellable");
    sellable->click();
    EXPECT_TRUE(form.hasChanges());
    sellable->click();
    EXPECT_FALSE(form.hasChanges());
}

TEST(ProductsViewsTest, ARefusedSaveKeepsTheKeysInTheRefusedField) {
    struct Case {
        const char* what;
        const char* name;
        const char* price;
        const char* refused;
    };
    // Each case names the field that must be refused. In the second the price is a 4 and the
    // letter o, so text that is no number is caught as well as a blank field.
    const std::vector<Case> cases = {
        {"no name", "", "40", "productName"},
        {"a price that is no amount", "Masala Tea", "4o", "productSalePrice"},
        {"no price", "Masala Tea", "", "productSalePrice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> messages;
        ProductDialog form(
            {std::nullopt, sampleCatalogue(), "restaurant"},
            [&messages](const std::string& text) { messages.push_back(text); },
            [] { return std::string("n1"); });
        form.resize(560, 600);
        // Without an active window QApplication::focusWidget() would be null, and the focus check
        // below would say nothing about the form.
        ASSERT_TRUE(testing::showActive(&form));
        form.findChild<QLineEdit*>("productName")->setText(QString::fromUtf8(c.name));
        form.findChild<QLineEdit*>("productSalePrice")->setText(QString::fromUtf8(c.price));
        auto* save = form.findChild<QPushButton*>("productSave");
        testing::pressWithSpace(save);
        auto* refused = form.findChild<QLineEdit*>(QString::fromLatin1(c.refused));
        // Nothing in the test moves the focus after Save is pressed, so it was the form that put
        // it here.
        EXPECT_EQ(QApplication::focusWidget(), refused);
        // Tells something for "4o", which must be selected so that typing replaces it. For a blank
        // field both sides are empty.
        EXPECT_EQ(refused->selectedText(), refused->text());
        auto* line = qobject_cast<QLabel*>(fieldRefusalLine(refused));
        ASSERT_NE(line, nullptr);
        // The three cases share one text, so the place of the line is what tells the user which
        // field is meant.
        EXPECT_EQ(line->text(), "Enter item name and sale price.");
        EXPECT_TRUE(messages.empty());
        EXPECT_FALSE(form.result());
    }
}

// The form is taller than a small counter screen: it scrolls, and Save and
// Cancel stay in view.
TEST(ProductsViewsTest, FormFitsASmallScreenWithItsButtonsInView) {
    ProductDialog form(
        {std::nullopt, sampleCatalogue(), "restaurant"}, [](const std::string&) {},
        [] { return std::string("n1"); });
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    // The button is stored under save or cancel by its text. For any other button the conditional
    // picks the loop variable itself, and the assignment changes nothing.
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        (button->text() == "Save" ? save : button->text() == "Cancel" ? cancel : button) = button;
    }
    EXPECT_TRUE(testing::fitsSmallScreen(&form, {save, cancel}));
}

TEST(ProductsViewsTest, ClothingFormHidesTypeSectionAndShowsRetailNote) {
    ProductDialog form(
        {std::nullopt, sampleCatalogue(), "clothing"}, [](const std::string&) {},
        [] { return std::string("n1"); });
    form.resize(560, 1200);
    EXPECT_FALSE(shown(form, "productTypeSection"));
    EXPECT_FALSE(shown(form, "kotBlock"));
    EXPECT_TRUE(shown(form, "retailStockNote"));
    form.findChild<QLineEdit*>("productName")->setText("Shirt");
    form.findChild<QLineEdit*>("productSalePrice")->setText("499");
    form.save();
    // A name and a price are enough for this form. The check also guards the access to the result
    // on the next line.
    ASSERT_TRUE(form.result());
    // The test chose no unit; "pcs" is what the clothing form fills in.
    EXPECT_EQ(form.result()->unit, "pcs");
}

TEST(ProductsViewsTest, LooseFormShowsTheSourceSelector) {
    // A copy, so it outlives the temporary catalogue it comes from. The form below gets another
    // catalogue with other records, so the source can be found by its id but not by its pointer.
    BillingProduct peg = *sampleCatalogue()[1];
    ProductDialog form(
        {peg, sampleCatalogue(), "liquor"}, [](const std::string&) {},
        [] { return std::string("n1"); });
    form.resize(560, 1500);
    EXPECT_TRUE(shown(form, "defaultSourceSelector"));
    // The line puts the name of the source before the size and unit of its pack, 750 and ml.
    EXPECT_EQ(form.findChild<QLabel*>("defaultSourceLine")->text(), "Old Monk Rum 750ml - 750 ml");
    EXPECT_EQ(form.findChild<QPushButton*>("chooseSource")->text(), "Change Source");
    EXPECT_FALSE(shown(form, "noSourcePacks"));
    grabFor(form, "product_form_loose");
}

TEST(ProductsViewsTest, FormOpensOnTheNameAndEnterPicksTheHighlightedSourcePack) {
    // Called before a dialog is opened. Further down the name field is expected to have the keys
    // without the test giving it the focus.
    installDialogFirstFieldFocus();
    ProductList catalogue = sampleCatalogue();
    // A second pack beside the rum, so the picker offers a real choice and the result differs from
    // the source the peg came with.
    auto sona = std::make_shared<BillingProduct>(
        *sampleProduct("sona", "Sona Whisky 750ml", "Liquor", "8903"));
    sona->unit = "ml";
    sona->packUnit = "ml";
    sona->packSize = 750;
    catalogue.push_back(sona);
    BillingProduct peg = *catalogue[1];
    // The task is kept for the whole test, as it is the one that ends when the form is closed.
    auto task = ProductDialog::ask(
        nullptr, {peg, catalogue, "liquor"}, [](const std::string&) {},
        [] { return std::string("n1"); });
    QDialog* form = nullptr;
    // ask() returns the task and not the dialog, so the open form has to be looked up by its
    // object name.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if (top->objectName() == "productDialog" && top->isVisible()) {
                form = qobject_cast<QDialog*>(top);
            }
        }
        return form != nullptr;
    }));
    // The first key typed goes into the name.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == form->findChild<QLineEdit*>("productName"); }));
    // Tab walks on through the additional barcodes instead of typing a tab.
    auto* aliases = form->findChild<QPlainTextEdit*>("productBarcodeAliases");
    aliases->setFocus(Qt::OtherFocusReason);
    // A plain text field takes Tab as a character by default. Both checks are needed: the focus
    // has moved on, and no tab was left in the text.
    QTest::keyClick(aliases, Qt::Key_Tab);
    EXPECT_FALSE(aliases->hasFocus());
    EXPECT_EQ(aliases->toPlainText(), QString());

    form->findChild<QPushButton*>("chooseSource")->click();
    QDialog* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Looked up anew on each turn, since the picker may not exist yet, and the keys may reach
        // its search field later than it is shown.
        picker = form->findChild<QDialog*>("sourcePickerDialog");
        return picker && picker->isVisible() &&
               QApplication::focusWidget() == picker->findChild<QLineEdit*>("sourceSearch");
    }));
    QTest::keyClicks(QApplication::focusWidget(), "sona");
    // "sona" leaves one pack in the list and drops the rum.
    ASSERT_EQ(picker->findChild<QListWidget*>("sourceList")->count(), 1);
    // Goes to the search field, which still has the keys: the row is taken without a click and
    // without moving into the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto* line = form->findChild<QLabel*>("defaultSourceLine");
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->text().startsWith("Sona Whisky 750ml"); }))
        << line->text().toStdString();
    form->reject();
    // Closing the form has to bring the waiting task to its end too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }));
}

// The ingredient dialog opens without a nested event loop: the click
// returns at once, the answer lands in the recipe, and the form may go while
// the dialog is still open.
TEST(ProductsViewsTest, IngredientDialogAnswersWithoutANestedLoop) {
    std::vector<std::string> messages;
    // Held by pointer, so that the form can be destroyed in the middle of the test.
    auto form = std::make_unique<ProductDialog>(
        ProductDialogRequest{std::nullopt, sampleCatalogue(), "restaurant"},
        [&messages](const std::string& text) { messages.push_back(text); },
        [] { return std::string("n1"); });
    auto* type = form->findChild<QComboBox*>("productItemType");
    type->setCurrentIndex(2);
    emit type->activated(2);
    // The dialog is looked for right after click() returns. With a nested loop the click would not
    // return until the dialog was closed, so finding it visible here is the proof.
    const auto openIngredient = [&]() -> QDialog* {
        form->findChild<QPushButton*>("addIngredient")->click();
        auto* dialog = form->findChild<QDialog*>("recipeComponentDialog");
        return dialog && dialog->isVisible() ? dialog : nullptr;
    };
    QDialog* dialog = openIngredient();
    ASSERT_NE(dialog, nullptr);
    auto* source = dialog->findChild<QComboBox*>("recipeSource");
    source->setCurrentIndex(1);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("recipeQuantity"), "2");
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == "Add") {
            button->click();
        }
    }
    EXPECT_TRUE(messages.empty());
    // The answer reaches the recipe once the event loop has run, so the row is waited for and not
    // expected at once.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->findChildren<QWidget*>("recipeRow").size() == 1; }));

    ASSERT_NE(openIngredient(), nullptr);
    // Takes the form away while the second ingredient dialog is open and unanswered.
    form.reset();
    // Carries out the pending deletions now, so an access to the destroyed form would happen
    // inside this test and not in a later one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ProductsViewsTest, CategoryButtonOptionsAndChoice) {
    ProductCategoryFilterButton button;
    // With "All" as the one option there is nothing to choose. The button is disabled and reads
    // "All Categories", although "Food" was handed in as the selection.
    button.setOptions(QStringList{"All"}, QStringLiteral("Food"));
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.text().startsWith("All Categories"));
    button.setOptions(QStringList{"All", "Food", "Liquor"}, QStringLiteral("Food"));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.selected(), "Food");
    EXPECT_EQ(button.toolTip(), "Select category");
    QStringList chosen;
    QObject::connect(&button, &ProductCategoryFilterButton::categoryChosen,
                     [&chosen](const QString& c) { chosen << c; });
    const auto actions = button.menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    // The option "All" is shown under a longer name in the menu; the others keep their own.
    EXPECT_EQ(actions[0]->text(), "All Categories");
    // "Food" is the selection already, and choosing it again is still reported.
    actions[1]->trigger();
    EXPECT_EQ(chosen, QStringList{"Food"});
}

TEST(ProductsViewsTest, PageListsFiltersAndShowsEmptyStates) {
    ProductsPageInputs inputs;
    inputs.products = sampleCatalogue();
    inputs.preset = "liquor";
    ProductsPageView page(std::move(inputs));
    page.resize(1100, 760);
    page.show();
    QCoreApplication::processEvents();
    auto* list = page.findChild<QListView*>("productList");
    EXPECT_EQ(list->model()->rowCount(), 6);
    // Four of the six products count. Rum and tea have a barcode, soap and salt lack one, which
    // gives 2 of 4 or 50%; the peg and the tikka are left out.
    EXPECT_EQ(page.findChild<QLabel*>("coverageLine")->text(), "2 of 4 stock products ready - 50%");
    // Two barcodes are missing, but no port for assigning them was given, so the button has
    // nothing to open.
    EXPECT_FALSE(page.findChild<QPushButton*>("assignBarcodes")->isEnabled());
    grabFor(page, "products_page");

    page.findChild<QLineEdit*>("productSearch")->setText("dettol");
    EXPECT_EQ(list->model()->rowCount(), 1);
    page.findChild<QLineEdit*>("productSearch")->setText("zzzz");
    EXPECT_EQ(page.findChild<QLabel*>("emptyTitle")->text(), "No matching products");
    // Cleared first, because the search and the chip work together and "zzzz" would leave the list
    // empty.
    page.findChild<QLineEdit*>("productSearch")->clear();
    page.findChild<QPushButton*>("missingChip")->click();
    // Soap and salt, the same two products that the coverage line counts as not ready.
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Dettol Soap");

    // An empty store is told apart from a search without a match by its own title, and it has no
    // search field, as there is nothing to search.
    page.setProducts({});
    EXPECT_EQ(page.findChild<QLabel*>("emptyTitle")->text(), "No products yet");
    EXPECT_FALSE(page.findChild<QLineEdit*>("productSearch")->isVisibleTo(&page));
    grabFor(page, "products_page_empty");
}

// Commits that take everything, for the actions that commit.
class StoringCommits final : public ProductCommitPort {
public:
    QCoro::Task<DashboardCommitResult> upsertProduct(BillingProduct) override {
        co_return DashboardCommitResult::stored();
    }
    QCoro::Task<DashboardCommitResult> deleteProduct(std::string) override {
        co_return DashboardCommitResult::stored();
    }
    QCoro::Task<DashboardCommitResult> replaceProducts(std::vector<BillingProduct>) override {
        co_return DashboardCommitResult::stored();
    }
};

// Enter (or Space) on a product row opens the product, as a tap does;
// Delete asks the delete question; both only for the row the keys are on.
TEST(ProductsViewsTest, EnterOnARowOpensItAndDeleteAsksToDeleteIt) {
    std::vector<std::string> log;
    StoringCommits commits;
    ProductsPageInputs inputs;
    inputs.products = sampleCatalogue();
    inputs.ports.commits = &commits;
    // The ports for dialogs are set and the one for the staff permission is not; the page gets to
    // its dialogs all the same.
    inputs.ports.openProductDialog =
        [&log](ProductDialogRequest request) -> QCoro::Task<std::optional<BillingProduct>> {
        log.push_back("open " + (request.product ? request.product->name : std::string("new")));
        // Cancelled, so nothing is saved and the list stays as it is for the next key.
        co_return std::nullopt;
    };
    inputs.ports.confirmDelete = [&log](std::string title,
                                        std::string message) -> QCoro::Task<bool> {
        log.push_back(title + ": " + message);
        // The answer is no, so the row is still there after Delete and no commit is made.
        co_return false;
    };
    ProductsPageView page(std::move(inputs));
    page.resize(1100, 760);
    ASSERT_TRUE(testing::showActive(&page));
    auto* list = page.findChild<QListView*>("productList");
    list->setFocus(Qt::TabFocusReason);
    // Moves from the first row to the second, which is the peg in the sample catalogue.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Delete);
    QCoreApplication::processEvents();
    // Return and Space give one opening each. A key that was handled twice, by the list and by the
    // page, would add a line.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "open Old Monk Peg 30ml", "open Old Monk Peg 30ml",
                       "Delete Product: Delete \"Old Monk Peg 30ml\"? This removes it from the "
                       "products list. Existing saved bills and logs will remain."}));
}

// A saved edit draws the list anew with the product first: the keys stay on
// its row, ringed and scrolled into view, and Down goes on from there. A
// deleted product leaves the keys on the row that takes its place.
TEST(ProductsViewsTest, TheSavedRowKeepsTheKeysAfterTheListIsDrawnAnew) {
    ProductList catalogue;
    // Sixty rows, "Product 100" to "Product 159", are more than a page 600 high can show, so
    // staying in view takes scrolling.
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(100 + i);
        catalogue.push_back(sampleProduct("p" + n, "Product " + n, "General"));
    }
    std::optional<BillingProduct> edited;
    StoringCommits commits;
    ProductsPageInputs inputs;
    inputs.products = catalogue;
    inputs.ports.commits = &commits;
    inputs.ports.openProductDialog =
        [&edited](ProductDialogRequest request) -> QCoro::Task<std::optional<BillingProduct>> {
        // Reads the product without a check, which holds because this test opens existing rows and
        // does not add one.
        BillingProduct changed = *request.product;
        changed.salePrice = 12.5;
        edited = changed;
        co_return changed;
    };
    ProductsPageView page(std::move(inputs));
    page.resize(1100, 600);
    ASSERT_TRUE(testing::showActive(&page));
    auto* list = page.findChild<QListView*>("productList");
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_End);
    // End goes to "Product 159" and Up to "Product 158". An edit near the end makes the later move
    // to the top a long one.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->name, "Product 158");

    // The dashboard's new catalogue: the saved product first.
    ProductList saved{std::make_shared<const BillingProduct>(*edited)};
    for (const auto& product : catalogue) {
        if (product->id != edited->id) {
            saved.push_back(product);
        }
    }
    page.setProducts(saved);
    QCoreApplication::processEvents();
    // Checks the focus, the row, its name and that the whole row lies inside the visible part. The
    // ASSERT leaves just this lambda, so the test goes on after a failure there.
    const auto keptOn = [&](int row, const char* name) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(list->hasFocus());
        const QModelIndex current = list->currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_EQ(current.row(), row);
        EXPECT_EQ(current.data().toString().toStdString(), name);
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(current)));
    };
    keptOn(0, "Product 158");
    QTest::keyClick(list, Qt::Key_Down);
    // The step starts from the new place at the top. Had the old row number been kept, Down would
    // have led to the end of the list.
    keptOn(1, "Product 100");

    // Removes "Product 100", the row with the keys. "Product 101" moves up to row 1 and takes them
    // over.
    saved.erase(saved.begin() + 1);
    page.setProducts(saved);
    QCoreApplication::processEvents();
    keptOn(1, "Product 101");
}

// The page opens in its search field; Tab goes on to the list and the
// page's buttons, and reaches the business profile chips last, so a stray
// Enter on the way in never changes the store's profile. Without products
// (no search) the first control is "Add Product", not a chip.
TEST(ProductsViewsTest, ThePageOpensInItsSearchAndTheProfileChipsComeLast) {
    ProductsPageInputs inputs;
    inputs.products = sampleCatalogue();
    ProductsPageView page(std::move(inputs));
    page.resize(1100, 760);
    ASSERT_TRUE(testing::showActive(&page));
    auto* search = page.findChild<QLineEdit*>("productSearch");
    EXPECT_EQ(firstField(&page), search);
    ASSERT_TRUE(focusFirstField(&page));
    // Export, import and Assign are disabled here (no exchange or quick
    // assignment given): Tab passes them by.
    QStringList order;
    // Thirteen steps: four controls and then nine chips. Each Tab goes to the widget that has the
    // focus at that moment, as a real key would.
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QStringList expected{"productList", "addProduct", "missingChip", "productCategoryFilter"};
    // The chips share one object name, so their number and place are checked here but not their
    // order among themselves.
    for (int chip = 0; chip < 9; ++chip) {
        expected << "businessPresetChip";
    }
    EXPECT_EQ(order, expected);

    page.setProducts({});
    QCoreApplication::processEvents();
    // With the search gone the page has no field to start in, and the first control takes its
    // place.
    EXPECT_EQ(firstField(&page), nullptr);
    QWidget* first = firstControl(&page);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "addProduct");
}

// A catalogue large enough to be indexed on a worker opens the page in its
// search field too, shown at once while the list waits for the index; what
// is typed meanwhile filters the list once it is in, and Tab goes on to the
// list, never to a profile chip.
TEST(ProductsViewsTest, ALargeCatalogueOpensInTheSearchFieldToo) {
    using namespace std::chrono_literals;
    ProductList products;
    // Has to stay above the number of products that are indexed in place. The check that a build
    // is running, below, fails if it does not.
    constexpr std::size_t kProducts = 100000;
    products.reserve(kProducts);
    for (std::size_t i = 0; i < kProducts; ++i) {
        products.push_back(sampleProduct(std::to_string(i), "Item " + std::to_string(i),
                                         i % 2 ? "Drinks" : "Grocery"));
    }
    ProductsPageInputs inputs;
    inputs.products = std::move(products);
    ProductsPageView page(std::move(inputs));
    page.resize(1100, 760);
    ASSERT_TRUE(testing::showActive(&page));
    auto* search = page.findChild<QLineEdit*>("productSearch");
    auto* list = page.findChild<QListView*>("productList");
    EXPECT_TRUE(page.controller().catalogueBuilding());
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(firstField(&page), search);
    ASSERT_TRUE(focusFirstField(&page));
    // Typed while the index is still being made. The numbers end at 99999, so this is the name of
    // the last product.
    QTest::keyClicks(search, "Item 99999");
    ASSERT_TRUE(testing::spinUntil([&] { return !page.controller().catalogueBuilding(); }, 60s));
    QCoreApplication::processEvents();
    // The arrival of the index must not pull the keys away from someone who is typing.
    EXPECT_EQ(QApplication::focusWidget(), search);
    ASSERT_GE(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Item 99999");
    QTest::keyClick(search, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list);
}

// At 1024 x 600 the list shows at least five whole rows: the controls stand
// beside it, so it never scrolls inside a scrolling page. Where there is
// height enough they stand above it, as before. The same holds for the
// first products of an empty store (an import), with no resize after them.
TEST(ProductsViewsTest, TheListShowsFiveWholeRowsOnASmallScreen) {
    // The size is that of the page, not of the screen, and beside says whether the controls are
    // expected to the left of the list.
    const struct {
        QSize size;
        bool beside;
    } cases[] = {
        {{1022, 500}, true},   // 1024 x 600 under the title bar and the app bar
        {{1366, 660}, true},   // 1366 x 768
        {{1918, 960}, false},  // 1920 x 1080
    };
    ProductList products;
    for (int i = 0; i < 40; ++i) {
        products.push_back(sampleProduct(std::to_string(i), "Item " + std::to_string(i), "Tea"));
    }
    for (const auto& c : cases) {
        // An imported catalogue comes after the page was laid out empty, so the list must find its
        // room without a resize to start it.
        for (const bool imported : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.size.width() << (imported ? " imported" : ""));
            ProductsPageInputs inputs;
            if (!imported) {
                inputs.products = products;
            }
            ProductsPageView page(std::move(inputs));
            page.resize(c.size);
            page.show();
            // The positions read below are right once the layout has run, so the event loop gets a
            // turn after showing and again after new products.
            testing::spinEventLoop();
            if (imported) {
                page.setProducts(products);
                testing::spinEventLoop();
            }
            auto* list = page.findChild<QListView*>("productList");
            int whole = 0;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QRect tile = list->visualRect(list->model()->index(row, 0));
                // Adds one for each row that is seen whole. QRect::bottom() is the last pixel
                // inside the rectangle, so a tile from 0 to 99 fits a viewport 100 high: 99 < 100.
                whole += tile.top() >= 0 && tile.bottom() < list->viewport()->height();
            }
            EXPECT_GE(whole, 5);
            auto* controls = page.findChild<QWidget*>("productsControls");
            // The list's left edge is mapped to the page, as the list may sit deeper in the
            // widgets. The controls are beside it when their right edge ends before that point,
            // and above it otherwise.
            EXPECT_EQ(controls->geometry().right() < list->mapTo(&page, QPoint(0, 0)).x(),
                      c.beside);
            // Nothing scrolls but the list.
            auto* scroll = page.findChild<QScrollArea*>("productsPageScroll");
            // A maximum of 0 means that the content of the scroll area fits and there is no way to
            // scroll it.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        }
    }
}

// The import dialog opens in the user's documents, not in the program's
// folder.
TEST(ProductsViewsTest, TheImportDialogOpensInDocuments) {
    QTemporaryDir dir;
    const std::filesystem::path home(dir.path().toStdString());
    // Set up before the page is made, so the home folder is the temporary one when the page looks
    // for the documents.
    testing::ScopedHome scoped(home);
    std::filesystem::create_directories(home / "Documents");
    StoringCommits commits;
    ProductsPageInputs inputs;
    inputs.products = sampleCatalogue();
    // The ports for the exchange have to be there, because the import button is disabled without
    // them and a click on it would do nothing.
    ProductsPagePorts& ports = inputs.ports;
    ports.commits = &commits;
    ports.showSnackBar = [](std::string) {};
    ports.showOverlayMessage = [](std::string) {};
    // Agrees at once, so the import goes on from the question to the choice of a file.
    ports.confirmImport = [](std::string, std::string) -> QCoro::Task<bool> { co_return true; };
    ports.shareFile = [](std::filesystem::path, std::string) -> QCoro::Task<void> { co_return; };
    ports.temporaryFolder = [home] { return home; };
    ports.now = [] { return Timestamp::local(2026, 3, 10, 9, 0, 0); };
    // The page's own file dialog: pickImportFile is left empty.
    ProductsPageView page(std::move(inputs));
    ASSERT_TRUE(testing::showActive(&page));
    QString openedIn;
    // Arranged before the click, so it is in place when the dialog comes up. Rejecting the dialog
    // ends the import with no file chosen.
    testing::whenFileDialogShown([&](QFileDialog* dialog) {
        openedIn = dialog->directory().absolutePath();
        dialog->reject();
    });
    page.findChild<QPushButton*>("importProducts")->click();
    // openedIn is filled by the hook above, so text in it shows that a dialog really appeared.
    ASSERT_TRUE(testing::spinUntil([&] { return !openedIn.isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(openedIn, QDir(dir.path()).absoluteFilePath(QStringLiteral("Documents")));
}

TEST(ProductsViewsTest, OnASmallScreenThePageScrollsAndKeepsTheBarcodeCardWhole) {
    ProductsPageInputs inputs;
    inputs.products = sampleCatalogue();
    ProductsPageView page(std::move(inputs));
    // What a 1024 x 600 screen leaves under the title bar and the app bar.
    page.resize(1022, 500);
    page.show();
    QCoreApplication::processEvents();
    // A layout short of room would press these below the height they ask for and cut their text. A
    // height of at least sizeHint() shows that the page scrolls instead.
    for (const char* name : {"missingChip", "assignBarcodes", "productSearch"}) {
        SCOPED_TRACE(name);
        auto* widget = page.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr);
        EXPECT_GE(widget->height(), widget->sizeHint().height());
    }
    auto* line = page.findChild<QLabel*>("coverageLine");
    EXPECT_GE(line->height(), line->sizeHint().height());
}

}  // namespace
}  // namespace lumbrisk
