/*
 * Turns the lines of bills, returns and purchases into tax summaries. Each builder walks its
 * documents, gets a breakdown for each line and adds it to two accumulators found through
 * SummaryBuilder: one for the category and its two rates, one for the HSN label on top of those.
 * Amounts are summed as they come and rounded in finish, once per row, which also sorts the rows.
 * The totals of a summary add up its rounded category rows, and the net summary sets the sales
 * total against the purchase total.
 */
#include "rules/billing_tax_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/money.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "core/text_key_numbers.h"
#include "rules/billing_accounting_service.h"
#include "rules/billing_sales_report_entry.h"
#include "rules/billing_tax_service.h"
#include "rules/code_unit_order.h"

namespace lumbrisk {
namespace {

// Working state of one row while a summary is built.
struct TaxAccumulator {
    std::string category;
    double taxRate = 0;
    double cessRate = 0;
    std::string hsnCode;  // empty for a category row
    // The numbers of the documents with a line in the row (by their ids,
    // see SummaryBuilder::documentNumber), once per document; an id may
    // still repeat, so they are counted apart once, at the end.
    std::vector<std::uint32_t> documents;
    double taxableValue = 0;
    double taxAmount = 0;
    double cessAmount = 0;
    // Goes up for returns as well, so it tells how many items were handled, not how many were sold
    // net.
    std::int64_t itemCount = 0;

    // A line counts its quantity to the nearest whole number, at least 1,
    // whatever the document's sign.
    static std::int64_t items(double quantity) {
        // A quantity of 2.5 counts as 3; 0.2 rounds to 0 and is lifted to 1, as is a negative
        // quantity. The saturating conversion is there because a plain cast of a double beyond the
        // integer range is undefined.
        return std::max<std::int64_t>(1, saturatingToInt64(std::round(quantity)));
    }

    void addDocument(std::uint32_t document) {
        // Only category rows count their documents; the lines of one
        // document come one after another.
        if (hsnCode.empty() && (documents.empty() || documents.back() != document)) {
            // Comparing with the last entry is enough here: a document with three lines in the row
            // leaves one number. HSN rows have no document count to report, so their list stays
            // empty.
            documents.push_back(document);
        }
    }

    // Checks cheaply for a repeat and sorts only when there may be one. Numbers 0, 2, 5 rise
    // throughout, so the size 3 is the answer; 0, 1, 0 does not, so a copy is sorted to 0, 0, 1
    // and two distinct numbers remain.
    std::int64_t distinctDocuments() const {
        // Ids are numbered in order of first sight, so without a repeated id
        // the numbers only rise.
        if (std::adjacent_find(documents.begin(), documents.end(), std::greater_equal<>()) ==
            documents.end()) {
            return static_cast<std::int64_t>(documents.size());
        }
        std::vector<std::uint32_t> sorted = documents;
        std::sort(sorted.begin(), sorted.end());
        return static_cast<std::int64_t>(std::unique(sorted.begin(), sorted.end()) -
                                         sorted.begin());
    }

    // The sign applies to the amounts alone. A line of 100 taxable and 18 tax with quantity 2 and
    // sign -1 lowers the sums by 100 and 18 but raises itemCount by 2.
    void add(const BillingBillItem& line, std::uint32_t document,
             const BillingItemTaxBreakdown& breakdown, int sign) {
        addDocument(document);
        taxableValue += breakdown.taxableValue * sign;
        taxAmount += breakdown.taxAmount * sign;
        cessAmount += breakdown.cessAmount * sign;
        itemCount += items(line.quantity);
    }

    void addPurchase(const BillingPurchaseItem& line, std::uint32_t document,
                     const BillingItemTaxBreakdown& breakdown) {
        addDocument(document);
        taxableValue += breakdown.taxableValue;
        taxAmount += breakdown.taxAmount;
        cessAmount += breakdown.cessAmount;
        itemCount += items(line.quantity);
    }

    // Takes the breakdown of a return as positive amounts and does the subtracting itself, so a
    // caller must not negate them first.
    void addPurchaseReturn(const BillingPurchaseReturnItem& line, std::uint32_t document,
                           const BillingItemTaxBreakdown& breakdown) {
        addDocument(document);
        taxableValue -= breakdown.taxableValue;
        taxAmount -= breakdown.taxAmount;
        cessAmount -= breakdown.cessAmount;
        itemCount += items(line.quantity);
    }

    // The values are matched to the fields of BillingTaxCategoryRow by position. Several
    // neighbours share a type, so a field moved in the struct must be moved here too, or amounts
    // land in the wrong field without an error.
    BillingTaxCategoryRow toCategoryRow() const {
        return {category,
                taxRate,
                cessRate,
                r2(taxableValue),
                r2(taxAmount),
                r2(cessAmount),
                distinctDocuments(),
                itemCount};
    }

