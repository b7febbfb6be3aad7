/*
 * Runs the print template designer's state on small JSON templates and compares the element values
 * that decoding, editing, resetting and saving leave behind. The editing tests build a state with
 * stateFor, call editing methods and read the elements again, so later calls work on what earlier
 * ones left. The selection is part of that shared state: adding and duplicating move it, and
 * deleting falls back to the first element. Decoding, preview mode, toolbar and image copying are
 * static calls on plain input. Many expected positions follow from the page widths, 384 for 58 mm
 * paper and 576 for 80 mm.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "designer/core/print_template_designer_state.h"
#include "printing/core/billing_print_design_template.h"

namespace lumbrisk {
namespace {

using Template = BillingPrintDesignTemplate;

// Whole numbers and fractions both convert to double, so a stored 15 and 15.0 compare alike. A
// value left as a string throws instead of converting, so a coordinate that was not normalised
// fails the test.
double num(const Json& element, const char* key) {
    return element[key].get<double>();
}

// The element text is pasted between the array brackets, so it may hold several objects separated
// by commas, or nothing for an empty template. Extra is pasted before the "elements" key and has
// to end with its own comma, or the JSON no longer parses.
std::string oneElementTemplate(const std::string& elementJson, double pageWidth = 384,
                               const char* extra = "") {
    // to_string writes six decimals, so 384.009 becomes 384.009000 and survives the round trip
    // closely enough for the tolerance tests.
    return "{\"pageWidth\":" + std::to_string(pageWidth) + ",\"pageHeight\":600," + extra +
           "\"elements\":[" + elementJson + "]}";
}

// The default paper matches the default page width of 384, so coordinates reach the tests
// unscaled. A test that passes 80mm with a 384 template would get every position multiplied by
// 1.5. Allowing the bill items area makes this a bill designer.
PrintTemplateDesignerState stateFor(const std::string& json, const char* paper = "58mm") {
    PrintTemplateDesignerOptions options;
    options.templateJson = json;
    options.paperSize = paper;
    options.title = "Bill Print Designer";
    options.allowBillItemsArea = true;
    return PrintTemplateDesignerState(options);
}

// The factor is 576 / 384 = 1.5 and applies to the page height, positions, sizes, font, row height
// and stroke alike. The font limit comes after scaling: 30 * 1.5 = 45 is cut to 42, whereas a
// limit applied first would have let 45 through. The windowsDesignerEnabled mark does not survive
// a rescale.
TEST(DesignerDecodeForPaper, ScalesA58mmTemplateOn80mmAndClampsAfterScaling) {
    const std::string json = oneElementTemplate(
        R"({"id":"a","type":"text","x":10,"y":20,"w":100,"h":30,"fontSize":30,"rowHeight":20,"strokeWidth":2})",
        384, "\"windowsDesignerEnabled\":true,");
    const Json t = PrintTemplateDesignerState::_decodeTemplateForCurrentPaper(json, "80mm");
    EXPECT_EQ(num(t, "pageWidth"), 576);
    EXPECT_EQ(num(t, "pageHeight"), 900);
    const Json& e = t["elements"][0];
    EXPECT_EQ(num(e, "x"), 15);
    EXPECT_EQ(num(e, "y"), 30);
    EXPECT_EQ(num(e, "w"), 150);
    EXPECT_EQ(num(e, "h"), 45);
    EXPECT_EQ(num(e, "fontSize"), 42);  // 45 held at the upper limit
    EXPECT_EQ(num(e, "rowHeight"), 30);
    EXPECT_EQ(num(e, "strokeWidth"), 3);
    EXPECT_FALSE(t.contains("windowsDesignerEnabled"));
}

// 384.009 and 383.995 lie less than 0.01 from 384, so the template is kept as it is: the odd width
// stays, x stays 10 and the mark remains. 384.02 is 0.02 away and is brought to exactly 384.
TEST(DesignerDecodeForPaper, WidthWithinAHundredthIsNotRescaled) {
    for (const double width : {384.0, 384.009, 383.995}) {
        const std::string json = oneElementTemplate(
            R"({"id":"a","type":"text","x":10,"y":20,"w":100,"h":30,"fontSize":12})", width,
            "\"windowsDesignerEnabled\":true,");
        const Json t = PrintTemplateDesignerState::_decodeTemplateForCurrentPaper(json, "58mm");
        EXPECT_DOUBLE_EQ(num(t, "pageWidth"), width);
        EXPECT_EQ(num(t["elements"][0], "x"), 10);
        EXPECT_TRUE(t["windowsDesignerEnabled"].get<bool>()) << width;
    }
    // Further off is rescaled, and anything but "80mm" is 58 mm paper.
    const Json scaled = PrintTemplateDesignerState::_decodeTemplateForCurrentPaper(
        oneElementTemplate(R"({"id":"a","type":"text"})", 384.02), "A4");
    EXPECT_EQ(num(scaled, "pageWidth"), 384);
}

// Text that does not parse raises no error; the designer opens with the built-in template for the
// paper instead. Since the selection is taken from the decoded elements, it lands on that
// template's first one.
TEST(DesignerDecodeForPaper, UnreadableTextOpensTheBuiltInBillAndSelectsItsFirstElement) {
    const auto state = stateFor("not json");
    EXPECT_EQ(state.templateMap(), Template::decode(Template::defaultBillJsonForPaperSize("58mm")));
    ASSERT_TRUE(state.selectedId());
    EXPECT_EQ(*state.selectedId(), "shop");
}

// The area spans the page less 16 on both sides: 576 - 32 = 544 and 384 - 32 = 352. The columns
// take 58, 16, 13 and 13 percent of it, and each starts where the one before ends. On 80 mm the
// first is 544 * 0.58 = 315.52 wide, so the second starts at 16 + 315.52 = 331.52, and the last
// ends at 560, the right margin.
TEST(DesignerBillArea, LaysOutTheItemColumnsOnBothPapers) {
    struct Case {
        const char* paper;
        double w;
        std::array<double, 4> xs;
        std::array<double, 4> widths;
    };
    const Case cases[] = {
        {"80mm", 544, {16, 331.52, 418.56, 489.28}, {315.52, 87.04, 70.72, 70.72}},
        {"58mm", 352, {16, 220.16, 276.48, 322.24}, {204.16, 56.32, 45.76, 45.76}},
    };
    for (const auto& c : cases) {
        auto state = stateFor(Template::defaultBillJsonForPaperSize(c.paper), c.paper);
        const std::size_t before = state._elements().size();
        state._addBillItemsAreaLayout();
        const Json& elements = state._elements();
        // One area, four headers and four row fields are appended in that order. The offsets below
        // rely on it: headers start at before + 1 and rows at before + 5.
        ASSERT_EQ(elements.size(), before + 9);
        const Json& area = elements[before];
        EXPECT_EQ(area["type"], "billItemsArea");
        EXPECT_EQ(*state.selectedId(), area["id"].get<std::string>());
        EXPECT_EQ(num(area, "x"), 16);
        // The headers share the area's top edge at 202, and the rows sit 26 lower, at 228.
        EXPECT_EQ(num(area, "y"), 202);
        EXPECT_DOUBLE_EQ(num(area, "w"), c.w);
        EXPECT_EQ(num(area, "h"), 240);
        EXPECT_EQ(num(area, "rowHeight"), 22);
        const char* headers[] = {"Item", "Qty", "Rate", "Amt"};
        const char* fields[] = {"{item}", "{qty}", "{rate}", "{line_total}"};
        std::set<std::string> ids = {area["id"].get<std::string>()};
        for (std::size_t i = 0; i < 4; ++i) {
            const Json& header = elements[before + 1 + i];
            const Json& row = elements[before + 5 + i];
            EXPECT_EQ(header["text"], headers[i]);
            EXPECT_EQ(row["text"], fields[i]);
            // Column positions are sums of fractional widths, so they are compared with a small
            // tolerance instead of exactly.
            EXPECT_NEAR(num(header, "x"), c.xs[i], 1e-9) << c.paper << i;
            EXPECT_NEAR(num(header, "w"), c.widths[i], 1e-9) << c.paper << i;
            EXPECT_NEAR(num(row, "x"), c.xs[i], 1e-9);
            EXPECT_EQ(num(header, "y"), 202);
            EXPECT_EQ(num(row, "y"), 228);
            EXPECT_TRUE(header["bold"].get<bool>());
            EXPECT_FALSE(row["bold"].get<bool>());
            EXPECT_EQ(header["repeatMode"], "none");
            // Only the row fields repeat for each bill item; the headers are printed once.
            EXPECT_EQ(row["repeatMode"], "billItems");
            EXPECT_EQ(header["align"], i == 0 ? "left" : "right");
            EXPECT_EQ(num(row, "fontSize"), 10);
            ids.insert(header["id"].get<std::string>());
            ids.insert(row["id"].get<std::string>());
        }
        EXPECT_EQ(ids.size(), 9u) << "every element gets its own id";
    }
}

// The furthest position is the page size less the element size, but never below 0. For "wide" that
// is 384 - 500 = -116, so it stays at 0. For "b" the limits are 384 - 50 = 334 and 600 - 20 = 580.
// The moves add up, since every call starts from the stored position.
TEST(DesignerEditing, MovingHoldsTheElementOnThePage) {
    auto state = stateFor(oneElementTemplate(
        R"({"id":"wide","type":"text","x":5,"y":5,"w":500,"h":20},{"id":"b","type":"text","x":100,"y":100,"w":50,"h":20})"));
    state._moveElement("wide", 40, 0);
    EXPECT_EQ(num(state._elements()[0], "x"), 0);  // wider than the page: pinned at 0
    state._moveElement("b", -500, 1000);
    EXPECT_EQ(num(state._elements()[1], "x"), 0);
    EXPECT_EQ(num(state._elements()[1], "y"), 580);
    state._moveElement("b", 1000, -0.5);
    EXPECT_EQ(num(state._elements()[1], "x"), 334);
    EXPECT_EQ(num(state._elements()[1], "y"), 579.5);  // never rounded
    const Json before = state.templateMap();
    // An id that is not in the template changes nothing, which the comparison of the whole map
    // confirms.
    state._moveElement("gone", 10, 10);
    EXPECT_EQ(state.templateMap(), before);
}

// A size is kept between a minimum that depends on the type and the room left on the page. A line
// may shrink to 24 by 1, while the box stops at 18 wide. Growing the box from x 10 and y 10 ends
// at 384 - 10 = 374 and 600 - 10 = 590.
TEST(DesignerEditing, ResizingKeepsMinimumsAndThePageEdge) {
    auto state = stateFor(oneElementTemplate(
        R"({"id":"line","type":"line","x":10,"y":10,"w":100,"h":3},{"id":"box","type":"box","x":10,"y":10,"w":100,"h":50},{"id":"edge","type":"text","x":380,"y":10,"w":4,"h":20})"));
    state._resizeElement("line", -500, -500, true, true);
    EXPECT_EQ(num(state._elements()[0], "w"), 24);
    EXPECT_EQ(num(state._elements()[0], "h"), 1);
    state._resizeElement("box", -500, -500, true, false);
    EXPECT_EQ(num(state._elements()[1], "w"), 18);
    EXPECT_EQ(num(state._elements()[1], "h"), 50);  // height flag off
    state._resizeElement("box", 1000, 1000, true, true);
    EXPECT_EQ(num(state._elements()[1], "w"), 374);
    EXPECT_EQ(num(state._elements()[1], "h"), 590);
    // Already beyond the page width minus the minimum: held at the minimum.
    state._resizeElement("edge", 50, 0, true, false);
    // Only 384 - 380 = 4 is left beside this element, less than the minimum of 18. The minimum
    // wins, so the element reaches past the page edge.
    EXPECT_EQ(num(state._elements()[2], "w"), 18);
}

// Typed values pass the same limits as decoding but no page check: x -5 becomes 0 and font size 50
// becomes 42, yet w 5000 stays on a page 384 wide. A colour is stored in upper case, and one that
// cannot be read, such as five digits without a hash, falls back to #111820.
TEST(DesignerEditing, TypedValuesAreNormalisedButMayLeaveThePage) {
    auto state = stateFor(oneElementTemplate(R"({"id":"a","type":"text"})"));
    state._updateElement("a", {{"x", -5.0}, {"w", 5000.0}, {"fontSize", 50.0}});
    const Json& e = state._elements()[0];
    EXPECT_EQ(num(e, "x"), 0);
    EXPECT_EQ(num(e, "w"), 5000);
    EXPECT_EQ(num(e, "fontSize"), 42);
    state._updateElement("a", {{"color", "#abc12f"}});
    EXPECT_EQ(state._elements()[0]["color"], "#ABC12F");
    state._updateElement("a", {{"color", "abc12"}});
    EXPECT_EQ(state._elements()[0]["color"], "#111820");
}

// The second call copies the first copy, because duplicating also moves the selection. Each copy
// is shifted by 10 both ways, so two steps from 370, 590 give 390, 610. Copies are appended, which
// puts them above the others, and their ids begin with the element type.
TEST(DesignerEditing, DuplicateGetsAFreshIdAndLandsOnTop) {
    auto state = stateFor(oneElementTemplate(
        R"({"id":"a","type":"qrcode","x":370,"y":590,"w":10,"h":10},{"id":"b","type":"text"})"));
    state.select("a");
    state._duplicateSelected();
    state._duplicateSelected();
    const Json& elements = state._elements();
    ASSERT_EQ(elements.size(), 4u);
    const std::string first = elements[2]["id"].get<std::string>();
    const std::string second = elements[3]["id"].get<std::string>();
    EXPECT_NE(first, "a");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind("qrcode_", 0), 0u);
    EXPECT_EQ(*state.selectedId(), second);
    EXPECT_EQ(num(elements[3], "x"), 390);  // partly off the page until moved
    EXPECT_EQ(num(elements[3], "y"), 610);
    // A move by nothing still applies the page limits, so it pulls the copy back to 384 - 10 = 374
    // and 600 - 10 = 590.
    state._moveElement(second, 0, 0);
    EXPECT_EQ(num(state._elements()[3], "x"), 374);
    EXPECT_EQ(num(state._elements()[3], "y"), 590);
}

// After "b" goes, "a" is selected, so the second delete needs no select call. Removing the last
// element clears the selection, and the selected element is then a null pointer that callers have
// to check for.
TEST(DesignerEditing, DeletingSelectsTheFirstRemainingOrNothing) {
    auto state =
        stateFor(oneElementTemplate(R"({"id":"a","type":"text"},{"id":"b","type":"line"})"));
    state.select("b");
    state._deleteSelected();
    EXPECT_EQ(state._elements().size(), 1u);
    EXPECT_EQ(*state.selectedId(), "a");
    state._deleteSelected();
    EXPECT_TRUE(state._elements().empty());
    EXPECT_FALSE(state.selectedId());
    EXPECT_EQ(state._selectedElement(), nullptr);
    state._deleteSelected();  // nothing selected: nothing happens
    state._duplicateSelected();
    EXPECT_TRUE(state._elements().empty());
}

TEST(DesignerEditing, NewElementsTakeTheirDefaultsAndAreSelected) {
    auto state = stateFor(oneElementTemplate(""));
    for (const char* type : {"text", "field", "qrcode", "line", "box", "kotItemsTable"}) {
        state._addElement(type);
        // Fetched again in each round, because appending to the array may move its elements and
        // leave an older reference dangling.
        const Json& e = state._elements().back();
        EXPECT_EQ(e["type"], type);
        EXPECT_EQ(*state.selectedId(), e["id"].get<std::string>());
        EXPECT_EQ(num(e, "x"), 24);
    }
    const Json& elements = state._elements();
    EXPECT_EQ(elements[1]["text"], "{total}");
    EXPECT_EQ(elements[2]["text"], "{qr_data}");
    EXPECT_EQ(num(elements[2], "w"), 96);
    EXPECT_EQ(num(elements[3], "w"), 220);
    EXPECT_EQ(num(elements[3], "h"), 1);
    EXPECT_EQ(num(elements[5], "h"), 180);
    EXPECT_EQ(elements[5]["text"], "KOT items");
    state._addImageElement("/tmp/x.png");
    EXPECT_EQ(state._elements().back()["imagePath"], "/tmp/x.png");
    EXPECT_EQ(num(state._elements().back(), "w"), 120);
    EXPECT_EQ(num(state._elements().back(), "h"), 80);
}

// The flags are looked at in a fixed order of rank. Stock mode wins over the KOT flag and over an
// "estimate" title, and the title turns a bill into an estimate in whatever case it is written.
// The toolbar is less exclusive: each allowed table adds its button, between the five basic tools
// and Image.
TEST(DesignerDocumentKind, FlagsChooseThePreviewResetAndTools) {
    struct Case {
        PrintTemplateDesignerOptions options;
        const char* mode;
        std::vector<std::string> extraButtons;
    };
    // Starts from default options and lets the callback change just the flags that the case is
    // about.
    const auto with = [](auto set) {
        PrintTemplateDesignerOptions o;
        set(o);
        return o;
    };
    const Case cases[] = {
        {with([](auto& o) { o.allowBillItemsArea = true; }), "bill", {"Bill Area"}},
        {with([](auto& o) {
             o.allowBillItemsArea = true;
             o.title = "My ESTIMATE Designer";
         }),
         "estimate",
         {"Bill Area"}},
        {with([](auto& o) {
             o.allowReturnItemsTable = true;
             o.allowExchangeItemsTable = true;
         }),
         "salesReturn",
         {"Return", "Exchange"}},
        {with([](auto& o) { o.allowKotItemsTable = true; }), "kot", {"KOT"}},
        {with([](auto& o) { o.allowGtcTable = true; }), "gtc", {"GTC"}},
        {with([](auto& o) { o.allowTokenItemsTable = true; }), "tokenReceipt", {"Token"}},
        {with([](auto& o) { o.allowTokenSummaryTable = true; }), "tokenSummary", {"Summary"}},
        {with([](auto& o) {
             o.stockReportMode = true;
             o.allowKotItemsTable = true;
             o.title = "estimate";
         }),
         "stock",
         {"Stock", "KOT"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrintTemplateDesignerState::_previewModeFor(c.options), c.mode);
        std::vector<std::string> labels;
        for (const auto& b : PrintTemplateDesignerState::toolbarButtonsFor(c.options)) {
            labels.push_back(b.label);
        }
        std::vector<std::string> expected = {"Text", "Field", "QR", "Line", "Box"};
        expected.insert(expected.end(), c.extraButtons.begin(), c.extraButtons.end());
        expected.push_back("Image");
        EXPECT_EQ(labels, expected) << c.mode;
    }
    PrintTemplateDesignerOptions kot;
    kot.allowKotItemsTable = true;
    kot.paperSize = "80mm";
    EXPECT_EQ(PrintTemplateDesignerState::_resetTemplateJsonFor(kot),
              Template::defaultKotJsonForPaperSize("80mm"));
}

// In stock mode the footer is drawn without a frame. It is recognised by its id or by its text, so
// an element with another id but the footer wording or the {footer} field is treated the same.
// Outside stock mode even the id "footer" keeps its frame.
TEST(DesignerDocumentKind, StockDesignerResetsToTheAppLayoutAndHidesTheFooterFrame) {
    PrintTemplateDesignerOptions o;
    o.stockReportMode = true;
    o.paperSize = "80mm";
    o.templateJson = oneElementTemplate(R"({"id":"a","type":"text"})", 576);
    PrintTemplateDesignerState state(o);
    EXPECT_EQ(state.resetLabel(), "Reset to app layout");
    state._resetTemplate();
    EXPECT_EQ(state.templateMap(),
              Template::decode(Template::defaultStockReportJsonForPaperSize("80mm")));
    EXPECT_EQ(*state.selectedId(), "title");
    for (const auto& element : state._elements()) {
        const bool footer = element["id"] == "footer";
        EXPECT_EQ(state.hasFrame(element), !footer) << element["id"];
    }
    EXPECT_FALSE(state.hasFrame({{"id", "x"}, {"text", "Powered by Lumbrisk"}}));
    EXPECT_FALSE(state.hasFrame({{"id", "y"}, {"text", "{footer}"}}));
    EXPECT_EQ(stateFor("").resetLabel(), "Reset");
    EXPECT_TRUE(stateFor("").hasFrame({{"id", "footer"}}));
}

// The selection is kept by id and not by position or type: "b" stays selected although it has
// become a box. Once no element carries that id, the first one takes over.
TEST(DesignerLifecycle, NewOptionsKeepTheSelectionWhenItsElementRemains) {
    auto state =
        stateFor(oneElementTemplate(R"({"id":"a","type":"text"},{"id":"b","type":"text"})"));
    state.select("b");
    auto options = state.options();
    options.templateJson =
        oneElementTemplate(R"({"id":"c","type":"text"},{"id":"b","type":"box"})");
    state.setOptions(options);
    EXPECT_EQ(*state.selectedId(), "b");
    EXPECT_EQ(state._selectedElement()->at("type"), "box");
    options.templateJson = oneElementTemplate(R"({"id":"z","type":"text"})");
    state.setOptions(options);
    EXPECT_EQ(*state.selectedId(), "z");
}

// The x given as the string "12" is saved as a number. A template that came without the
// windowsDesignerEnabled mark is saved without it too.
TEST(DesignerSave, SavesTheNormalisedTemplateWithoutAddingThePrintMark) {
    auto state = stateFor(oneElementTemplate(R"({"id":"a","type":"text","x":"12"})"));
    const std::string saved = state._saveJson();
    EXPECT_EQ(saved, Template::encode(state.templateMap()));
    EXPECT_EQ(saved.find("windowsDesignerEnabled"), std::string::npos);
    EXPECT_EQ(Template::decode(saved)["elements"][0]["x"].get<double>(), 12);
}

TEST(DesignerImages, CopiesThePickedFileUnderATimedName) {
    // The process id in the folder name keeps test runs going on at the same time out of each
    // other's files.
    const auto root =
        std::filesystem::temp_directory_path() / ("designer_images_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const auto source = root / "Logo.PNG";
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // copy reads them.
    std::ofstream(source) << "png bytes";
    const auto folder = root / "support" / "print-design-assets";
    // The target folder does not exist yet, and its parent is missing too; the copy has to create
    // both. The new name is built from the time passed in and the source extension in lower case,
    // so Logo.PNG ends in .png.
    const auto copy = PrintTemplateDesignerState::_copyDesignImage(source, folder, 1700000000123);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, folder / "design_1700000000123.png");
    std::ifstream in(*copy);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "png bytes");
    // A missing source gives an empty result instead of an exception.
    EXPECT_FALSE(PrintTemplateDesignerState::_copyDesignImage(root / "missing.png", folder, 1));
    // A folder that cannot be made (a file stands in the way) fails cleanly.
    std::ofstream(root / "blocked") << "x";
    EXPECT_FALSE(PrintTemplateDesignerState::_copyDesignImage(source, root / "blocked" / "sub", 2));
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace lumbrisk
