/*
 * Turns billing print designs, held as JSON text, into a complete and bounded element form, and
 * supplies the built-in designs for 58 mm and 80 mm paper. Text comes in through decode, which
 * parses it, falls back to the built-in bill when it can't be read, and normalises the result;
 * encode normalises again before writing, so missing fields are filled and numbers stay in range
 * whichever way a map was made. The 58 mm designs are fixed texts, and their 80 mm forms come from
 * scaling the decoded map by page width. The current stock report is the exception, laid out
 * separately for each width. State is limited to constants and to texts built once inside the
 * default functions.
 */
#include "printing/core/billing_print_design_template.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/ids.h"
#include "core/number_text.h"
#include "core/text.h"
#include "printing/core/stock_report_layout.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

// Stands in for any colour that isn't six hex digits, for both the text colour and the border
// colour.
constexpr const char* kDefaultColor = "#111820";

// The fifteen element types with the text an element of the type shows when
// it has none.
struct ElementType {
    // The exact, case-sensitive type name as it is stored in a template's "type" field.
    std::string_view name;
    // Used when an element has no text of its own; empty for types such as line and box.
    std::string_view defaultText;
};
// A type absent from this list is normalised to "text", so a new type must be added here before it
// can survive decode or encode. The array size is written out and has to grow with it.
constexpr std::array<ElementType, 15> kElementTypes = {{
    {"text", "Custom text"},
    {"field", "{total}"},
    {"image", ""},
    {"qrcode", "{qr_data}"},
    {"line", ""},
    {"box", ""},
    {"billItemsArea", "Bill items area"},
    {"itemsTable", "Items"},
    {"stockTable", "Stock report"},
    {"returnItemsTable", "Return items"},
    {"exchangeItemsTable", "Exchange items"},
    {"kotItemsTable", "KOT items"},
    {"gtcTable", "GTC table"},
    {"tokenItemsTable", "Token items"},
    {"tokenSummaryTable", "Token summary"},
}};

// The types that carry columns. Each name must also appear in kElementTypes, or normalisation
// turns it into "text" before this list is consulted, and needs a branch in _defaultTableColumns,
// or its columns come out empty.
constexpr std::array<std::string_view, 8> kTableTypes = {
    "itemsTable",    "stockTable", "returnItemsTable", "exchangeItemsTable",
    "kotItemsTable", "gtcTable",   "tokenItemsTable",  "tokenSummaryTable",
};

// Compares exactly, so callers pass a type that has been through _normalizeType.
bool isTable(std::string_view normalizedType) {
    for (const auto type : kTableTypes) {
        if (type == normalizedType) {
            return true;
        }
    }
    return false;
}

// Builds one column entry with the four fields that _normalizeTableColumns later reads as
// fallbacks. The width is a fraction, and the widths of one table are meant to sum to 1.
Json column(const char* key, const char* label, double width, const char* align) {
    Json c = Json::object();
    c["key"] = key;
    c["label"] = label;
    c["width"] = width;
    c["align"] = align;
    return c;
}

// The fixed 58 mm texts of the built-in templates: compact elements, whole
// numbers, keys that normalisation fills in left out.
constexpr std::string_view kBill58 = R"json({
  "pageWidth": 384,
  "pageHeight": 680,
  "elements": [
    {"id":"shop","type":"text","x":18,"y":16,"w":348,"h":32,"text":"{shop_name}","fontSize":18,"bold":true,"align":"center"},
    {"id":"address","type":"text","x":18,"y":50,"w":348,"h":28,"text":"{address}","fontSize":10,"align":"center"},
    {"id":"mobile","type":"text","x":18,"y":76,"w":348,"h":24,"text":"Mobile: {mobile}","fontSize":10,"align":"center"},
    {"id":"line_top","type":"line","x":12,"y":106,"w":360,"h":1},
    {"id":"title","type":"text","x":16,"y":116,"w":180,"h":24,"text":"{title} #{bill_no}","fontSize":12,"bold":true,"align":"left"},
    {"id":"slot","type":"text","x":210,"y":116,"w":156,"h":24,"text":"{slot}","fontSize":12,"bold":true,"align":"right"},
    {"id":"datetime","type":"text","x":16,"y":142,"w":350,"h":22,"text":"{date} {time}","fontSize":10,"align":"left"},
    {"id":"party","type":"text","x":16,"y":164,"w":350,"h":22,"text":"Party: {party}","fontSize":10,"align":"left"},
    {"id":"line_items","type":"line","x":12,"y":192,"w":360,"h":1},
    {"id":"items","type":"itemsTable","x":16,"y":202,"w":350,"h":260,"fontSize":10,"rowHeight":22},
    {"id":"line_total","type":"line","x":12,"y":486,"w":360,"h":1},
    {"id":"subtotal","type":"text","x":16,"y":500,"w":350,"h":22,"text":"Subtotal  {subtotal}","fontSize":11,"align":"right"},
    {"id":"discount","type":"text","x":16,"y":524,"w":350,"h":22,"text":"Discount  {discount}","fontSize":11,"align":"right"},
    {"id":"tax","type":"text","x":16,"y":548,"w":350,"h":22,"text":"Tax  {total_tax}","fontSize":11,"align":"right"},
    {"id":"total","type":"text","x":16,"y":574,"w":350,"h":30,"text":"TOTAL  {payable}","fontSize":16,"bold":true,"align":"right"},
    {"id":"status","type":"text","x":16,"y":610,"w":350,"h":28,"text":"{payment_status}","fontSize":12,"bold":true,"align":"center"},
    {"id":"footer","type":"text","x":16,"y":640,"w":350,"h":24,"text":"{footer}","fontSize":10,"align":"center"}
  ]
}
)json";

