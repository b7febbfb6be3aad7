/*
 * Holds the template being edited, the options it was opened with and the id of the selected
 * element, and carries out the designer's edits on them. A template is decoded and scaled to the
 * paper once, then changed in place until it is encoded for saving. New and changed elements pass
 * through normalisation or come ready from the template class. The selection is kept as an id, not
 * a position, so it survives changes to the list, and it is looked up again for each use.
 */
#include "designer/core/print_template_designer_state.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/text.h"
#include "printing/core/billing_print_design_template.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

using Template = BillingPrintDesignTemplate;

// Values that are not numbers read as 0, so the geometry below works on incomplete elements as
// well.
double number(const Json& element, const char* key) {
    const Json& value = jsonField(element, key);
    return value.is_number() ? value.get<double>() : 0.0;
}

std::string textOf(const Json& element, const char* key) {
    return BillingJson::textOr(jsonField(element, key), "");
}

// Makes one text of the bill area layout: a bold header printed once, or a field that repeats for
// each bill item. Position and width are in dots.
Json textElement(double x, double y, double w, const char* text, bool header, const char* align) {
    Json element = Json::object();
    element["id"] = Template::newId("text");
    element["type"] = "text";
    element["x"] = x;
    element["y"] = y;
    element["w"] = w;
    element["h"] = 20.0;
    element["text"] = text;
    element["fontSize"] = 10.0;
    if (header) {
        element["bold"] = true;
    } else {
        element["repeatMode"] = "billItems";
    }
    // Wrapping the pointer in a string_view compares the characters; comparing the pointers would
    // not. Left alignment is simply not written.
    if (std::string_view(align) != "left") {
        element["align"] = align;
    }
    return Template::normalizeElement(element);
}

}  // namespace

PrintTemplateDesignerState::PrintTemplateDesignerState(PrintTemplateDesignerOptions options)
    : _options(std::move(options)),
      _template(_decodeTemplateForCurrentPaper(_options.templateJson, _options.paperSize)) {
    _selectFirst();
}

// A template made for another paper is brought to the current width here: a 384-dot page opened
// for 80 mm paper ends up 576 dots wide. Opening, changed options and reset all go through this
// step.
Json PrintTemplateDesignerState::_decodeTemplateForCurrentPaper(std::string_view text,
                                                                std::string_view paperSize) {
    // The scaling leaves a template within 0.01 of the width as decoded.
    return Template::scaleTemplateToPageWidth(Template::decode(text),
                                              Template::pageWidthForPaperSize(paperSize));
}

// The first matching flag wins, so the order matters when options set several. The bill area flag
// is not tested because bills and estimates share it; the title separates those two.
std::string PrintTemplateDesignerState::_previewModeFor(const PrintTemplateDesignerOptions& o) {
    if (o.stockReportMode) {
        return "stock";
    }
    if (o.allowKotItemsTable) {
        return "kot";
    }
    if (o.allowGtcTable) {
        return "gtc";
    }
    if (o.allowTokenSummaryTable) {
        return "tokenSummary";
    }
    if (o.allowTokenItemsTable) {
        return "tokenReceipt";
    }
    if (o.allowReturnItemsTable || o.allowExchangeItemsTable) {
        return "salesReturn";
    }
    if (toLower(o.title).find("estimate") != std::string::npos) {
        return "estimate";
    }
    return "bill";
}

// The reset layout is chosen by the preview mode instead of by the flags, so that preview and
// reset agree on the kind of document.
std::string PrintTemplateDesignerState::_resetTemplateJsonFor(
    const PrintTemplateDesignerOptions& options) {
    const std::string mode = _previewModeFor(options);
    const std::string_view paper = options.paperSize;
    if (mode == "stock") {
        return Template::defaultStockReportJsonForPaperSize(paper);
    }
    if (mode == "kot") {
        return Template::defaultKotJsonForPaperSize(paper);
    }
    if (mode == "gtc") {
        return Template::defaultGtcJsonForPaperSize(paper);
    }
    if (mode == "tokenSummary") {
        return Template::defaultTokenSummaryJsonForPaperSize(paper);
    }
    if (mode == "tokenReceipt") {
        return Template::defaultTokenReceiptJsonForPaperSize(paper);
    }
    if (mode == "salesReturn") {
        return Template::defaultSalesReturnJsonForPaperSize(paper);
    }
    if (mode == "estimate") {
        return Template::defaultEstimateJsonForPaperSize(paper);
    }
    return Template::defaultBillJsonForPaperSize(paper);
}

