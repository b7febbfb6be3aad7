/*
 * Works out revenue, cost and profit per product from bills and sales returns, and values the
 * stock on hand at purchase price. buildSummary matches each document line to a product, gives it
 * a share of the document's net amount, and adds its signed figures to one row per product. Costs
 * come from the deductions frozen on the line when there are some, otherwise from the purchase
 * price of the product whose stock is used. An unknown cost is carried as a flag beside the
 * amount, so it isn't mistaken for a cost of zero. The summary classes derive their totals from
 * the finished rows.
 */
#include "rules/billing_profitability_service.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/money.h"
#include "core/text.h"
#include "core/text_key_numbers.h"
#include "rules/billing_sales_report_entry.h"
#include "rules/code_unit_order.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {
namespace {

// Marks both a row not yet assigned and a line that matches no product.
constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

// What names one row.
struct ProfitAccumulator {
    std::string productId;
    std::string productName;
    std::string category;
    std::string unit;
};

// Running figures of one row, not rounded while summing.
struct ProfitSums {
    double quantity = 0;
    double revenue = 0;
    double cost = 0;
    // One line with an unknown cost is enough to set this, and nothing clears it, so the whole row
    // then counts as unknown.
    bool costMissing = false;
};

// A stable sort on a key computed once per row (the keys lower-case names).
template <typename Row, typename KeyOf, typename Less>
std::vector<Row> sortedBy(std::vector<Row> rows, KeyOf keyOf, Less less) {
    using Key = decltype(keyOf(rows.front()));
    // Each key travels with the position of its row, and `less` sees only the keys. An empty input
    // is fine, since the call to front() above sits in decltype and is never evaluated.
    std::vector<std::pair<Key, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys.emplace_back(keyOf(rows[i]), i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    std::vector<Row> out;
    out.reserve(rows.size());
    for (const auto& key : keys) {
        // Each position occurs once in `keys`, so no row is moved from twice.
        out.push_back(std::move(rows[key.second]));
    }
    return out;
}

// A gross amount allocated to the line wins over quantity times rate.
double lineGross(const BillingBillItem& line) {
    return line.allocatedGrossAmount ? *line.allocatedGrossAmount : line.quantity * line.rate;
}

}  // namespace

// --- rows and summaries ------------------------------------------------------------

double BillingProfitabilityRow::marginPercent() const {
    // Revenue of 200 with a cost of 150 gives 50 / 200 * 100 = 25. Zero or negative revenue, which
    // returns can cause, gives 0 instead of a division.
    return revenue > 0 ? r2(revenue - cost) / revenue * 100 : 0.0;
}

double BillingProfitabilitySummary::revenue() const {
    double sum = 0;
    for (const auto& row : _rows) {
        sum += row.revenue;
    }
    return r2(sum);
}

// A row with an unknown cost is left out whole, even if some of its lines had a known cost.
double BillingProfitabilitySummary::knownCost() const {
    double sum = 0;
    for (const auto& row : _rows) {
        if (row.costKnown) {
            sum += row.cost;
        }
    }
    return r2(sum);
}

// Rows with an unknown cost add their revenue but no cost, so this figure should be read together
// with unknownCostItemCount.
double BillingProfitabilitySummary::grossProfit() const {
    return r2(revenue() - knownCost());
}

double BillingProfitabilitySummary::netProfit() const {
    return r2(grossProfit() - _expenseTotal);
}

double BillingProfitabilitySummary::marginPercent() const {
    const double r = revenue();
    return r > 0 ? grossProfit() / r * 100 : 0.0;
}

// With revenue 1000, known cost 600 and expenses 150, gross profit is 400 and the net margin is
// 250 / 1000 * 100 = 25. It turns negative when expenses exceed the gross profit.
double BillingProfitabilitySummary::netMarginPercent() const {
    const double r = revenue();
    return r > 0 ? r2(grossProfit() - _expenseTotal) / r * 100 : 0.0;
}

// Counts rows, not bill lines: a product with several lines of unknown cost counts once.
std::int64_t BillingProfitabilitySummary::unknownCostItemCount() const {
    return std::count_if(_rows.begin(), _rows.end(),
                         [](const auto& row) { return !row.costKnown; });
}

// Sorts a copy, so the summary keeps its own order by category and name. Profits are compared
// after rounding to two decimals, which lets equal amounts tie and fall through to the higher
// revenue. Rows with an unknown cost take part with whatever cost was summed.
std::vector<BillingProfitabilityRow> BillingProfitabilitySummary::topProfitRows() const {
    std::vector<BillingProfitabilityRow> rows = _rows;
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        const double profitA = r2(a.revenue - a.cost);
        const double profitB = r2(b.revenue - b.cost);
        if (profitA != profitB) {
            return profitA > profitB;
        }
        return a.revenue > b.revenue;
    });
    return rows;
}