    // Also filled by position, but with the HSN code first and no document count.
    BillingTaxHsnRow toHsnRow() const {
        return {hsnCode,          category,      taxRate,        cessRate,
                r2(taxableValue), r2(taxAmount), r2(cessAmount), itemCount};
    }
};

// The keys of one line: tax key, HSN label and HSN key.
struct LineKeys {
    std::string category;
    double taxRate;
    double cessRate;
    // Category and both rates in one text, such as "gst|18.0000|0.0000".
    std::string taxKey;
    std::string hsnLabel;
    std::string hsnKey;
};

// Cleans the stored fields before making keys, so spellings that mean the same share a row: a rate
// of 120 is clamped to 100 and joins the lines stored with 100. Rates that agree in four decimals
// share a key too, and the row then shows the rate of its first line.
LineKeys lineKeys(std::string_view category, double taxRate, double cessRate,
                  std::string_view hsnCode) {
    LineKeys keys;
    keys.category = BillingTaxCategory::normalize(category);
    keys.taxRate = BillingTaxService::_rate(taxRate);
    keys.cessRate = BillingTaxService::_rate(cessRate);
    keys.taxKey = keys.category + "|" + fixed(keys.taxRate, 4) + "|" + fixed(keys.cessRate, 4);
    const std::string code = trim(hsnCode);
    // The label is never empty. Its mixed case keeps lines without a code apart from a code that
    // reads "UNMAPPED" after upper-casing.
    keys.hsnLabel = code.empty() ? "Unmapped" : toUpper(code);
    // The tax key is part of the HSN key, so one code taxed at 5 and at 18 gives two rows.
    keys.hsnKey = keys.hsnLabel + "|" + keys.taxKey;
    return keys;
}

// Accumulators in the order of their first line, found by key.
class AccumulatorTable {
public:
    // Hands out a position instead of a reference, because a later row can make the vector move
    // its elements.
    std::size_t indexOf(const std::string& key, const LineKeys& keys, bool hsn) {
        const auto found = _index.find(key);
        if (found != _index.end()) {
            return found->second;
        }
        // Must come before the push: the current size is the position the new row is about to get.
        _index.emplace(key, _rows.size());
        TaxAccumulator accumulator;
        accumulator.category = keys.category;
        accumulator.taxRate = keys.taxRate;
        accumulator.cessRate = keys.cessRate;
        // An empty code marks a category row and switches on document counting in addDocument. A
        // label always has text, so an HSN row cannot be taken for one.
        accumulator.hsnCode = hsn ? keys.hsnLabel : std::string();
        _rows.push_back(std::move(accumulator));
        return _rows.size() - 1;
    }
    // The reference holds only until indexOf adds another row.
    TaxAccumulator& at(std::size_t index) { return _rows[index]; }
    const std::vector<TaxAccumulator>& rows() const { return _rows; }

private:
    std::vector<TaxAccumulator> _rows;
    std::unordered_map<std::string, std::size_t> _index;
};

// The category and HSN accumulators of a summary.
class SummaryBuilder {
public:
    // `documents`: how many documents the walk will likely number.
    explicit SummaryBuilder(std::size_t documents) : _documentIds(documents) {}

    // The category row and the HSN row of a line, created on first use.
    // Lines of a period repeat a handful of tax fields, so the rows of each
    // set of fields as stored are worked out once.
    std::pair<TaxAccumulator*, TaxAccumulator*> rowsOf(const std::string& category, double taxRate,
                                                       double cessRate,
                                                       const std::string& hsnCode) {
        // The fields as one text: the category's length first, so no two
        // sets of fields make the same text; the rates by their bits.
        _scratch.clear();
        const auto length = static_cast<std::uint32_t>(category.size());
        _scratch.append(reinterpret_cast<const char*>(&length), sizeof length);
        _scratch.append(category);
        _scratch.append(reinterpret_cast<const char*>(&taxRate), sizeof taxRate);
        _scratch.append(reinterpret_cast<const char*>(&cessRate), sizeof cessRate);
        // The HSN code needs no length of its own: it is the last part, and everything before it
        // has a known size.
        _scratch.append(hsnCode);
        const auto [number, added] = _fields.insert(_scratch);
        if (added) {
            const LineKeys keys = lineKeys(category, taxRate, cessRate, hsnCode);
            // Runs once for each new text, so the position in _rowsOfFields stays equal to the
            // number given by _fields. Different texts may still lead to the same rows: rates of
            // 120 and 150 are two entries, yet both clamp to 100.
            _rowsOfFields.emplace_back(categories.indexOf(keys.taxKey, keys, false),
                                       hsns.indexOf(keys.hsnKey, keys, true));
        }
        const auto [categoryRow, hsnRow] = _rowsOfFields[number];
        // The pointers are taken after both tables have grown. They hold until a later call
        // creates a row, so callers use them before asking for the next line.
        return {&categories.at(categoryRow), &hsns.at(hsnRow)};
    }

