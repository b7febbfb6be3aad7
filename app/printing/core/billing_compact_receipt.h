#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "printing/core/print_line.h"
#include "store/records/billing_bill.h"

namespace lumbrisk {

// The compact receipt style: the item list (a column table on wide paper
// when it fits, else stacked lines), the lines before the total and the
// savings note.
class BillingCompactReceipt {
public:
    static PrintLine text(std::string text, bool bold = false, bool reverse = false);
    // Label at the left and value at the right; wrapped over several lines
    // when they do not fit on one.
    static std::vector<PrintLine> pair(std::string_view label, std::string_view value, int width,
                                       bool bold = false);
    // No decimals for a whole number, else two.
    static std::string quantity(double value);

    static std::vector<PrintLine> items(const BillingBill& bill, bool is58mm, bool showItemRate,
                                        bool showItemSerial, bool showItemTotal,
                                        bool uppercaseItemNames, int width);
    static std::vector<PrintLine> beforeTotal(const BillingBill& bill, int width);
    static std::vector<PrintLine> savings(const BillingBill& bill, int width);

    static std::vector<PrintLine> _pair(std::string_view label, std::string_view value, int width,
                                        bool bold);
};

}  // namespace lumbrisk
