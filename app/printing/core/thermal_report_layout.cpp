/*
 * Renders a table of report cells as lines of limited width, each with a bold flag. build checks
 * its input, writes title, subtitle and a rule, then prints either one pair per row for a metric
 * report or a numbered block per record, and closes with the row count. The lines gather in a
 * ThermalReportBuilder in call order; take moves them out and so comes last.
 */
#include "printing/core/thermal_report_layout.h"

#include <array>
#include <stdexcept>

#include "core/number_text.h"
#include "core/text.h"
#include "printing/core/billing_receipt_sections.h"

namespace lumbrisk {
namespace {

class ThermalReportBuilder {
public:
    explicit ThermalReportBuilder(int width) : _width(width) {}

    void wrapped(std::string_view text, bool bold = false, bool right = false) {
        for (std::string& line : BillingReceiptSections::wrap(text, _width)) {
            // The length is counted in code points and the shortfall filled with blanks in front,
            // so right alignment holds for multi-byte text too.
            const std::size_t length = codePointLength(line);
            if (right && length < static_cast<std::size_t>(_width)) {
                line.insert(0, static_cast<std::size_t>(_width) - length, ' ');
            }
            _lines.push_back(ThermalReportLine{std::move(line), bold});
        }
    }

    void rule(char c) { _lines.push_back(ThermalReportLine{std::string(_width, c), false}); }

    void pair(std::string_view label, const ThermalReportCell& value, bool bold = false) {
        const std::string key = trim(label) + ":";
        const std::string text = collapseWhiteSpace(_valueText(value));
        const std::size_t keyLength = codePointLength(key);
        const std::size_t textLength = codePointLength(text);
        // The extra 1 guarantees a blank between the two. At width 24 "Total:" (6) leaves room for
        // a value of up to 17 characters; one of 18 goes to lines of its own.
        if (static_cast<std::size_t>(_width) >= keyLength + textLength + 1) {
            _lines.push_back(ThermalReportLine{
                key + std::string(static_cast<std::size_t>(_width) - keyLength - textLength, ' ') +
                    text,
                bold});
            return;
        }
        // On separate lines only numbers move to the right edge, where they keep to the column of
        // the other figures; text stays at the left.
        const bool number =
            std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value);
        wrapped(key, bold);
        wrapped(text, bold, number);
    }

    std::vector<ThermalReportLine> take() { return std::move(_lines); }

private:
    static std::string _valueText(const ThermalReportCell& value) {
        if (const auto* number = std::get_if<double>(&value)) {
            return fixed(*number, 2);
        }
        if (const auto* whole = std::get_if<std::int64_t>(&value)) {
            return std::to_string(*whole);
        }
        if (const auto* text = std::get_if<std::string>(&value)) {
            return *text;
        }
        return std::string();
    }

    int _width;
    std::vector<ThermalReportLine> _lines;
};

std::string _cellText(const ThermalReportCell& cell) {
    if (const auto* number = std::get_if<double>(&cell)) {
        return numberText(*number);
    }
    if (const auto* whole = std::get_if<std::int64_t>(&cell)) {
        return std::to_string(*whole);
    }
    if (const auto* text = std::get_if<std::string>(&cell)) {
        return *text;
    }
    return std::string();
}

// A row shorter than the headers yields a default cell here instead of a read past its end.
ThermalReportCell _cell(const ThermalReportRow& row, std::size_t index) {
    return index < row.size() ? row[index] : ThermalReportCell{};
}

// Totals and closing figures stand out among the metrics.
bool _isKeyMetric(std::string_view label) {
    static const std::array<std::string_view, 5> kWords = {"total", "net", "expected",
                                                           "outstanding", "closing"};
    const std::u32string text = toCodePoints(toLower(label));
    std::u32string word;
    const auto matches = [&] {
        const std::string current = fromCodePoints(word);
        for (std::string_view key : kWords) {
            if (current == key) {
                return true;
            }
        }
        return false;
    };
    for (const char32_t c : text) {
        const bool wordChar =
            c >= 0x80 || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_';
        if (wordChar) {
            word.push_back(c);
        } else {
            if (matches()) {
                return true;
            }
            word.clear();
        }
    }
    // The last word has no separator behind it, so it is tested after the loop.
    return matches();
}

}  // namespace

std::vector<ThermalReportLine> ThermalReportLayout::build(const std::vector<std::string>& headers,
                                                          std::string_view subtitle,
                                                          const std::vector<ThermalReportRow>& rows,
                                                          std::string_view title, int width) {
    // The builder casts the width to an unsigned size, so the range must be checked before one is
    // created.
    if (width < 24 || width > 48) {
        throw std::invalid_argument("width must lie in 24..48");
    }
    if (headers.size() < 2) {
        throw std::invalid_argument("Report needs columns");
    }
    ThermalReportBuilder out(width);
    out.wrapped(toUpper(title), true);
    out.wrapped(subtitle);
    out.rule('=');
    // The compact form needs exactly two headers, "metric" and "value" in any letter case; other
    // tables are printed as records.
    const bool metric = headers.size() == 2 && toLower(headers.front()) == "metric" &&
                        toLower(headers.back()) == "value";
    if (rows.empty()) {
        out.wrapped("No report data");
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const ThermalReportRow& row = rows[k];
        if (metric) {
            const std::string label = _cellText(_cell(row, 0));
            out.pair(label, _cell(row, 1), _isKeyMetric(label));
            continue;
        }
        // The dashed rule goes between records only, since the first one already follows the '='
        // rule.
        if (k > 0) {
            out.rule('-');
        }
        // The first column heads its record in bold with a number from 1: the third row under
        // "Bill" starts with "3. Bill:".
        out.pair(std::to_string(k + 1) + ". " + headers[0], _cell(row, 0), true);
        for (std::size_t c = 1; c < headers.size(); ++c) {
            out.pair(headers[c], _cell(row, c));
        }
    }
    out.rule('=');
    // With no rows this still prints, as "0 records | End of report" below the notice that there
    // is no data.
    out.wrapped(std::to_string(rows.size()) + " " + (metric ? "metrics" : "records") +
                " | End of report");
    return out.take();
}

}  // namespace lumbrisk
