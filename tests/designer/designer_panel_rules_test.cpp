/*
 * Checks the rules that lie between the designer's state and its widgets: which fields the panel
 * shows, how numbers are written and read, how edits are limited, and how the preview is measured.
 * Typed text goes through parseNumber, which accepts numbers out of range, and the designer state
 * then applies the limits. The canvas tests give sizes in dots with a scale and expect points. No
 * widget is created, so each expected number can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "designer/core/designer_canvas_geometry.h"
#include "designer/core/designer_panel_rules.h"
#include "designer/core/designer_preview_document.h"
#include "designer/core/print_template_designer_state.h"
#include "printing/core/billing_print_design_template.h"

namespace lumbrisk {
namespace {

using Template = BillingPrintDesignTemplate;

// An empty label stands for a field that the kind does not have: a line has no text field, and a
// QR code has no size field.
TEST(DesignerPanel, FieldsShownByElementKind) {
    struct Case {
        const char* type;
        const char* textLabel;
        bool imagePath;
        bool table;
        const char* sizeLabel;
        bool color;
        bool repeat;
        bool boldAlign;
    };
    const Case cases[] = {
        {"text", "Text / Field", false, false, "Font size", true, true, true},
        {"field", "Text / Field", false, false, "Font size", true, true, true},
        {"line", "", false, false, "Font size", true, true, false},
        {"box", "", false, false, "Font size", true, true, false},
        {"qrcode", "QR data / field", false, false, "", false, false, false},
        {"image", "", true, false, "", true, false, false},
        {"billItemsArea", "", false, false, "Row height", true, false, false},
        {"gtcTable", "", false, true, "", true, false, false},
    };
    for (const auto& c : cases) {
        const auto layout = DesignerPanelRules::layoutFor(Template::newElement(c.type), "Help");
        EXPECT_EQ(layout.textLabel, c.textLabel) << c.type;
        EXPECT_EQ(layout.imagePath, c.imagePath) << c.type;
        EXPECT_EQ(layout.table, c.table) << c.type;
        EXPECT_EQ(layout.sizeLabel, c.sizeLabel) << c.type;
        EXPECT_EQ(layout.color, c.color) << c.type;
        EXPECT_EQ(layout.repeatMode, c.repeat) << c.type;
        EXPECT_EQ(layout.boldAndAlign, c.boldAlign) << c.type;
    }
    const auto area = DesignerPanelRules::layoutFor(Template::newElement("billItemsArea"), "Help");
    EXPECT_EQ(area.heading, "BILLITEMSAREA");
    // The explanation for the kind comes first and the designer's own help follows after a blank
    // line. The QR element below has no explanation for its kind, so it shows the designer's help
    // alone.
    EXPECT_EQ(area.helpText, std::string(DesignerPanelRules::kAreaHelp) + "\n\nHelp");
    const auto table = DesignerPanelRules::layoutFor(Template::newElement("stockTable"), "Help");
    EXPECT_EQ(table.helpText, std::string(DesignerPanelRules::kTableHelp) + "\n\nHelp");
    const auto qr = DesignerPanelRules::layoutFor(Template::newElement("qrcode"), "Help");
    EXPECT_EQ(qr.heading, "QRCODE");
    EXPECT_EQ(qr.helpText, "Help");
}

TEST(DesignerPanel, NumbersAreWrittenShortAndReadStrictly) {
    // At most two decimals are kept and trailing zeros are dropped: 0.78125 gives 0.78 and 7.001
    // gives 7. -0.001 rounds to zero and must lose its sign, or the field would show -0.
    const std::pair<double, const char*> shown[] = {
        {24, "24"},       {0.78125, "0.78"}, {12.5, "12.5"},  {7.001, "7"}, {0, "0"},
        {-3.25, "-3.25"}, {1000, "1000"},    {0.005, "0.01"}, {-0.001, "0"}};
    for (const auto& [value, text] : shown) {
        EXPECT_EQ(DesignerPanelRules::_formatNumber(value), text) << value;
    }
    // The whole text has to be a decimal number; spaces around it and an exponent are accepted.
    // The standard strtod would take 12 from "12px" and would also read "0x10" and "nan", so its
    // result alone is not strict enough.
    const std::pair<const char*, std::optional<double>> parsed[] = {
        {" -5 ", -5.0},         {"1e3", 1000.0},      {"12.5", 12.5},        {".5", 0.5},
        {"", std::nullopt},     {".", std::nullopt},  {"abc", std::nullopt}, {"12px", std::nullopt},
        {"0x10", std::nullopt}, {"nan", std::nullopt}};
    for (const auto& [text, value] : parsed) {
        EXPECT_EQ(DesignerPanelRules::parseNumber(text), value) << text;
    }
}

TEST(DesignerPanel, TypedPanelValuesAreClampedByTheDesigner) {
    PrintTemplateDesignerOptions options;
    options.templateJson = R"({"pageWidth":384,"elements":[{"id":"a","type":"text"}]})";
    PrintTemplateDesignerState state(options);
    for (const auto& [text, expected] :
         std::vector<std::pair<const char*, double>>{{"-5", 0}, {"1e3", 1000}}) {
        const auto value = DesignerPanelRules::parseNumber(text);
        ASSERT_TRUE(value);
        // -5 is parsed as it stands and raised to 0 here. 1000 lies beyond the 384-dot page and is
        // still kept, so the page width is not an upper limit for x.
        state._updateElement("a", {{"x", *value}});
        EXPECT_EQ(state._elements()[0]["x"].get<double>(), expected);
    }
    // Letters send nothing, so the element keeps its value.
    EXPECT_FALSE(DesignerPanelRules::parseNumber("abc"));
    state._updateElement("a", {{"fontSize", 50.0}});
    EXPECT_EQ(state._elements()[0]["fontSize"].get<double>(), 42);
}

// Takes the element by value, so the caller's table stays unchanged and each edit in the test
// starts from the same widths.
Json withColumns(Json element, Json columns) {
    element["columns"] = std::move(columns);
    return Template::normalizeElement(element);
}

TEST(DesignerPanel, ColumnWidthEditsAreClampedAndRedivided) {
    const Json table = Template::newElement("itemsTable");
    const Json edited =
        withColumns(table, DesignerPanelRules::columnsWithWidthPercent(table, 0, 70));
    const Json& c = edited["columns"];
    // The widths start as 0.58, 0.16, 0.13 and 0.13. Setting the first to 0.70 makes the sum 1.12,
    // and dividing by it brings the total back to 1, so a typed 70 % ends as 0.70 / 1.12 = 62.5 %.
    const double expected[] = {0.70 / 1.12, 0.16 / 1.12, 0.13 / 1.12, 0.13 / 1.12};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i]["width"].get<double>(), expected[i], 1e-12) << i;
    }
    EXPECT_EQ(c[0]["key"], "item");
    EXPECT_EQ(c[1]["align"], "right");

    // 2 % is held at 8 % before the widths are divided by their sum.
    const Json narrow =
        withColumns(table, DesignerPanelRules::columnsWithWidthPercent(table, 0, 2));
    // The sum is 0.08 + 0.16 + 0.13 + 0.13 = 0.50, so a column held at 8 % ends up with 16 % of
    // the table.
    EXPECT_NEAR(narrow["columns"][0]["width"].get<double>(), 0.08 / 0.50, 1e-12);

    // A blank label falls back to the column's built-in one, so a heading cannot be emptied this
    // way.
    const Json cleared = withColumns(table, DesignerPanelRules::columnsWithLabel(table, 1, "  "));
    EXPECT_EQ(cleared["columns"][1]["label"], "Qty");
    const Json renamed = withColumns(table, DesignerPanelRules::columnsWithLabel(table, 1, "Pcs"));
    EXPECT_EQ(renamed["columns"][1]["label"], "Pcs");
}

TEST(DesignerCanvas, PageScaleAndElementBoxes) {
    for (const char* paper : {"58mm", "80mm"}) {
        const double width = DesignerCanvasGeometry::paperWidth(paper);
        // 300 / 384 and 450 / 576 are both 0.78125, which a double holds exactly, so plain
        // equality is enough here and in the products below.
        EXPECT_EQ(DesignerCanvasGeometry::scale(paper, width), 0.78125) << paper;
    }
    EXPECT_EQ(DesignerCanvasGeometry::displayWidth("58mm"), 300);
    EXPECT_EQ(DesignerCanvasGeometry::displayWidth("80mm"), 450);
    // A preview page wider than the paper shrinks the scale.
    EXPECT_EQ(DesignerCanvasGeometry::scale("58mm", 600), 0.5);

    const auto tiny = DesignerCanvasGeometry::placement(
        {{"x", 10.0}, {"y", 20.0}, {"w", 2.0}, {"h", 2.0}}, 0.78125);
    EXPECT_EQ(tiny.left, 7.8125);
    EXPECT_EQ(tiny.top, 15.625);
    // 2 dots would be 1.5625 points, so both sides are raised to 4; the position is scaled without
    // such a limit.
    EXPECT_EQ(tiny.width, 4);
    EXPECT_EQ(tiny.height, 4);

    // Lines are 18.75 points apart, which is 24 dots at this scale. 300 / 18.75 gives 16 steps,
    // and leaving out both edges leaves 15 lines.
    const auto lines = DesignerCanvasGeometry::gridLines(300, 0.78125);
    ASSERT_EQ(lines.size(), 15u);  // 18.75 ... 281.25; none at 0 or 300
    EXPECT_EQ(lines.front(), 18.75);
    EXPECT_EQ(lines.back(), 281.25);
}

TEST(DesignerCanvas, TableRowCapacity) {
    // The box is 180 x 0.78125 = 140.625 points high. Padding of 3.125 at top and bottom leaves
    // 134.375, or 7 whole rows of 17.1875; one goes to the header, so 6 remain. The last argument
    // caps that number: 3 sample rows give 3, and 10 give 6.
    const auto m = DesignerCanvasGeometry::tableMetrics(10, 22, 0.78125, 180 * 0.78125, 3);
    EXPECT_EQ(m.bodyFont, 7.8125);
    EXPECT_EQ(m.headerFont, 8.203125);
    EXPECT_EQ(m.rowHeight, 17.1875);
    EXPECT_EQ(m.cellPaddingX, 4.6875);
    EXPECT_EQ(m.outerPadding, 3.125);
    EXPECT_EQ(m.bodyRows, 3u);  // room for 6
    const auto tall = DesignerCanvasGeometry::tableMetrics(10, 22, 0.78125, 180 * 0.78125, 10);
    EXPECT_EQ(tall.bodyRows, 6u);
    // Too short for any body row: the header alone.
    EXPECT_EQ(DesignerCanvasGeometry::tableMetrics(10, 22, 0.78125, 30, 3).bodyRows, 0u);
    // A height of 5 is less than the two paddings together, 6.25, so the room left is negative.
    // The count has to stop at 0 and not wrap round to a huge unsigned number.
    EXPECT_EQ(DesignerCanvasGeometry::tableMetrics(10, 22, 0.78125, 5, 3).bodyRows, 0u);
    // Small fonts are held at their minimums.
    const auto small = DesignerCanvasGeometry::tableMetrics(6, 14, 0.5, 100, 3);
    EXPECT_EQ(small.bodyFont, 6);
    EXPECT_EQ(small.headerFont, 6.5);
    // 14 x 0.5 would give a row of 7 points, too low for text held at these minimums, so the row
    // is raised as well.
    EXPECT_EQ(small.rowHeight, 8.5);
}

TEST(DesignerCanvas, ColoursQrAndColumnWeights) {
    // Six hex digits in either case are read after spaces and leading # signs are removed. Five
    // digits, a letter past f, a colour name or no text gives the dark fallback 0x111820.
    const std::pair<const char*, std::uint32_t> colours[] = {
        {"#a1b2c3", 0xA1B2C3},  {"A1B2C3", 0xA1B2C3}, {"  #a1B2c3 ", 0xA1B2C3},
        {"#a1b2c", 0x111820},   {"red", 0x111820},    {"", 0x111820},
        {"##A1B2C3", 0xA1B2C3}, {"a1b2cg", 0x111820}};
    for (const auto& [text, rgb] : colours) {
        EXPECT_EQ(DesignerCanvasGeometry::_parseColor(text), rgb) << text;
    }
    EXPECT_EQ(DesignerCanvasGeometry::qrPreviewData("  "),
              std::string(DesignerPreview::kSampleQrAddress));
    // A placeholder has no value while a design is being edited, so the sample address is drawn;
    // fixed text is used once trimmed.
    EXPECT_EQ(DesignerCanvasGeometry::qrPreviewData("{upi}"),
              std::string(DesignerPreview::kSampleQrAddress));
    EXPECT_EQ(DesignerCanvasGeometry::qrPreviewData(" upi://pay "), "upi://pay");

    const auto qr = DesignerCanvasGeometry::qrLayout(75, 80, 21);
    // A code of 21 modules needs 4 empty ones on each side, so 29 in all. The shorter side, 75,
    // decides the size: 29 x 2 = 58 points, centred with 8.5 left over on the left and 11 above.
    EXPECT_EQ(qr.moduleSize, 2);  // floor(75 / 29)
    EXPECT_EQ(qr.left, (75 - 58) / 2.0);
    EXPECT_EQ(qr.top, (80 - 58) / 2.0);
    // 10 / 29 rounds down to 0, which would draw nothing, so a module is held at 1 point.
    EXPECT_EQ(DesignerCanvasGeometry::qrLayout(10, 10, 21).moduleSize, 1);

    const Json columns = Template::tableColumnsForElement(Template::newElement("itemsTable"));
    // The weights are the widths in whole thousandths, so 0.58 becomes 580 and the four add up to
    // 1000.
    EXPECT_EQ(DesignerCanvasGeometry::columnWeights(columns),
              (std::vector<std::int64_t>{580, 160, 130, 130}));
}

}  // namespace
}  // namespace lumbrisk
