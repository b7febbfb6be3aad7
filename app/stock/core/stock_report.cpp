/*
 * Works out stock reports by starting from each product's present stock and undoing recorded
 * movements back to the period's end (closing) and then to its start (opening). Sold lines first
 * pass through a product lookup and become deductions from the product whose stock they use, which
 * need not be the product sold. Unsaved drafts are gathered separately as details, then sums, and
 * change a report just when its period holds the active date. The resulting rows are sorted, then
 * filtered, and can be added up into figures. A second set of counters answers the same movement
 * questions for a single product by scanning the records directly.
 */
#include "stock/core/stock_report.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "rules/code_unit_order.h"
#include "rules/fuzzy_search.h"
#include "rules/opening_stock_rules.h"

namespace lumbrisk {

namespace {

// The movements of one product, in and after the period.
struct Movements {
    // Quantities are gathered unsigned by direction; the row formulas decide which are added and
    // which are taken off.
    double purchased = 0;
    double purchaseReturned = 0;
    // This and the next two fields are filled for the counter alone, in units of the product whose
    // stock is drawn on, not in sale units.
    double sold = 0;
    double customerReturned = 0;
    // Goods handed out on a sales return, so they leave stock just as sold goods do.
    double exchanged = 0;
    // One total for both locations: a transfer leaves the godown and enters the counter, and the
    // sign is chosen when the row is built.
    double transferred = 0;
};

// The later span is kept because present stock already includes those movements, so they must be
// undone to reach the closing figure.
struct ProductMovements {
    Movements inPeriod;
    Movements after;
};

// A record from the period's end on lies after it, whatever From is: with
// only a To date earlier than the active date, From falls after the end.
bool ignoredByPeriod(const Timestamp& time, const StockPeriod& period) {
    // Both tests are needed. With From on day 10 and the end on day 8, a record of day 9 is before
    // From but must still be undone as a later movement, so it is kept; one of day 7 is ignored.
    return time < period.from && time < period.toExclusive;
}

// Where a record's time falls: before the period (ignored), in it, or after.
Movements* spanOf(ProductMovements& sums, const Timestamp& time, const StockPeriod& period) {
    // The end is tested first so that a record past it counts as later even when it is also before
    // From. Null comes back just for times ignoredByPeriod accepts, so callers must run that test
    // first: they use the pointer unchecked.
    if (time >= period.toExclusive) {
        return &sums.after;
    }
    return time < period.from ? nullptr : &sums.inPeriod;
}

// The stock sold lines take, as `_lineDeductions` works it out, for a pass
// over many lines. A line without frozen deductions, source or per-unit
// override takes its product's deduction of one unit times its quantity:
// that deduction is q, a x q or (a / b) x q, so working out the one-unit
// figure once per product and multiplying gives the very same double.
class LineDeducer {
public:
    // Keeps a reference to the lookup and caches by product address, so the lookup and its product
    // list must outlive this object.
    explicit LineDeducer(const StockReport::ProductLookup& lookup) : _lookup(lookup) {}