// Same geometry as kBill58; the differences are the fixed "ESTIMATE" title and the "PAYABLE" label
// on the total. A layout change to the bill has to be repeated here if the two are to stay alike.
constexpr std::string_view kEstimate58 = R"json({
  "pageWidth": 384,
  "pageHeight": 680,
  "elements": [
    {"id":"shop","type":"text","x":18,"y":16,"w":348,"h":32,"text":"{shop_name}","fontSize":18,"bold":true,"align":"center"},
    {"id":"address","type":"text","x":18,"y":50,"w":348,"h":28,"text":"{address}","fontSize":10,"align":"center"},
    {"id":"mobile","type":"text","x":18,"y":76,"w":348,"h":24,"text":"Mobile: {mobile}","fontSize":10,"align":"center"},
    {"id":"line_top","type":"line","x":12,"y":106,"w":360,"h":1},
    {"id":"title","type":"text","x":16,"y":116,"w":180,"h":24,"text":"ESTIMATE #{bill_no}","fontSize":12,"bold":true,"align":"left"},
    {"id":"slot","type":"text","x":210,"y":116,"w":156,"h":24,"text":"{slot}","fontSize":12,"bold":true,"align":"right"},
    {"id":"datetime","type":"text","x":16,"y":142,"w":350,"h":22,"text":"{date} {time}","fontSize":10,"align":"left"},
    {"id":"party","type":"text","x":16,"y":164,"w":350,"h":22,"text":"Party: {party}","fontSize":10,"align":"left"},
    {"id":"line_items","type":"line","x":12,"y":192,"w":360,"h":1},
    {"id":"items","type":"itemsTable","x":16,"y":202,"w":350,"h":260,"fontSize":10,"rowHeight":22},
    {"id":"line_total","type":"line","x":12,"y":486,"w":360,"h":1},
    {"id":"subtotal","type":"text","x":16,"y":500,"w":350,"h":22,"text":"Subtotal  {subtotal}","fontSize":11,"align":"right"},
    {"id":"discount","type":"text","x":16,"y":524,"w":350,"h":22,"text":"Discount  {discount}","fontSize":11,"align":"right"},
    {"id":"tax","type":"text","x":16,"y":548,"w":350,"h":22,"text":"Tax  {total_tax}","fontSize":11,"align":"right"},
    {"id":"total","type":"text","x":16,"y":574,"w":350,"h":30,"text":"PAYABLE  {payable}","fontSize":16,"bold":true,"align":"right"},
    {"id":"status","type":"text","x":16,"y":610,"w":350,"h":28,"text":"{payment_status}","fontSize":12,"bold":true,"align":"center"},
    {"id":"footer","type":"text","x":16,"y":640,"w":350,"h":24,"text":"{footer}","fontSize":10,"align":"center"}
  ]
}
)json";

// Page height is 840 instead of the bill's 680 because two tables are stacked. Positions are
// absolute: the return table runs from 254 to 474 with its rule at 488, and the exchange table
// from 526 to 666 with its rule at 680. Making one table taller means moving everything below it.
constexpr std::string_view kSalesReturn58 = R"json({
  "pageWidth": 384,
  "pageHeight": 840,
  "elements": [
    {"id":"shop","type":"text","x":18,"y":16,"w":348,"h":32,"text":"{shop_name}","fontSize":18,"bold":true,"align":"center"},
    {"id":"address","type":"text","x":18,"y":50,"w":348,"h":28,"text":"{address}","fontSize":10,"align":"center"},
    {"id":"mobile","type":"text","x":18,"y":76,"w":348,"h":24,"text":"Mobile: {mobile}","fontSize":10,"align":"center"},
    {"id":"line_top","type":"line","x":12,"y":106,"w":360,"h":1},
    {"id":"title","type":"text","x":16,"y":116,"w":220,"h":24,"text":"{title}","fontSize":12,"bold":true,"align":"left"},
    {"id":"meta","type":"text","x":244,"y":116,"w":122,"h":24,"text":"{return_id}","fontSize":11,"bold":true,"align":"right"},
    {"id":"datetime","type":"text","x":16,"y":142,"w":350,"h":22,"text":"{date} {time}","fontSize":10,"align":"left"},
    {"id":"bill","type":"text","x":16,"y":164,"w":350,"h":22,"text":"Original Bill #{bill_no}","fontSize":10,"align":"left"},
    {"id":"party","type":"text","x":16,"y":186,"w":350,"h":22,"text":"Party: {party}","fontSize":10,"align":"left"},
    {"id":"line_return","type":"line","x":12,"y":216,"w":360,"h":1},
    {"id":"return_label","type":"text","x":16,"y":228,"w":350,"h":22,"text":"RETURN ITEMS","fontSize":11,"bold":true,"align":"center"},
    {"id":"return_items","type":"returnItemsTable","x":16,"y":254,"w":350,"h":220,"fontSize":10,"rowHeight":22},
    {"id":"line_exchange","type":"line","x":12,"y":488,"w":360,"h":1},
    {"id":"exchange_label","type":"text","x":16,"y":500,"w":350,"h":22,"text":"EXCHANGE ITEMS","fontSize":11,"bold":true,"align":"center"},
    {"id":"exchange_items","type":"exchangeItemsTable","x":16,"y":526,"w":350,"h":140,"fontSize":10,"rowHeight":22},
    {"id":"line_total","type":"line","x":12,"y":680,"w":360,"h":1},
    {"id":"return_total","type":"text","x":16,"y":694,"w":350,"h":22,"text":"Return Value  {return_total}","fontSize":11,"align":"right"},
    {"id":"exchange_total","type":"text","x":16,"y":718,"w":350,"h":22,"text":"Exchange Total  {exchange_total}","fontSize":11,"align":"right"},
    {"id":"difference","type":"text","x":16,"y":742,"w":350,"h":22,"text":"Difference  {difference_label}","fontSize":11,"bold":true,"align":"right"},
    {"id":"status","type":"text","x":16,"y":770,"w":350,"h":24,"text":"{payment_status}","fontSize":12,"bold":true,"align":"center"},
    {"id":"footer","type":"text","x":16,"y":800,"w":350,"h":22,"text":"{footer}","fontSize":10,"align":"center"}
  ]
}
)json";

