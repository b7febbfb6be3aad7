/*
 * Turns a settings value into preview text without keeping any state. templatePreviewText branches
 * on the receipt style: a designer style yields a summary of the bill design, a custom style
 * yields the template text, and other styles yield a made-up bill. The bill is first collected as
 * loose lines and then cut to previewWidth line by line, so the helpers that compose lines need
 * not get the final length right. documentSummary works from a table that ties each document kind
 * to its wording and to the getter of its design.
 */
#include "printing_ui/core/printer_sheet_previews.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "printing/core/billing_print_design_template.h"

namespace lumbrisk::PrinterSheetPreviews {
namespace {

// The first `count` characters of `text`.
std::string firstChars(const std::string& text, std::size_t count) {
    // Counts in the same unit as codePointLength, so the length checks and the cuts in this code
    // agree.
    return substrCodePoints(text, 0, count);
}

// Every line ends collapsed and trimmed, and a line longer than the width
// keeps its first width - 1 characters.
std::string fitLine(std::string_view line, int width) {
    std::string fitted = collapseWhiteSpace(line);
    // A line of exactly the width stays whole, while one character more costs two: at width 32, a
    // line of 33 keeps 31. previewWidth never returns less than 24, so width - 1 stays positive.
    if (codePointLength(fitted) > static_cast<std::size_t>(width)) {
        fitted = firstChars(fitted, static_cast<std::size_t>(width - 1));
    }
    return fitted;
}

// Left and right text on one line; line fitting later closes the gap to one
// space.
std::string twoCol(std::string_view left, std::string_view right, int width) {
    const auto w = static_cast<std::size_t>(width);
    std::string r = collapseWhiteSpace(right);
    if (codePointLength(r) > w) {
        r = firstChars(r, w - 1);
    }
    // The space left for the left text after the right text and one separating space. For "TOTAL"
    // and "100" at width 32 that is 32 - 3 - 1 = 28, so "TOTAL" stays whole. When the right text
    // fills the line the sum drops below 1, and the clamp still leaves one character for the left;
    // fitLine later cuts the excess.
    const auto room = static_cast<std::size_t>(
        std::clamp(width - static_cast<int>(codePointLength(r)) - 1, 1, width));
    std::string l = collapseWhiteSpace(left);
    if (codePointLength(l) > w) {
        l = firstChars(l, w - 1);
    }
    if (codePointLength(l) > room) {
        l = firstChars(l, room);
    }
    // An empty right side returns the left text alone, so no separating space trails it. This
    // happens on the heading line when both the bill number and the slot label are switched off.
    return r.empty() ? l : l + " " + r;
}

std::string joinParts(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

// Each document's summary texts and the getter of its design for the
// current paper.
struct DocumentSummary {
    DesignTemplateKind kind;
    std::string_view name;
    std::string_view purpose;
    std::string (BillingPrinterSettings::*design)() const;
};

using S = BillingPrinterSettings;
// documentSummary uses its search result without checking for the end, so a kind passed to it must
// have a row here. The array size has to match the number of rows, because missing rows would be
// zero-filled and carry a null getter.
constexpr std::array<DocumentSummary, 8> kSummaries = {{
    {DesignTemplateKind::Bill, "Visual bill template",
     "Open Designer to move text, fields, images, lines, boxes and the item table.",
     &S::designerReceiptTemplateJson},
    {DesignTemplateKind::StockReport, "Visual stock report template",
     "Open Designer to place the report title, date range, item count, stock table, footer and "
     "separators.",
     &S::stockReportTemplateJson},
    {DesignTemplateKind::Estimate, "Visual estimate template",
     "Open Designer to control estimate layout independently from final bill.",
     &S::estimateReceiptTemplateJson},
    {DesignTemplateKind::SalesReturn, "Visual return/exchange template",
     "Open Designer to control return items, exchange items, totals and settlement separately.",
     &S::salesReturnTemplateJson},
    {DesignTemplateKind::Kot, "Visual KOT template",
     "Open Designer to control KOT header, slot, date/time and item rows.", &S::kotTemplateJson},
    {DesignTemplateKind::Gtc, "Visual GTC template",
     "Open Designer to control transfer ID, stock movement rows and total out.",
     &S::gtcTemplateJson},
    {DesignTemplateKind::TokenReceipt, "Visual token receipt template",
     "Open Designer to control token header, token id, date/time, total and token items table. "
     "QR stays on the fast thermal path.",
     &S::tokenReceiptTemplateJson},
    {DesignTemplateKind::TokenSummary, "Visual token summary template",
     "Open Designer to control summary title, date/time, totals and token summary rows.",
     &S::tokenSummaryTemplateJson},
}};

std::string sampleBill(const BillingPrinterSettings& s) {
    const int w = previewWidth(s);
    // Exactly as long as the width, so fitLine lets the separator through uncut.
    const std::string rule(static_cast<std::size_t>(w), '-');
    const std::string shop = toUpper(trim(s.shopName));
    std::vector<std::string> lines;
    lines.push_back(shop.empty() ? "LUMBRISK STORE" : shop);
    lines.push_back(rule);
    std::vector<std::string> tags;
    if (s.showBillNumber) {
        tags.emplace_back("#1024");
    }
    if (s.showSlotLabel) {
        tags.emplace_back("Table1");
    }
    lines.push_back(twoCol("PAID BILL", joinParts(tags, " "), w));
    if (s.showBillDateTime) {
        lines.emplace_back("05/06/2026 10:25");
    }
    if (s.showPartyName) {
        lines.emplace_back("Party: Customer Name");
    }
    lines.push_back(rule);
    const std::string product = s.uppercaseItemNames ? "SAMPLE PRODUCT" : "Sample Product";
    // Only "classic" puts the product on a line of its own; any other style that gets here,
    // including an unknown one, is drawn as a table. The serial switch has no effect in the
    // classic form.
    if (s.templateStyle == "classic") {
        lines.push_back(product);
        std::vector<std::string> parts = {"Qty 2"};
        if (s.showItemRate) {
            parts.emplace_back("Rate 50");
        }
        if (s.showItemTotal) {
            parts.emplace_back("Amt 100");
        }
        lines.push_back(joinParts(parts, "  "));
    } else {
        // Header and row grow in step under the same switches. A column added to one must be added
        // to the other at the same position, or the values slide under the wrong titles.
        std::vector<std::string> header;
        std::vector<std::string> row;
        if (s.showItemSerial) {
            header.emplace_back("#");
            row.emplace_back("1");
        }
        header.insert(header.end(), {"Item", "Qty"});
        row.insert(row.end(), {product, "2"});
        if (s.showItemRate) {
            header.emplace_back("Rate");
            row.emplace_back("50");
        }
        if (s.showItemTotal) {
            header.emplace_back("Total");
            row.emplace_back("100");
        }
        lines.push_back(joinParts(header, " | "));
        lines.push_back(joinParts(row, " | "));
        if (s.templateStyle == "detailed") {
            lines.emplace_back("  HSN 2106 | GST/VAT 5%");
        }
    }
    lines.push_back(rule);
    lines.push_back(twoCol("TOTAL", "100", w));
    if (s.showPaymentStatus) {
        lines.emplace_back("PAID CASH");
    }
    const std::string footer = trim(s.footerText);
    lines.push_back(footer.empty() ? "Thank you" : footer);

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        // Fitting happens once, here, for every collected line, so a long shop name or footer is
        // shortened too. It also reduces runs of spaces, such as the double ones between the
        // classic parts, to single ones.
        text += fitLine(lines[i], w);
    }
    return text;
}

}  // namespace

int previewWidth(const BillingPrinterSettings& s) {
    if (s.lineWidthChars <= 0) {
        return s.paperSize == "80mm" ? 42 : 32;
    }
    // Clamping happens in 64 bits before the cast, so a huge held value cannot wrap when narrowed
    // to int. A held 20 gives 24, and 100 gives 56.
    return static_cast<int>(std::clamp<std::int64_t>(s.lineWidthChars, 24, 56));
}

std::string documentSummary(DesignTemplateKind kind, const BillingPrinterSettings& settings) {
    const DocumentSummary& text =
        *std::find_if(kSummaries.begin(), kSummaries.end(),
                      [&](const auto& entry) { return entry.kind == kind; });
    // The getter is called through its member pointer on the passed settings; it takes no paper
    // argument, since the settings themselves decide which design it returns.
    const Json design = BillingPrintDesignTemplate::decode((settings.*text.design)());
    const auto elements = design.find("elements");
    // A design without "elements", or with something other than an array there, counts as 0
    // objects. The end check must come first, because the iterator may not be dereferenced
    // otherwise.
    const std::size_t count =
        elements != design.end() && elements->is_array() ? elements->size() : 0;
    return std::string(text.name) + "\n" + std::to_string(count) + " positioned objects\n\n" +
           std::string(text.purpose);
}

std::string templatePreviewText(const BillingPrinterSettings& settings) {
    if (settings.templateStyle == "designer") {
        return documentSummary(DesignTemplateKind::Bill, settings);
    }
    if (settings.templateStyle == "custom") {
        // The custom text skips fitLine: only its trailing white space goes, while long lines and
        // inner spacing stay as typed. A template with nothing left falls back to the default one.
        const std::string custom = trimRight(settings.customReceiptTemplate);
        return custom.empty() ? trimRight(kDefaultCustomReceiptTemplate) : custom;
    }
    return sampleBill(settings);
}

}  // namespace lumbrisk::PrinterSheetPreviews