    // Calls `take(sourceId, quantity)` for each deduction of the line.
    template <typename Line, typename Take>
    void forEach(const Line& line, Take&& take) {
        // Frozen deductions take precedence and need no product lookup, so a line still counts
        // after its product has left the list. For example, 0.25 per unit on a line of 4 takes 1.
        if (!line.stockDeductions.empty()) {
            for (const BillingFrozenStockDeduction& frozen : line.stockDeductions) {
                // Entries without a source or with a per-unit figure of 0 or less are passed over.
                // If none qualifies the line takes nothing; there is no fall back to the product's
                // present settings.
                if (!frozen.sourceProductId.empty() && frozen.stockQuantityPerSaleUnit > 0) {
                    take(std::string_view(frozen.sourceProductId),
                         frozen.stockQuantityPerSaleUnit * line.quantity);
                }
            }
            return;
        }
        // A line without frozen deductions depends on the product's present settings, so one that
        // resolves to no product takes nothing.
        const BillingProduct* product =
            _lookup.resolve(line.productId, line.productName, line.unit);
        if (!product) {
            return;
        }
        // An override belongs to the line, not the product, so its result must stay out of the
        // per-product cache.
        if (!line.stockSourceProductId.empty() || line.stockDeductionPerUnit) {
            for (const StockDeduction& deduction : StockReport::_lineDeductions(_lookup, line)) {
                // The id is handed on as a view of the loop's deduction, so `take` must finish
                // with it before returning.
                take(std::string_view(deduction.productId), deduction.quantity);
            }
            return;
        }
        // The first plain line of a product computes its one-unit deduction; later lines reuse it.
        // If one unit takes 0.5, lines of 2 and 6 take 1 and 3.
        auto unit = _units.find(product);
        if (unit == _units.end()) {
            unit = _units
                       .emplace(product, DashboardStockUnits::_stockDeductionForSoldProduct(
                                             {}, _lookup.byId(), *product, 1.0))
                       .first;
        }
        const double quantity = unit->second.quantity * line.quantity;
        // The check comes after multiplying, so a zero or negative line quantity is dropped along
        // with a product that has no source.
        if (!unit->second.productId.empty() && quantity > 0) {
            take(std::string_view(unit->second.productId), quantity);
        }
    }

private:
    const StockReport::ProductLookup& _lookup;
    std::unordered_map<const BillingProduct*, StockDeduction> _units;
};

// A line's quantity is the sum of its recorded changes: 3 and then 2 give 5, and no changes give
// 0. It stays an integer until the callers convert it.
std::int64_t lineQuantity(const BillItem& line) {
    std::int64_t sum = 0;
    for (const BillingQuantityChange& change : line.quantityChanges()) {
        sum += change.amount;
    }
    return sum;
}

}  // namespace

// ---- Resolving sold lines

StockReport::ProductLookup::ProductLookup(const RecordView<BillingProduct>& products)
    : _byId(DashboardStockUnits::_productsById(products)) {
    // Both indexes hold pointers to the products passed in, so the list must stay in place while
    // the lookup is used.
    _byKey.reserve(products.size());
    _byIdView.reserve(_byId.size());
    // A second index by id, which lets withId search with a string view instead of building a
    // string for each sold line.
    for (const auto& [id, product] : _byId) {
        _byIdView.emplace(id, product);
    }
    for (const BillingProduct& product : products) {
        // When two products share a key, the later one in the list wins.
        _byKey.insert_or_assign(key(product.name, product.unit), &product);
    }
}

// Gives null for an id that is not in the list.
const BillingProduct* StockReport::ProductLookup::withId(std::string_view productId) const {
    const auto found = _byIdView.find(productId);
    return found == _byIdView.end() ? nullptr : found->second;
}

// Trims and lowercases the name but leaves the unit as it is: " Tea " with "cup" gives "tea|cup",
// while "Cup" gives a different key.
std::string StockReport::ProductLookup::key(std::string_view name, std::string_view unit) {
    std::string out = toLower(trim(name));
    out += '|';
    out += unit;
    return out;
}

// The id decides first, so a renamed product is still found by its old lines. Name and unit serve
// as the fallback for an id that is not in the list, and null means that neither matched.
const BillingProduct* StockReport::ProductLookup::resolve(std::string_view productId,
                                                          std::string_view name,
                                                          std::string_view unit) const {
    if (const BillingProduct* product = withId(productId)) {
        return product;
    }
    const auto found = _byKey.find(key(name, unit));
    return found == _byKey.end() ? nullptr : found->second;
}

// ---- Unsaved drafts

PendingDeductionDetails StockReport::_pendingCounterDeductionDetailsByProduct(
    const StockReportInputs& inputs) {
    // Keyed by the product whose stock is drawn on, with one entry per draft line and deduction,
    // so the sums can later be traced back to their slots.
    PendingDeductionDetails out;
    if (!inputs.drafts) {
        return out;
    }
    const ProductLookup lookup(inputs.products);
    for (const auto& [slot, draft] : *inputs.drafts) {
        // Slot 0 holds the transfer draft, which _pendingGtcQuantityByProduct counts instead; slot
        // -1 is left out as well. Reading slot 0 here would show a transfer as a sale.
        if (slot == 0 || slot == -1) {
            continue;
        }
        for (const BillItemRef& line : draft.items()) {
            const BillItemFields& fields = line->fields();
            const auto q = static_cast<double>(lineQuantity(*line));
            const BillingProduct* product =
                lookup.resolve(fields.productId, fields.productName, fields.unit);
            // The product must resolve before frozen deductions are looked at, unlike in
            // LineDeducer, which takes those without a lookup.
            if (!product) {
                continue;
            }
            // The detail names the line as sold, not the source: if Tea draws on Milk, the entry
            // is filed under Milk but reads Tea, with Tea's unit and quantity.
            const auto detail = [&](double deduction) {
                return PendingStockDeductionDetail{slot, fields.productName, fields.unit, q,
                                                   deduction};
            };
            if (!fields.stockDeductions.empty()) {
                for (const BillingFrozenStockDeduction& frozen : fields.stockDeductions) {
                    // A frozen source that is no longer in the product list has no row to project
                    // onto.
                    if (!lookup.byId().contains(frozen.sourceProductId)) {
                        continue;
                    }
                    // Frozen per-unit figures carry long fractions; six places
                    // keep the projection from showing binary noise.
                    const double deduction =
                        std::round(frozen.stockQuantityPerSaleUnit * q * 1000000.0) / 1000000.0;
                    // Tested after rounding, so an amount below half a millionth becomes 0 and is
                    // dropped. A per-unit figure of 0.333333333 on a line of 3 rounds to exactly
                    // 1.
                    if (deduction > 0) {
                        out[frozen.sourceProductId].push_back(detail(deduction));
                    }
                }
                // A frozen list settles the line even if none of its entries qualified; going on
                // would add the live deduction on top.
                continue;
            }
            // Without frozen figures the deduction is worked out from the line's overrides and the
            // product's present settings, and is not rounded.
            const StockDeduction deduction = DashboardStockUnits::_stockDeductionForSoldProduct(
                fields.stockSourceProductId, lookup.byId(), *product, q,
                fields.stockDeductionPerUnit);
            if (!deduction.productId.empty() && deduction.quantity > 0) {
                out[deduction.productId].push_back(detail(deduction.quantity));
            }
        }
    }
    return out;
}

// Sums the very details shown to the user, so a row's pending figure agrees with its list. Details
// of 0.5 and 1 for one product give 1.5.
StockQuantityByProduct StockReport::_pendingCounterDeductionsFromDetails(
    const PendingDeductionDetails& details) {
    StockQuantityByProduct out;
    for (const auto& [productId, list] : details) {
        double sum = 0;
        for (const PendingStockDeductionDetail& detail : list) {
            sum += detail.deduction;
        }
        out[productId] = sum;
    }
    return out;
}

StockQuantityByProduct StockReport::_pendingGtcQuantityByProduct(const StockReportInputs& inputs) {
    StockQuantityByProduct out;
    // The transfer being written lives in slot 0. No drafts, no such slot or no lines all mean
    // that nothing is pending.
    const BillDraft* transfer = inputs.drafts ? inputs.drafts->find(0) : nullptr;
    if (!transfer || transfer->items().empty()) {
        return out;
    }
    const ProductLookup lookup(inputs.products);
    for (const BillItemRef& line : transfer->items()) {
        const BillItemFields& fields = line->fields();
        const BillingProduct* product =
            lookup.resolve(fields.productId, fields.productName, fields.unit);
        // Products without managed stock are skipped. The id used below is the resolved product's,
        // so a line found by name and unit still adds to the right product.
        if (!product || !DashboardStockUnits::_isStockManagedProduct(*product)) {
            continue;
        }
        // Added rather than assigned, because a product can stand on several lines: 4 and 6 give
        // 10. The quantity counts directly, with no deduction step as for sales.
        out[product->id] += static_cast<double>(lineQuantity(*line));
    }
    return out;
}

// ---- The report

bool StockReport::_rangeIncludesActiveDate(const StockReportInputs& inputs,
                                           const StockPeriod& period) {
    // The active time is turned to local time and cut to its date before the test, so the time of
    // day cannot decide the outcome.
    return period.contains(inputs.activeDate.toLocal().dateOnly());
}

// Makes one pass over each record list to sum movements, then builds a row per product by walking
// back from present stock. The pending arguments must come from the same inputs, as rows()
// arranges.
std::vector<StockReportRow> StockReport::_allStockReportRows(
    const StockReportInputs& inputs, const StockPeriod& period, std::string_view location,
    const PendingDeductionDetails& details, const StockQuantityByProduct& pendingSums,
    const StockQuantityByProduct& pendingGtc) {
    // Any location other than the counter is treated as the godown when stock and minimum fields
    // are chosen.
    const bool counter = location == kCounter;

    // Every stock product gets a row, in list order; the filters pick later.
    std::vector<const BillingProduct*> candidates;
    for (const BillingProduct& product : inputs.products) {
        if (DashboardStockUnits::_isStockManagedProduct(product)) {
            candidates.push_back(&product);
        }
    }

    // Movements summed per product id, one pass per list, record order kept.
    std::unordered_map<std::string_view, std::size_t> slotById;
    // Products with the same id share one slot, since emplace leaves an existing entry alone; the
    // sums are therefore sized by this map and not by the candidates. The keys are views into the
    // products' ids.
    for (const BillingProduct* product : candidates) {
        slotById.emplace(product->id, slotById.size());
    }
    std::vector<ProductMovements> sums(slotById.size());
    // Null means the id has no row in this report. The pointers lead into `sums`, which must not
    // grow after this point.
    const auto sumsOf = [&](std::string_view id) -> ProductMovements* {
        const auto found = slotById.find(id);
        return found == slotById.end() ? nullptr : &sums[found->second];
    };

    if (!slotById.empty()) {
        for (const BillingPurchase& purchase : inputs.purchases) {
            // This test guards the unchecked spanOf result below, and records of the other
            // location are left out here.
            if (ignoredByPeriod(purchase.date, period) || purchase.stockLocation != location) {
                continue;
            }
            for (const BillingPurchaseItem& line : purchase.items) {
                if (ProductMovements* s = sumsOf(line.productId)) {
                    spanOf(*s, purchase.date, period)->purchased += line.quantity;
                }
            }
        }
        for (const BillingPurchaseReturn& purchaseReturn : inputs.purchaseReturns) {
            if (ignoredByPeriod(purchaseReturn.date, period) ||
                purchaseReturn.stockLocation != location) {
                continue;
            }
            for (const BillingPurchaseReturnItem& line : purchaseReturn.items) {
                if (ProductMovements* s = sumsOf(line.productId)) {
                    spanOf(*s, purchaseReturn.date, period)->purchaseReturned += line.quantity;
                }
            }
        }
        // Sales, returns and exchanges move counter stock, so for the godown these sums stay 0 and
        // drop out of the formulas.
        if (counter) {
            // Covers every product, not just the candidates: a sold product may have no managed
            // stock itself and still draw on one that has.
            const ProductLookup lookup(inputs.products);
            LineDeducer deducer(lookup);
            // The member pointer picks which figure to add to, so sold, returned and exchanged
            // lines share the same deduction rules.
            const auto addDeductions = [&](const auto& line, const Timestamp& time,
                                           double Movements::*field) {
                deducer.forEach(line, [&](std::string_view source, double quantity) {
                    if (ProductMovements* s = sumsOf(source)) {
                        spanOf(*s, time, period)->*field += quantity;
                    }
                });
            };
            for (const BillingBill& bill : inputs.bills) {
                if (ignoredByPeriod(bill.createdAt, period)) {
                    continue;
                }
                for (const BillingBillItem& line : bill.items) {
                    addDeductions(line, bill.createdAt, &Movements::sold);
                }
            }
            for (const BillingSalesReturn& salesReturn : inputs.salesReturns) {
                if (ignoredByPeriod(salesReturn.date, period)) {
                    continue;
                }
                for (const BillingSalesReturnItem& line : salesReturn.items) {
                    addDeductions(line, salesReturn.date, &Movements::customerReturned);
                }
                // Exchange lines are dated by the sales return they belong to, so both sides of an
                // exchange fall in the same span.
                for (const BillingBillItem& line : salesReturn.exchangeItems) {
                    addDeductions(line, salesReturn.date, &Movements::exchanged);
                }
            }
        }
        // There is no location test, because each transfer concerns both places.
        for (const BillingGtcTransfer& transfer : inputs.gtcTransfers) {
            if (ignoredByPeriod(transfer.date, period)) {
                continue;
            }
            for (const BillingGtcItem& line : transfer.items) {
                if (ProductMovements* s = sumsOf(line.productId)) {
                    spanOf(*s, transfer.date, period)->transferred += line.quantity;
                }
            }
        }
    }

    // Opening stock logs by product, so each product reads only its own.
    std::unordered_map<std::string_view, std::vector<const BillingProductLog*>> openingLogs;
    for (const BillingProductLog& log : inputs.productLogs) {
        if (log.action == "opening_stock" && slotById.contains(log.productId)) {
            openingLogs[log.productId].push_back(&log);
        }
    }

    // For a period without the active date, unsaved work is left out of closing, sale and the
    // other projected figures.
    const bool projectDrafts = _rangeIncludesActiveDate(inputs, period);
    std::vector<StockReportRow> rows;
    rows.reserve(candidates.size());
    for (const BillingProduct* product : candidates) {
        const ProductMovements& s = sums[slotById.at(product->id)];
        const double stock = counter ? product->counterStock : product->godownStock;
        const double minimum = counter ? product->counterMinimumStock : product->godownMinimumStock;
        // Opening stock that is not in effect by the period's end is already part of present
        // stock, so it is taken off before anything else is undone.
        double notYet = 0;
        if (const auto found = openingLogs.find(product->id); found != openingLogs.end()) {
            notYet = OpeningStockRules::quantityNotYetEffective(
                RecordView<BillingProductLog>(found->second), product->id, location,
                period.toExclusive);
        }

        const Movements& in = s.inPeriod;
        const Movements& after = s.after;
        // At the counter a transfer is a receipt and at the godown an issue. Setting the unused
        // pair to 0 lets both locations share the same formulas below.
        const double gc1 = counter ? in.transferred : 0;
        const double gg1 = counter ? 0 : in.transferred;
        const double gc2 = counter ? after.transferred : 0;
        const double gg2 = counter ? 0 : after.transferred;

        double pending = 0;
        double pendingTransfer = 0;
        std::vector<PendingStockDeductionDetail> pendingDetails;
        if (projectDrafts) {
            // Unsaved bills draw on the counter alone, while the unsaved transfer below touches
            // both locations.
            if (counter) {
                if (const auto found = pendingSums.find(product->id); found != pendingSums.end()) {
                    pending = found->second;
                }
                if (const auto found = details.find(product->id); found != details.end()) {
                    pendingDetails = found->second;
                }
            }
            if (const auto found = pendingGtc.find(product->id); found != pendingGtc.end()) {
                pendingTransfer = found->second;
            }
        }

        // Left to right, in the written order, unrounded: later receipts off,
        // later issues back.
        const double base = stock - notYet - after.purchased - after.customerReturned - gc2 +
                            after.sold + after.exchanged + gg2 + after.purchaseReturned;
        // Drafts change closing but not opening. With counter stock 20, later purchases 5 and
        // later sales 3, base is 20 - 5 + 3 = 18; an unsaved sale of 2 makes closing 16.
        const double closing = counter ? base - pending + pendingTransfer : base - pendingTransfer;
        // Undoes the period's own movements from base. Continuing with base 18, purchases of 10
        // and sales of 4 inside the period give 18 - 10 + 4 = 12.
        const double opening = base - in.purchased - in.customerReturned - gc1 + in.sold +
                               in.exchanged + gg1 + in.purchaseReturned;
        const double received = in.purchased;
        const double returned = in.purchaseReturned;
        const double gtcIn = counter ? gc1 + pendingTransfer : 0;
        const double gtcOut = counter ? 0 : gg1 + pendingTransfer;
        // Net of customer returns, so it can be negative. Apart from floating-point rounding, a
        // row balances: opening + received - returned + gtcIn - gtcOut - sale = closing, as in 12
        // + 10 - 6 = 16. A term added to one formula must be added to its counterparts too.
        const double sale = counter ? in.sold + in.exchanged - in.customerReturned + pending : 0;

        // Filled by position, so the values must follow the field order of StockReportRow;
        // swapping two neighbouring doubles would still compile.
        rows.push_back(StockReportRow{
            *product, DashboardProducts::_normalizeProductCategory(product->category), opening,
            received, returned, gtcIn, gtcOut, sale, closing, minimum, pending,
            std::move(pendingDetails)});
    }

    // Names are lowercased once here instead of in each comparison, and indexes are sorted so that
    // the names stay lined up with their rows.
    std::vector<std::string> lowerNames;
    lowerNames.reserve(rows.size());
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    for (const StockReportRow& row : rows) {
        lowerNames.push_back(toLower(row.product.name));
    }
    // Sorts by category, then by lowercased name. Stability keeps list order for ties such as
    // "Tea" and "tea".
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int c = compareCodeUnits(rows[a].category, rows[b].category); c != 0) {
            return c < 0;
        }
        return compareCodeUnits(lowerNames[a], lowerNames[b]) < 0;
    });
    std::vector<StockReportRow> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t index : order) {
        // Moving must wait until sorting is over, since the comparison reads the rows; each index
        // occurs once, so no row is moved twice.
        sorted.push_back(std::move(rows[index]));
    }
    return sorted;
}