// Carries no amounts: the kotItemsTable defaults are item and quantity alone. Rows are slightly
// larger than on the bill, with font 11 and row height 24 against 10 and 22.
constexpr std::string_view kKot58 = R"json({
  "pageWidth": 384,
  "pageHeight": 540,
  "elements": [
    {"id":"shop","type":"text","x":18,"y":16,"w":348,"h":30,"text":"{shop_name}","fontSize":18,"bold":true,"align":"center"},
    {"id":"title","type":"text","x":16,"y":56,"w":352,"h":28,"text":"{title}","fontSize":16,"bold":true,"align":"center"},
    {"id":"slot","type":"text","x":16,"y":90,"w":352,"h":22,"text":"{slot}","fontSize":12,"bold":true,"align":"left"},
    {"id":"datetime","type":"text","x":16,"y":116,"w":352,"h":22,"text":"{date} {time}","fontSize":10,"align":"left"},
    {"id":"line_top","type":"line","x":12,"y":146,"w":360,"h":1},
    {"id":"kot_items","type":"kotItemsTable","x":16,"y":158,"w":350,"h":300,"fontSize":11,"rowHeight":24},
    {"id":"line_bottom","type":"line","x":12,"y":472,"w":360,"h":1},
    {"id":"footer","type":"text","x":16,"y":486,"w":352,"h":22,"text":"{footer}","fontSize":10,"align":"center"}
  ]
}
)json";

// The table ends at 180 + 340 = 520, and the rule at 534 and the total follow it. No columns are
// given, so normalising adds the four gtcTable defaults.
constexpr std::string_view kGtc58 = R"json({
  "pageWidth": 384,
  "pageHeight": 620,
  "elements": [
    {"id":"shop","type":"text","x":18,"y":16,"w":348,"h":30,"text":"{shop_name}","fontSize":18,"bold":true,"align":"center"},
    {"id":"title","type":"text","x":16,"y":56,"w":352,"h":26,"text":"{title}","fontSize":15,"bold":true,"align":"center"},
    {"id":"subtitle","type":"text","x":16,"y":86,"w":352,"h":22,"text":"GODOWN -> COUNTER","fontSize":11,"bold":true,"align":"center"},
    {"id":"gtc_id","type":"text","x":16,"y":114,"w":352,"h":22,"text":"GTC #{gtc_id}","fontSize":10,"align":"left"},
    {"id":"datetime","type":"text","x":16,"y":138,"w":352,"h":22,"text":"{date} {time}","fontSize":10,"align":"left"},
    {"id":"line_top","type":"line","x":12,"y":168,"w":360,"h":1},
    {"id":"gtc_table","type":"gtcTable","x":16,"y":180,"w":352,"h":340,"fontSize":10,"rowHeight":22},
    {"id":"line_total","type":"line","x":12,"y":534,"w":360,"h":1},
    {"id":"total_out","type":"text","x":16,"y":548,"w":352,"h":22,"text":"Total Out  {total_out}","fontSize":11,"bold":true,"align":"right"},
    {"id":"footer","type":"text","x":16,"y":576,"w":352,"h":20,"text":"{footer}","fontSize":9,"align":"center"}
  ]
}
)json";

// The QR code is a 116 by 116 square centred on the 384 wide page: 134 on the left, 116 for the
// code, 134 on the right. It ends at 260, just above the rule at 272.
constexpr std::string_view kTokenReceipt58 = R"json({
  "pageWidth": 384,
  "pageHeight": 620,
  "elements": [
    {"id":"shop","type":"text","x":18,"y":16,"w":348,"h":30,"text":"{shop_name}","fontSize":18,"bold":true,"align":"center"},
    {"id":"datetime","type":"text","x":16,"y":56,"w":352,"h":22,"text":"{date} {time}","fontSize":10,"align":"left"},
    {"id":"title","type":"text","x":16,"y":84,"w":352,"h":24,"text":"TOKEN","fontSize":14,"bold":true,"align":"center"},
    {"id":"token_id","type":"text","x":16,"y":114,"w":352,"h":22,"text":"{token_id}","fontSize":11,"bold":true,"align":"center"},
    {"id":"token_qr","type":"qrcode","x":134,"y":144,"w":116,"h":116,"text":"{qr_data}"},
    {"id":"line_top","type":"line","x":12,"y":272,"w":360,"h":1},
    {"id":"token_items","type":"tokenItemsTable","x":16,"y":284,"w":352,"h":220,"fontSize":10,"rowHeight":22},
    {"id":"line_total","type":"line","x":12,"y":518,"w":360,"h":1},
    {"id":"total","type":"text","x":16,"y":532,"w":352,"h":24,"text":"TOTAL  {total_amount}","fontSize":13,"bold":true,"align":"right"},
    {"id":"footer","type":"text","x":16,"y":566,"w":352,"h":22,"text":"{footer}","fontSize":10,"align":"center"}
  ]
}
)json";

