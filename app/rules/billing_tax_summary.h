#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumbrisk {

// Tax of all lines that share a category, tax rate and cess rate.
struct BillingTaxCategoryRow {
    std::string category;  // "gst", "vat" or "none"
    double taxRate = 0;
    double cessRate = 0;
    double taxableValue = 0;
    double taxAmount = 0;
    double cessAmount = 0;
    std::int64_t billCount = 0;  // distinct documents with a line in the row
    std::int64_t itemCount = 0;

    bool operator==(const BillingTaxCategoryRow&) const = default;
};

// Tax of all lines that share an HSN label and a tax key.
struct BillingTaxHsnRow {
    std::string hsnCode;  // upper case, or "Unmapped"
    std::string category;
    double taxRate = 0;
    double cessRate = 0;
    double taxableValue = 0;
    double taxAmount = 0;
    double cessAmount = 0;
    std::int64_t itemCount = 0;

    double totalTaxAmount() const;
    bool operator==(const BillingTaxHsnRow&) const = default;
};

// One tax summary (sales or purchases), rows already sorted.
class BillingTaxSummary {
public:
    BillingTaxSummary() = default;
    BillingTaxSummary(std::vector<BillingTaxCategoryRow> categoryRows,
                      std::vector<BillingTaxHsnRow> hsnRows)
        : _categoryRows(std::move(categoryRows)), _hsnRows(std::move(hsnRows)) {}

    const std::vector<BillingTaxCategoryRow>& categoryRows() const { return _categoryRows; }
    const std::vector<BillingTaxHsnRow>& hsnRows() const { return _hsnRows; }

    double taxableValue() const;
    double taxAmount() const;
    double cessAmount() const;
    double totalTaxAmount() const;
    std::int64_t itemCount() const;
    // Items of the rows that carry any tax after rounding.
    std::int64_t taxedItemCount() const;

private:
    std::vector<BillingTaxCategoryRow> _categoryRows;
    std::vector<BillingTaxHsnRow> _hsnRows;
};

// Output tax set against input tax credit.
class BillingNetTaxSummary {
public:
    BillingNetTaxSummary(BillingTaxSummary sales, BillingTaxSummary purchases)
        : _sales(std::move(sales)), _purchases(std::move(purchases)) {}

    const BillingTaxSummary& sales() const { return _sales; }
    const BillingTaxSummary& purchases() const { return _purchases; }

    double outputTaxAmount() const;
    double inputTaxCredit() const;
    // What is owed after the credit; 0 when the credit covers it.
    double netTaxPayable() const;
    // Credit left over; 0 when tax is owed.
    double inputCreditBalance() const;

private:
    BillingTaxSummary _sales;
    BillingTaxSummary _purchases;
};

}  // namespace lumbrisk