// The index holds pointers to the rows, so the vector must neither be changed nor destroyed while
// the search is in use.
StockReport::RowSearch StockReport::_rowSearch(const std::vector<StockReportRow>& rows) {
    std::vector<const StockReportRow*> items;
    items.reserve(rows.size());
    for (const StockReportRow& row : rows) {
        items.push_back(&row);
    }
    return RowSearch(
        std::move(items),
        [](const StockReportRow* row) -> const std::string& { return row->product.name; },
        [](const StockReportRow* row) {
            return DashboardProducts::_productSearchTerms(row->product);
        });
}

std::vector<StockReportRow> StockReport::_filterRows(const std::vector<StockReportRow>& all,
                                                     const StockReportFilter& filter,
                                                     const RowSearch* search) {
    // A search of nothing but blanks becomes empty and filters nothing.
    const std::string query = trim(filter.search);
    std::unordered_set<const StockReportRow*> matched;
    if (!query.empty()) {
        // Whether an item matches does not depend on the other items, so one
        // index over every row gives what a search per product would.
        std::optional<RowSearch> made;
        // A search passed in must have been built over this same `all` vector. Matches are
        // compared by row address, so an index over a copy would find none of these rows.
        if (!search) {
            made.emplace(_rowSearch(all));
            search = &*made;
        }
        const std::vector<const StockReportRow*> found = search->search(query);
        matched.insert(found.begin(), found.end());
    }
    std::vector<StockReportRow> rows;
    for (const StockReportRow& row : all) {
        if (!DashboardProducts::_productMatchesCategory(row.product, filter.category) ||
            (!query.empty() && !matched.contains(&row))) {
            continue;
        }
        // A row is hidden when all seven figures are exactly 0. One that received 5 and sold 5
        // stays, even if it opened and closed at 0.
        if (filter.hideZero && row.opening == 0 && row.received == 0 && row.returned == 0 &&
            row.gtcIn == 0 && row.gtcOut == 0 && row.sale == 0 && row.closing == 0) {
            continue;
        }
        rows.push_back(row);
    }
    return rows;
}