// The table lists item and quantity through its default columns, so the amount appears once, in
// the total line below it.
constexpr std::string_view kTokenSummary58 = R"json({
  "pageWidth": 384,
  "pageHeight": 620,
  "elements": [
    {"id":"shop","type":"text","x":18,"y":16,"w":348,"h":30,"text":"{shop_name}","fontSize":18,"bold":true,"align":"center"},
    {"id":"title","type":"text","x":16,"y":56,"w":352,"h":26,"text":"TOKEN SUMMARY","fontSize":15,"bold":true,"align":"center"},
    {"id":"scope","type":"text","x":16,"y":88,"w":352,"h":22,"text":"{summary_label}","fontSize":10,"align":"left"},
    {"id":"datetime","type":"text","x":16,"y":112,"w":352,"h":22,"text":"{date} {time}","fontSize":10,"align":"left"},
    {"id":"count","type":"text","x":16,"y":136,"w":352,"h":22,"text":"Tokens: {token_count}","fontSize":10,"align":"left"},
    {"id":"line_top","type":"line","x":12,"y":166,"w":360,"h":1},
    {"id":"summary_items","type":"tokenSummaryTable","x":16,"y":178,"w":352,"h":340,"fontSize":10,"rowHeight":22},
    {"id":"line_total","type":"line","x":12,"y":532,"w":360,"h":1},
    {"id":"total","type":"text","x":16,"y":546,"w":352,"h":24,"text":"TOTAL  {total_amount}","fontSize":13,"bold":true,"align":"right"},
    {"id":"footer","type":"text","x":16,"y":580,"w":352,"h":20,"text":"{footer}","fontSize":9,"align":"center"}
  ]
}
)json";

// Kept so that templates saved with this layout are still recognised by
// isBuiltInStockReportTemplate; the default stock report comes from buildStockReportTemplate
// instead. Editing this text would make such saved copies count as custom designs.
constexpr std::string_view kLegacyStockReport58 = R"json({
  "pageWidth": 384,
  "pageHeight": 760,
  "elements": [
    {"id":"title","type":"text","x":16,"y":16,"w":352,"h":28,"text":"{title}","fontSize":16,"bold":true,"align":"center"},
    {"id":"range","type":"text","x":16,"y":48,"w":352,"h":22,"text":"{range_label}","fontSize":10,"align":"left"},
    {"id":"count","type":"text","x":16,"y":72,"w":352,"h":22,"text":"Items: {item_count}","fontSize":10,"align":"left"},
    {"id":"line_top","type":"line","x":12,"y":102,"w":360,"h":1},
    {"id":"stock_table","type":"stockTable","x":16,"y":114,"w":352,"h":560,"fontSize":9,"rowHeight":20},
    {"id":"line_bottom","type":"line","x":12,"y":688,"w":360,"h":1},
    {"id":"printed","type":"text","x":16,"y":700,"w":352,"h":22,"text":"Printed {printed_at}","fontSize":10,"align":"center"},
    {"id":"footer","type":"text","x":16,"y":726,"w":352,"h":20,"text":"{footer}","fontSize":9,"align":"center"}
  ]
}
)json";

// Collects key and value pairs into one object so the element lists below stay readable. A key
// given twice keeps the later value.
Json newTemplateElement(std::initializer_list<std::pair<const char*, Json>> fields) {
    Json element = Json::object();
    for (const auto& [key, value] : fields) {
        element[key] = value;
    }
    return element;
}

// The stock report is built for the paper's page width rather than scaled,
// so its font sizes and row height stay readable on both papers.
std::string buildStockReportTemplate(std::string_view paperSize) {
    // Affects just the column layout requested further down; the sizes and positions depend on
    // width and inner.
    const bool wide = BillingPrintDesignTemplate::normalizePaperSize(paperSize) == "80mm";
    const double width = BillingPrintDesignTemplate::pageWidthForPaperSize(paperSize);
    // Leaves a margin of 12 on each side, matching the x of 12 on every element: 384 gives 360 for
    // 58 mm paper and 576 gives 552 for 80 mm.
    const double inner = width - 24;
    Json elements = Json::array();
    elements.push_back(newTemplateElement({{"id", "title"},
                                           {"type", "text"},
                                           {"x", 12},
                                           {"y", 12},
                                           {"w", inner},
                                           {"h", 28},
                                           {"text", "{title}"},
                                           {"fontSize", 20},
                                           {"bold", true},
                                           {"align", "center"}}));
    elements.push_back(newTemplateElement({{"id", "range"},
                                           {"type", "text"},
                                           {"x", 12},
                                           {"y", 44},
                                           {"w", inner},
                                           {"h", 24},
                                           {"text", "{range_label}"},
                                           {"fontSize", 16}}));
    elements.push_back(newTemplateElement({{"id", "count"},
                                           {"type", "text"},
                                           {"x", 12},
                                           {"y", 68},
                                           {"w", inner},
                                           {"h", 24},
                                           {"text", "Items: {item_count}"},
                                           {"fontSize", 16}}));
    elements.push_back(newTemplateElement(
        {{"id", "line_top"}, {"type", "line"}, {"x", 12}, {"y", 98}, {"w", inner}, {"h", 1}}));
    // Encoding normalises this element, which has two consequences. The stockNativeRows flag
    // survives because the type is stockTable, and designerColumns must return as many columns as
    // the stockTable defaults, five, or they are replaced by those defaults.
    elements.push_back(
        newTemplateElement({{"id", "stock_table"},
                            {"type", "stockTable"},
                            {"x", 12},
                            {"y", 106},
                            {"w", inner},
                            {"h", 128},
                            {"fontSize", 16},
                            {"rowHeight", 32},
                            {"stockNativeRows", true},
                            {"columns", StockReportLayout::designerColumns(wide ? 48 : 32)}}));
    // The table occupies 106 to 234, so this line at 260 and the footer at 286 sit below it. They
    // are fixed positions and must move if the table's height changes.
    elements.push_back(newTemplateElement({{"id", "printed"},
                                           {"type", "text"},
                                           {"x", 12},
                                           {"y", 260},
                                           {"w", inner},
                                           {"h", 24},
                                           {"text", "Printed {printed_at}"},
                                           {"fontSize", 16},
                                           {"align", "center"}}));
    elements.push_back(newTemplateElement({{"id", "footer"},
                                           {"type", "text"},
                                           {"x", 12},
                                           {"y", 286},
                                           {"w", inner},
                                           {"h", 24},
                                           {"text", "{footer}"},
                                           {"fontSize", 14},
                                           {"align", "center"}}));
    // The page height is 340 on both papers, since nothing here is scaled; it is also above the
    // 320 minimum that normalize applies.
    Json templateMap = Json::object();
    templateMap["pageWidth"] = width;
    templateMap["pageHeight"] = 340;
    templateMap["elements"] = std::move(elements);
    // Goes through encode rather than being written directly, so the text already holds the
    // filled-in fields, such as colours and stroke width, that the element lists above leave out.
    return BillingPrintDesignTemplate::encode(templateMap);
}

