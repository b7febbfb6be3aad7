#include "rules/billing_tax_summary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/money.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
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
    // The ids of the documents with a line in the row, once per document
    // (an id may still repeat); they are counted apart once, at the end.
    // Each with its hash, so that counting them compares texts only where
    // the hashes agree.
    std::vector<std::pair<std::size_t, std::string_view>> documentIds;
    // The document last added, by its position in the walk: its id is in the
    // list already.
    std::size_t lastDocument = static_cast<std::size_t>(-1);
    double taxableValue = 0;
    double taxAmount = 0;
    double cessAmount = 0;
    std::int64_t itemCount = 0;

    // A line counts its quantity to the nearest whole number, at least 1,
    // whatever the document's sign.
    static std::int64_t items(double quantity) {
        return std::max<std::int64_t>(1, saturatingToInt64(std::round(quantity)));
    }

    // `id` outlives the summary's building.
    void addDocument(std::string_view id, std::size_t position) {
        // Only category rows count their documents.
        if (position != lastDocument && hsnCode.empty()) {
            documentIds.emplace_back(std::hash<std::string_view>()(id), id);
            lastDocument = position;
        }
    }

    std::int64_t distinctDocuments() const {
        std::vector<std::pair<std::size_t, std::string_view>> ids = documentIds;
        std::sort(ids.begin(), ids.end());
        return static_cast<std::int64_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
    }

    void add(const BillingBillItem& line, std::string_view documentId,
             const BillingItemTaxBreakdown& breakdown, int sign, std::size_t position) {
        addDocument(documentId, position);
        taxableValue += breakdown.taxableValue * sign;
        taxAmount += breakdown.taxAmount * sign;
        cessAmount += breakdown.cessAmount * sign;
        itemCount += items(line.quantity);
    }

    void addPurchase(const BillingPurchaseItem& line, const BillingPurchase& purchase,
                     const BillingItemTaxBreakdown& breakdown, std::size_t position) {
        addDocument(purchase.id, position);
        taxableValue += breakdown.taxableValue;
        taxAmount += breakdown.taxAmount;
        cessAmount += breakdown.cessAmount;
        itemCount += items(line.quantity);
    }

    void addPurchaseReturn(const BillingPurchaseReturnItem& line,
                           const BillingPurchaseReturn& purchaseReturn,
                           const BillingItemTaxBreakdown& breakdown, std::size_t position) {
        addDocument(purchaseReturn.id, position);
        taxableValue -= breakdown.taxableValue;
        taxAmount -= breakdown.taxAmount;
        cessAmount -= breakdown.cessAmount;
        itemCount += items(line.quantity);
    }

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
    std::string taxKey;
    std::string hsnLabel;
    std::string hsnKey;
};

LineKeys lineKeys(std::string_view category, double taxRate, double cessRate,
                  std::string_view hsnCode) {
    LineKeys keys;
    keys.category = BillingTaxCategory::normalize(category);
    keys.taxRate = BillingTaxService::_rate(taxRate);
    keys.cessRate = BillingTaxService::_rate(cessRate);
    keys.taxKey = keys.category + "|" + fixed(keys.taxRate, 4) + "|" + fixed(keys.cessRate, 4);
    const std::string code = trim(hsnCode);
    keys.hsnLabel = code.empty() ? "Unmapped" : toUpper(code);
    keys.hsnKey = keys.hsnLabel + "|" + keys.taxKey;
    return keys;
}

// Accumulators in the order of their first line, found by key.
class AccumulatorTable {
public:
    std::size_t indexOf(const std::string& key, const LineKeys& keys, bool hsn) {
        const auto found = _index.find(key);
        if (found != _index.end()) {
            return found->second;
        }
        _index.emplace(key, _rows.size());
        TaxAccumulator accumulator;
        accumulator.category = keys.category;
        accumulator.taxRate = keys.taxRate;
        accumulator.cessRate = keys.cessRate;
        accumulator.hsnCode = hsn ? keys.hsnLabel : std::string();
        _rows.push_back(std::move(accumulator));
        return _rows.size() - 1;
    }
    TaxAccumulator& at(std::size_t index) { return _rows[index]; }
    const std::vector<TaxAccumulator>& rows() const { return _rows; }

private:
    std::vector<TaxAccumulator> _rows;
    std::unordered_map<std::string, std::size_t> _index;
};

// A line's tax fields as stored, before normalising: lines of a period
// repeat a handful of them, so their keys are worked out once.
struct RawTaxFields {
    std::string category;
    double taxRate;
    double cessRate;
    std::string hsnCode;