// The temporary rows live until _filterRows returns, which covers the search index it builds over
// them.
std::vector<StockReportRow> StockReport::_stockReportRows(
    const StockReportInputs& inputs, const StockPeriod& period, const StockReportFilter& filter,
    const PendingDeductionDetails& details, const StockQuantityByProduct& pendingSums,
    const StockQuantityByProduct& pendingGtc) {
    return _filterRows(
        _allStockReportRows(inputs, period, filter.location, details, pendingSums, pendingGtc),
        filter);
}

// The order matters: the sums are derived from the details, so both describe the same drafts. They
// are gathered for any period, and _allStockReportRows decides whether they apply.
std::vector<StockReportRow> StockReport::rows(const StockReportInputs& inputs,
                                              const StockPeriod& period,
                                              const StockReportFilter& filter) {
    const PendingDeductionDetails details = _pendingCounterDeductionDetailsByProduct(inputs);
    const StockQuantityByProduct sums = _pendingCounterDeductionsFromDetails(details);
    const StockQuantityByProduct gtc = _pendingGtcQuantityByProduct(inputs);
    return _stockReportRows(inputs, period, filter, details, sums, gtc);
}

// Covers just the rows given, so a filtered list yields filtered totals. Opening and closing are
// not summed, and an empty list gives the starting values.
StockReportFigures StockReport::figures(const std::vector<StockReportRow>& rows) {
    StockReportFigures out;
    for (const StockReportRow& row : rows) {
        out.alertCount += row.isAlert() ? 1 : 0;
        out.negativeCount += row.isNegative() ? 1 : 0;
        out.received += row.received;
        out.gtcIn += row.gtcIn;
        out.gtcOut += row.gtcOut;
        out.returned += row.returned;
        out.sale += row.sale;
    }
    return out;
}