// Takes its own copy, so the caller's map keeps its flag. Comparing without the flag means that
// switching the designer on or off doesn't turn a built-in template into a custom one.
Json withoutDesignerFlag(Json templateMap) {
    templateMap.erase("windowsDesignerEnabled");
    return templateMap;
}

}  // namespace

// Reads a number, or text that holds one, and confines it to min..max. Missing or unreadable
// values give the fallback, which is clamped in the same way. With a font size range of 6 to 42, a
// stored 50 gives 42, "3" gives 6 and "abc" gives the fallback of 11.
double BillingPrintDesignTemplate::_readDouble(const Json& value, double fallback, double min,
                                               double max) {
    double number = fallback;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (const auto text = BillingJson::_textForm(value)) {
        const std::string trimmed = trim(*text);
        // The word is handled before parsing so that it ends up at max, just as a numeric NaN
        // does, instead of depending on how parseDouble treats it.
        if (trimmed == "NaN") {
            number = std::numeric_limits<double>::quiet_NaN();
        } else {
            number = parseDouble(trimmed).value_or(fallback);
        }
    }
    // NaN needs its own test because every ordered comparison with it is false; without the test
    // it would pass both limits and reach the layout. It counts as too large and yields max, as
    // positive infinity does.
    if (std::isnan(number) || number > max) {
        return max;
    }
    if (number < min) {
        return min;
    }
    return number + 0.0;  // no negative zero in the written form
}

// Matches the exact spelling and case, so "QRCODE" becomes "text" just as an unknown or missing
// type does. Callers can therefore rely on the result being one of the names in kElementTypes.
std::string BillingPrintDesignTemplate::_normalizeType(const Json& type) {
    const std::string text = BillingJson::textOr(type, "text");
    for (const auto& known : kElementTypes) {
        if (text == known.name) {
            return text;
        }
    }
    return "text";
}

// Produces '#' and six upper-case hex digits. "1a2b3c" and " #1a2b3c " both become "#1A2B3C",
// while the short form "#abc" has three digits and gives the default colour.
std::string BillingPrintDesignTemplate::_normalizeColor(const Json& color) {
    std::string text = trim(BillingJson::textOr(color, ""));
    // Removes one leading '#' at most. With "##12345" six characters remain, but the second '#'
    // isn't a hex digit, so the default is returned.
    if (!text.empty() && text.front() == '#') {
        text.erase(0, 1);
    }
    if (text.size() != 6) {
        return kDefaultColor;
    }
    std::string out = "#";
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            out.push_back(c);
        } else if (c >= 'a' && c <= 'f') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if (c >= 'A' && c <= 'F') {
            out.push_back(c);
        } else {
            return kDefaultColor;
        }
    }
    return out;
}

// Expects a normalised type. The empty string means either that the type has no default text or
// that the name isn't in the table.
std::string BillingPrintDesignTemplate::_defaultTextForType(std::string_view type) {
    for (const auto& known : kElementTypes) {
        if (known.name == type) {
            return std::string(known.defaultText);
        }
    }
    return "";
}

// The order matters as well as the content: _normalizeTableColumns pairs stored columns with these
// by position and takes missing fields from the one at the same index. Each table's widths sum to
// 1, for example 0.58 + 0.16 + 0.13 + 0.13 for the bill items. Types that aren't tables get an
// empty array.
Json BillingPrintDesignTemplate::_defaultTableColumns(std::string_view type) {
    Json columns = Json::array();
    if (type == "itemsTable") {
        columns.push_back(column("item", "Item", 0.58, "left"));
        columns.push_back(column("qty", "Qty", 0.16, "right"));
        columns.push_back(column("rate", "Rate", 0.13, "right"));
        columns.push_back(column("line_total", "Amt", 0.13, "right"));
    } else if (type == "stockTable") {
        columns.push_back(column("productName", "ITEM NAME", 0.44, "left"));
        columns.push_back(column("opening", "OP", 0.14, "right"));
        columns.push_back(column("received", "REC", 0.14, "right"));
        columns.push_back(column("sale", "SALE", 0.14, "right"));
        columns.push_back(column("closing", "CLO", 0.14, "right"));
    } else if (type == "returnItemsTable" || type == "exchangeItemsTable") {
        columns.push_back(column("item", "ITEM", 0.58, "left"));
        columns.push_back(column("qty", "QTY", 0.14, "right"));
        columns.push_back(column("rate", "RATE", 0.14, "right"));
        columns.push_back(column("line_total", "AMT", 0.14, "right"));
    } else if (type == "kotItemsTable") {
        columns.push_back(column("item", "ITEM", 0.78, "left"));
        columns.push_back(column("qty", "QTY", 0.22, "right"));
    } else if (type == "gtcTable") {
        columns.push_back(column("productName", "ITEM", 0.52, "left"));
        columns.push_back(column("godownOpening", "G", 0.16, "right"));
        columns.push_back(column("outgoing", "OUT", 0.16, "right"));
        columns.push_back(column("godownClosing", "C", 0.16, "right"));
    } else if (type == "tokenItemsTable") {
        columns.push_back(column("item", "ITEM", 0.58, "left"));
        columns.push_back(column("qty", "QTY", 0.16, "right"));
        columns.push_back(column("amount", "AMT", 0.26, "right"));
    } else if (type == "tokenSummaryTable") {
        columns.push_back(column("item", "ITEM", 0.76, "left"));
        columns.push_back(column("qty", "QTY", 0.24, "right"));
    }
    return columns;
}