double BillingStockValuationRow::totalValue() const {
    return r2(counterValue + godownValue);
}

// Rows without a known cost hold 0 in both value fields, so they add nothing to these totals.
double BillingStockValuationSummary::counterValue() const {
    double sum = 0;
    for (const auto& row : _rows) {
        sum += row.counterValue;
    }
    return r2(sum);
}

double BillingStockValuationSummary::godownValue() const {
    double sum = 0;
    for (const auto& row : _rows) {
        sum += row.godownValue;
    }
    return r2(sum);
}

double BillingStockValuationSummary::totalValue() const {
    return r2(counterValue() + godownValue());
}

std::int64_t BillingStockValuationSummary::unknownCostProductCount() const {
    return std::count_if(_rows.begin(), _rows.end(),
                         [](const auto& row) { return !row.costKnown; });
}

// --- BillingProfitabilityService -------------------------------------------------------

double BillingProfitabilityService::_money(double value) {
    return r2(value);
}

// Serves two purposes: it finds the product of a line whose id is unknown, and it names the row of
// a line that has no product. Both sides must build the key here, so that " Teak Plank" in "PCS"
// and "teak plank" in "pcs" meet as "teak plank|pcs".
std::string BillingProfitabilityService::_productKey(std::string_view name, std::string_view unit) {
    return toLower(trim(name)) + "|" + toLower(trim(unit));
}