// Present stock with unsaved drafts applied, without any period. With counter 10, godown 30, an
// unsaved sale of 2 and an unsaved transfer of 5, the totals are 13 and 25: the transfer shifts
// stock but leaves the overall sum alone.
StockLocationTotals StockReport::locationTotals(const StockReportInputs& inputs,
                                                const StockQuantityByProduct& pendingSums,
                                                const StockQuantityByProduct& pendingGtc) {
    const auto valueOf = [](const StockQuantityByProduct& map, const std::string& id) {
        const auto found = map.find(id);
        // A product missing from a pending map has nothing unsaved, so it counts as 0.
        return found == map.end() ? 0.0 : found->second;
    };
    StockLocationTotals out;
    for (const BillingProduct& product : inputs.products) {
        if (!DashboardStockUnits::_isStockManagedProduct(product)) {
            continue;
        }
        const double transfer = valueOf(pendingGtc, product.id);
        out.counter += product.counterStock - valueOf(pendingSums, product.id) + transfer;
        out.godown += product.godownStock - transfer;
    }
    return out;
}

// ---- Movement counters of one product

double StockReport::_purchaseQuantityForProduct(const StockReportInputs& inputs,
                                                const BillingProduct& product,
                                                const Timestamp& from, std::string_view location,
                                                const std::optional<Timestamp>& toExclusive) {
    double sum = 0;
    for (const BillingPurchase& purchase : inputs.purchases) {
        // The location must match exactly, and one date decides for all lines of the purchase.
        if (purchase.stockLocation != location || !_inSpan(purchase.date, from, toExclusive)) {
            continue;
        }
        for (const BillingPurchaseItem& line : purchase.items) {
            // Matches by id alone, with no fallback to name and unit. Lines of 5 and 3 for the
            // product in one purchase give 8.
            if (line.productId == product.id) {
                sum += line.quantity;
            }
        }
    }
    return sum;
}

