/*
 * Turns a store's own text template and one bill into printable lines. The template is split into
 * lines, the items block is repeated for the rows that BillingReceiptSections builds, and {tokens}
 * are replaced by bill and item values. Line tags such as [C] stay in the text through all of this
 * and are read only at the end, when each finished line becomes a PrintLine. Replacement runs
 * token by token in list order, so the order of the token lists is part of the behaviour.
 */
#include "printing/core/custom_receipt_template.h"

#include <algorithm>

#include "core/text.h"
#include "printing/core/billing_receipt_sections.h"
#include "printing/core/escpos_encoder.h"
#include "printing/core/receipt_layout.h"
#include "rules/billing_tax_service.h"

namespace lumbrisk {
namespace {

using L = ReceiptLayout;

// Cuts at the byte limit without splitting a UTF-8 sequence.
void capLength(std::string& text) {
    if (text.size() <= CustomReceiptTemplate::kMaxExpandedBytes) {
        return;
    }
    std::size_t end = CustomReceiptTemplate::kMaxExpandedBytes;
    // text[end] is the first byte to be dropped. If it continues a sequence, the cut moves back to
    // the lead byte so the whole character goes: one that starts at byte 65535 makes the cut fall
    // at 65535 instead of 65536.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
}

// Copies the text piece by piece and goes on searching behind each match in the source, so a value
// that holds its own pattern is not expanded again and cannot loop. The pattern must not be empty,
// as the search position would then stand still.
std::string replaceAll(const std::string& text, const std::string& pattern,
                       const std::string& value) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, from)) {
        out.append(text, from, at - from);
        out += value;
        from = at + pattern.size();
        // Stops as soon as the limit is passed, so a line with many matches builds at most one
        // value more than it may keep.
        if (out.size() > CustomReceiptTemplate::kMaxExpandedBytes) {
            break;
        }
    }
    if (from == 0) {
        return text;
    }
    // After an early stop the rest of the source is left out, since it would lie beyond the cut
    // anyway.
    if (out.size() <= CustomReceiptTemplate::kMaxExpandedBytes) {
        out.append(text, from, std::string::npos);
    }
    capLength(out);
    return out;
}