BillingProfitabilitySummary BillingProfitabilityService::buildSummary(
    const BillingProfitabilityDocuments& documents) {
    const RecordView<BillingProduct>& products = documents.products;
    ProductsById byId;
    // Positions in `products` by id number, so a line finds what its
    // product's lines share (below) with one look-up.
    TextKeyNumbers ids(products.size());
    std::vector<std::size_t> positionOfId;
    std::unordered_map<std::string, std::size_t, BillingProfitabilityTextHash, std::equal_to<>>
        positionByKey;
    byId.reserve(products.size());
    positionOfId.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        const BillingProduct& product = products[i];
        // A later product with the same id replaces an earlier one, as in
        // the stock planner, so both price a sale from the same product.
        byId[product.id] = &product;
        // A new id gets the next number, which matches the end of positionOfId. The push for a new
        // id keeps the two in step, and a repeated id only overwrites its slot.
        const auto [number, added] = ids.insert(product.id);
        if (added) {
            positionOfId.push_back(i);
        } else {
            positionOfId[number] = i;
        }
        // Of several products with the same name and unit, the last one in the list is found by
        // name.
        positionByKey[_productKey(product.name, product.unit)] = i;
    }
    // What every line of one product shares, worked out on its first line:
    // its row and, for lines that name no stock source, the product whose
    // purchase price costs them.
    struct ProductLines {
        std::size_t row = kNoRow;
        bool nonStock = false;
        const BillingProduct* source = nullptr;
        bool sourceManaged = false;
    };
    // One slot per position in `products`, filled only when a line needs it.
    std::vector<ProductLines> productLines(products.size());

    // Rows numbered by their keys in order of first sight.
    std::vector<ProfitAccumulator> accumulators;
    // The running sums apart from the names, so the walk touches a small
    // table.
    std::vector<ProfitSums> sums;
    TextKeyNumbers rowKeys;
    // Returns the row number of a key, creating the row on first sight. `accumulators` and `sums`
    // must grow together, because the row number indexes both.
    const auto rowOf = [&](std::string_view rowKey, const BillingProduct* product,
                           const BillingBillItem& line) {
        const auto [row, added] = rowKeys.insert(rowKey);
        if (!added) {
            return row;
        }
        ProfitAccumulator accumulator;
        if (product) {
            accumulator.productId = product->id;
            accumulator.productName = product->name;
            accumulator.category = product->category;
            accumulator.unit = product->unit;
        } else {
            // Without a product, the names come from the first line that used the key; later
            // spellings don't change them.
            accumulator.productId = line.productId;
            accumulator.productName = line.productName;
            accumulator.category = line.category;
            accumulator.unit = line.unit;
        }
        accumulators.push_back(std::move(accumulator));
        sums.emplace_back();
        return row;
    };

    for (const auto& entry :
         BillingSalesReportEntry::events(documents.bills, documents.salesReturns)) {
        const BillingBill& document = entry.bill();
        const double sign = entry.sign();
        // The total is needed before any line can be given its share, hence the separate pass over
        // the items.
        double grossSum = 0;
        for (const auto& line : document.items) {
            grossSum += lineGross(line);
        }
        const double net = document.subtotal - document.discountAmount;
        double runningGross = 0;
        double previous = 0;
        for (const auto& line : document.items) {
            std::size_t position = kNoRow;
            // The id is tried first, and name with unit only when the id is not in the catalogue.
            if (const std::size_t number = ids.find(line.productId);
                number != TextKeyNumbers::npos) {
                position = positionOfId[number];
            } else if (const auto named =
                           positionByKey.find(_productKey(line.productName, line.unit));
                       named != positionByKey.end()) {
                position = named->second;
            }
            const BillingProduct* product = position == kNoRow ? nullptr : &products[position];

            runningGross += lineGross(line);
            // Revenue spread over the lines by cumulative rounding, so the
            // lines add up to the document's net.
            const double cumulative = grossSum > 0 ? r2(net * runningGross / grossSum) : 0.0;
            // Net 100 over three lines of gross 50 has cumulative values 33.33, 66.67 and 100, so
            // the lines get 33.33, 33.34 and 33.33. A discount allocated to the line replaces this
            // share with the line's gross less that discount.
            const double revenue = line.allocatedDiscountAmount
                                       ? r2(lineGross(line) - *line.allocatedDiscountAmount)
                                       : r2(cumulative - previous);

            ItemCostResult cost;
            std::size_t row;
            if (product) {
                ProductLines& shared = productLines[position];
                if (shared.row == kNoRow) {
                    // Rows are made when a line is met, so a product without any line gets none.
                    shared.row = rowOf(product->id, product, line);
                    shared.nonStock =
                        product->inventoryBehavior == BillingInventoryBehavior::nonStock;
                }
                row = shared.row;
                // The shortcut holds only when the line names no source of its own and has no
                // frozen deductions, because the source then depends on the product alone. Other
                // lines, and non-stock products, go through _itemCost.
                if (line.stockDeductions.empty() && line.stockSourceProductId.empty() &&
                    !shared.nonStock) {
                    if (!shared.source) {
                        shared.source = &_stockSourceProduct(line, byId, *product);
                        shared.sourceManaged = _isStockManagedProduct(*shared.source);
                    }
                    // The line is still passed along, since its own deduction per unit can differ
                    // between lines of one product.
                    cost = _sourceCost(line, *product, *shared.source, shared.sourceManaged,
                                       line.quantity);
                } else {
                    cost = _itemCost(line, byId, product, line.quantity);
                }
            } else {
                // Without a product, the cost can be known only through deductions frozen on the
                // line.
                row = rowOf(_productKey(line.productName, line.unit), nullptr, line);
                cost = _itemCost(line, byId, nullptr, line.quantity);
            }

            // Taken after rowOf has run: a new row may reallocate `sums`, which would leave an
            // earlier reference dangling.
            ProfitSums& sum = sums[row];
            sum.quantity += line.quantity * sign;
            sum.revenue += revenue * sign;
            sum.cost += cost.cost * sign;
            if (!cost.known) {
                sum.costMissing = true;
            }
            // Advanced for every line, including those with their own allocated discount, so that
            // the next line's share starts where this one ended.
            previous = cumulative;
        }
    }

    std::vector<BillingProfitabilityRow> rows;
    rows.reserve(accumulators.size());
    for (std::size_t i = 0; i < accumulators.size(); ++i) {
        const ProfitAccumulator& a = accumulators[i];
        const ProfitSums& sum = sums[i];
        // Rounding happens once per row, here, after all lines have been added.
        rows.push_back({a.productName, a.category, r4(sum.quantity), r2(sum.revenue), r2(sum.cost),
                        !sum.costMissing});
    }
    rows = sortedBy(
        std::move(rows),
        [](const BillingProfitabilityRow& row) {
            // Categories are compared with their case as written, names in lower case.
            return std::make_pair(row.category, toLower(row.productName));
        },
        [](const auto& a, const auto& b) {
            if (const int byCategory = compareCodeUnits(a.first, b.first); byCategory != 0) {
                return byCategory < 0;
            }
            return compareCodeUnits(a.second, b.second) < 0;
        });

    double expenses = 0;
    // No date test is made on expenses: every record handed in counts towards the total.
    for (const auto& expense : documents.expenses) {
        expenses += expense.amount;
    }
    return BillingProfitabilitySummary(std::move(rows), r2(expenses));
}

