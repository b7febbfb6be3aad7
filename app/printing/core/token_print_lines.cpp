/*
 * Turns token data into finished print lines, or the texts behind them, without sending anything
 * or keeping state between calls. The single and multi-item tokens share the large store label at
 * the top and the id with optional QR code at the end. The audit copy is made in stages: the entry
 * becomes plain texts, each text is wrapped to the audit width, and each wrapped line gets one
 * letter of the watermark word on both edges, chosen by its position in the whole copy. Widths are
 * counted in code points, not bytes, so that wrapping, cutting and padding agree on names with
 * non-ASCII letters.
 */
#include "printing/core/token_print_lines.h"

#include <stdexcept>

#include "core/number_text.h"
#include "core/text.h"
#include "printing/core/receipt_layout.h"

namespace lumbrisk {
namespace {

using RL = ReceiptLayout;

// The parentheses matter: with braces the string would hold just two characters, the one with code
// 29 and a dash.
const std::string kTokenRule(29, '-');
// As long as kAuditLineWidth, so _wrapAuditLine keeps it on one line. A 29th dash would be cut off
// onto a line of its own.
const std::string kAuditRule(28, '-');

// The size fields are set after the line is built, so they replace whatever the builder put there.
PrintLine _storeLabelLine(std::string_view storeLabel) {
    PrintLine line = RL::_receiptTextLine(std::string(storeLabel), 1, 1, 2);
    line.width = 2;
    line.height = 2;
    line.fontZoom = 3;
    return line;
}

// Swaps the separators in the finished receipt date, so 05/03/2025 becomes 05-03-2025 and the
// order of day, month and year stays the same.
std::string _dashedDate(const Timestamp& time) {
    const std::string date = RL::_formatReceiptDate(time);  // dd/MM/yyyy
    std::string dashed = date;
    for (char& c : dashed) {
        if (c == '/') {
            c = '-';
        }
    }
    return dashed;
}

std::string _dateTime(const Timestamp& time) {
    return RL::_formatReceiptDate(time) + " " + RL::_formatReceiptTime(time);
}

// The token id line and, with QR data, the QR code after it.
void _appendTokenEnd(std::vector<PrintLine>& lines, std::string idLine,
                     const std::optional<std::string>& qrData) {
    lines.push_back(RL::_receiptTextLine(std::move(idLine), 1, qrData ? 1 : 0));
    // Blank QR data counts as none, so no code is printed from an empty text.
    if (qrData && !trim(*qrData).empty()) {
        PrintLine qr = RL::_receiptTextLine(trim(*qrData), 1, 0);
        // The line is built as text and then switched to a QR code, so its text field carries the
        // trimmed data to encode.
        qr.type = "qrcode";
        lines.push_back(std::move(qr));
    }
}

// A canceled item keeps its quantity and price and is told apart by the prefix alone, as in
// "CANCELED - Rum x2  Rs 450.00". The result is not yet limited in width; _auditTokenLines wraps
// it later.
std::string _auditItemLine(const TokenItem& item) {
    return std::string(item.canceled ? "CANCELED - " : "") + item.liquor + " x" +
           std::to_string(item.quantity) + "  Rs " + fixed(item.price, 2);
}

}  // namespace

// The item name is put in upper case here, while the multi-item form prints names as stored. The
// amount comes from the caller and is not worked out from the quantity.
std::vector<PrintLine> TokenPrintLines::_tokenLines(std::string_view storeLabel,
                                                    std::string_view itemName,
                                                    std::int64_t quantity, const Timestamp& time,
                                                    std::string_view tokenId, double amount,
                                                    const std::optional<std::string>& qrData) {
    std::vector<PrintLine> lines{_storeLabelLine(storeLabel)};
    lines.push_back(RL::_receiptTextLine(RL::_formatReceiptDate(time) + "." + std::string(12, ' ') +
                                         RL::_formatReceiptTime(time)));
    lines.push_back(RL::_receiptTextLine(toUpper(itemName) + " x " + std::to_string(quantity), 1));
    lines.push_back(RL::_receiptTextLine(fixed(amount, 0), 1));
    _appendTokenEnd(lines, "*" + std::string(tokenId) + "*", qrData);
    return lines;
}

std::vector<PrintLine> TokenPrintLines::_multiItemTokenLines(
    std::string_view storeLabel, const std::vector<TokenItem>& items, const Timestamp& time,
    std::string_view tokenId, const std::optional<std::string>& qrData) {
    double total = 0;
    std::vector<PrintLine> lines{_storeLabelLine(storeLabel)};
    lines.push_back(RL::_receiptTextLine("Date: " + _dashedDate(time) +
                                         "   Time: " + RL::_formatReceiptTime(time)));
    lines.push_back(RL::_receiptTextLine("* ITEMS *", 1));
    for (const TokenItem& item : items) {
        // The price stands for the whole entry: the quantity is printed but not multiplied in, so
        // an entry of 3 at price 450 adds 450. The unformatted prices are summed, and formatting
        // is applied to the sum once.
        total += item.price;
        lines.push_back(RL::_receiptTextLine(item.liquor + " x" + std::to_string(item.quantity) +
                                             "    " + fixed(item.price, 0)));
    }
    lines.push_back(RL::_receiptTextLine(kTokenRule, 1));
    lines.push_back(RL::_receiptTextLine("Total: " + fixed(total, 0), 2));
    _appendTokenEnd(lines, "Token ID: " + std::string(tokenId), qrData);
    return lines;
}

// Two times appear here: the heading shows `now`, while the "Saved" lines show when the entry and
// each later modification were stored. Every modification opens with its own rule, so its items
// stay apart from the first ones. The total is taken from the entry, not added up from the printed
// items.
std::vector<std::string> TokenPrintLines::_buildAuditContentLines(const TokenEntry& entry,
                                                                  std::string_view title,
                                                                  const Timestamp& now) {
    std::vector<std::string> lines{toUpper(title),
                                   "Date: " + RL::_formatReceiptDate(now),
                                   "Time: " + RL::_formatReceiptTime(now),
                                   kAuditRule,
                                   "TOKEN ID: " + entry.tokenId(),
                                   "Saved: " + _dateTime(entry.time()),
                                   "Mode: " + entry.mode()};
    for (const TokenItem& item : entry.items()) {
        lines.push_back(_auditItemLine(item));
    }
    for (const TokenModification& modification : entry.modifications()) {
        lines.push_back(kAuditRule);
        lines.push_back("ADDED AFTER SAVE");
        lines.push_back("MT CODE: " + modification.mtCode);
        lines.push_back("Saved: " + _dateTime(modification.time));
        for (const TokenItem& item : modification.items) {
            lines.push_back(_auditItemLine(item));
        }
    }
    lines.push_back(kAuditRule);
    lines.push_back("TOTAL: Rs " + fixed(entry.activeTotal(), 2));
    return lines;
}

std::vector<std::string> TokenPrintLines::_wrapAuditLine(std::string_view text) {
    const std::size_t limit = kAuditLineWidth;
    const std::string trimmed = trimRight(text);
    // A blank text still gives one empty line, so the result is never empty and intended gaps
    // survive wrapping.
    if (trimmed.empty()) {
        return {std::string()};
    }
    std::vector<std::string> lines;
    std::string current;
    for (const std::string& word : splitWhiteSpace(trimmed)) {
        const std::size_t length = codePointLength(word);
        // A word longer than a line can't be placed whole. The line in progress is closed first,
        // so the pieces follow the earlier words in order.
        if (length > limit) {
            const bool wasEmpty = current.empty();
            if (!wasEmpty) {
                lines.push_back(std::move(current));
                // A moved-from string has no guaranteed content, so it is cleared before the code
                // tests or fills it again.
                current.clear();
            }
            for (std::size_t start = 0; start < length; start += limit) {
                std::string piece = substrCodePoints(word, start, limit);
                // Only the last piece can be shorter than the limit. After earlier words it
                // becomes the line in progress; when the long word started a fresh line, it is
                // output at once. A word of 60 characters gives pieces of 28, 28 and 4: after
                // "Saved:" the 4 stay open for the next word, at the start of a text they form a
                // closed line.
                if (!wasEmpty && codePointLength(piece) < limit) {
                    current = std::move(piece);  // later words may still join it
                } else {
                    lines.push_back(std::move(piece));
                }
            }
            continue;
        }
        if (current.empty()) {
            current = word;
        } else if (codePointLength(current) + 1 + length <= limit) {
            current += " " + word;
        } else {
            lines.push_back(std::move(current));
            current = word;
        }
    }
    // The last line is still pending when the words run out. It is empty if the text ended with a
    // long word whose pieces were all output.
    if (!current.empty()) {
        lines.push_back(std::move(current));
    }
    return lines;
}

std::string TokenPrintLines::_applySideWatermark(std::string_view text, std::string_view watermark,
                                                 std::size_t lineIndex) {
    const std::u32string word = toCodePoints(toUpper(trim(watermark)));
    if (word.empty()) {
        throw std::invalid_argument("Watermark word is empty");
    }
    const std::string mark = fromCodePoints(std::u32string(1, word[lineIndex % word.size()]));
    std::string body = substrCodePoints(text, 0, kAuditLineWidth);
    // Cutting has to come before padding: with at most 28 characters left, the subtraction can't
    // fall below zero and wrap round to a huge unsigned count. The full line is 32 characters: 28
    // of text plus a letter and a space on each side.
    body.append(kAuditLineWidth - codePointLength(body), ' ');
    return mark + " " + body + " " + mark;
}

std::vector<PrintLine> TokenPrintLines::_auditTokenLines(const TokenEntry& entry,
                                                         std::string_view title,
                                                         std::string_view watermark,
                                                         std::string_view storeLabel,
                                                         const Timestamp& now) {
    std::vector<std::string> texts = _wrapAuditLine(storeLabel);
    // An empty text sets the store label apart from the content. It also means there is at least
    // one line, so a blank watermark word always reaches the check in _applySideWatermark and
    // throws.
    texts.emplace_back();
    for (const std::string& content : _buildAuditContentLines(entry, title, now)) {
        for (std::string& wrapped : _wrapAuditLine(content)) {
            texts.push_back(std::move(wrapped));
        }
    }
    std::vector<PrintLine> lines;
    lines.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The index runs on through label, gap and content, so the watermark word reads unbroken
        // from top to bottom, wrapped lines included.
        lines.push_back(RL::_receiptTextLine(_applySideWatermark(texts[i], watermark, i)));
    }
    return lines;
}

