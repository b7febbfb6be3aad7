#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printing/core/billing_print_profile.h"
#include "printing/core/print_line.h"
#include "store/records/billing_bill.h"

namespace lumbrisk {

// Token name to text, in replacement order.
using CustomTokens = std::vector<std::pair<std::string, std::string>>;

// The store's own plain-text bill layout: one template line per printed
// line, line tags for alignment and bold, {tokens} for the bill's values and
// an items block that repeats for every item.
class CustomReceiptTemplate {
public:
    static constexpr std::string_view kDefaultItemLines[] = {"{serial}. {item}",
                                                             "   {qty} x {rate} = {line_total}"};
    // An expanded line never grows past this many bytes, whatever the token
    // values bring in: replacement is sequential, so values that name later
    // tokens could otherwise multiply a line's length without bound.
    static constexpr std::size_t kMaxExpandedBytes = 65536;

    static std::vector<PrintLine> _buildCustomBillingReceiptLines(
        const BillingBill& bill, const BillingPrintProfile& profile, int width,
        std::string_view slot, std::string_view storeLabel, std::string_view title);

    static CustomTokens _customBillTokens(const BillingBill& bill,
                                          const BillingPrintProfile& profile, std::string_view slot,
                                          std::string_view storeLabel, std::string_view title);
    static CustomTokens _customBillItemTokens(const BillingBillItem& line, int index,
                                              const BillingPrintProfile& profile);

    // The template's lines with the bill tokens applied and the items block
    // expanded; line tags are still in place.
    static std::vector<std::string> _expandCustomBillTemplate(const BillingBill& bill,
                                                              const CustomTokens& billTokens,
                                                              const BillingPrintProfile& profile);

    // Replaces every "{key}" in order; a key of `extraTokens` that the bill
    // tokens hold keeps its place but takes the extra value.
    static std::string _applyCustomBillTokens(std::string_view text, const CustomTokens& tokens,
                                              const CustomTokens& extraTokens = {});

    // Strips the leading tags [C], [R], [L], [BB], [B] into align and weight
    // and fits the rest to width.
    static PrintLine _customTemplateTextLine(std::string_view line, int width);
};

}  // namespace lumbrisk