BillingProfitabilityService::ItemCostResult BillingProfitabilityService::_itemCost(
    const BillingBillItem& line, const ProductsById& productsById, const BillingProduct* product,
    double quantity) {
    // Costs frozen at sale win over today's catalogue.
    if (!line.stockDeductions.empty()) {
        // A line with frozen costs needs no catalogue product. One deduction without a cost, or
        // with a negative one, makes the whole line unknown rather than reporting a partial cost.
        double cost = 0;
        for (const auto& deduction : line.stockDeductions) {
            if (!deduction.unitCostPerStockUnitAtSale ||
                *deduction.unitCostPerStockUnitAtSale < 0) {
                return {0, false};
            }
            // Taking 0.05 stock units per sale unit, 3 units sold at a cost of 400 per stock unit
            // come to 0.05 * 3 * 400 = 60.
            cost += deduction.stockQuantityPerSaleUnit * quantity *
                    *deduction.unitCostPerStockUnitAtSale;
        }
        return {cost, true};
    }
    if (!product) {
        return {0, false};
    }
    if (product->inventoryBehavior == BillingInventoryBehavior::nonStock) {
        // A non-stock product uses up no stock, so its cost is known to be 0 and doesn't mark the
        // row as missing one.
        return {0, true};
    }
    const BillingProduct& source = _stockSourceProduct(line, productsById, *product);
    return _sourceCost(line, *product, source, _isStockManagedProduct(source), quantity);
}

BillingProfitabilityService::ItemCostResult BillingProfitabilityService::_sourceCost(
    const BillingBillItem& line, const BillingProduct& product, const BillingProduct& source,
    bool sourceManaged, double quantity) {
    // A recorded deduction of zero or less means that the line took no stock. This comes before
    // the checks on the source, so the cost is a known 0 even when the source has no price.
    if (line.stockDeductionPerUnit && std::isfinite(*line.stockDeductionPerUnit) &&
        *line.stockDeductionPerUnit <= 0) {
        return {0, true};
    }
    if (!sourceManaged) {
        return {0, false};
    }
    if (!source.purchasePrice || !(*source.purchasePrice > 0)) {
        return {0, false};
    }
    // The deducted quantity is in the source's stock units, and its purchase price is applied per
    // such unit.
    return {_stockDeductionForSoldProduct(line.stockDeductionPerUnit, product, source, quantity) *
                *source.purchasePrice,
            true};
}

// Tries the line's source, then the product's, then the product itself. A source id missing from
// the index falls back to the given product. The result is a reference to an indexed record or to
// `product`, so it is valid only as long as they are.
const BillingProduct& BillingProfitabilityService::_stockSourceProduct(
    const BillingBillItem& line, const ProductsById& productsById, const BillingProduct& product) {
    // Most lines and products name no source: nothing to trim or copy then.
    std::string trimmed;
    if (!line.stockSourceProductId.empty()) {
        trimmed = trim(line.stockSourceProductId);
    }
    // A source on the line that is only blanks counts as none, and the product's own source is
    // then tried.
    if (trimmed.empty() && !product.stockSourceProductId.empty()) {
        trimmed = trim(product.stockSourceProductId);
    }
    // The view points into `trimmed` or the product's id, and both outlive the look-up.
    const std::string_view id = trimmed.empty() ? std::string_view(product.id) : trimmed;
    const auto found = productsById.find(id);
    return found != productsById.end() ? *found->second : product;
}

