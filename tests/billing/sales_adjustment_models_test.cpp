/*
 * Checks the selections behind the return and exchange dialogs without any widgets: how much of a
 * bill can still come back, and how an exchange finds products, merges lines and refuses what the
 * stock cannot cover. The earlier tests use a few products and totals worked out by hand. Later
 * ones compare the exchange selection's prepared lookups with plain functions defined here that
 * walk the whole product list for each answer. Those functions go through the shared category,
 * search, deduction and planning code, so a mismatch points at the selection's own bookkeeping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "billing/core/sales_adjustment_models.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "rules/billing_inventory_engine.h"
#include "rules/fuzzy_search.h"
#include "rules/stock_quantity_formatter.h"

#include "dashboard/dashboard_test_records.h"

namespace lumbrisk {
namespace {

using test::bill;
using test::product;
using test::records;
using test::soldLine;

// The price defaults to 10 for tests in which only the stock matters.
BillingProduct stocked(std::string id, std::string name, double counter, double price = 10) {
    BillingProduct p = product(std::move(id), std::move(name));
    p.counterStock = counter;
    p.salePrice = price;
    return p;
}

// Names make a failed comparison readable. The picker products all have different names, even the
// two that share an id, so equal names also mean equal rows.
std::vector<std::string> names(const std::vector<const BillingProduct*>& rows) {
    std::vector<std::string> out;
    for (const auto* row : rows) {
        out.push_back(row->name);
    }
    return out;
}

// Of 2.5 kg Rice 1 kg has come back, which leaves 1.5; of 5 Tea all 5 have, which leaves 0. The
// line "Gone" is not among the offered indexes and so must not count towards what is available.
TEST(SalesReturnSelection, ChoicesStayWithinWhatRemainsOfEachLine) {
    BillingBillItem rice = soldLine("Rice", 2.5, 40);
    rice.unit = "kg";
    const BillingBill b = bill("b1", {rice, soldLine("Tea", 5), soldLine("Gone", 1)});
    BillingSalesReturn earlier;
    earlier.originalBillId = "b1";
    BillingSalesReturnItem back;
    back.originalLineIndex = 0;
    back.productId = rice.productId;
    back.productName = "Rice";
    back.unit = "kg";
    back.quantity = 1;
    back.rate = 40;
    back.allocatedGrossAmount = 40;
    // Starts as a copy of the rice item, so every field that differs for the tea has to be
    // overwritten below.
    BillingSalesReturnItem allTea = back;
    allTea.originalLineIndex = 1;
    allTea.productId = "p-Tea";
    allTea.productName = "Tea";
    allTea.unit = "pcs";
    allTea.quantity = 5;
    allTea.rate = 10;
    allTea.allocatedGrossAmount = 50;
    earlier.items = {back, allTea};
    earlier.subtotal = 90;
    earlier.total = 90;
    // The indexes come out of order and with a repeat; the selection has to sort them and drop the
    // duplicate, giving 0 and 1.
    SalesReturnSelection selection(b, {1, 0, 1}, {earlier});

    EXPECT_EQ(selection.indices(), (std::vector<std::size_t>{0, 1}));
    EXPECT_DOUBLE_EQ(selection.available(0), 1.5);
    EXPECT_DOUBLE_EQ(selection.returned(0), 1);
    EXPECT_DOUBLE_EQ(selection.available(1), 0);
    EXPECT_DOUBLE_EQ(selection.availableTotal(), 1.5);
    EXPECT_TRUE(selection.selectedItems().empty());
    EXPECT_DOUBLE_EQ(selection.total(), 0);

    selection.increase(0);
    EXPECT_DOUBLE_EQ(selection.selected(0), 1);
    // A step is one whole unit, so this one would reach 2 with only 1.5 left.
    selection.increase(0);
    EXPECT_DOUBLE_EQ(selection.selected(0), 1.5);  // clamped to what is left
    selection.setQuantity(0, 0.5);
    // A whole step down from 0.5 would go below zero, so the choice stops at 0.
    selection.decrease(0);
    EXPECT_DOUBLE_EQ(selection.selected(0), 0);
    // NaN compares false with every bound and can slip through an ordinary clamp, after which
    // every sum would be NaN too; it has to end up as 0.
    selection.setQuantity(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(selection.selected(0), 0);
    selection.takeAll(1);  // nothing left of the tea
    selection.takeAll(0);
    const auto items = selection.selectedItems();
    // Only the rice is listed, since taking all of a line with nothing left chooses 0 and such
    // lines are left out.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_DOUBLE_EQ(items[0].quantity, 1.5);
    // 1.5 kg at 40 make 60, and without a discount on the bill the total is the same.
    EXPECT_DOUBLE_EQ(selection.subtotal(), 60);
    EXPECT_DOUBLE_EQ(selection.total(), 60);
}

// The text must be a whole number, with an optional sign and blanks around it; anything else
// counts as 1. So "2.5" gives 1 and not the 2 that reading up to the dot would give. The number is
// then held within 1 to 999999, and digits too many for 64 bits end at the bound on their side:
// 999999, or 1 after a minus.
TEST(SalesExchangeSelection, EnteredQuantityIsStrictAndBounded) {
    struct Case {
        const char* text;
        std::int64_t quantity;
    };
    for (const Case& c : std::vector<Case>{{"0", 1},
                                           {"1", 1},
                                           {"999999", 999999},
                                           {"1000000", 999999},
                                           {"99999999999999999999999", 999999},
                                           {"-2", 1},
                                           {"-99999999999999999999999", 1},
                                           {" 7 ", 7},
                                           {"+3", 3},
                                           {"2.5", 1},
                                           {"1e3", 1},
                                           {"0x10", 1},
                                           {"abc", 1},
                                           {"-", 1},
                                           {"", 1}}) {
        EXPECT_EQ(SalesExchangeSelection::_enteredQuantity(c.text), c.quantity) << c.text;
    }
}

TEST(SalesExchangeSelection, AddsMergeAndEveryAddIsTestedAgainstCounterStock) {
    // In stock and with a barcode, so only the missing sellable flag can keep it out of the
    // results.
    BillingProduct hidden = stocked("p3", "Soap hidden", 9);
    hidden.isSellable = false;
    hidden.barcode = "8901";
    SalesExchangeSelection selection(records<BillingProduct>(
        {stocked("p1", "tea", 5, 12), stocked("p2", "Biscuit", 100, 25.5), hidden}));
    EXPECT_EQ(names(selection.visibleProducts()), (std::vector<std::string>{"Biscuit", "tea"}));
    selection.setSearchText("8901");
    EXPECT_TRUE(selection.visibleProducts().empty());  // not sellable, also by its barcode
    // With no visible row there is nothing to pick, so the add answers with its fixed text.
    SalesExchangeSelection::Outcome nothing = selection.add("1");
    EXPECT_EQ(nothing.message, std::string(SalesExchangeSelection::kNoProductText));
    // The price 25.5 is searched as text with two decimals, which is why "25.50" finds it.
    selection.setSearchText("25.50");  // by the sale price
    EXPECT_EQ(names(selection.visibleProducts()), (std::vector<std::string>{"Biscuit"}));
    selection.setSearchText("");

    // Enter with nothing picked picks the highlighted row; the next adds it.
    selection.moveHighlight(-1);  // wraps to the last row
    EXPECT_EQ(selection.highlight(), 1u);
    // The first call only picks the tea, and pickedOnly says so; its quantity text is not used.
    // The same call again then adds 4.
    EXPECT_TRUE(selection.add("4").pickedOnly);
    ASSERT_NE(selection.picked(), nullptr);
    EXPECT_EQ(selection.picked()->id, "p1");
    EXPECT_FALSE(selection.add("4").message);
    EXPECT_EQ(selection.picked(), nullptr);
    // A successful add drops the pick and puts the highlight back on the first row.
    EXPECT_EQ(selection.highlight(), 0u);

    // Stock 5 with 4 taken: 2 more is refused with the planner's text, 1 passes.
    selection.pick(*selection.visibleProducts()[1]);
    const SalesExchangeSelection::Outcome refused = selection.add("2");
    ASSERT_TRUE(refused.message);
    EXPECT_NE(refused.message->find("needs"), std::string::npos) << *refused.message;
    EXPECT_NE(selection.picked(), nullptr);  // kept, so the quantity can be lowered
    EXPECT_FALSE(selection.add("1").message);
    // Still one line: the second add went into the first, 4 + 1 = 5, which is the whole stock.
    ASSERT_EQ(selection.lines().size(), 1u);
    EXPECT_EQ(selection.lines()[0]->quantity(), 5);

    // Plus on a line at the stock is refused; minus lowers, and at 0 removes.
    EXPECT_TRUE(selection.changeQuantity(0, 1).message);
    EXPECT_EQ(selection.lines()[0]->quantity(), 5);
    EXPECT_TRUE(selection.changeQuantity(0, -1).changed);
    EXPECT_EQ(selection.lines()[0]->quantity(), 4);
    // 4 left at 12 each make 48.
    EXPECT_DOUBLE_EQ(selection.subtotal(), 48);
    const std::vector<BillingBillItem> stored = selection.storedLines();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(stored[0].quantity, 4);
    EXPECT_DOUBLE_EQ(stored[0].rate, 12);
    // The tea has its own counter stock, so the stored line draws from a single source, the
    // product itself.
    ASSERT_EQ(stored[0].stockDeductions.size(), 1u);
    EXPECT_EQ(stored[0].stockDeductions[0].sourceProductId, "p1");
    for (int i = 0; i < 4; ++i) {
        selection.changeQuantity(0, -1);
    }
    EXPECT_TRUE(selection.lines().empty());
}

// Queries are compared without outer blanks and without regard to case, so "  TEA " is still "tea"
// and keeps the pick, while "te" is a new query and drops it.
TEST(SalesExchangeSelection, SearchChangesDropThePickButTheSameQueryKeepsIt) {
    SalesExchangeSelection selection(
        records<BillingProduct>({stocked("p1", "Tea", 5), stocked("p2", "Cake", 5)}));
    selection.setSearchText("tea");
    selection.pick(*selection.visibleProducts()[0]);
    selection.setSearchText("  TEA ");
    EXPECT_NE(selection.picked(), nullptr);
    selection.setSearchText("te");
    EXPECT_EQ(selection.picked(), nullptr);
    // True through the search text alone, because the pick is already gone.
    EXPECT_TRUE(selection.hasSearchOrPick());
    selection.clearSearch();
    EXPECT_FALSE(selection.hasSearchOrPick());
    // A category that no product has falls back to "All" instead of leaving an empty list.
    selection.setCategory("Nope");
    EXPECT_EQ(selection.category(), "All");
}

// ---- The picker against a plain walk over every product: the prepared
// catalogue (sorted keys, index, maps, the sources an add draws from) must
// answer exactly what walking the whole list answers.

std::vector<const BillingProduct*> plainVisible(const RecordList<BillingProduct>& products,
                                                const std::string& search,
                                                const std::string& category) {
    // Reference for visibleProducts(): filters, sorts and searches the whole list on every call,
    // with nothing prepared. The rows point into the records of the list passed in, which
    // therefore has to outlive them.
    std::vector<const BillingProduct*> rows;
    for (const auto& product : products) {
        if (product->isSellable && DashboardProducts::_productMatchesCategory(*product, category)) {
            rows.push_back(product.get());
        }
    }
    // The stable sort keeps list order for names that are equal in lower case, such as "apple" and
    // "Apple", so the prepared list must settle such ties the same way.
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
        return toLower(a->name) < toLower(b->name);
    });
    FuzzySearchOptions<const BillingProduct*> options;
    // What can be searched besides the name. The selection must offer the same terms, or searches
    // such as "120.00" or "alias" would give different rows.
    options.extraTerms = [](const BillingProduct* product) {
        std::vector<std::string> terms = product->allBarcodes();
        terms.push_back(product->category);
        terms.push_back(product->unit);
        terms.push_back(formatStockQty(product->packSize));
        terms.push_back(fixed(product->salePrice, 2));
        return terms;
    };
    return fuzzySearch(
        rows, search, [](const BillingProduct* product) { return product->name; }, options);
}

double plainReserved(const RecordList<BillingProduct>& products,
                     const std::vector<BillItemRef>& lines, const std::string& sourceId) {
    // Reference for _reservedStockFor(): adds up what all lines draw from one source product. A
    // frozen deduction counts per unit times the line's quantity, so 0.25 on a line of 4 adds 1.
    const DashboardProductsById byId = DashboardStockUnits::_productsById(products);
    double reserved = 0;
    for (const auto& line : lines) {
        const BillItemFields& f = line->fields();
        const auto quantity = static_cast<double>(line->quantity());
        if (!f.stockDeductions.empty()) {
            for (const auto& deduction : f.stockDeductions) {
                if (deduction.sourceProductId == sourceId) {
                    reserved += deduction.stockQuantityPerSaleUnit * quantity;
                }
            }
            // Frozen deductions account for the whole line; going on to the fallback would count
            // its stock twice.
            continue;
        }
        // A line without frozen deductions is worked out from the product as it is now; if that
        // product is not in the list, the line reserves nothing.
        const auto found = byId.find(f.productId);
        if (found == byId.end()) {
            continue;
        }
        // The line's quantity goes in here, so the result already covers the whole line and is not
        // multiplied again below.
        const StockDeduction deduction = DashboardStockUnits::_stockDeductionForSoldProduct(
            f.stockSourceProductId, byId, *found->second, quantity);
        if (deduction.productId == sourceId) {
            reserved += deduction.quantity;
        }
    }
    return reserved;
}

std::optional<std::string> plainStockIssue(const RecordList<BillingProduct>& products,
                                           const std::vector<BillItemRef>& lines,
                                           const BillingProduct& product, std::int64_t quantity,
                                           const BillItem* excluding) {
    // Reference for _stockIssue(): the planner's first message if this quantity were sold on top
    // of the lines, or nullopt if it raises none. A line given as excluding has its own draw taken
    // out first, so its new total can be tested: a line of 5 raised by one is asked for 6, not for
    // 6 on top of 5.
    BillingStockReservations reserved;
    for (const auto& each : products) {
        const double amount = plainReserved(products, lines, each->id);
        if (amount > 0) {
            // Assigned and not added up: the picker list holds the id "dup" twice, and adding
            // would double its reservation.
            reserved[each->id] = amount;
        }
    }
    if (excluding) {
        for (const auto& deduction : excluding->fields().stockDeductions) {
            // Indexing creates a zero entry for a source that has none yet, and the maximum below
            // keeps it, or a rounding remainder, from turning negative.
            double& entry = reserved[deduction.sourceProductId];
            entry = std::max(0.0, entry - deduction.stockQuantityPerSaleUnit *
                                              static_cast<double>(excluding->quantity()));
        }
    }
    BillingInventorySaleLine line;
    line.lineId = "exchange";
    line.product = product;
    line.quantity = static_cast<double>(quantity);
    // Worked out over the whole list, so a loose or recipe product is planned against the sources
    // it draws from and not just its own counter stock.
    line.frozenDeductions = DashboardStockUnits::_stockDeductionsForProductEntry(
        product, products, product.stockSourceProductId);
    const BillingInventoryPlan plan = BillingInventoryEngine::planSale({line}, products, reserved);
    if (plan.issues.empty()) {
        return std::nullopt;
    }
    return plan.issues.front().message;
}

// Names that sort apart only in lower case, accents, blank and case-split
// categories, a product that is not sellable, a repeated id, loose items
// drawing from packs (one by a padded id), a recipe, a kitchen item and
// barcode aliases.
RecordList<BillingProduct> pickerProducts() {
    // This apple is also a part of the bread further down, so lines of two different products draw
    // on one stock of 4.
    BillingProduct apple = stocked("a1", "apple", 4, 120);
    apple.category = "Fruit";
    apple.barcode = "8901";
    apple.barcodeAliases = {"ALIAS-7"};
    BillingProduct appleUpper = stocked("a2", "Apple", 2, 35);
    // Differs from the first apple's category only in case and blanks, which tests how categories
    // are grouped.
    appleUpper.category = " fruit ";
    BillingProduct pie = stocked("a3", "APPLE pie", 6, 80);
    pie.category = "";
    // This name and the next differ only in the case of an accented letter, so whether they tie in
    // the sort depends on how toLower treats it. The prepared list has to agree either way.
    BillingProduct eclair = stocked("e1", "\u00C9clair", 3, 40);
    eclair.category = "Bakery";
    BillingProduct eclairLower = stocked("e2", "\u00E9clair", 3, 41);
    eclairLower.category = "bakery";
    BillingProduct hidden = stocked("h1", "Apple hidden", 9, 10);
    hidden.isSellable = false;
    const auto pack = [](std::string id, std::string name, double counter, double size,
                         std::string unit) {
        BillingProduct p = stocked(std::move(id), std::move(name), counter, 100);
        p.category = "Grains";
        p.packSize = size;
        p.packUnit = std::move(unit);
        return p;
    };
    // Has no counter stock of its own; what can be sold of it depends on the source product it
    // names.
    const auto looseFrom = [](std::string id, std::string name, std::string unit,
                              std::string source, double deduction) {
        BillingProduct p = stocked(std::move(id), std::move(name), 0, 30);
        p.category = "Grains";
        p.unit = std::move(unit);
        p.stockMode = "loose";
        p.inventoryBehavior = BillingInventoryBehavior::deductFromSource;
        p.stockSourceProductId = std::move(source);
        p.stockDeductionQuantity = deduction;
        return p;
    };
    // Same id but different stock and pack size, 10 bags of 5 kg against 1 bag of 10 kg. Taking
    // the first or the last match gives different figures, so the selection has to resolve the id
    // just as the shared functions do.
    BillingProduct first = pack("dup", "Rice bag", 10, 5, "kg");
    BillingProduct second = pack("dup", "Rice bag new", 1, 10, "kg");
    BillingProduct loose = looseFrom("r1", "Rice loose", "kg", "dup", 2);
    BillingProduct flour = pack("f1", "Flour pack", 3, 1000, "gram");
    BillingProduct looseFlour = looseFrom("f2", "Flour loose", "gram", " f1 ", 500);
    BillingProduct bread = stocked("b1", "Bread", 0, 45);
    bread.category = "Bakery";
    bread.inventoryBehavior = BillingInventoryBehavior::recipe;
    bread.recipeComponents = {{" f1 ", 250, "gram"}, {"a1", 1, "pcs"}};
    BillingProduct tea = stocked("t1", "Masala tea", 0, 15);
    tea.category = "Drinks";
    tea.kotEnabled = true;
    tea.inventoryBehavior = BillingInventoryBehavior::nonStock;
    return records<BillingProduct>({apple, appleUpper, pie, eclair, eclairLower, hidden, first,
                                    second, loose, flour, looseFlour, bread, tea});
}

TEST(SalesExchangeSelection, PreparedListsMatchAPlainWalkOverEveryProduct) {
    const RecordList<BillingProduct> products = pickerProducts();
    SalesExchangeSelection selection(products);
    // The category options are compared with those of the sellable products only, so a hidden
    // product must not add one of its own.
    RecordList<BillingProduct> sellable;
    for (const auto& product : products) {
        if (product->isSellable) {
            sellable.push_back(product);
        }
    }
    EXPECT_EQ(selection.categoryOptions(), DashboardProducts::_productCategoryOptions(sellable));
    // Covers no query, blanks only, names in part and in other case, accents with and without, a
    // barcode, an alias, a price, a unit and a text that matches nothing.
    const std::vector<std::string> searches{"",      "apple",  "APL", "eclair", "\u00E9cl", "8901",
                                            "alias", "120.00", "kg",  "  ",     "rice bag", "zzz"};
    for (const std::string category : {"All", "Fruit", "fruit", "General", "Bakery", "Grains"}) {
        selection.setCategory(category);
        // The same selection goes through every search and category, so rows left over from the
        // query before would show up as a mismatch.
        for (const std::string& search : searches) {
            selection.setSearchText(search);
            // The reference uses the category the selection really took, because one it does not
            // know falls back to "All".
            EXPECT_EQ(names(selection.visibleProducts()),
                      names(plainVisible(products, search, selection.category())))
                << "search '" << search << "' in " << category;
        }
    }
}

TEST(SalesExchangeSelection, StockAnswersMatchAPlainWalkAfterEveryAdd) {
    const RecordList<BillingProduct> products = pickerProducts();
    SalesExchangeSelection selection(products);
    // Compares reserved stock and stock messages for every product, hidden ones included, and then
    // each line's plus step. It runs before the first add and after each one, so a running total
    // that drifts is caught at the step that caused it, which the failure text names.
    const auto checkAll = [&](const std::string& step) {
        for (const auto& product : products) {
            EXPECT_DOUBLE_EQ(selection._reservedStockFor(product->id),
                             plainReserved(products, selection.lines(), product->id))
                << step << ": reserved " << product->id;
            for (const std::int64_t quantity : {1, 2, 7}) {
                EXPECT_EQ(selection._stockIssue(*product, quantity),
                          plainStockIssue(products, selection.lines(), *product, quantity, nullptr))
                    << step << ": " << product->name << " x" << quantity;
            }
        }
        for (const auto& line : selection.lines()) {
            const BillingProduct* product = nullptr;
            // Stops at the first product with the id, which for "dup" is "Rice bag".
            for (const auto& each : products) {
                if (each->id == line->productId()) {
                    product = each.get();
                    break;
                }
            }
            // Inside a lambda a fatal assertion leaves only the lambda; the test itself carries on
            // with the next add.
            ASSERT_NE(product, nullptr);
            // One more than the line has is its new total, so the line itself is excluded;
            // otherwise its present units would be counted twice.
            EXPECT_EQ(selection._stockIssue(*product, line->quantity() + 1, line.get()),
                      plainStockIssue(products, selection.lines(), *product, line->quantity() + 1,
                                      line.get()))
                << step << ": plus on " << line->productName();
            // The line froze what one unit draws now, over the whole list.
            EXPECT_EQ(line->fields().stockDeductions,
                      DashboardStockUnits::_stockDeductionsForProductEntry(
                          *product, products, product->stockSourceProductId))
                << step << ": " << line->productName();
        }
    };
    checkAll("empty");
    // (product id, quantity text) in the order the cashier adds them.
    const std::vector<std::pair<std::string, std::string>> adds{
        {"a1", "2"}, {"r1", "1"}, {"f2", "3"}, {"b1", "2"}, {"a1", "1"}, {"t1", "4"}, {"dup", "1"}};
    for (const auto& [id, quantity] : adds) {
        const BillingProduct* product = nullptr;
        for (const auto& each : products) {
            if (each->id == id && each->isSellable) {
                product = each.get();
                break;
            }
        }
        ASSERT_NE(product, nullptr);
        // Worked out before the add, because adding changes the lines this answer is based on.
        const std::optional<std::string> expected =
            plainStockIssue(products, selection.lines(), *product,
                            SalesExchangeSelection::_enteredQuantity(quantity), nullptr);
        selection.pick(*product);
        const SalesExchangeSelection::Outcome outcome = selection.add(quantity);
        EXPECT_EQ(outcome.message, expected) << "add " << id << " x" << quantity;
        checkAll("after " + id + " x" + quantity);
    }
    // Had every add been refused, the checks on lines would have had nothing to compare and would
    // have passed unnoticed.
    EXPECT_FALSE(selection.lines().empty());
}

// The key joins product id, source id, deduction per unit, name, unit, rate and then each frozen
// deduction as source:amount. Name and unit are lower-cased and outer blanks dropped; the rate has
// four decimals, the amounts eight. A deduction per unit that is not set appears as -1.
TEST(SalesExchangeSelection, ItemKeyNamesEveryPartOfALine) {
    BillItemFields fields;
    fields.productId = " p1 ";
    fields.stockSourceProductId = "src";
    fields.productName = " Tea ";
    fields.unit = "PCS";
    fields.rate = 12.5;
    BillingFrozenStockDeduction d;
    d.sourceProductId = "src";
    d.stockQuantityPerSaleUnit = 0.25;
    fields.stockDeductions = {d};
    EXPECT_EQ(SalesExchangeSelection::_itemKey(*BillItem::create(fields, 1)),
              "p1|src|-1.00000000|tea|pcs|12.5000|src:0.25000000");
    fields.stockDeductionPerUnit = 2;
    // NaN is written as a fixed word, so two such keys are equal as text although NaN never equals
    // itself as a number.
    fields.stockDeductions[0].stockQuantityPerSaleUnit = std::nan("");
    EXPECT_EQ(SalesExchangeSelection::_itemKey(*BillItem::create(fields, 1)),
              "p1|src|2.00000000|tea|pcs|12.5000|src:NaN");
}

}  // namespace
}  // namespace lumbrisk
