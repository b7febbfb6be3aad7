#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/timestamp.h"
#include "printing/core/billing_print_profile.h"
#include "printing/core/billing_print_rows.h"
#include "printing/core/print_line.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_stock_records.h"

namespace lumbrisk {

// The line forms of the working slips and the return receipt: kitchen order
// tickets, transfer slips and the sales return or exchange receipt. Pure
// functions over records and the print profile; the print service sends the
// lines.
class BillingDocumentLines {
public:
    // One kitchen's ticket: its key and its lines in bill order.
    struct KotTicket {
        std::string kitchen;
        std::vector<BillingBillItem> lines;

        bool operator==(const KotTicket&) const = default;
    };

    static constexpr std::string_view kGtcLegend = "G=Godown OUT=Outgoing C=After";

    // Lines grouped by `kotType` as stored ("Kitchen" when blank), groups in
    // the order their kitchen first occurs.
    static std::vector<KotTicket> _kotTickets(const std::vector<BillingBillItem>& lines);

    static std::vector<PrintLine> _kotTicketLines(const KotTicket& ticket,
                                                  const BillingPrintProfile& profile,
                                                  std::string_view storeLabel,
                                                  const Timestamp& time, std::string_view slotLabel,
                                                  std::int64_t slotNumber);

    // The caller's rows, or one row per transfer line without godown figures.
    static std::vector<BillingGtcStockPrintRow> _gtcRows(
        const std::vector<BillingGtcStockPrintRow>& rows, const BillingGtcTransfer& transfer);

    // `footer` printed only when not blank.
    static std::vector<PrintLine> _gtcSlipLines(const BillingPrintProfile& profile,
                                                const std::vector<BillingGtcStockPrintRow>& rows,
                                                std::string_view storeLabel, std::string_view title,
                                                const BillingGtcTransfer& transfer,
                                                const std::optional<std::string>& footer);

    // The first 8 characters of the id in upper case.
    static std::string _salesReturnId(const BillingSalesReturn& salesReturn);

    static std::vector<std::string> _salesReturnItemTableValues(const BillingSalesReturnItem& item,
                                                                int index,
                                                                const BillingPrintProfile& profile);
    static std::vector<PrintLine> _classicSalesReturnItemLines(const BillingSalesReturnItem& item,
                                                               int index,
                                                               const BillingPrintProfile& profile,
                                                               int width);
    static std::vector<PrintLine> _detailedSalesReturnItemLines(const BillingSalesReturnItem& item,
                                                                const BillingPrintProfile& profile,
                                                                int width);

    static std::vector<PrintLine> _salesReturnReceiptLines(const BillingSalesReturn& salesReturn,
                                                           const BillingPrintProfile& profile,
                                                           std::string_view storeLabel);
};

}  // namespace lumbrisk