    // A document's number by its id: equal ids, equal numbers.
    std::uint32_t documentNumber(std::string_view id) {
        return static_cast<std::uint32_t>(_documentIds.insert(id).first);
    }

    AccumulatorTable categories;
    AccumulatorTable hsns;

private:
    // One numbering for all documents of a summary: a purchase and a purchase return with the same
    // id would count as one document.
    TextKeyNumbers _documentIds;
    // Kept between calls so that its buffer is reused for each line.
    std::string _scratch;
    TextKeyNumbers _fields;
    // By the number of the fields' text.
    std::vector<std::pair<std::size_t, std::size_t>> _rowsOfFields;
};

// Anything that is neither gst nor vat goes last.
int categorySortOrder(const std::string& category) {
    if (category == BillingTaxCategory::gst) {
        return 0;
    }
    if (category == BillingTaxCategory::vat) {
        return 1;
    }
    return 2;
}

// Category order (gst, vat, none), then tax rate, then cess rate.
int compareTaxParts(const std::string& categoryA, double taxRateA, double cessRateA,
                    const std::string& categoryB, double taxRateB, double cessRateB) {
    const int a = categorySortOrder(categoryA);
    const int b = categorySortOrder(categoryB);
    if (a != b) {
        return a < b ? -1 : 1;
    }
    // Plain comparison is enough because the rates went through _rate, which turns not-a-number
    // into 0. A NaN would be unequal to itself and break the ordering the sort depends on.
    if (taxRateA != taxRateB) {
        return taxRateA < taxRateB ? -1 : 1;
    }
    if (cessRateA != cessRateB) {
        return cessRateA < cessRateB ? -1 : 1;
    }
    return 0;
}

// Rounds first and sorts afterwards. The sort keys are category, rates and HSN label, which
// rounding the amounts does not touch.
BillingTaxSummary finish(const SummaryBuilder& builder) {
    const AccumulatorTable& categories = builder.categories;
    const AccumulatorTable& hsns = builder.hsns;
    std::vector<BillingTaxCategoryRow> categoryRows;
    categoryRows.reserve(categories.rows().size());
    for (const auto& accumulator : categories.rows()) {
        categoryRows.push_back(accumulator.toCategoryRow());
    }
    std::vector<BillingTaxHsnRow> hsnRows;
    hsnRows.reserve(hsns.rows().size());
    for (const auto& accumulator : hsns.rows()) {
        hsnRows.push_back(accumulator.toHsnRow());
    }
    std::stable_sort(categoryRows.begin(), categoryRows.end(), [](const auto& a, const auto& b) {
        return compareTaxParts(a.category, a.taxRate, a.cessRate, b.category, b.taxRate,
                               b.cessRate) < 0;
    });
    std::stable_sort(hsnRows.begin(), hsnRows.end(), [](const auto& a, const auto& b) {
        if (a.hsnCode != b.hsnCode) {
            // Codes that begin with a digit come before "Unmapped", since digits sort below
            // letters.
            return compareCodeUnits(a.hsnCode, b.hsnCode) < 0;
        }
        return compareTaxParts(a.category, a.taxRate, a.cessRate, b.category, b.taxRate,
                               b.cessRate) < 0;
    });
    return BillingTaxSummary(std::move(categoryRows), std::move(hsnRows));
}

}  // namespace

// --- rows and summaries ------------------------------------------------------------

double BillingTaxHsnRow::totalTaxAmount() const {
    // Both parts are already rounded, but their sum as doubles can be off in the last bits, hence
    // the second rounding.
    return r2(taxAmount + cessAmount);
}

// Adds the category rows only. Each line is in one category row and one HSN row, so adding both
// kinds would count it twice. Summing rounded rows makes the total agree with the rows as shown.
double BillingTaxSummary::taxableValue() const {
    double sum = 0;
    for (const auto& row : _categoryRows) {
        sum += row.taxableValue;
    }
    return r2(sum);
}

double BillingTaxSummary::taxAmount() const {
    double sum = 0;
    for (const auto& row : _categoryRows) {
        sum += row.taxAmount;
    }
    return r2(sum);
}

double BillingTaxSummary::cessAmount() const {
    double sum = 0;
    for (const auto& row : _categoryRows) {
        sum += row.cessAmount;
    }
    return r2(sum);
}

double BillingTaxSummary::totalTaxAmount() const {
    return r2(taxAmount() + cessAmount());
}

std::int64_t BillingTaxSummary::itemCount() const {
    std::int64_t sum = 0;
    for (const auto& row : _categoryRows) {
        sum += row.itemCount;
    }
    return sum;
}

// Decides row by row, not line by line. A row whose returns cancel or exceed its sales has no tax
// above zero, so none of its items count.
std::int64_t BillingTaxSummary::taxedItemCount() const {
    std::int64_t sum = 0;
    for (const auto& row : _categoryRows) {
        if (r2(row.taxAmount + row.cessAmount) > 0) {
            sum += row.itemCount;
        }
    }
    return sum;
}

// Can be negative when more tax was returned than charged.
double BillingNetTaxSummary::outputTaxAmount() const {
    return _sales.totalTaxAmount();
}

double BillingNetTaxSummary::inputTaxCredit() const {
    return _purchases.totalTaxAmount();
}

// With 180 output tax and 50 credit, 130 is payable. With 200 credit the difference is -20, so
// this gives 0 and inputCreditBalance gives 20.
double BillingNetTaxSummary::netTaxPayable() const {
    const double difference = outputTaxAmount() - inputTaxCredit();
    return difference > 0 ? r2(difference) : 0.0;
}

// The mirror of netTaxPayable, so at most one of the two is above zero. Negative output tax adds
// to the balance: -20 against a credit of 30 leaves 50.
double BillingNetTaxSummary::inputCreditBalance() const {
    const double difference = inputTaxCredit() - outputTaxAmount();
    return difference > 0 ? r2(difference) : 0.0;
}

// --- builders ------------------------------------------------------------------------

BillingTaxSummary BillingTaxService::buildSummary(
    const RecordView<BillingBill>& bills, const RecordView<BillingSalesReturn>& salesReturns) {
    // Allows for two entries per sales return, as one may bring an exchange besides the return.
    // The figure is only a size hint.
    SummaryBuilder builder(bills.size() + 2 * salesReturns.size());
    for (const auto& entry : BillingSalesReportEntry::events(bills, salesReturns)) {
        const BillingBill& document = entry.bill();
        // A document without lines takes a number as well but appears in no row, so it is not
        // counted.
        const std::uint32_t number = builder.documentNumber(document.id);
        for (const auto& line : document.items) {
            // The whole document goes along with the line, as the tax of a bill line depends on
            // its share of the bill's discount.
            const auto breakdown =
                BillingAccountingService::_billItemSnapshotOrTaxBreakdown(line, document);
            const auto [category, hsn] =
                builder.rowsOf(line.taxCategory, line.taxRate, line.cessRate, line.hsnCode);
            category->add(line, number, breakdown, entry.sign());
            hsn->add(line, number, breakdown, entry.sign());
        }
    }
    return finish(builder);
}

BillingTaxSummary BillingTaxService::buildPurchaseSummary(
    const RecordView<BillingPurchase>& purchases,
    const RecordView<BillingPurchaseReturn>& purchaseReturns) {
    SummaryBuilder builder(purchases.size() + purchaseReturns.size());
    for (const auto& purchase : purchases) {
        const std::uint32_t number = builder.documentNumber(purchase.id);
        for (const auto& line : purchase.items) {
            const auto breakdown = _purchaseSnapshotOrCalculatedBreakdown(line);
            const auto [category, hsn] =
                builder.rowsOf(line.taxCategory, line.taxRate, line.cessRate, line.hsnCode);
            category->addPurchase(line, number, breakdown);
            hsn->addPurchase(line, number, breakdown);
        }
    }
    // Uses the same builder as the purchases, so a return with the same tax fields reduces the row
    // its purchase filled. A return with no matching purchase makes a row with negative amounts.
    for (const auto& purchaseReturn : purchaseReturns) {
        const std::uint32_t number = builder.documentNumber(purchaseReturn.id);
        for (const auto& line : purchaseReturn.items) {
            const auto breakdown = _purchaseReturnSnapshotOrCalculatedBreakdown(line);
            const auto [category, hsn] =
                builder.rowsOf(line.taxCategory, line.taxRate, line.cessRate, line.hsnCode);
            category->addPurchaseReturn(line, number, breakdown);
            hsn->addPurchaseReturn(line, number, breakdown);
        }
    }
    return finish(builder);
}

// The two sides are built separately, so their rows and document numbers do not mix.
BillingNetTaxSummary BillingTaxService::buildNetSummary(const BillingNetTaxDocuments& documents) {
    return BillingNetTaxSummary(
        buildSummary(documents.bills, documents.salesReturns),
        buildPurchaseSummary(documents.purchases, documents.purchaseReturns));
}

}  // namespace lumbrisk