// Counts goods sent back to suppliers, positive like purchases; the direction is left to the
// caller.
double StockReport::_purchaseReturnQuantityForProduct(const StockReportInputs& inputs,
                                                      const BillingProduct& product,
                                                      const Timestamp& from,
                                                      std::string_view location,
                                                      const std::optional<Timestamp>& toExclusive) {
    double sum = 0;
    for (const BillingPurchaseReturn& purchaseReturn : inputs.purchaseReturns) {
        if (purchaseReturn.stockLocation != location ||
            !_inSpan(purchaseReturn.date, from, toExclusive)) {
            continue;
        }
        for (const BillingPurchaseReturnItem& line : purchaseReturn.items) {
            if (line.productId == product.id) {
                sum += line.quantity;
            }
        }
    }
    return sum;
}

namespace {

// Adds the line's deductions from the product to `sum`, one by one.
template <typename Line>
void addDeductionsFrom(const StockReport::ProductLookup& lookup, const std::vector<Line>& lines,
                       const std::string& productId, double& sum) {
    // The running total is passed in so that it carries over from record to record. Adding up
    // subtotals per record instead could change the last digits of the double.
    for (const Line& line : lines) {
        for (const StockDeduction& deduction : StockReport::_lineDeductions(lookup, line)) {
            // Compares the source of the deduction, not the product sold, so a line of Tea drawing
            // on Milk counts when Milk is asked for.
            if (deduction.productId == productId) {
                sum += deduction.quantity;
            }
        }
    }
}

}  // namespace