// Spreads the word out by putting a space before every letter but the first: "paid" becomes "P A I
// D". An empty word gives one line with empty text.
std::vector<PrintLine> TokenPrintLines::_statusBadgeLines(std::string_view word) {
    std::string spaced;
    for (const char32_t c : toCodePoints(toUpper(word))) {
        if (!spaced.empty()) {
            spaced += ' ';
        }
        spaced += fromCodePoints(std::u32string(1, c));
    }
    PrintLine line = RL::_receiptTextLine(std::move(spaced), 1, 1, 1);
    line.width = 1;
    line.height = 1;
    line.fontZoom = 2;
    return {line};
}

std::string TokenPrintLines::_summaryTitle(std::string_view storeName) {
    const std::string name = trim(storeName);
    return name.empty() ? "CYCLE SUMMARY" : toUpper(name) + " - CYCLE SUMMARY";
}

// Formats figures the caller has already worked out: the token count and total amount are not
// checked against the item counts. The title is printed as passed, without the upper-casing done
// in _summaryTitle.
std::vector<PrintLine> TokenPrintLines::_summaryLines(std::string_view title, const Timestamp& now,
                                                      std::string_view scopeLabel,
                                                      std::int64_t tokenCount,
                                                      const SummaryCounts& counts,
                                                      double totalAmount) {
    std::vector<PrintLine> lines{RL::_receiptTextLine(std::string(title), 1, 1, 2)};
    lines.push_back(RL::_receiptTextLine("Date: " + _dashedDate(now) +
                                         "   Time: " + RL::_formatReceiptTime(now)));
    // A blank scope label drops the whole line instead of leaving "Summary:" with nothing after
    // it.
    if (!trim(scopeLabel).empty()) {
        lines.push_back(RL::_receiptTextLine("Summary: " + std::string(scopeLabel)));
    }
    lines.push_back(RL::_receiptTextLine("Tokens: " + std::to_string(tokenCount)));
    lines.push_back(RL::_receiptTextLine(kTokenRule, 1));
    for (const auto& [name, count] : counts) {
        lines.push_back(RL::_receiptTextLine(name + " x " + std::to_string(count)));
    }
    lines.push_back(RL::_receiptTextLine(kTokenRule, 1));
    lines.push_back(RL::_receiptTextLine("Total Amount: Rs " + fixed(totalAmount, 2), 0, 1, 1));
    lines.push_back(RL::_receiptTextLine(kTokenRule, 1, 3));
    return lines;
}

}  // namespace lumbrisk
