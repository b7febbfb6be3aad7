/*
 * Fills a designed template with the tokens and rows of one document and writes the placed
 * elements out as JSON. Each build normalises the template, measures how far its tables outgrow
 * their boxes, shifts the elements below by that much and only then renders into a Page, which
 * collects the output and grows the height. Measuring and rendering must work from the same rows,
 * or a table runs into what follows it. Bills and stock reports have their own path through these
 * steps; the other documents share fillDocument. No state is kept between calls.
 */
#include "printing/core/billing_designer_document_builder.h"

#include <algorithm>
#include <cmath>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/core/billing_receipt_sections.h"
#include "printing/core/custom_receipt_template.h"
#include "printing/core/receipt_layout.h"

namespace lumbrisk {
namespace {

using Builder = BillingDesignerDocumentBuilder;

// The space Page leaves below an element's bottom edge when that element raises the page height.
constexpr double kBillMargin = 24;
constexpr double kDocumentMargin = 12;
// Row keys for a ready-made receipt line. A row with the text key can print as one line across the
// full width instead of as cells, in bold when the other key holds "true".
constexpr const char* kReceiptText = "__receiptText";
constexpr const char* kReceiptBold = "__receiptBold";

// Normalised elements always carry these as numbers and texts.
double number(const Json& element, const char* key) {
    // at() throws on a missing key and get on a wrong type, so a raw template element must go
    // through normalizeElement first.
    return element.at(key).get<double>();
}
std::string text(const Json& element, const char* key) {
    return element.at(key).get<std::string>();
}
double bottom(const Json& element) {
    return number(element, "y") + number(element, "h");
}

// The first match wins. nullptr means the key is absent, which is not the same as an empty value,
// and the pointer is good only as long as the row lives.
const std::string* rowValue(const DesignRow& row, std::string_view key) {
    for (const auto& [k, v] : row) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

// Only these types have tokens replaced; the text of other elements goes out untouched.
bool fillsText(const std::string& type) {
    return type == "text" || type == "field" || type == "qrcode";
}

// The element as the output carries it: its text filled where the type
// shows one.
Json filled(Json element, const DesignTokens& tokens, const DesignTokens& overlay = {}) {
    // The overlay holds the values of one row beside the document's tokens. It stays empty except
    // for the repeated elements of a bill.
    if (fillsText(text(element, "type"))) {
        element["text"] =
            CustomReceiptTemplate::_applyCustomBillTokens(text(element, "text"), tokens, overlay);
    }
    return element;
}

// Page size and normalised elements of one template, still in template order and at their template
// positions.
struct Decoded {
    double pageWidth = 0;
    double pageHeight = 0;
    Json elements = Json::array();
};

Decoded decodeTemplate(std::string_view templateJson) {
    const Json templateMap = BillingPrintDesignTemplate::decode(templateJson);
    Decoded decoded;
    decoded.pageWidth = number(templateMap, "pageWidth");
    decoded.pageHeight = number(templateMap, "pageHeight");
    for (const Json& element : templateMap.at("elements")) {
        decoded.elements.push_back(BillingPrintDesignTemplate::normalizeElement(element));
    }
    return decoded;
}

// The output of one document and its growing page height.
class Page {
public:
    Page(double height, double margin) : _height(height), _margin(margin) {}

    // The page only grows here. At height 600 with margin 24, a bottom edge of 590 raises it to
    // 614, while one of 500 changes nothing.
    void raiseTo(double bottomEdge, double margin) {
        _height = std::max(_height, bottomEdge + margin);
    }
    // The element must have y and h, and its bottom edge is read before it is moved into the list.
    void append(Json element) {
        raiseTo(bottom(element), _margin);
        _elements.push_back(std::move(element));
    }
    // Appended without raising the page.
    void appendOnly(Json element) { _elements.push_back(std::move(element)); }

    static Json textCell(double x, double y, double w, double h, const std::string& value,
                         double fontSize, const std::string& align, bool bold,
                         const std::string& color) {
        Json cell = Json::object();
        cell["type"] = "text";
        cell["x"] = x;
        cell["y"] = y;
        cell["w"] = w;
        cell["h"] = h;
        cell["text"] = value;
        cell["fontSize"] = fontSize;
        cell["align"] = align;
        cell["bold"] = bold;
        cell["color"] = color;
        return cell;
    }
    // The returned function holds a pointer to this page and must not outlive it. Cells go through
    // append, so each one can raise the height.
    Builder::AddText addText() {
        return
            [this](double x, double y, double w, double h, const std::string& value,
                   double fontSize, const std::string& align, bool bold, const std::string& color) {
                append(textCell(x, y, w, h, value, fontSize, align, bold, color));
            };
    }

    double height() const { return _height; }
    void setHeight(double height) { _height = height; }
    const Json& elements() const { return _elements; }
    // Moves the elements out, so call it last, after any use of elements(). The height is not
    // affected.
    Json take() { return std::move(_elements); }

private:
    double _height;
    double _margin;
    Json _elements = Json::array();
};

// The documents other than bills: one table type per row list, every other
// element copied and filled.
struct TableRows {
    // The rows are borrowed: the list must stay alive until fillDocument returns.
    std::string type;
    const std::vector<DesignRow>* rows;
};

std::string fillDocument(std::string_view templateJson, const DesignTokens& tokens,
                         const std::vector<TableRows>& tables,
                         const std::set<std::string>& hiddenElementIds = {}) {
    const Decoded decoded = decodeTemplate(templateJson);
    // Finds the rows by element type, first entry first; nullptr marks an element that is not a
    // row table.
    const auto rowsFor = [&](const Json& element) -> const std::vector<DesignRow>* {
        const std::string type = text(element, "type");
        for (const TableRows& table : tables) {
            if (table.type == type) {
                return table.rows;
            }
        }
        return nullptr;
    };
    const auto hidden = [&](const Json& element) {
        return hiddenElementIds.count(text(element, "id")) > 0;
    };
    // A hidden table reports no growth, so the elements below keep their template place. Its box
    // is left empty, not closed up.
    const Json moved = Builder::_applyDynamicLayoutOffsets(decoded.elements, [&](const Json& e) {
        const auto* rows = rowsFor(e);
        return rows == nullptr || hidden(e) ? 0.0 : Builder::_tableOverflow(e, rows->size());
    });
    Page page(decoded.pageHeight, kDocumentMargin);
    for (const Json& element : moved) {
        if (hidden(element)) {
            continue;
        }
        if (const auto* rows = rowsFor(element)) {
            // Drawn cells have raised the page already; the returned bottom edge also counts for a
            // table that has no columns to draw.
            const double tableBottom =
                Builder::_renderConfiguredTable(page.addText(), element, *rows);
            page.raiseTo(tableBottom, kDocumentMargin);
            continue;
        }
        page.append(filled(element, tokens));
    }
    const double height = page.height();
    return Builder::_encodeDocument(page.take(), height, decoded.pageWidth);
}

// Text order of UTF-16 code units, so names sort as the token screens list
// them.
std::u16string utf16Units(std::string_view value) {
    std::u16string units;
    // Code points from 0x10000 up are split into two units: U+1F600 leaves 0xF600, which gives
    // 0xD83D and 0xDE00. Such a name sorts before one starting with U+FF01, the reverse of plain
    // code point order.
    for (const char32_t cp : toCodePoints(value)) {
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    return units;
}

}  // namespace

std::string BillingDesignerDocumentBuilder::_designMoney(double value) {
    return fixed(r2(value), 2);
}

std::string BillingDesignerDocumentBuilder::_designCompact(double value) {
    return ReceiptLayout::_compactMoney(value);
}

Json BillingDesignerDocumentBuilder::_applyDynamicLayoutOffsets(
    const Json& elements, const std::function<double(const Json&)>& overflow) {
    // All growth is measured on the unmoved elements first, so the result does not depend on their
    // order in the list and no shift is counted twice.
    std::vector<std::pair<double, double>> grown;  // template bottom, overflow
    grown.reserve(elements.size());
    for (const Json& element : elements) {
        grown.emplace_back(bottom(element), overflow(element));
    }
    Json moved = Json::array();
    for (const Json& element : elements) {
        const double top = number(element, "y");
        double offset = 0;
        for (const auto& [edge, growth] : grown) {
            // Only elements that end at or above this one's top push it down, and their growths
            // add up. When a table from 100 to 160 grows by 40, an element at 160 moves to 200,
            // while one beside the table at 150 stays.
            if (edge <= top) {
                offset += growth;
            }
        }
        Json copy = element;
        copy["y"] = top + offset;
        moved.push_back(std::move(copy));
    }
    return moved;
}

double BillingDesignerDocumentBuilder::_tableOverflow(const Json& element, std::size_t rowCount) {
    // The added 1 is the header row. Five rows of 20 need 120, so a box of 80 overflows by 40. A
    // table with room to spare gives 0 and pulls nothing up.
    const double needed = number(element, "rowHeight") * (static_cast<double>(rowCount) + 1);
    return std::max(0.0, needed - number(element, "h"));
}

std::vector<BillingDesignerDocumentBuilder::TableCell>
BillingDesignerDocumentBuilder::_tableCellsForElement(const Json& element) {
    const Json columns = BillingPrintDesignTemplate::tableColumnsForElement(element);
    const double x = number(element, "x");
    const double w = number(element, "w");
    std::vector<TableCell> cells;
    double start = x;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Json& column = columns[i];
        // Widths are shares of the table width, and the last column takes what is left, so small
        // errors in the shares leave no gap at the right edge. With x 10, w 200 and shares 0.5 and
        // 0.3, the columns start at 10, 110 and 170, and the last is 40 wide.
        const double width =
            i + 1 == columns.size() ? x + w - start : jsonField(column, "width").get<double>() * w;
        TableCell cell;
        const Json& key = jsonField(column, "key");
        const Json& label = jsonField(column, "label");
        const Json& align = jsonField(column, "align");
        cell.key = key.is_string() ? key.get<std::string>() : std::string();
        cell.label = label.is_string() ? label.get<std::string>() : std::string();
        cell.align = align.is_string() ? align.get<std::string>() : std::string("left");
        cell.x = start;
        // Earlier shares may use up the whole width, so a cell is kept at least 1 wide. start
        // moves on by the unclamped width, which leaves the other columns where the template puts
        // them.
        cell.w = std::max(1.0, width);
        cells.push_back(std::move(cell));
        start += width;
    }
    return cells;
}

// Draws a bold header at the element's y and the rows below it, one rowHeight each, and returns
// the bottom edge for the caller to pass to raiseTo. All drawing goes through addText, so the
// table knows nothing of the page.
double BillingDesignerDocumentBuilder::_renderConfiguredTable(const AddText& addText,
                                                              const Json& element,
                                                              const std::vector<DesignRow>& rows,
                                                              bool receiptSections) {
    const std::vector<TableCell> cells = _tableCellsForElement(element);
    const double x = number(element, "x");
    const double y = number(element, "y");
    const double w = number(element, "w");
    const double rowHeight = number(element, "rowHeight");
    const double fontSize = number(element, "fontSize");
    const std::string color = text(element, "color");
    for (const TableCell& cell : cells) {
        addText(cell.x, y, cell.w, rowHeight, cell.label, fontSize, cell.align, true, color);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DesignRow& row = rows[i];
        const double rowY = y + (static_cast<double>(i) + 1) * rowHeight;
        // Ready-made lines are looked for only when receiptSections is set, as buildBillJson does;
        // otherwise the row prints as cells.
        const std::string* receiptText = receiptSections ? rowValue(row, kReceiptText) : nullptr;
        if (receiptText != nullptr) {
            const std::string* bold = rowValue(row, kReceiptBold);
            addText(x, rowY, w, rowHeight, *receiptText, fontSize, "left",
                    bold != nullptr && *bold == "true", color);
            continue;
        }
        for (const TableCell& cell : cells) {
            // A column whose key the row lacks still gets a cell, with empty text.
            const std::string* value = rowValue(row, cell.key);
            addText(cell.x, rowY, cell.w, rowHeight, value != nullptr ? *value : std::string(),
                    fontSize, cell.align, false, color);
        }
    }
    return y + (static_cast<double>(rows.size()) + 1) * rowHeight;
}

std::string BillingDesignerDocumentBuilder::_encodeDocument(Json elements, double pageHeight,
                                                            double pageWidth) {
    Json document = Json::object();
    document["pageWidth"] = pageWidth;
    document["pageHeight"] = pageHeight;
    document["elements"] = std::move(elements);
    return writeJson(document, JsonStyle::Indented);
}

// The template decides how the rows print: in an itemsTable, or by repeating the elements marked
// billItems down a billItemsArea. Growth is worked out for both, then the fixed elements, the
// repeated rows and, where needed, a QR block are added in that order.
std::string BillingDesignerDocumentBuilder::buildBillJson(
    const DesignTokens& tokens, const std::vector<DesignRow>& rows,
    const std::optional<std::string>& qrPayload, std::string_view templateJson) {
    const Decoded decoded = decodeTemplate(templateJson);
    const Json& elements = decoded.elements;
    const bool hasQrElement = std::any_of(elements.begin(), elements.end(), [](const Json& e) {
        return text(e, "type") == "qrcode";
    });
    const auto isRepeat = [](const Json& e) { return text(e, "repeatMode") == "billItems"; };

    // Ready-made lines in the items area use the largest font among the repeated elements, but at
    // least 10. The same size sets where they wrap, so wrapping and printing agree.
    double rowFontSize = 10;
    bool hasRepeat = false;
    for (const Json& element : elements) {
        if (isRepeat(element)) {
            hasRepeat = true;
            rowFontSize = std::max(rowFontSize, number(element, "fontSize"));
        }
    }

    // Receipt text rows wrapped to the element's line width, one row per line.
    const auto receiptRowsFor = [&](const Json& element, std::optional<double> fontSize) {
        // A character is counted as 0.65 of the font size: a width of 270 at size 10 gives 270 /
        // 6.5 = 41.5, so 41 per line. The cap of 1e6 keeps the cast to int in range, even for an
        // infinite quotient from font size 0. A result below 1, or not a number, becomes 1.
        const double f = fontSize.value_or(number(element, "fontSize"));
        const double fit = std::floor(number(element, "w") / (f * 0.65));
        const int width = fit >= 1 ? static_cast<int>(std::min(fit, 1e6)) : 1;
        std::vector<DesignRow> out;
        for (const DesignRow& row : rows) {
            const std::string* receiptText = rowValue(row, kReceiptText);
            // Rows without ready-made text pass through whole. A wrapped one becomes several rows,
            // each with the bold mark of its source.
            if (receiptText == nullptr) {
                out.push_back(row);
                continue;
            }
            const std::string* bold = rowValue(row, kReceiptBold);
            const std::string boldText = bold != nullptr ? *bold : "false";
            for (std::string& line : BillingReceiptSections::wrap(*receiptText, width)) {
                out.push_back({{kReceiptText, std::move(line)}, {kReceiptBold, boldText}});
            }
        }
        return out;
    };

    const auto itemsAreaOverflow = [&](const Json& area) {
        if (rows.empty() || !hasRepeat) {
            return 0.0;
        }
        // One row reaches from the area's top to the lowest repeated element, and each further row
        // adds rowHeight. With a depth of 18, five rows of 20 and a box of 60, the overflow is 18
        // + 80 - 60 = 38.
        double lowest = number(area, "y");
        for (const Json& element : elements) {
            if (isRepeat(element)) {
                lowest = std::max(lowest, bottom(element));
            }
        }
        const double count = static_cast<double>(receiptRowsFor(area, rowFontSize).size());
        return std::max(0.0, (lowest - number(area, "y")) +
                                 (count - 1) * number(area, "rowHeight") - number(area, "h"));
    };

    const Json moved = _applyDynamicLayoutOffsets(elements, [&](const Json& e) {
        const std::string type = text(e, "type");
        if (type == "itemsTable") {
            // Counts rows after wrapping, since one long text takes several. Rendering wraps again
            // with the same font and width, and the shift changes only y, so both get the same
            // count.
            return _tableOverflow(e, receiptRowsFor(e, std::nullopt).size());
        }
        if (type == "billItemsArea") {
            return itemsAreaOverflow(e);
        }
        return 0.0;
    });

    // These pointers lead into moved, which is const and lives to the end of the method. The first
    // area found sets the origin of the rows.
    const Json* area = nullptr;
    std::vector<const Json*> repeats;
    for (const Json& element : moved) {
        if (area == nullptr && text(element, "type") == "billItemsArea") {
            area = &element;
        }
        if (isRepeat(element)) {
            repeats.push_back(&element);
        }
    }

    Page page(decoded.pageHeight, kBillMargin);
    for (const Json& element : moved) {
        const std::string type = text(element, "type");
        // The area is only a frame, and the repeated elements are printed row by row further down,
        // so neither goes out here.
        if (type == "billItemsArea" || isRepeat(element)) {
            continue;
        }
        if (type == "itemsTable") {
            const double tableBottom = _renderConfiguredTable(
                page.addText(), element, receiptRowsFor(element, std::nullopt), true);
            page.raiseTo(tableBottom, kBillMargin);
            continue;
        }
        page.append(filled(element, tokens));
    }

    // Both are needed: the area gives the origin and the step between rows, the repeated elements
    // the content.
    if (area != nullptr && !repeats.empty()) {
        const double areaX = number(*area, "x");
        const double areaY = number(*area, "y");
        const double areaW = number(*area, "w");
        const double rowHeight = number(*area, "rowHeight");
        const std::vector<DesignRow> areaRows = receiptRowsFor(*area, rowFontSize);
        for (std::size_t j = 0; j < areaRows.size(); ++j) {
            const DesignRow& row = areaRows[j];
            // The first row keeps its designed position and each later one sits a rowHeight lower:
            // at 20, the third row moves down by 40.
            const double shift = static_cast<double>(j) * rowHeight;
            if (const std::string* receiptText = rowValue(row, kReceiptText)) {
                const std::string* bold = rowValue(row, kReceiptBold);
                page.append(Page::textCell(areaX, areaY + shift, areaW, rowHeight, *receiptText,
                                           rowFontSize, "left", bold != nullptr && *bold == "true",
                                           kTextColor));
                continue;
            }
            for (const Json* repeat : repeats) {
                Json copy = *repeat;
                // repeatMode only steers this builder, so the printed copies go out without it.
                copy.erase("repeatMode");
                copy["y"] = number(copy, "y") + shift;
                page.append(filled(std::move(copy), tokens, row));
            }
        }
    }

    // The block is added only for a payload that is not blank, and only when the template places
    // no qrcode of its own, so this step never adds a second one.
    const std::string payload = qrPayload ? trim(*qrPayload) : std::string();
    if (!payload.empty() && !hasQrElement) {
        const double width = decoded.pageWidth;
        // 34 percent of the page width, at most 124. A page 300 wide gets a code of 102 starting
        // at x 99; one 400 wide would get 136 and is held to 124.
        const double size = std::min(0.34 * width, 124.0);
        const double top = page.height();
        Json qr = Json::object();
        qr["type"] = "qrcode";
        qr["x"] = (width - size) / 2;
        qr["y"] = top + 8;
        qr["w"] = size;
        qr["h"] = size;
        qr["text"] = payload;
        page.appendOnly(std::move(qr));
        // The caption sits inside the block: the page ends at the block's own
        // bottom, not below the caption's margin.
        page.appendOnly(Page::textCell(16, top + 8 + size + 8, width - 32, 20, kScanToPay, 10,
                                       "center", true, kTextColor));
        // The caption ends at top + size + 36, which leaves 6 below it.
        page.raiseTo(top + size + 42, 0);
    }

    const double height = page.height();
    return _encodeDocument(page.take(), height, decoded.pageWidth);
}

// Both row lists have the same type and the exchange rows come first, so swapped arguments would
// still compile.
std::string BillingDesignerDocumentBuilder::buildSalesReturnJson(
    const std::vector<DesignRow>& exchangeRows, const std::vector<DesignRow>& returnRows,
    std::string_view templateJson, const DesignTokens& tokens,
    const std::set<std::string>& hiddenElementIds) {
    return fillDocument(templateJson, tokens,
                        {{"returnItemsTable", &returnRows}, {"exchangeItemsTable", &exchangeRows}},
                        hiddenElementIds);
}

std::string BillingDesignerDocumentBuilder::buildKotJson(const std::vector<DesignRow>& rows,
                                                         std::string_view templateJson,
                                                         const DesignTokens& tokens) {
    return fillDocument(templateJson, tokens, {{"kotItemsTable", &rows}});
}

std::string BillingDesignerDocumentBuilder::buildGtcJson(
    const std::vector<BillingGtcStockPrintRow>& rows, std::string_view templateJson,
    const DesignTokens& tokens) {
    std::vector<DesignRow> tableRows;
    tableRows.reserve(rows.size());
    for (const BillingGtcStockPrintRow& row : rows) {
        // Cells look their values up by these keys, so they must match the column keys of the
        // gtcTable element; a column with another key prints empty.
        tableRows.push_back({{"productName", toUpper(row.productName)},
                             {"godownOpening", row.godownOpening},
                             {"outgoing", row.outgoing},
                             {"godownClosing", row.godownClosing}});
    }
    return fillDocument(templateJson, tokens, {{"gtcTable", &tableRows}});
}

std::string BillingDesignerDocumentBuilder::buildTokenReceiptJson(
    const std::vector<DesignTokenLine>& lines, std::string_view templateJson,
    const DesignTokens& tokens) {
    std::vector<DesignRow> tableRows;
    tableRows.reserve(lines.size());
    for (const DesignTokenLine& line : lines) {
        // The amount is the line's price, rounded to two decimals; the quantity is not multiplied
        // in here.
        tableRows.push_back({{"item", line.name},
                             {"qty", std::to_string(line.quantity)},
                             {"amount", _designMoney(line.price)}});
    }
    return fillDocument(templateJson, tokens, {{"tokenItemsTable", &tableRows}});
}

std::string BillingDesignerDocumentBuilder::buildTokenSummaryJson(
    const std::map<std::string, std::int64_t>& counts, std::string_view templateJson,
    const DesignTokens& tokens) {
    // Holds the sort keys, so they are worked out once per name and not in each comparison. count
    // points into the caller's map.
    struct Entry {
        std::u16string folded;
        std::u16string name;
        const std::pair<const std::string, std::int64_t>* count;
    };
    std::vector<Entry> entries;
    entries.reserve(counts.size());
    for (const auto& count : counts) {
        entries.push_back({utf16Units(toLower(count.first)), utf16Units(count.first), &count});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Case is ignored first and the exact name breaks ties: "apple" comes before "Banana", and
        // "Tea" before "tea".
        return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
    });
    std::vector<DesignRow> tableRows;
    tableRows.reserve(entries.size());
    for (const Entry& entry : entries) {
        tableRows.push_back(
            {{"item", entry.count->first}, {"qty", std::to_string(entry.count->second)}});
    }
    return fillDocument(templateJson, tokens, {{"tokenSummaryTable", &tableRows}});
}

// The order of steps matters: drop the template's footer, push the closing elements below the
// tables, sort, shift, render, and then set a fixed footer under whatever ended up lowest.
std::string BillingDesignerDocumentBuilder::buildStockReportJson(
    const std::vector<BillingStockPrintRow>& rows, std::string_view templateJson,
    const DesignTokens& tokens) {
    const Decoded decoded = decodeTemplate(templateJson);

    Json kept = Json::array();
    for (const Json& element : decoded.elements) {
        const std::string value = text(element, "text");
        // The footer is known by its id, its token or its exact text. It is dropped because a new
        // one is placed at the end.
        if (text(element, "id") == "footer" || value == "{footer}" || value == kStockFooter) {
            continue;
        }
        kept.push_back(element);
    }

    bool hasTable = false;
    double tablesBottom = 0;
    for (const Json& element : kept) {
        if (text(element, "type") == "stockTable") {
            hasTable = true;
            tablesBottom = std::max(tablesBottom, bottom(element));
        }
    }
    if (hasTable) {
        for (Json& element : kept) {
            const std::string id = text(element, "id");
            const std::string value = text(element, "text");
            // -1 means the element keeps its place. The others must start below the tables in the
            // template, or the shift would not treat them as below and a growing table would run
            // over them. With a table bottom of 300, "printed" at 290 moves to 326, but at 400 it
            // stays.
            double least = -1;
            if (id == "printed") {
                least = tablesBottom + 26;
            } else if (id == "line_bottom") {
                least = tablesBottom + 12;
            } else if (value.find("{footer}") != std::string::npos ||
                       value.find("{printed_at}") != std::string::npos) {
                least = tablesBottom + 52;
            }
            if (least >= 0) {
                element["y"] = std::max(number(element, "y"), least);
            }
        }
    }
    // Sorted after the pushes above, since those change y. The stable sort keeps template order
    // for elements at the same height.
    std::vector<Json> ordered(kept.begin(), kept.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Json& a, const Json& b) { return number(a, "y") < number(b, "y"); });

