#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "printing/core/billing_designer_document_builder.h"
#include "printing/core/billing_print_profile.h"
#include "printing/core/billing_print_rows.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_stock_records.h"

namespace lumbrisk {

// The values of each printed document gathered from its records and the
// print profile, filled into the document's design template. The store
// label is the spaced, upper-case store name the print service reads.
class BillingDesignerDocuments {
public:
    // The element ids of the built-in sales return template's exchange
    // block, left out of a return without exchange lines.
    static const std::set<std::string>& exchangeBlockIds();

    // A bill or an estimate; `templateJson` is the profile's template for the
    // bill (the estimate template for an estimate).
    static std::string _buildDesignerBillingReceiptJson(
        const BillingBill& bill, const BillingPrintProfile& profile,
        const std::optional<std::string>& qrData, std::string_view slotLabel,
        std::string_view storeLabel, std::string_view templateJson, std::string_view title);
    // The bill's token map and rows, as the bill document fills them.
    static DesignTokens _billTokens(const BillingBill& bill, const BillingPrintProfile& profile,
                                    const std::optional<std::string>& qrData,
                                    std::string_view slotLabel, std::string_view storeLabel,
                                    std::string_view title);
    static std::vector<DesignRow> _billRows(const BillingBill& bill,
                                            const BillingPrintProfile& profile);

    static std::string _buildDesignerSalesReturnJson(const BillingPrintProfile& profile,
                                                     const BillingSalesReturn& salesReturn,
                                                     std::string_view storeLabel);
    static std::string _buildDesignerKotJson(const std::vector<BillingBillItem>& lines,
                                             const BillingPrintProfile& profile,
                                             const Timestamp& time, std::string_view slot,
                                             std::string_view storeLabel, std::string_view title);
    static std::string _buildDesignerGtcJson(std::string_view footer,
                                             const BillingPrintProfile& profile,
                                             const std::vector<BillingGtcStockPrintRow>& rows,
                                             std::string_view storeLabel, std::string_view title,
                                             const BillingGtcTransfer& transfer);
    static std::string _buildDesignerTokenReceiptJson(const std::vector<DesignTokenLine>& lines,
                                                      const BillingPrintProfile& profile,
                                                      const Timestamp& time,
                                                      const std::optional<std::string>& qrData,
                                                      std::string_view storeLabel,
                                                      std::string_view tokenId);
    static std::string _buildDesignerTokenSummaryJson(
        const BillingPrintProfile& profile, const Timestamp& time, std::string_view storeLabel,
        const std::map<std::string, std::int64_t>& counts, std::string_view scopeLabel,
        double totalAmount, std::int64_t tokenCount);
    // `printedAt` is the moment of printing (its date shows).
    static std::string _buildDesignerStockReportJson(const BillingPrintProfile& profile,
                                                     std::string_view rangeLabel,
                                                     const std::vector<BillingStockPrintRow>& rows,
                                                     std::string_view title,
                                                     const Timestamp& printedAt);
};

}  // namespace lumbrisk