// Repairs stored columns field by field against the defaults of the type, then rescales their
// widths to sum to 1. The number of columns is fixed by the type: users can change keys, labels,
// widths and alignment, but not add or remove a column.
Json BillingPrintDesignTemplate::_normalizeTableColumns(std::string_view type,
                                                        const Json& columns) {
    // An empty array, rather than nothing, so that normalised elements of every type have a
    // "columns" field.
    if (!isTable(type)) {
        return Json::array();
    }
    Json defaults = _defaultTableColumns(type);
    // A different count leaves no reliable pairing by position, so the whole stored list is
    // dropped in favour of the defaults, including any labels that were changed.
    if (!columns.is_array() || columns.size() != defaults.size()) {
        return defaults;
    }
    Json out = Json::array();
    double sum = 0;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const Json& stored = columns[i];  // not an object: every field reads as missing
        const Json& fallback = defaults[i];
        // Blank text counts as missing, and accepted text is trimmed. The fallback can be read as
        // a string without a check because column() fills both key and label.
        const auto keyOr = [&](const char* name) {
            const auto text = BillingJson::_textForm(jsonField(stored, name));
            if (text && !trim(*text).empty()) {
                return trim(*text);
            }
            return fallback[name].get<std::string>();
        };
        Json c = Json::object();
        c["key"] = keyOr("key");
        c["label"] = keyOr("label");
        // The limits are applied before the rescaling below, so they bound each column's share
        // going in. They also keep the sum above zero, which makes the later division well
        // defined.
        const double width =
            _readDouble(jsonField(stored, "width"), fallback["width"].get<double>(), 0.08, 0.84);
        sum += width;
        c["width"] = width;
        // A missing alignment takes the default column's value, while a word other than center or
        // right becomes left.
        c["align"] = BillingJson::_readWord(
            BillingJson::textOr(jsonField(stored, "align"), fallback["align"].get<std::string>()),
            {"center", "right"}, "left");
        out.push_back(std::move(c));
    }
    // Widths that already sum to 1 up to rounding are kept, so normalising a
    // normalised template changes no digit and encoding stays byte-stable.
    if (std::abs(sum - 1.0) > 1e-12) {
        for (auto& c : out) {
            c["width"] = c["width"].get<double>() / sum;
        }
    }
    return out;
}

// Builds a new object instead of patching the old one, so unknown fields are dropped and the known
// ones are present with a usable value. The type is settled first because the size defaults,
// default text, id prefix and columns all depend on it.
Json BillingPrintDesignTemplate::normalizeElement(const Json& element) {
    const std::string type = _normalizeType(jsonField(element, "type"));
    const bool line = type == "line";
    // The explicit reference return type avoids copying each field's value on every read.
    const auto field = [&](const char* key) -> const Json& { return jsonField(element, key); };

    Json out = Json::object();
    // A blank id is replaced by a fresh one, so normalising an element without an id twice gives
    // two different results. An id that is kept isn't trimmed.
    const auto id = BillingJson::_textForm(field("id"));
    out["id"] = id && !trim(*id).empty() ? *id : newId(type);
    out["type"] = type;
    out["x"] = _readDouble(field("x"), 16, 0, 10000);
    out["y"] = _readDouble(field("y"), 16, 0, 10000);
    // A line without a size becomes a thin rule of 200 by 1, where other elements get 160 by 28.
    // The minimum of 1 keeps any element from collapsing to nothing.
    out["w"] = _readDouble(field("w"), line ? 200 : 160, 1, 10000);
    out["h"] = _readDouble(field("h"), line ? 1 : 28, 1, 10000);
    out["text"] = BillingJson::textOr(field("text"), _defaultTextForType(type));
    out["field"] = BillingJson::textOr(field("field"), "");
    out["imagePath"] = BillingJson::textOr(field("imagePath"), "");
    out["repeatMode"] = BillingJson::_readWord(field("repeatMode"), {"billItems"}, "none");
    out["fontSize"] = _readDouble(field("fontSize"), 11, 6, 42);
    out["rowHeight"] = _readDouble(field("rowHeight"), 22, 14, 60);
    // Written when it is true and the element is a stock table, and otherwise left out altogether,
    // so other elements don't gain a field that has no use for them.
    if (type == "stockTable" && BillingJson::trueOnlyWhenTrue(field("stockNativeRows"))) {
        out["stockNativeRows"] = true;
    }
    out["bold"] = BillingJson::trueOnlyWhenTrue(field("bold"));
    out["align"] = BillingJson::_readWord(field("align"), {"left", "center", "right"}, "left");
    out["columns"] = _normalizeTableColumns(type, field("columns"));
    out["color"] = _normalizeColor(field("color"));
    out["borderColor"] = _normalizeColor(field("borderColor"));
    out["strokeWidth"] = _readDouble(field("strokeWidth"), 1, 1, 8);
    return out;
}

