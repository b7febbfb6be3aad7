#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/json.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/core/stock_report_layout.h"
#include "support/golden_update.h"

namespace lumbrisk {
namespace {

using T = BillingPrintDesignTemplate;

Json parsed(const std::string& text) {
    auto json = parseJson(text);
    EXPECT_TRUE(json.has_value()) << text;
    return json.value_or(Json());
}

Json elementWith(const std::string& fieldsJson) {
    return T::normalizeElement(parsed(fieldsJson));
}

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

const Json* elementById(const Json& templateMap, const std::string& id) {
    for (const auto& element : templateMap["elements"]) {
        if (element["id"] == id) {
            return &element;
        }
    }
    return nullptr;
}

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(LUMBRISK_FIXTURES_DIR) + "/printing/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DesignTemplateDecode, BadInputGivesTheBuiltInBill) {
    const std::string bill = T::encode(T::decode(T::defaultBillJsonForPaperSize("58mm")));
    for (const std::string input :
         {"", "   \n\t", "[1, 2]", "not json", "42", "\"text\"", "{\"pageWidth\": ", "null"}) {
        SCOPED_TRACE(input);
        const Json decoded = T::decode(input);
        EXPECT_EQ(decoded["elements"].size(), 17u);
        EXPECT_EQ(decoded["pageWidth"], 384.0);
        EXPECT_EQ(decoded["pageHeight"], 680.0);
        EXPECT_EQ(T::encode(decoded), bill);
    }
    // Any document kind's broken template reads as the bill, not its own layout.
    EXPECT_EQ(T::encode(T::decode(" ")), bill);
}

TEST(DesignTemplateNormalize, LoneLineElementGetsEveryDefault) {
    ManualClock fixed(1'767'300'000'000'000);
    ScopedClock scope(fixed);
    const Json normalized = T::normalize(parsed(R"({"elements": [{"type": "line"}]})"));
    EXPECT_EQ(keysOf(normalized),
              (std::vector<std::string>{"pageWidth", "pageHeight", "elements"}));
    EXPECT_EQ(normalized["pageWidth"], 384.0);
    EXPECT_EQ(normalized["pageHeight"], 680.0);
    ASSERT_EQ(normalized["elements"].size(), 1u);
    Json element = normalized["elements"][0];
    EXPECT_EQ(element["id"].get<std::string>().rfind("line_", 0), 0u);
    element["id"] = "x";
    EXPECT_EQ(writeJson(element),
              R"({"id":"x","type":"line","x":16.0,"y":16.0,"w":200.0,"h":1.0,"text":"",)"
              R"("field":"","imagePath":"","repeatMode":"none","fontSize":11.0,"rowHeight":22.0,)"
              R"("bold":false,"align":"left","columns":[],"color":"#111820",)"
              R"("borderColor":"#111820","strokeWidth":1.0})");
}

TEST(DesignTemplateNormalize, NumbersAreReadClampedAndDefaulted) {
    struct Case {
        std::string templateJson;  // pageWidth/pageHeight, or one element's field
        std::string key;
        double expected;
    };
    const std::vector<Case> pageCases = {
        {R"({"pageWidth": 100})", "pageWidth", 240},
        {R"({"pageWidth": 5000})", "pageWidth", 720},
        {R"({"pageWidth": true})", "pageWidth", 384},
        {R"({"pageWidth": null})", "pageWidth", 384},
        {R"({"pageWidth": "abc"})", "pageWidth", 384},
        {R"({"pageWidth": "NaN"})", "pageWidth", 720},
        {R"({"pageWidth": " 500.5 "})", "pageWidth", 500.5},
        {R"({"pageWidth": "0x200"})", "pageWidth", 384},
        {R"({"pageHeight": "900"})", "pageHeight", 900},
        {R"({"pageHeight": "2e3"})", "pageHeight", 1800},
        {R"({"pageHeight": -3})", "pageHeight", 320},
    };
    for (const auto& c : pageCases) {
        SCOPED_TRACE(c.templateJson);
        EXPECT_EQ(T::normalize(parsed(c.templateJson))[c.key], c.expected);
    }
    const std::vector<Case> elementCases = {
        {R"({"fontSize": 3})", "fontSize", 6},
        {R"({"fontSize": 50})", "fontSize", 42},
        {R"({"fontSize": "12.5"})", "fontSize", 12.5},
        {R"({"strokeWidth": 0})", "strokeWidth", 1},
        {R"({"strokeWidth": 9})", "strokeWidth", 8},
        {R"({"x": -5})", "x", 0},
        {R"({"x": -0.0})", "x", 0},
        {R"({"x": "NaN"})", "x", 10000},
        {R"({"y": [1]})", "y", 16},
        {R"({"w": 0})", "w", 1},
        {R"({"type": "line", "w": "wide"})", "w", 200},
        {R"({"type": "box"})", "w", 160},
        {R"({"type": "box"})", "h", 28},
        {R"({"h": 20000})", "h", 10000},
        {R"({"rowHeight": 5})", "rowHeight", 14},
        {R"({"rowHeight": 61})", "rowHeight", 60},
        {R"({"rowHeight": false})", "rowHeight", 22},
    };
    for (const auto& c : elementCases) {
        SCOPED_TRACE(c.templateJson);
        const Json value = elementWith(c.templateJson)[c.key];
        EXPECT_TRUE(value.is_number_float());
        EXPECT_EQ(value, c.expected);
    }
    // Every number is written with a fraction, a negative zero as 0.0.
    EXPECT_NE(T::encode(parsed(R"({"elements": [{"id": "a", "x": -0.0}]})")).find("\"x\": 0.0"),
              std::string::npos);
}

TEST(DesignTemplateNormalize, Colours) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("#a1b2c3")", "#A1B2C3"},  {R"("a1b2c3")", "#A1B2C3"},  {R"(" #0f0F0f ")", "#0F0F0F"},
        {R"("red")", "#111820"},      {R"("12345")", "#111820"},   {R"("1234567")", "#111820"},
        {R"("##123456")", "#111820"}, {R"("#12345g")", "#111820"}, {R"(123456)", "#123456"},
        {R"(null)", "#111820"},       {R"(true)", "#111820"},      {R"("")", "#111820"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(elementWith(R"({"color": )" + input + "}")["color"], expected);
        EXPECT_EQ(elementWith(R"({"borderColor": )" + input + "}")["borderColor"], expected);
    }
}

TEST(DesignTemplateNormalize, TypesWordsAndFlags) {
    struct Case {
        std::string elementJson;
        std::string key;
        Json expected;
    };
    const std::vector<Case> cases = {
        {R"({})", "type", "text"},
        {R"({"type": "Text"})", "type", "text"},
        {R"({"type": "QRCODE"})", "type", "text"},
        {R"({"type": 5})", "type", "text"},
        {R"({"type": "qrcode"})", "type", "qrcode"},
        {R"({"type": "tokenSummaryTable"})", "type", "tokenSummaryTable"},
        {R"({"align": "Center"})", "align", "left"},
        {R"({"align": "center"})", "align", "center"},
        {R"({"align": "right"})", "align", "right"},
        {R"({"repeatMode": "billitems"})", "repeatMode", "none"},
        {R"({"repeatMode": "billItems"})", "repeatMode", "billItems"},
        {R"({"bold": "true"})", "bold", false},
        {R"({"bold": 1})", "bold", false},
        {R"({"bold": true})", "bold", true},
        {R"({})", "text", "Custom text"},
        {R"({"type": "field"})", "text", "{total}"},
        {R"({"type": "qrcode"})", "text", "{qr_data}"},
        {R"({"type": "image"})", "text", ""},
        {R"({"type": "kotItemsTable"})", "text", "KOT items"},
        {R"({"text": ""})", "text", ""},
        {R"({"text": 5})", "text", "5"},
        {R"({"text": 2.5})", "text", "2.5"},
        {R"({"text": null})", "text", "Custom text"},
        {R"({"field": false})", "field", "false"},
        {R"({"imagePath": " /a.png "})", "imagePath", " /a.png "},
        {R"({"id": " a "})", "id", " a "},
        {R"({"id": 7})", "id", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elementJson);
        EXPECT_EQ(elementWith(c.elementJson)[c.key], c.expected);
    }
    // A blank id is replaced by a new one of the element's type.
    EXPECT_EQ(
        elementWith(R"({"id": "  ", "type": "box"})")["id"].get<std::string>().rfind("box_", 0),
        0u);

    // Only a real boolean true on a stock table keeps stockNativeRows.
    EXPECT_FALSE(elementWith(R"({"stockNativeRows": true})").contains("stockNativeRows"));
    EXPECT_FALSE(elementWith(R"({"type": "stockTable", "stockNativeRows": false})")
                     .contains("stockNativeRows"));
    EXPECT_FALSE(elementWith(R"({"type": "stockTable", "stockNativeRows": "true"})")
                     .contains("stockNativeRows"));
    const Json stock = elementWith(R"({"type": "stockTable", "stockNativeRows": true})");
    EXPECT_EQ(stock["stockNativeRows"], true);
    const auto keys = keysOf(stock);
    EXPECT_EQ(keys[12], "stockNativeRows");  // between rowHeight and bold
    EXPECT_EQ(keys[11], "rowHeight");
}

TEST(DesignTemplateNormalize, TemplateKeepsOnlyItsFourKeys) {
    const Json normalized = T::normalize(parsed(
        R"({"extra": 1, "windowsDesignerEnabled": "true", "elements": [1, "a", {"id": "b"}, []]})"));
    EXPECT_EQ(keysOf(normalized),
              (std::vector<std::string>{"pageWidth", "pageHeight", "elements"}));
    ASSERT_EQ(normalized["elements"].size(), 1u);
    EXPECT_EQ(normalized["elements"][0]["id"], "b");
    EXPECT_EQ(T::normalize(parsed(R"({"elements": {"id": "b"}})"))["elements"], Json::array());
    EXPECT_FALSE(elementWith(R"({"foreign": 1})").contains("foreign"));
    EXPECT_EQ(
        T::normalize(parsed(R"({"windowsDesignerEnabled": false})"))["windowsDesignerEnabled"],
        false);
    EXPECT_EQ(T::normalize(Json::array())["elements"], Json::array());
}

TEST(DesignTemplateNormalize, TableColumns) {
    const auto columnsOf = [](const std::string& elementJson) {
        return elementWith(elementJson)["columns"];
    };
    const Json defaults = T::_defaultTableColumns("itemsTable");
    ASSERT_EQ(defaults.size(), 4u);

    // A list of another length, or no list, gives the defaults.
    EXPECT_EQ(columnsOf(R"({"type": "itemsTable", "columns": [{}, {}, {}]})"), defaults);
    EXPECT_EQ(columnsOf(R"({"type": "itemsTable", "columns": "x"})"), defaults);
    EXPECT_EQ(columnsOf(R"({"type": "itemsTable"})"), defaults);

    // Widths are clamped to 0.08..0.84 and scaled to sum to 1.
    const Json even = columnsOf(
        R"({"type": "itemsTable", "columns": [{"width": 1}, {"width": 1}, {"width": 1}, {"width": 1}]})");
    for (const auto& column : even) {
        EXPECT_DOUBLE_EQ(column["width"].get<double>(), 0.25);
    }
    const Json mixed =
        columnsOf(R"({"type": "kotItemsTable", "columns": [{"width": 0.01}, {"width": "NaN"}]})");
    EXPECT_DOUBLE_EQ(mixed[0]["width"].get<double>(), 0.08 / 0.92);
    EXPECT_DOUBLE_EQ(mixed[1]["width"].get<double>(), 0.84 / 0.92);

    // Keys and labels: trimmed when not blank, else the default; aligns by word.
    const Json edited = columnsOf(
        R"({"type": "kotItemsTable", "columns": [{"key": "  ", "label": " Dish ", "align": "CENTER"},)"
        R"( "oops"]})");
    EXPECT_EQ(edited[0]["key"], "item");
    EXPECT_EQ(edited[0]["label"], "Dish");
    EXPECT_EQ(edited[0]["align"], "left");
    EXPECT_EQ(edited[1]["key"], "qty");  // an entry that is not an object reads as empty
    EXPECT_EQ(edited[1]["label"], "QTY");
    EXPECT_EQ(edited[1]["align"], "right");
    EXPECT_EQ(keysOf(edited[0]), (std::vector<std::string>{"key", "label", "width", "align"}));

    // Types that are not tables have no columns, whatever is stored.
    EXPECT_EQ(columnsOf(R"({"type": "text", "columns": [{}, {}]})"), Json::array());
    EXPECT_EQ(T::tableColumnsForElement(parsed(R"({"columns": [{}]})")), Json::array());
    EXPECT_EQ(T::tableColumnsForElement(parsed(R"({"type": "gtcTable"})")).size(), 4u);
    EXPECT_TRUE(T::isTableType("stockTable"));
    EXPECT_FALSE(T::isTableType("StockTable"));
    EXPECT_FALSE(T::isTableType(Json()));
    EXPECT_FALSE(T::isTableType("billItemsArea"));
}

TEST(DesignTemplateScale, BothWays) {
    const Json base = T::normalize(parsed(
        R"({"pageWidth": 384, "pageHeight": 1300, "windowsDesignerEnabled": true,)"
        R"( "elements": [{"id": "l", "type": "line", "x": 16, "y": 40, "w": 360},)"
        R"( {"id": "t", "type": "itemsTable", "fontSize": 7, "rowHeight": 15, "text": "T"}]})"));
    const Json wide = T::scaleTemplateToPageWidth(base, 576);
    EXPECT_EQ(wide["pageWidth"], 576.0);
    EXPECT_EQ(wide["pageHeight"], 1800.0);  // 1950 clamped
    EXPECT_FALSE(wide.contains("windowsDesignerEnabled"));
    const Json& line = wide["elements"][0];
    EXPECT_EQ(line["x"], 24.0);
    EXPECT_EQ(line["y"], 60.0);
    EXPECT_EQ(line["w"], 540.0);
    EXPECT_EQ(line["h"], 1.5);
    EXPECT_EQ(line["fontSize"], 16.5);
    EXPECT_EQ(line["strokeWidth"], 1.5);
    EXPECT_EQ(wide["elements"][1]["columns"], base["elements"][1]["columns"]);
    EXPECT_EQ(wide["elements"][1]["text"], "T");

    // Down from 576 to 384 scales by 2/3 and clamps again.
    const Json narrow = T::scaleTemplateToPageWidth(wide, 384);
    EXPECT_EQ(narrow["pageWidth"], 384.0);
    EXPECT_DOUBLE_EQ(narrow["pageHeight"].get<double>(), 1200.0);
    EXPECT_DOUBLE_EQ(narrow["elements"][0]["x"].get<double>(), 16.0);
    EXPECT_DOUBLE_EQ(narrow["elements"][0]["w"].get<double>(), 360.0);
    EXPECT_DOUBLE_EQ(narrow["elements"][0]["h"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(narrow["elements"][1]["fontSize"].get<double>(), 10.5 * 2 / 3);
    EXPECT_DOUBLE_EQ(narrow["elements"][1]["rowHeight"].get<double>(), 15.0);
    const Json tiny = T::scaleTemplateToPageWidth(base, 240);  // 0.625: 7 -> 4.375 -> 6
    EXPECT_EQ(tiny["elements"][1]["fontSize"], 6.0);
    EXPECT_EQ(tiny["elements"][1]["rowHeight"], 14.0);
    EXPECT_EQ(tiny["pageHeight"], 812.5);

    // Within 0.01 of the page width nothing changes, the flag included.
    EXPECT_EQ(T::scaleTemplateToPageWidth(base, 384.005), base);

    // Through text: 58 mm to 80 mm and back gives the original numbers.
    const std::string bill = T::defaultBillJsonForPaperSize("58mm");
    const std::string back =
        T::adaptTemplateJsonForPaperSize(T::adaptTemplateJsonForPaperSize(bill, "80mm"), "58mm");
    EXPECT_EQ(back, T::encode(T::decode(bill)));
}

TEST(DesignTemplate, PaperSizes) {
    for (const std::string paper : {"58mm", "80MM", " 80mm", "80mm ", "", "A4"}) {
        EXPECT_EQ(T::normalizePaperSize(paper), "58mm") << paper;
        EXPECT_EQ(T::pageWidthForPaperSize(paper), 384.0) << paper;
    }
    EXPECT_EQ(T::normalizePaperSize("80mm"), "80mm");
    EXPECT_EQ(T::pageWidthForPaperSize("80mm"), 576.0);
}

TEST(DesignTemplate, NewElements) {
    struct Case {
        std::string type;
        std::string normalizedType;
        double w, h, fontSize;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"qrcode", "qrcode", 96, 96, 10, "{qr_data}"},
        {"billItemsArea", "billItemsArea", 340, 180, 12, "Bill items area"},
        {"line", "line", 220, 1, 12, ""},
        {"stockTable", "stockTable", 180, 180, 10, "Stock report"},
        {"text", "text", 180, 30, 12, "Custom text"},
        {"Bogus", "text", 180, 30, 12, "Custom text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const Json element = T::newElement(c.type);
        EXPECT_EQ(element["type"], c.normalizedType);
        EXPECT_EQ(element["id"].get<std::string>().rfind(c.normalizedType + "_", 0), 0u);
        EXPECT_EQ(element["x"], 24.0);
        EXPECT_EQ(element["y"], 24.0);
        EXPECT_EQ(element["w"], c.w);
        EXPECT_EQ(element["h"], c.h);
        EXPECT_EQ(element["fontSize"], c.fontSize);
        EXPECT_EQ(element["text"], c.text);
        EXPECT_EQ(element, T::normalizeElement(element));
    }
    EXPECT_NE(T::newId("box"), T::newId("box"));
}

TEST(DesignTemplate, DesignerFlag) {
    const std::string on = T::enableWindowsDesigner(T::defaultKotJsonForPaperSize("58mm"));
    EXPECT_EQ(T::decode(on)["windowsDesignerEnabled"], true);
    EXPECT_EQ(T::decode(on)["elements"][0]["id"], "shop");
    EXPECT_EQ(T::decode(T::disableWindowsDesigner(on))["windowsDesignerEnabled"], false);
    const Json broken = T::decode(T::enableWindowsDesigner("{broken"));
    EXPECT_EQ(broken["windowsDesignerEnabled"], true);
    EXPECT_EQ(broken["elements"].size(), 17u);
}

TEST(StockReportLayoutTest, WidthsAndColumns) {
    using W = std::array<int, 5>;
    EXPECT_EQ(StockReportLayout::widths(24), (W{8, 5, 5, 5, 5}));
    EXPECT_EQ(StockReportLayout::widths(32), (W{8, 5, 5, 5, 5}));
    EXPECT_EQ(StockReportLayout::widths(33), (W{5, 6, 6, 6, 6}));
    EXPECT_EQ(StockReportLayout::widths(48), (W{20, 6, 6, 6, 6}));
    const std::vector<std::pair<int, std::vector<double>>> cases = {
        {48, {21.0 / 48, 7.0 / 48, 7.0 / 48, 7.0 / 48, 6.0 / 48}},
        {32, {9.0 / 32, 6.0 / 32, 6.0 / 32, 6.0 / 32, 5.0 / 32}},
        // Short lines still take 32 characters; the widths keep summing to 1.
        {20, {9.0 / 32, 6.0 / 32, 6.0 / 32, 6.0 / 32, 5.0 / 32}},
        {0, {9.0 / 32, 6.0 / 32, 6.0 / 32, 6.0 / 32, 5.0 / 32}},
    };
    for (const auto& [n, widths] : cases) {
        SCOPED_TRACE(n);
        const Json columns = StockReportLayout::designerColumns(n);
        ASSERT_EQ(columns.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(columns[i]["width"].get<double>(), widths[i]);
        }
        EXPECT_EQ(columns[0]["key"], "productName");
        EXPECT_EQ(columns[0]["label"], "ITEM NAME");
        EXPECT_EQ(columns[0]["align"], "left");
        EXPECT_EQ(columns[4]["label"], "CLO");
        EXPECT_EQ(columns[4]["align"], "right");
    }
}

// Built-in templates of every kind, byte for byte.
struct BuiltIn {
    std::string name;
    std::string (*make)(std::string_view);
    std::size_t elements;
    double height58;
};

const std::vector<BuiltIn>& builtIns() {
    static const std::vector<BuiltIn> all = {
        {"bill", &T::defaultBillJsonForPaperSize, 17, 680},
        {"estimate", &T::defaultEstimateJsonForPaperSize, 17, 680},
        {"sales_return", &T::defaultSalesReturnJsonForPaperSize, 21, 840},
        {"kot", &T::defaultKotJsonForPaperSize, 8, 540},
        {"gtc", &T::defaultGtcJsonForPaperSize, 10, 620},
        {"token_receipt", &T::defaultTokenReceiptJsonForPaperSize, 10, 620},
        {"token_summary", &T::defaultTokenSummaryJsonForPaperSize, 10, 620},
        {"stock_report", &T::defaultStockReportJsonForPaperSize, 7, 340},
    };
    return all;
}

TEST(BuiltInTemplates, MatchGoldenFiles) {
    // LUMBRISK_UPDATE_GOLDEN=1 rewrites the files after a deliberate change.
    const bool update = goldenUpdateRequested();
    for (const auto& builtIn : builtIns()) {
        for (const std::string paper : {"58mm", "80mm"}) {
            const std::string name = builtIn.name + "_" + paper + ".json";
            SCOPED_TRACE(name);
            const std::string text = builtIn.make(paper);
            if (update) {
                std::ofstream(std::string(LUMBRISK_FIXTURES_DIR) + "/printing/" + name,
                              std::ios::binary)
                    << text;
            }
            EXPECT_EQ(text, readFixture(name));
            const Json decoded = T::decode(text);
            EXPECT_EQ(decoded["elements"].size(), builtIn.elements);
            // Encoding is stable: decoding and encoding again changes no byte.
            const std::string encoded = T::encode(decoded);
            EXPECT_EQ(T::encode(T::decode(encoded)), encoded);
            if (paper == "80mm" || builtIn.name == "stock_report") {
                EXPECT_EQ(text, encoded);
            }
        }
    }
    if (update) {
        std::ofstream(
            std::string(LUMBRISK_FIXTURES_DIR) + "/printing/stock_report_legacy_58mm.json",
            std::ios::binary)
            << T::legacyStockReportJson();
    }
    EXPECT_EQ(T::legacyStockReportJson(), readFixture("stock_report_legacy_58mm.json"));
}

TEST(BuiltInTemplates, PaperForms) {
    for (const auto& builtIn : builtIns()) {
        SCOPED_TRACE(builtIn.name);
        const Json narrow = T::decode(builtIn.make("58mm"));
        const Json wide = T::decode(builtIn.make("80mm"));
        EXPECT_EQ(narrow["pageWidth"], 384.0);
        EXPECT_EQ(narrow["pageHeight"], builtIn.height58);
        EXPECT_EQ(wide["pageWidth"], 576.0);
        // Any paper text but exactly "80mm" is 58 mm paper.
        for (const std::string other : {"80MM", " 80mm", "", "A4"}) {
            EXPECT_EQ(builtIn.make(other), builtIn.make("58mm")) << other;
        }
        if (builtIn.name == "stock_report") {
            EXPECT_EQ(wide["pageHeight"], 340.0);  // built for the paper, never scaled
        } else {
            EXPECT_EQ(wide["pageHeight"], builtIn.height58 * 1.5);
        }
    }
}

TEST(BuiltInTemplates, BillAndStockReportDetails) {
    const std::string fixed = T::defaultBillJsonForPaperSize("58mm");
    EXPECT_EQ(fixed.find(".0"), std::string::npos);  // the fixed text keeps whole numbers
    const Json wide = T::decode(T::defaultBillJsonForPaperSize("80mm"));
    const Json* total = elementById(wide, "total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ((*total)["x"], 24.0);
    EXPECT_EQ((*total)["y"], 861.0);
    EXPECT_EQ((*total)["w"], 525.0);
    EXPECT_EQ((*total)["h"], 45.0);
    EXPECT_EQ((*total)["fontSize"], 24.0);
    EXPECT_EQ((*total)["text"], "TOTAL  {payable}");
    const Json* items = elementById(wide, "items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ((*items)["rowHeight"], 33.0);
    EXPECT_EQ((*items)["text"], "Items");
    EXPECT_EQ((*items)["columns"], T::_defaultTableColumns("itemsTable"));
    const Json* line = elementById(wide, "line_top");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ((*line)["h"], 1.5);
    EXPECT_EQ((*line)["fontSize"], 16.5);
    EXPECT_EQ((*line)["rowHeight"], 33.0);
    EXPECT_EQ((*line)["strokeWidth"], 1.5);

    const Json estimate = T::decode(T::defaultEstimateJsonForPaperSize("58mm"));
    const Json bill = T::decode(fixed);
    for (std::size_t i = 0; i < bill["elements"].size(); ++i) {
        const std::string id = bill["elements"][i]["id"];
        if (id != "title" && id != "total") {
            EXPECT_EQ(estimate["elements"][i], bill["elements"][i]) << id;
        }
    }
    EXPECT_EQ((*elementById(estimate, "title"))["text"], "ESTIMATE #{bill_no}");
    EXPECT_EQ((*elementById(estimate, "total"))["text"], "PAYABLE  {payable}");

    const Json stock58 = T::decode(T::defaultStockReportJsonForPaperSize("58mm"));
    const Json stock80 = T::decode(T::defaultStockReportJsonForPaperSize("80mm"));
    const Json* table58 = elementById(stock58, "stock_table");
    const Json* table80 = elementById(stock80, "stock_table");
    ASSERT_TRUE(table58 && table80);
    EXPECT_EQ((*table80)["x"], 12.0);
    EXPECT_EQ((*table80)["w"], 552.0);
    EXPECT_EQ((*table80)["rowHeight"], 32.0);
    EXPECT_EQ((*table80)["fontSize"], 16.0);
    EXPECT_EQ((*table80)["stockNativeRows"], true);
    EXPECT_EQ((*table58)["w"], 360.0);
    EXPECT_DOUBLE_EQ((*table58)["columns"][0]["width"].get<double>(), 9.0 / 32);
    EXPECT_DOUBLE_EQ((*table80)["columns"][0]["width"].get<double>(), 21.0 / 48);
}

TEST(BuiltInTemplates, RecognisingTheStockReport) {
    const std::string current58 = T::defaultStockReportJsonForPaperSize("58mm");
    const std::string legacy = T::legacyStockReportJson();
    Json moved = T::decode(current58);
    moved["elements"][0]["x"] = 13.0;
    struct Case {
        std::string text;
        std::string paper;
        bool builtIn;
    };
    const std::vector<Case> cases = {
        {current58, "58mm", true},
        {T::enableWindowsDesigner(current58), "58mm", true},
        {T::disableWindowsDesigner(T::defaultStockReportJsonForPaperSize("80mm")), "80mm", true},
        {legacy, "58mm", true},
        {legacy, "80mm", false},
        {T::adaptTemplateJsonForPaperSize(legacy, "80mm"), "80mm", true},
        {T::encode(moved), "58mm", false},
        {current58, "80mm", false},
        {T::defaultBillJsonForPaperSize("58mm"), "58mm", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(T::isBuiltInStockReportTemplate(cases[i].text, cases[i].paper), cases[i].builtIn)
            << "case " << i;
    }
}

}  // namespace
}  // namespace lumbrisk