// Gives what sales took from this product's stock, in its stock units. It walks all bills for one
// product, whereas the report gathers every product in a single pass.
double StockReport::_saleQuantityForProduct(const StockReportInputs& inputs,
                                            const BillingProduct& product, const Timestamp& from,
                                            const std::optional<Timestamp>& toExclusive) {
    const ProductLookup lookup(inputs.products);
    double sum = 0;
    for (const BillingBill& bill : inputs.bills) {
        if (_inSpan(bill.createdAt, from, toExclusive)) {
            addDeductionsFrom(lookup, bill.items, product.id, sum);
        }
    }
    return sum;
}

namespace {

// A sales return counter over its returned or its exchange lines.
template <typename Line>
double salesReturnLines(const StockReportInputs& inputs, const BillingProduct& product,
                        const Timestamp& from, const std::optional<Timestamp>& toExclusive,
                        std::vector<Line> BillingSalesReturn::*lines) {
    // Built once per call, since indexing the products for each return would repeat the same work.
    const StockReport::ProductLookup lookup(inputs.products);
    double sum = 0;
    for (const BillingSalesReturn& salesReturn : inputs.salesReturns) {
        if (StockReport::_inSpan(salesReturn.date, from, toExclusive)) {
            addDeductionsFrom(lookup, salesReturn.*lines, product.id, sum);
        }
    }
    return sum;
}

}  // namespace