std::vector<DesignerToolbarButton> PrintTemplateDesignerState::toolbarButtonsFor(
    const PrintTemplateDesignerOptions& o) {
    std::vector<DesignerToolbarButton> buttons = {
        {"Text", "text"}, {"Field", "field"}, {"QR", "qrcode"}, {"Line", "line"}, {"Box", "box"},
    };
    // Pairs each flag with its button in display order. The second text of a button is the element
    // type to create, so it must be a type the template class knows.
    const std::pair<bool, DesignerToolbarButton> optional[] = {
        {o.allowBillItemsArea, {"Bill Area", "billItemsArea"}},
        {o.stockReportMode, {"Stock", "stockTable"}},
        {o.allowReturnItemsTable, {"Return", "returnItemsTable"}},
        {o.allowExchangeItemsTable, {"Exchange", "exchangeItemsTable"}},
        {o.allowKotItemsTable, {"KOT", "kotItemsTable"}},
        {o.allowGtcTable, {"GTC", "gtcTable"}},
        {o.allowTokenItemsTable, {"Token", "tokenItemsTable"}},
        {o.allowTokenSummaryTable, {"Summary", "tokenSummaryTable"}},
    };
    for (const auto& [shown, button] : optional) {
        if (shown) {
            buttons.push_back(button);
        }
    }
    buttons.push_back({"Image", "image"});
    return buttons;
}

void PrintTemplateDesignerState::setOptions(PrintTemplateDesignerOptions options) {
    // This must be worked out before the options are replaced. Paper sizes are compared in
    // normalised form, so another spelling of the same paper does not throw away the edits made so
    // far.
    const bool redecode = options.templateJson != _options.templateJson ||
                          Template::normalizePaperSize(options.paperSize) !=
                              Template::normalizePaperSize(_options.paperSize);
    _options = std::move(options);
    // New titles, flags or help text take effect without touching the edited template.
    if (!redecode) {
        return;
    }
    _template = _decodeTemplateForCurrentPaper(_options.templateJson, _options.paperSize);
    // A selected id that also occurs in the new template stays selected.
    if (!_selectedId || !_indexOf(*_selectedId)) {
        _selectFirst();
    }
}

const Json& PrintTemplateDesignerState::_elements() const {
    return _template["elements"];
}

// The pointer leads into the template's element list, so it must not be used after an element is
// added, replaced or deleted. An id that is no longer in the list gives null, just like no
// selection.
const Json* PrintTemplateDesignerState::_selectedElement() const {
    if (!_selectedId) {
        return nullptr;
    }
    const auto index = _indexOf(*_selectedId);
    return index ? &_elements()[*index] : nullptr;
}

double PrintTemplateDesignerState::_pageWidth() const {
    return number(_template, "pageWidth");
}
double PrintTemplateDesignerState::_pageHeight() const {
    return number(_template, "pageHeight");
}

std::string PrintTemplateDesignerState::resetLabel() const {
    return _options.stockReportMode ? "Reset to app layout" : "Reset";
}

// In stock mode the footer gets no frame. It is recognised by its id, by the unfilled placeholder
// or by its fixed text, because a filled element no longer contains the placeholder.
bool PrintTemplateDesignerState::hasFrame(const Json& element) const {
    if (_previewMode() != "stock") {
        return true;
    }
    const std::string text = textOf(element, "text");
    return textOf(element, "id") != "footer" && text != "{footer}" && text != "Powered by Lumbrisk";
}

// The id is not checked here; an unknown one simply finds no element later.
void PrintTemplateDesignerState::select(std::optional<std::string> id) {
    _selectedId = std::move(id);
}

void PrintTemplateDesignerState::_addElement(std::string_view type) {
    Json element = Template::newElement(type);
    // The id is read before the element is moved into the list, as the moved-from object no longer
    // has it.
    _selectedId = textOf(element, "id");
    _template["elements"].push_back(std::move(element));
}

