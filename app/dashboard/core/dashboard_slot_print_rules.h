#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/core/billing_printer_settings.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"
#include "store/records/record_list.h"

namespace lumbrisk {

// The texts the slot prints carry besides the document itself: the QR text
// of a billing token and of an estimate, and the UPI id check behind the
// estimate's payment QR.
class SlotPrintRules {
public:
    // What a billing token's QR text needs of one pending line.
    struct TokenQrLine {
        std::string productId;
        std::string productName;
        std::string unit;
        std::int64_t pendingQuantity = 0;
        double rate = 0;
    };

    static constexpr std::string_view kTokenQrPrefix = "LUMBRISK-SUM1|T:";

    // "LUMBRISK-SUM1|T:" + the encoded token id, then one "|"-joined entry
    // per line: "B,<barcode>,<qty>" when the line's product (by id) has a
    // barcode, else "N,<name>,<unit>,<qty>,<rate with two decimals>". A
    // scanner at the counter reads it back, so the entries are
    // URI-component encoded and the layout is fixed. None without lines.
    static std::optional<std::string> _billingTokenQrData(
        const std::vector<TokenQrLine>& lines, std::string_view tokenId,
        const RecordList<BillingProduct>& products);

    // The UPI payment link of an estimate for its total plus tip, noted
    // "Estimate Bill <n> Slot <s>" (and " Tip" with a tip); none unless the
    // QR-on-estimate switch is on and the UPI id is valid.
    static std::optional<std::string> _estimateQrData(const BillingBill& estimate,
                                                      const BillingPrinterSettings& settings);

    // Two to 256 letters, digits, ".", "-" or "_", then "@", then a letter
    // and two to 64 more of those characters; the text is trimmed first.
    static bool _isValidUpiId(std::string_view id);

    // The UTF-8 bytes of every character but A-Z a-z 0-9 - _ . ! ~ * ' ( )
    // as %XX with upper-case hex digits.
    static std::string _encodeUriComponent(std::string_view text);
};

}  // namespace lumbrisk