// A blank template falls back to the default one. CR LF, lone CR and LF all count as one line end,
// so templates typed on different systems split alike.
std::vector<std::string> templateLines(const BillingPrintProfile& profile) {
    std::string text = trimRight(profile.customReceiptTemplate).empty()
                           ? std::string(kDefaultCustomReceiptTemplate)
                           : profile.customReceiptTemplate;
    std::string normalized;
    normalized.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normalized += '\n';
            // Skips the LF of a CR LF pair; otherwise "a", CR LF, "b" would give an empty line in
            // between.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            normalized += text[i];
        }
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The piece after the last line end is kept even when empty, so the result holds at least one
    // line and a final line end yields a trailing blank one.
    while (true) {
        const std::size_t end = normalized.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(normalized.substr(start));
            break;
        }
        lines.push_back(normalized.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The width given here fits the finished lines, while discount and total rows are laid out earlier
// to the profile's own line width.
std::vector<PrintLine> CustomReceiptTemplate::_buildCustomBillingReceiptLines(
    const BillingBill& bill, const BillingPrintProfile& profile, int width, std::string_view slot,
    std::string_view storeLabel, std::string_view title) {
    const CustomTokens tokens = _customBillTokens(bill, profile, slot, storeLabel, title);
    std::vector<PrintLine> lines;
    for (const std::string& line : _expandCustomBillTemplate(bill, tokens, profile)) {
        lines.push_back(_customTemplateTextLine(line, width));
    }
    return lines;
}

// Because tokens are replaced in this order, a value may bring in tokens listed after it but not
// before it: "{bill_no}" inside the shop name is filled in, while "{total}" inside the footer
// prints as typed.
CustomTokens CustomReceiptTemplate::_customBillTokens(const BillingBill& bill,
                                                      const BillingPrintProfile& profile,
                                                      std::string_view slot,
                                                      std::string_view storeLabel,
                                                      std::string_view title) {
    const std::vector<const BillingBill*> one{&bill};
    // The tax service works on a list of bills, so the single bill goes in as a list of one.
    const BillingTaxSummary summary = BillingTaxService::buildSummary(one);
    const std::string shopName = trim(profile.shopName);
    const std::string footer = trim(profile.footerText);
    return {
        {"store", std::string(storeLabel)},
        {"shop_name", shopName.empty() ? std::string(storeLabel) : shopName},
        {"address", trim(profile.address)},
        {"mobile", trim(profile.mobile)},
        {"title", toUpper(title)},
        {"bill_no", std::to_string(bill.billNumber)},
        {"slot", std::string(slot)},
        {"date", L::_formatReceiptDate(bill.createdAt)},
        {"time", L::_formatReceiptTime(bill.createdAt)},
        {"party", bill.partyName ? trim(*bill.partyName) : std::string()},
        {"subtotal", L::_compactMoney(bill.subtotal)},
        {"discount", L::_compactMoney(bill.discountAmount)},
        {"item_discount", L::_compactMoney(bill.itemDiscountAmount())},
        {"bill_discount", L::_compactMoney(bill.billDiscountAmount())},
        {"taxable", L::_compactMoney(summary.taxableValue())},
        {"tax", L::_compactMoney(summary.taxAmount())},
        {"cess", L::_compactMoney(summary.cessAmount())},
        {"total_tax", L::_compactMoney(summary.totalTaxAmount())},
        {"total", L::_compactMoney(bill.total)},
        {"bill_total", L::_compactMoney(bill.total)},
        {"tip", L::_compactMoney(bill.waiterTip)},
        {"payable", L::_compactMoney(bill.total + bill.waiterTip)},
        {"cash", L::_compactMoney(bill.cashPaid)},
        {"upi", L::_compactMoney(bill.upiPaid)},
        {"payment_status", L::_paymentStatusForPrint(bill)},
        {"footer", (footer.empty() ? std::string("Thank you") : footer) + "\n" +
                       std::string(ReceiptLayout::kPoweredBy)},
    };
}

// The index counts from 0 and the printed serial from 1; widening before the addition keeps the
// largest int from overflowing.
CustomTokens CustomReceiptTemplate::_customBillItemTokens(const BillingBillItem& line, int index,
                                                          const BillingPrintProfile& profile) {
    // An allocated amount wins over quantity times rate. Without one, 3 at 40 gives a line total
    // of 120, and a line discount of 20 leaves a line net of 100.
    const double gross =
        line.allocatedGrossAmount ? *line.allocatedGrossAmount : line.quantity * line.rate;
    return {
        {"serial", std::to_string(static_cast<long long>(index) + 1)},
        {"item", L::_printItemName(line.productName, profile)},
        {"qty", L::_compactMoney(line.quantity)},
        {"unit", line.unit},
        {"rate", L::_compactMoney(line.rate)},
        {"line_total", L::_compactMoney(gross)},
        {"item_discount", L::_compactMoney(line.lineDiscountAmount())},
        {"line_net", L::_compactMoney(gross - line.lineDiscountAmount())},
        {"hsn", trim(line.hsnCode)},
        {"category", trim(line.category)},
        {"tax_rate", L::_compactMoney(line.taxRate)},
        {"tax", L::_compactMoney(line.taxAmount)},
        {"cess", L::_compactMoney(line.cessAmount)},
        {"taxable", L::_compactMoney(line.taxableValue)},
    };
}

std::vector<std::string> CustomReceiptTemplate::_expandCustomBillTemplate(
    const BillingBill& bill, const CustomTokens& billTokens, const BillingPrintProfile& profile) {
    std::vector<std::string> output;
    const int lineWidth = L::_billingLineWidth(&profile);

    // Prints the whole item section at the point of the call: item rows go through the collected
    // lines, and the category, discount and total rows between them come laid out from
    // BillingReceiptSections.
    auto appendItems = [&](const std::vector<std::string>& collected) {
        std::vector<std::string> itemLines = collected;
        if (itemLines.empty()) {
            itemLines.assign(std::begin(kDefaultItemLines), std::end(kDefaultItemLines));
        }
        for (const BillingReceiptRow& row : BillingReceiptSections::build(bill)) {
            if (row.line) {
                // The copy carries the row's amount as its allocated gross, so {line_total} shows
                // the cents that add up to the bill's gross and not a fresh quantity times rate.
                BillingBillItem copy = *row.line;
                copy.allocatedGrossAmount = row.amount;
                const CustomTokens itemTokens =
                    _customBillItemTokens(copy, row.itemNumber - 1, profile);
                for (const std::string& line : itemLines) {
                    output.push_back(_applyCustomBillTokens(line, billTokens, itemTokens));
                }
                continue;
            }
            // The tag is plain text at this stage; _customTemplateTextLine turns it into weight.
            const bool bold = row.kind == BillingReceiptRowKind::category ||
                              row.kind == BillingReceiptRowKind::categoryTotal;
            for (const std::string& text : BillingReceiptSections::textLines(row, lineWidth)) {
                output.push_back(bold ? "[B]" + text : text);
            }
        }
    };

    std::vector<std::string> collected;
    // blockOpen says that lines are being collected now; blockOpened stays true from the first
    // opening marker on and turns off the short {items} form for the rest of the template.
    bool blockOpened = false;
    bool blockOpen = false;
    for (const std::string& line : templateLines(profile)) {
        const std::string trimmed = trim(line);
        if (trimmed == "{{items}}") {
            collected.clear();
            blockOpened = true;
            blockOpen = true;
        } else if (trimmed == "{{/items}}") {
            appendItems(collected);
            collected.clear();
            blockOpen = false;
        } else if (blockOpen) {
            collected.push_back(line);
        } else if (blockOpened) {
            output.push_back(_applyCustomBillTokens(line, billTokens));
        } else if (line.find("{items}") != std::string::npos) {
            // The entire line gives way to the default item lines, so other text on an {items}
            // line is not printed.
            appendItems({});
        } else {
            output.push_back(_applyCustomBillTokens(line, billTokens));
        }
    }
    // A block left open at the end of the template still prints its items if it collected a line.
    if (blockOpen && !collected.empty()) {
        appendItems(collected);
    }
    return output;
}

// Item tokens share names such as "tax" and "cess" with the bill. Inside the block the item's
// value takes over at the bill token's position; names known only to the item, such as "qty", go
// to the end and are replaced last.
std::string CustomReceiptTemplate::_applyCustomBillTokens(std::string_view text,
                                                          const CustomTokens& tokens,
                                                          const CustomTokens& extraTokens) {
    CustomTokens merged = tokens;
    for (const auto& extra : extraTokens) {
        auto found = std::find_if(merged.begin(), merged.end(),
                                  [&](const auto& entry) { return entry.first == extra.first; });
        if (found != merged.end()) {
            found->second = extra.second;
        } else {
            merged.push_back(extra);
        }
    }
    std::string out(text);
    capLength(out);
    for (const auto& [key, value] : merged) {
        out = replaceAll(out, "{" + key + "}", value);
    }
    return out;
}

// Tags count only at the very start, so a leading blank makes them print as text. The last
// alignment tag wins, while [B] cannot lower a weight set by [BB]: "[BB][B]Total" ends with weight
// 2.
PrintLine CustomReceiptTemplate::_customTemplateTextLine(std::string_view line, int width) {
    std::string text = trimRight(line);
    int align = 0;
    int weight = 0;
    static constexpr std::pair<std::string_view, int> kTags[] = {
        {"[C]", 0}, {"[R]", 1}, {"[L]", 2}, {"[BB]", 3}, {"[B]", 4}};
    bool stripped = true;
    // Passes repeat until one strips nothing, which allows tags in any order; each strip shortens
    // the text, so the loop ends.
    while (stripped) {
        stripped = false;
        for (const auto& [tag, effect] : kTags) {
            if (!startsWith(text, tag)) {
                continue;
            }
            text.erase(0, tag.size());
            stripped = true;
            switch (effect) {
                case 0:
                    align = 1;
                    break;
                case 1:
                    align = 2;
                    break;
                case 2:
                    align = 0;
                    break;
                case 3:
                    weight = 2;
                    break;
                default:
                    weight = std::max(weight, 1);
                    break;
            }
        }
    }
    // Fitting comes after the tags are gone, so they take none of the line's width.
    return ReceiptLayout::_receiptTextLine(EscPosEncoder::_fitReceiptRawText(text, width), align, 1,
                                           weight);
}

}  // namespace lumbrisk