// Adds the repeating area together with four headers and four row fields, and leaves the area
// selected. The area is 16 dots from either side, so a 384-dot page gives a width of 352.
void PrintTemplateDesignerState::_addBillItemsAreaLayout() {
    const double w = _pageWidth() - 32;
    Json area = Template::newElement("billItemsArea");
    area["x"] = 16.0;
    area["y"] = 202.0;
    area["w"] = w;
    area["h"] = 240.0;
    area["rowHeight"] = 22.0;
    area = Template::normalizeElement(area);
    _selectedId = textOf(area, "id");

    Json& elements = _template["elements"];
    elements.push_back(std::move(area));
    struct Column {
        double offset;
        double share;
        const char* header;
        const char* field;
        const char* align;
    };
    // Each offset is the sum of the shares before it, and the shares add up to 1, so changing one
    // means adjusting those after it. With a width of 352, "Qty" starts at 16 + 0.58 x 352 =
    // 220.16 and is 56.32 wide.
    constexpr Column columns[] = {{0, 0.58, "Item", "{item}", "left"},
                                  {0.58, 0.16, "Qty", "{qty}", "right"},
                                  {0.74, 0.13, "Rate", "{rate}", "right"},
                                  {0.87, 0.13, "Amt", "{line_total}", "right"}};
    for (const auto& c : columns) {
        elements.push_back(
            textElement(16 + c.offset * w, 202, c.share * w, c.header, true, c.align));
    }
    // The fields start 26 dots below the headers, clear of their height of 20 and still inside the
    // area, which ends at 442.
    for (const auto& c : columns) {
        elements.push_back(
            textElement(16 + c.offset * w, 228, c.share * w, c.field, false, c.align));
    }
}

void PrintTemplateDesignerState::_addImageElement(const std::string& imagePath) {
    Json element = Template::newElement("image");
    element["w"] = 120.0;
    element["h"] = 80.0;
    element["imagePath"] = imagePath;
    // Normalising comes after the size and path are set, so that it covers them too, and before
    // the id is read.
    element = Template::normalizeElement(element);
    _selectedId = textOf(element, "id");
    _template["elements"].push_back(std::move(element));
}

void PrintTemplateDesignerState::_moveElement(std::string_view id, double dx, double dy) {
    const auto index = _indexOf(id);
    if (!index) {
        return;
    }
    const Json& element = _elements()[*index];
    const double x = number(element, "x");
    const double y = number(element, "y");
    // An element wider than the page would give a negative limit, and std::clamp needs its upper
    // bound to be at least the lower one. On a 384-dot page an element 100 wide stops at 284: from
    // 270, a move of 50 ends there.
    const double maxX = std::max(0.0, _pageWidth() - number(element, "w"));
    const double maxY = std::max(0.0, _pageHeight() - number(element, "h"));
    Json changes = Json::object();
    changes["x"] = std::clamp(x + dx, 0.0, maxX);
    changes["y"] = std::clamp(y + dy, 0.0, maxY);
    _updateElement(id, changes);
}

// The top left corner stays where it is; only the right or bottom edge moves. Lines may be as thin
// as 1 dot but stay at least 24 long, while other elements keep 18 in both directions.
void PrintTemplateDesignerState::_resizeElement(std::string_view id, double dx, double dy,
                                                bool width, bool height) {
    const auto index = _indexOf(id);
    if (!index) {
        return;
    }
    const Json& element = _elements()[*index];
    const bool line = textOf(element, "type") == "line";
    const double minWidth = line ? 24 : 18;
    const double minHeight = line ? 1 : 18;
    Json changes = Json::object();
    if (width) {
        // The limit never drops below the minimum, which keeps the bounds of the clamp in order.
        // An element at x 380 on a 384-dot page has 4 dots left but still gets 18, so it reaches
        // past the edge.
        const double limit = std::max(minWidth, _pageWidth() - number(element, "x"));
        changes["w"] = std::clamp(number(element, "w") + dx, minWidth, limit);
    }
    if (height) {
        const double limit = std::max(minHeight, _pageHeight() - number(element, "y"));
        changes["h"] = std::clamp(number(element, "h") + dy, minHeight, limit);
    }
    if (!changes.empty()) {
        _updateElement(id, changes);
    }
}

