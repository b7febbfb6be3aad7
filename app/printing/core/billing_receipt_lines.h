#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/core/billing_print_profile.h"
#include "printing/core/print_line.h"
#include "store/records/billing_bill.h"

namespace lumbrisk {

// The customer receipt of a bill, a duplicate or an estimate as print lines,
// in the compact, classic or detailed style (the custom and designer styles
// are composed elsewhere).
class BillingReceiptLines {
public:
    // The trimmed slot label, or "S" and the bill's slot number when blank.
    static std::string _receiptSlot(std::string_view slotLabel, const BillingBill& bill);

    // The whole line receipt: header, title, items, totals, tax block,
    // payments, status, the payment QR when `qrData` is not blank, footer.
    static std::vector<PrintLine> _buildBillingReceiptLines(
        const BillingBill& bill, const BillingPrintProfile& profile, std::string_view slot,
        std::string_view storeLabel, std::string_view title,
        const std::optional<std::string>& qrData);

    // The item section: the compact item list, or category sections of
    // classic or detailed item lines.
    static std::vector<PrintLine> _categorizedBillItemLines(const BillingBill& bill,
                                                            const BillingPrintProfile& profile);

    // The tax summary of the bill; empty without the breakup or without tax.
    static std::vector<PrintLine> _billingReceiptTaxLines(const BillingBill& bill, bool is58mm,
                                                          int width, const std::string& separator,
                                                          bool showTaxBreakup);

    // The estimate's payment QR and its caption with the payable amount.
    static std::vector<PrintLine> _paymentQrLines(const BillingBill& bill, std::string_view qrData,
                                                  bool is58mm);
};

}  // namespace lumbrisk