// Rebuilds the whole template from the fields it knows. A map with nothing usable becomes an empty
// page of 384 by 680, since the built-in bill is substituted by decode and not here.
Json BillingPrintDesignTemplate::normalize(const Json& templateMap) {
    Json out = Json::object();
    out["pageWidth"] = _readDouble(jsonField(templateMap, "pageWidth"), 384, 240, 720);
    out["pageHeight"] = _readDouble(jsonField(templateMap, "pageHeight"), 680, 320, 1800);
    Json elements = Json::array();
    // An "elements" value that isn't an array gives an empty list, and entries that aren't objects
    // are skipped, so one bad entry doesn't cost the rest of the design. The order of the
    // remaining elements is kept.
    if (const Json& stored = jsonField(templateMap, "elements"); stored.is_array()) {
        for (const auto& element : stored) {
            if (element.is_object()) {
                elements.push_back(normalizeElement(element));
            }
        }
    }
    out["elements"] = std::move(elements);
    // Copied when it is a real boolean and otherwise left absent. Absent and false are thus
    // different in the written text, which is why comparisons remove the flag first.
    if (const Json& flag = jsonField(templateMap, "windowsDesignerEnabled"); flag.is_boolean()) {
        out["windowsDesignerEnabled"] = flag.get<bool>();
    }
    return out;
}

// Returns a normalised template for any input: blank text, text that doesn't parse and JSON that
// isn't an object all give the built-in bill. Callers can't tell from the result that the fallback
// was used.
Json BillingPrintDesignTemplate::decode(std::string_view text) {
    if (!trim(text).empty()) {
        try {
            if (const auto parsed = parseJson(text); parsed && parsed->is_object()) {
                return normalize(*parsed);
            }
        } catch (const std::exception&) {
            // falls back to the built-in bill below
        }
    }
    // The parse result is dereferenced without a check, so kBill58 must remain valid JSON. The
    // other fixed texts pass through the same fallback: if one stopped parsing, its 80 mm form
    // would become a bill.
    return normalize(*parseJson(kBill58));
}

// Normalising before writing lets callers pass partial maps and gives equivalent templates the
// same filled-in form, which the text comparison in isBuiltInStockReportTemplate depends on.
std::string BillingPrintDesignTemplate::encode(const Json& templateMap) {
    return writeJson(normalize(templateMap), JsonStyle::Indented);
}

// Prefixes a generated id with the normalised type, so an unknown type gives an id starting with
// "text_". The call is fully qualified because this member hides the free function of the same
// name.
std::string BillingPrintDesignTemplate::newId(std::string_view type) {
    return _normalizeType(Json(std::string(type))) + "_" + ::lumbrisk::newId();
}

// Makes an element for placing on a page at 24, 24, with a starting size suited to its type. Just
// the fields that differ from the general defaults are set here; normalizeElement adds the rest,
// including table columns. An unknown type gives a 180 by 30 text element.
Json BillingPrintDesignTemplate::newElement(std::string_view type) {
    const std::string normalized = _normalizeType(Json(std::string(type)));
    double w = 180;
    double h = 30;
    double fontSize = 12;
    if (normalized == "qrcode") {
        w = 96;
        h = 96;
        fontSize = 10;
    } else if (normalized == "line") {
        w = 220;
        h = 1;
    } else if (normalized == "billItemsArea") {
        w = 340;
        h = 180;
    } else if (isTable(normalized)) {
        h = 180;
        fontSize = 10;
    }
    Json element = Json::object();
    element["id"] = newId(normalized);
    element["type"] = normalized;
    element["x"] = 24.0;
    element["y"] = 24.0;
    element["w"] = w;
    element["h"] = h;
    element["text"] = _defaultTextForType(normalized);
    element["fontSize"] = fontSize;
    return normalizeElement(element);
}

// Accepts a raw stored value: it is normalised first, so a missing or unknown type counts as text
// and gives false.
bool BillingPrintDesignTemplate::isTableType(const Json& type) {
    return isTable(_normalizeType(type));
}

// Gives usable columns for an element that may not have been normalised yet, and an empty array
// when it isn't a table.
Json BillingPrintDesignTemplate::tableColumnsForElement(const Json& element) {
    const std::string type = _normalizeType(jsonField(element, "type"));
    return _normalizeTableColumns(type, jsonField(element, "columns"));
}

// Exactly "80mm" selects the wide paper. Everything else, including an empty string or "80 mm"
// with a space, is treated as 58 mm.
std::string BillingPrintDesignTemplate::normalizePaperSize(std::string_view paperSize) {
    return paperSize == "80mm" ? "80mm" : "58mm";
}

double BillingPrintDesignTemplate::pageWidthForPaperSize(std::string_view paperSize) {
    return normalizePaperSize(paperSize) == "80mm" ? 576 : 384;
}

// Resizes a design in proportion to the new width, height included, so its shape is kept. Going
// from 384 to 576 gives a factor of 1.5: a font of 18 becomes 27, and a page height of 680 becomes
// 1020.
Json BillingPrintDesignTemplate::scaleTemplateToPageWidth(const Json& templateMap,
                                                          double pageWidth) {
    Json normalized = normalize(templateMap);
    const double current = normalized["pageWidth"].get<double>();
    // A design already at the requested width is returned without scaling, which avoids rounding
    // changes in its numbers.
    if (std::abs(current - pageWidth) < 0.01) {
        return normalized;
    }
    // The division can't be by zero, as normalize keeps the page width at 240 or more.
    const double factor = pageWidth / current;
    Json elements = Json::array();
    for (Json element : normalized["elements"]) {
        // These are the fields measured in page units. Column widths are left out because they are
        // fractions of their table and hold at any size.
        for (const char* key : {"x", "y", "w", "h", "fontSize", "rowHeight", "strokeWidth"}) {
            element[key] = element[key].get<double>() * factor;
        }
        elements.push_back(std::move(element));
    }
    Json scaled = Json::object();
    scaled["pageWidth"] = pageWidth;
    scaled["pageHeight"] = normalized["pageHeight"].get<double>() * factor;
    scaled["elements"] = std::move(elements);
    // Normalising again puts scaled values back within their limits: a font of 30 scaled by 1.5
    // would be 45 and is held at 42, so very large text can grow less than the rest.
    return normalize(scaled);
}

