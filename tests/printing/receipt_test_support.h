/*
 * Builds the items, bills, profiles and expected print lines that receipt tests compare against.
 * An item comes from item() and can be passed through withDiscount or withTax, which take it by
 * value and return the changed copy, so calls nest; billOf then derives a bill's figures from such
 * items. PrintTo stands outside receipt_test because GoogleTest looks for it in the namespace of
 * the printed type.
 */
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "printing/core/billing_print_profile.h"
#include "printing/core/print_line.h"
#include "store/records/billing_bill.h"

namespace lumbrisk {

// Readable print lines in failure messages.
inline void PrintTo(const PrintLine& line, std::ostream* os) {
    *os << "{" << line.type << " \"" << line.content << "\" align " << line.align << " weight "
        << line.weight << " size " << line.size << " w " << line.width << " h " << line.height
        << " zoom " << line.fontZoom << " reverse " << line.reverse << " lf " << line.linefeed
        << "}";
}

}  // namespace lumbrisk

namespace lumbrisk::receipt_test {

inline BillingBillItem item(std::string name, std::string category, double quantity, double rate) {
    BillingBillItem line;
    // The id is built before the name is moved from; in the other order it would lose the name.
    line.productId = "p-" + name;
    line.productName = std::move(name);
    line.category = std::move(category);
    line.quantity = quantity;
    line.rate = rate;
    return line;
}

inline BillingBillItem withDiscount(BillingBillItem line, std::string type, double value) {
    line.lineDiscountType = std::move(type);
    line.lineDiscountValue = value;
    return line;
}

// Tax and cess amounts are stored as given and not worked out from the rates, so a case must pass
// figures that agree if it depends on them.
inline BillingBillItem withTax(BillingBillItem line, std::string category, double rate,
                               double cessRate, std::string hsn, double taxable, double tax,
                               double cess) {
    line.taxCategory = std::move(category);
    line.taxRate = rate;
    line.cessRate = cessRate;
    line.hsnCode = std::move(hsn);
    line.taxableValue = taxable;
    line.taxAmount = tax;
    line.cessAmount = cess;
    return line;
}

// A paid bill whose figures follow from its lines: subtotal = gross,
// discount = line discounts + billDiscount, paid in cash and UPI as given.
inline BillingBill billOf(std::vector<BillingBillItem> items, double billDiscount = 0,
                          double cash = -1, double upi = 0) {
    BillingBill bill;
    bill.id = "1772699829120000";
    bill.billNumber = 42;
    bill.slotNumber = 3;
    bill.createdAt = Timestamp::local(2026, 3, 5, 14, 7, 9);
    // The items must be in place before the loop and itemDiscountAmount() below, which read them
    // from the bill.
    bill.items = std::move(items);
    double subtotal = 0;
    for (const auto& line : bill.items) {
        subtotal += line.quantity * line.rate;
    }
    bill.subtotal = subtotal;
    bill.discountAmount = bill.itemDiscountAmount() + billDiscount;
    bill.total = subtotal - bill.discountAmount;
    bill.status = "paid";
    // A negative cash value means the whole total is paid in cash: 2 at 12.50 less a bill discount
    // of 5 gives 20. UPI is not subtracted, so a split payment must pass both amounts.
    bill.cashPaid = cash < 0 ? bill.total : cash;
    bill.upiPaid = upi;
    return bill;
}

// The mode, paper and width a case asks for; everything else the defaults.
inline BillingPrintProfile profileFor(std::string mode, std::string paper,
                                      std::int64_t lineWidth = 0) {
    BillingPrintProfile profile;
    profile.windowsPrintMode = std::move(mode);
    profile.paperSize = std::move(paper);
    // Zero leaves the width unset, and the layout then chooses it from the paper.
    profile.configuredLineWidthChars = lineWidth;
    return profile;
}

// Keeps the text only, for checks where alignment, weight and linefeed do not matter.
inline std::vector<std::string> contents(const std::vector<PrintLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        out.push_back(line.content);
    }
    return out;
}

// Fields not named here keep the PrintLine defaults, so comparing with this line also checks that
// the layout left them alone.
inline PrintLine textLine(std::string content, int align = 0, int weight = 0, int linefeed = 1) {
    PrintLine line;
    line.content = std::move(content);
    line.align = align;
    line.weight = weight;
    line.linefeed = linefeed;
    return line;
}

}  // namespace lumbrisk::receipt_test