    bool operator==(const RawTaxFields& other) const {
        return category == other.category && sameBits(taxRate, other.taxRate) &&
               sameBits(cessRate, other.cessRate) && hsnCode == other.hsnCode;
    }
    static bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

struct RawTaxFieldsHash {
    std::size_t operator()(const RawTaxFields& f) const {
        std::uint64_t t = 0;
        std::uint64_t c = 0;
        std::memcpy(&t, &f.taxRate, sizeof t);
        std::memcpy(&c, &f.cessRate, sizeof c);
        std::size_t h = std::hash<std::string>()(f.category);
        for (const std::size_t part : {std::hash<std::uint64_t>()(t), std::hash<std::uint64_t>()(c),
                                       std::hash<std::string>()(f.hsnCode)}) {
            h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        }
        return h;
    }
};

// The category and HSN accumulators of a summary.
class SummaryBuilder {
public:
    // The category row and the HSN row of a line, created on first use.
    std::pair<TaxAccumulator*, TaxAccumulator*> rowsOf(const std::string& category, double taxRate,
                                                       double cessRate,
                                                       const std::string& hsnCode) {
        RawTaxFields raw{category, taxRate, cessRate, hsnCode};
        auto found = _rowsByFields.find(raw);
        if (found == _rowsByFields.end()) {
            const LineKeys keys = lineKeys(category, taxRate, cessRate, hsnCode);
            const std::pair<std::size_t, std::size_t> rows = {
                categories.indexOf(keys.taxKey, keys, false),
                hsns.indexOf(keys.hsnKey, keys, true)};
            found = _rowsByFields.emplace(std::move(raw), rows).first;
        }
        return {&categories.at(found->second.first), &hsns.at(found->second.second)};
    }

    // An id that lives no longer than its document, kept for the summary's
    // building.
    std::string_view keep(const std::string& id) { return _keptIds.emplace_back(id); }

    AccumulatorTable categories;
    AccumulatorTable hsns;

private:
    std::deque<std::string> _keptIds;
    std::unordered_map<RawTaxFields, std::pair<std::size_t, std::size_t>, RawTaxFieldsHash>
        _rowsByFields;
};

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
    if (taxRateA != taxRateB) {
        return taxRateA < taxRateB ? -1 : 1;
    }
    if (cessRateA != cessRateB) {
        return cessRateA < cessRateB ? -1 : 1;
    }
    return 0;
}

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
    return r2(taxAmount + cessAmount);
}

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

std::int64_t BillingTaxSummary::taxedItemCount() const {
    std::int64_t sum = 0;
    for (const auto& row : _categoryRows) {
        if (r2(row.taxAmount + row.cessAmount) > 0) {
            sum += row.itemCount;
        }
    }
    return sum;
}

double BillingNetTaxSummary::outputTaxAmount() const {
    return _sales.totalTaxAmount();
}

double BillingNetTaxSummary::inputTaxCredit() const {
    return _purchases.totalTaxAmount();
}

double BillingNetTaxSummary::netTaxPayable() const {
    const double difference = outputTaxAmount() - inputTaxCredit();
    return difference > 0 ? r2(difference) : 0.0;
}

double BillingNetTaxSummary::inputCreditBalance() const {
    const double difference = inputTaxCredit() - outputTaxAmount();
    return difference > 0 ? r2(difference) : 0.0;
}

// --- builders ------------------------------------------------------------------------

BillingTaxSummary BillingTaxService::buildSummary(
    const RecordView<BillingBill>& bills, const RecordView<BillingSalesReturn>& salesReturns) {
    SummaryBuilder builder;
    std::size_t position = 0;
    for (const auto& entry : BillingSalesReportEntry::events(bills, salesReturns)) {
        const BillingBill& document = entry.bill();
        // Return and exchange documents are made for the walk alone.
        const std::string_view id =
            entry.ownsBill() ? builder.keep(document.id) : std::string_view(document.id);
        for (const auto& line : document.items) {
            const auto breakdown =
                BillingAccountingService::_billItemSnapshotOrTaxBreakdown(line, document);
            const auto [category, hsn] =
                builder.rowsOf(line.taxCategory, line.taxRate, line.cessRate, line.hsnCode);
            category->add(line, id, breakdown, entry.sign(), position);
            hsn->add(line, id, breakdown, entry.sign(), position);
        }
        ++position;
    }
    return finish(builder);
}

BillingTaxSummary BillingTaxService::buildPurchaseSummary(
    const RecordView<BillingPurchase>& purchases,
    const RecordView<BillingPurchaseReturn>& purchaseReturns) {
    SummaryBuilder builder;
    std::size_t position = 0;
    for (const auto& purchase : purchases) {
        for (const auto& line : purchase.items) {
            const auto breakdown = _purchaseSnapshotOrCalculatedBreakdown(line);
            const auto [category, hsn] =
                builder.rowsOf(line.taxCategory, line.taxRate, line.cessRate, line.hsnCode);
            category->addPurchase(line, purchase, breakdown, position);
            hsn->addPurchase(line, purchase, breakdown, position);
        }
        ++position;
    }
    for (const auto& purchaseReturn : purchaseReturns) {
        for (const auto& line : purchaseReturn.items) {
            const auto breakdown = _purchaseReturnSnapshotOrCalculatedBreakdown(line);
            const auto [category, hsn] =
                builder.rowsOf(line.taxCategory, line.taxRate, line.cessRate, line.hsnCode);
            category->addPurchaseReturn(line, purchaseReturn, breakdown, position);
            hsn->addPurchaseReturn(line, purchaseReturn, breakdown, position);
        }
        ++position;
    }
    return finish(builder);
}

BillingNetTaxSummary BillingTaxService::buildNetSummary(const BillingNetTaxDocuments& documents) {
    return BillingNetTaxSummary(
        buildSummary(documents.bills, documents.salesReturns),
        buildPurchaseSummary(documents.purchases, documents.purchaseReturns));
}

}  // namespace lumbrisk