// The source width is read from the template itself, so this works in both directions between the
// papers. Unreadable text gives the built-in bill at the requested width.
std::string BillingPrintDesignTemplate::adaptTemplateJsonForPaperSize(std::string_view text,
                                                                      std::string_view paperSize) {
    return encode(scaleTemplateToPageWidth(decode(text), pageWidthForPaperSize(paperSize)));
}

// The flag is set on the decoded map, so the returned text is also fully normalised, and text that
// can't be read comes back as the built-in bill with the flag on.
std::string BillingPrintDesignTemplate::enableWindowsDesigner(std::string_view text) {
    Json templateMap = decode(text);
    templateMap["windowsDesignerEnabled"] = true;
    return encode(templateMap);
}

// Stores an explicit false instead of removing the field, so the written template records that the
// designer was switched off.
std::string BillingPrintDesignTemplate::disableWindowsDesigner(std::string_view text) {
    Json templateMap = decode(text);
    templateMap["windowsDesignerEnabled"] = false;
    return encode(templateMap);
}

// The two papers give differently written texts: 58 mm returns the fixed text unchanged, with its
// omitted fields still omitted, while 80 mm returns scaled, filled-in and indented JSON. Compare
// them after decode and encode, not as raw strings.
std::string BillingPrintDesignTemplate::_defaultJsonForPaperSize(std::string_view fixedText,
                                                                 std::string_view paperSize) {
    if (normalizePaperSize(paperSize) == "80mm") {
        return adaptTemplateJsonForPaperSize(fixedText, "80mm");
    }
    return std::string(fixedText);
}

// The 80 mm text is scaled once, on the first call for either paper, and then reused; C++ makes
// that initialisation of a local static thread-safe. The same pattern serves the other scaled
// defaults below.
std::string BillingPrintDesignTemplate::defaultBillJsonForPaperSize(std::string_view paperSize) {
    static const std::string wide = _defaultJsonForPaperSize(kBill58, "80mm");
    return normalizePaperSize(paperSize) == "80mm" ? wide : std::string(kBill58);
}

std::string BillingPrintDesignTemplate::defaultEstimateJsonForPaperSize(
    std::string_view paperSize) {
    static const std::string wide = _defaultJsonForPaperSize(kEstimate58, "80mm");
    return normalizePaperSize(paperSize) == "80mm" ? wide : std::string(kEstimate58);
}

std::string BillingPrintDesignTemplate::defaultSalesReturnJsonForPaperSize(
    std::string_view paperSize) {
    static const std::string wide = _defaultJsonForPaperSize(kSalesReturn58, "80mm");
    return normalizePaperSize(paperSize) == "80mm" ? wide : std::string(kSalesReturn58);
}

std::string BillingPrintDesignTemplate::defaultKotJsonForPaperSize(std::string_view paperSize) {
    static const std::string wide = _defaultJsonForPaperSize(kKot58, "80mm");
    return normalizePaperSize(paperSize) == "80mm" ? wide : std::string(kKot58);
}

std::string BillingPrintDesignTemplate::defaultGtcJsonForPaperSize(std::string_view paperSize) {
    static const std::string wide = _defaultJsonForPaperSize(kGtc58, "80mm");
    return normalizePaperSize(paperSize) == "80mm" ? wide : std::string(kGtc58);
}

std::string BillingPrintDesignTemplate::defaultTokenReceiptJsonForPaperSize(
    std::string_view paperSize) {
    static const std::string wide = _defaultJsonForPaperSize(kTokenReceipt58, "80mm");
    return normalizePaperSize(paperSize) == "80mm" ? wide : std::string(kTokenReceipt58);
}

std::string BillingPrintDesignTemplate::defaultTokenSummaryJsonForPaperSize(
    std::string_view paperSize) {
    static const std::string wide = _defaultJsonForPaperSize(kTokenSummary58, "80mm");
    return normalizePaperSize(paperSize) == "80mm" ? wide : std::string(kTokenSummary58);
}

// Neither text is derived from the other: both are built for their own page width on the first
// call, so the font stays at 16 on the wide paper instead of growing by half.
std::string BillingPrintDesignTemplate::defaultStockReportJsonForPaperSize(
    std::string_view paperSize) {
    static const std::string narrow = buildStockReportTemplate("58mm");
    static const std::string wide = buildStockReportTemplate("80mm");
    return normalizePaperSize(paperSize) == "80mm" ? wide : narrow;
}

// The fixed text as it stands, for 58 mm paper; the 80 mm form is derived where it is needed for
// comparison.
std::string BillingPrintDesignTemplate::legacyStockReportJson() {
    return std::string(kLegacyStockReport58);
}

// Tells whether a stored template is still an untouched stock report default for the given paper,
// in either the current or the legacy layout. A changed position, label or text makes it false,
// whereas the designer flag and the JSON's spacing have no effect.
bool BillingPrintDesignTemplate::isBuiltInStockReportTemplate(std::string_view text,
                                                              std::string_view paperSize) {
    // Both sides of the comparison go through the same decode, flag removal and encode, so omitted
    // fields and formatting can't cause a mismatch. Blank or unreadable text becomes the built-in
    // bill here and so matches neither layout.
    const std::string stored = encode(withoutDesignerFlag(decode(text)));
    if (stored ==
        encode(withoutDesignerFlag(decode(defaultStockReportJsonForPaperSize(paperSize))))) {
        return true;
    }
    // On 80 mm paper the legacy layout is the scaled 58 mm text, with its table font of 9 becoming
    // 13.5, so the paper size passed in must be the one the template was stored for.
    const std::string legacy = _defaultJsonForPaperSize(kLegacyStockReport58, paperSize);
    return stored == encode(withoutDesignerFlag(decode(legacy)));
}

}  // namespace lumbrisk