double BillingProfitabilityService::_stockDeductionForSoldProduct(std::optional<double> perUnit,
                                                                  const BillingProduct& product,
                                                                  const BillingProduct& source,
                                                                  double quantity) {
    // A deduction recorded on the line wins over the product's present settings: 0.25 per unit for
    // 4 units gives 1.
    if (perUnit && std::isfinite(*perUnit) && *perUnit >= 0) {
        return r4(*perUnit * quantity);
    }
    double d = product.stockDeductionQuantity;
    // Without a deduction quantity, one unit sold takes one stock unit.
    if (!(d > 0)) {
        return quantity;
    }
    // 250 gram against a pack unit of kg becomes 0.25; with a pack size of 5 and 10 units sold,
    // the result is 0.25 / 5 * 10 = 0.5. Where the units don't convert, the quantity is used
    // unchanged.
    d = _convertStockQuantity(product.unit, source.packUnit, d).value_or(d);
    if (source.packSize > 0) {
        return r4(d / source.packSize * quantity);
    }
    return r4(d * quantity);
}

std::optional<double> BillingProfitabilityService::_convertStockQuantity(std::string_view from,
                                                                         std::string_view to,
                                                                         double quantity) {
    const std::string a = BillingDashboardKit::_normalizeStockUnit(from);
    const std::string b = BillingDashboardKit::_normalizeStockUnit(to);
    // Equal names need no factor, so units without one still pass unchanged. Beyond that, only kg
    // and gram convert into each other, and the result isn't rounded here.
    if (a == b) {
        return quantity;
    }
    const auto factorA = _stockUnitGramFactor(a);
    const auto factorB = _stockUnitGramFactor(b);
    if (factorA && factorB) {
        return quantity * *factorA / *factorB;
    }
    return std::nullopt;
}

// Expects a name that is already normalised, as _convertStockQuantity passes it; other spellings
// get no factor.
std::optional<double> BillingProfitabilityService::_stockUnitGramFactor(std::string_view unit) {
    if (unit == "kg") {
        return 1000.0;
    }
    if (unit == "gram") {
        return 1.0;
    }
    return std::nullopt;
}

// Decides both whether a source's price can cost a sale and whether a product appears in the stock
// valuation, so a change here moves both reports.
bool BillingProfitabilityService::_isStockManagedProduct(const BillingProduct& product) {
    return product.inventoryBehavior == BillingInventoryBehavior::tracked &&
           product.stockMode != "loose" && !BillingDashboardKit::_isKitchenKotProduct(product);
}

BillingStockValuationSummary BillingProfitabilityService::buildStockValuation(
    const RecordView<BillingProduct>& products) {
    // The order is worked out on keys first, so each row (a copy of its
    // product) is made once, in its place.
    struct Entry {
        double totalValue;
        std::string lowerName;
        // Points into `products`, which has to stay alive until the rows are built below.
        const BillingProduct* product;
        bool known;
        double counterValue;
        double godownValue;
    };
    std::vector<Entry> entries;
    entries.reserve(products.size());
    for (const auto& product : products) {
        if (!_isStockManagedProduct(product)) {
            continue;
        }
        // A product without a usable price still gets a row, with both values at 0 and the cost
        // marked unknown, so it can be counted.
        const bool known = product.purchasePrice && *product.purchasePrice > 0;
        Entry entry{0, toLower(product.name), &product, known, 0, 0};
        if (known) {
            entry.counterValue = r2(product.counterStock * *product.purchasePrice);
            entry.godownValue = r2(product.godownStock * *product.purchasePrice);
        }
        // At a price of 12.5, a counter stock of 4 and a godown stock of 10 give 50 + 125 = 175.
        entry.totalValue = r2(entry.counterValue + entry.godownValue);
        entries.push_back(std::move(entry));
    }
    // Highest value first, then by lower-case name. Products equal in both keep their order in the
    // list.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.totalValue != b.totalValue) {
            return a.totalValue > b.totalValue;
        }
        return compareCodeUnits(a.lowerName, b.lowerName) < 0;
    });
    std::vector<BillingStockValuationRow> rows;
    rows.reserve(entries.size());
    for (const Entry& entry : entries) {
        rows.push_back({*entry.product, entry.counterValue, entry.godownValue, entry.known});
    }
    return BillingStockValuationSummary(std::move(rows));
}

}  // namespace lumbrisk