    const auto nativeRows = [](const Json& element) {
        // Only a real JSON true counts, not a number or a text.
        return jsonField(element, "stockNativeRows") == true;
    };
    const double count = static_cast<double>(rows.size());
    const Json moved = _applyDynamicLayoutOffsets(Json(ordered), [&](const Json& e) {
        if (text(e, "type") != "stockTable") {
            return 0.0;
        }
        if (nativeRows(e)) {
            // Unlike _tableOverflow this may be negative, so a short table draws the elements
            // below it up. Three rows of 20 in a box of 200 give 80 - 200 = -120.
            return number(e, "rowHeight") * (count + 1) - number(e, "h");
        }
        return _tableOverflow(e, rows.size());
    });

    std::vector<DesignRow> tableRows;
    tableRows.reserve(rows.size());
    for (const BillingStockPrintRow& row : rows) {
        tableRows.push_back({{"productName", row.productName},
                             {"opening", row.opening},
                             {"received", row.received},
                             {"sale", row.sale},
                             {"closing", row.closing}});
    }

    // Starts at 0 and not at the template's page height, so the content alone decides how long the
    // page is.
    Page page(0, kDocumentMargin);
    for (const Json& element : moved) {
        if (text(element, "type") != "stockTable") {
            page.append(filled(element, tokens));
            continue;
        }
        const double tableBottom = _renderConfiguredTable(page.addText(), element, tableRows);
        page.raiseTo(tableBottom, 24);
        if (!nativeRows(element)) {
            continue;
        }
        const double rowHeight = number(element, "rowHeight");
        // One rule closes the header and one each row, on the last unit of its height: with y 100
        // and rowHeight 20 they sit at 119, 139 and so on. The table has already raised the page,
        // so they need not.
        for (std::size_t k = 1; k <= rows.size() + 1; ++k) {
            Json rule = Json::object();
            rule["type"] = "line";
            rule["x"] = number(element, "x");
            rule["y"] = number(element, "y") + static_cast<double>(k) * rowHeight - 1;
            rule["w"] = number(element, "w");
            rule["h"] = 1.0;
            rule["strokeWidth"] = 1.0;
            rule["color"] = kTextColor;
            page.appendOnly(std::move(rule));
        }
    }

    // Measured from the elements themselves, because page.height() includes margins and would set
    // the footer too low.
    double lowest = 0;
    for (const Json& element : page.elements()) {
        lowest = std::max(lowest, bottom(element));
    }
    Json footer = Json::object();
    footer["id"] = "footer";
    footer["type"] = "text";
    footer["x"] = 12.0;
    footer["y"] = lowest + 8;
    footer["w"] = decoded.pageWidth - 24;
    footer["h"] = 24.0;
    footer["text"] = kStockFooter;
    footer["fontSize"] = 14.0;
    footer["align"] = "center";
    footer["bold"] = false;
    footer["color"] = kTextColor;
    page.appendOnly(std::move(footer));
    // The footer runs from lowest + 8 to lowest + 32, which leaves 12 below it.
    page.raiseTo(lowest + 44, 0);

    const double height = page.height();
    return _encodeDocument(page.take(), height, decoded.pageWidth);
}

}  // namespace lumbrisk