// Goods that came back from customers, which raise stock; the exchange counter below covers goods
// going out on the same records.
double StockReport::_salesReturnQuantityForProduct(const StockReportInputs& inputs,
                                                   const BillingProduct& product,
                                                   const Timestamp& from,
                                                   const std::optional<Timestamp>& toExclusive) {
    return salesReturnLines(inputs, product, from, toExclusive, &BillingSalesReturn::items);
}

// Kept apart from returned goods because the two have opposite signs: in a row's sale figure
// exchanges are added and returns subtracted.
double StockReport::_salesExchangeQuantityForProduct(const StockReportInputs& inputs,
                                                     const BillingProduct& product,
                                                     const Timestamp& from,
                                                     const std::optional<Timestamp>& toExclusive) {
    return salesReturnLines(inputs, product, from, toExclusive, &BillingSalesReturn::exchangeItems);
}

// Takes no location, since the same quantity enters the counter and leaves the godown; the caller
// gives it the sign.
double StockReport::_gtcQuantityForProduct(const StockReportInputs& inputs,
                                           const BillingProduct& product, const Timestamp& from,
                                           const std::optional<Timestamp>& toExclusive) {
    double sum = 0;
    for (const BillingGtcTransfer& transfer : inputs.gtcTransfers) {
        if (!_inSpan(transfer.date, from, toExclusive)) {
            continue;
        }
        for (const BillingGtcItem& line : transfer.items) {
            if (line.productId == product.id) {
                sum += line.quantity;
            }
        }
    }
    return sum;
}

}  // namespace lumbrisk