void PrintTemplateDesignerState::_updateElement(std::string_view id, const Json& changes) {
    const auto index = _indexOf(id);
    if (!index || !changes.is_object()) {
        return;
    }
    // The changes are merged into a copy, and only the normalised result replaces the element.
    // Fields not named in the changes carry over, and an unknown id or changes that are not an
    // object do nothing.
    Json element = _elements()[*index];
    for (const auto& [key, value] : changes.items()) {
        element[key] = value;
    }
    _template["elements"][*index] = Template::normalizeElement(element);
}

void PrintTemplateDesignerState::_duplicateSelected() {
    const Json* selected = _selectedElement();
    if (selected == nullptr) {
        return;
    }
    // A real copy is needed, because the pointer leads into the list that grows below.
    Json copy = *selected;
    const std::string type = textOf(copy, "type");
    // Lookups stop at the first matching id, so a copy with the old id could not be selected or
    // moved on its own. The shift by 10 dots keeps it from covering the original exactly.
    copy["id"] = Template::newId(type.empty() ? "text" : type);
    copy["x"] = number(copy, "x") + 10;
    copy["y"] = number(copy, "y") + 10;
    copy = Template::normalizeElement(copy);
    _selectedId = textOf(copy, "id");
    _template["elements"].push_back(std::move(copy));
}

void PrintTemplateDesignerState::_deleteSelected() {
    if (!_selectedId) {
        return;
    }
    Json& elements = _template["elements"];
    Json kept = Json::array();
    for (auto& element : elements) {
        // The id is read before the element is moved. All elements with the selected id go, and
        // the rest keep their order.
        if (textOf(element, "id") != *_selectedId) {
            kept.push_back(std::move(element));
        }
    }
    elements = std::move(kept);
    _selectFirst();
}

void PrintTemplateDesignerState::_resetTemplate() {
    // The options keep the template text they were opened with, so passing the same options again
    // does not undo the reset.
    _template = _decodeTemplateForCurrentPaper(_resetTemplateJsonFor(_options), _options.paperSize);
    _selectFirst();
}

std::string PrintTemplateDesignerState::_saveJson() const {
    return Template::encode(_template);
}

// Copies a chosen picture into the assets folder under a name built from the time. It returns none
// on failure, and the element is not added here: the caller passes the new path on.
std::optional<std::filesystem::path> PrintTemplateDesignerState::_copyDesignImage(
    const std::filesystem::path& source, const std::filesystem::path& assetsFolder,
    std::int64_t nowMillis) {
    std::error_code error;
    // The overloads with an error code report a failed call through it instead of throwing, so
    // each step can end in none.
    if (!std::filesystem::is_regular_file(source, error) || error) {
        return std::nullopt;
    }
    const std::string name = source.filename().string();
    const auto dot = name.rfind('.');
    // The extension is kept in lower case: "Logo.PNG" at 5000 becomes "design_5000.png". Only the
    // part after the last point counts.
    const std::string extension = dot == std::string::npos ? "" : toLower(name.substr(dot + 1));
    // A folder that already exists is not an error, so this can run for every picture.
    std::filesystem::create_directories(assetsFolder, error);
    if (error) {
        return std::nullopt;
    }
    const auto target = assetsFolder / ("design_" + std::to_string(nowMillis) + "." + extension);
    // Two copies in the same millisecond with the same extension share a name, and the later one
    // replaces the earlier.
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
        return std::nullopt;
    }
    return target;
}

// Searches from the start and returns the first match. The position is valid only until the list
// changes, so callers look it up anew for each edit.
std::optional<std::size_t> PrintTemplateDesignerState::_indexOf(std::string_view id) const {
    const Json& elements = _elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (textOf(elements[i], "id") == id) {
            return i;
        }
    }
    return std::nullopt;
}

void PrintTemplateDesignerState::_selectFirst() {
    const Json& elements = _elements();
    if (elements.empty()) {
        // With no elements left the selection is cleared, so that no old id remains.
        _selectedId.reset();
    } else {
        _selectedId = textOf(elements[0], "id");
    }
}

}  // namespace lumbrisk
