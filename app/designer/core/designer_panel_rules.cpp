/*
 * Decides which fields the properties panel offers for an element, converts numbers between text
 * and value, and prepares edited column lists. The layout follows from the normalised type alone,
 * so the widget needs no type checks of its own. The column edits return a new list and leave the
 * element as it was; the caller has to apply the result.
 */
#include "designer/core/designer_panel_rules.h"

#include <cmath>

#include "core/number_text.h"
#include "core/text.h"
#include "printing/core/billing_print_design_template.h"
#include "store/records/billing_json.h"

namespace lumbrisk {

DesignerPanelLayout DesignerPanelRules::layoutFor(const Json& element, std::string_view helpText) {
    const std::string type = BillingPrintDesignTemplate::_normalizeType(jsonField(element, "type"));
    const bool table = BillingPrintDesignTemplate::isTableType(Json(type));
    DesignerPanelLayout layout;
    layout.heading = toUpper(type);
    const bool plain = type == "text" || type == "field" || type == "qrcode";
    if (plain) {
        layout.textLabel = type == "qrcode" ? "QR data / field" : "Text / Field";
    }
    layout.imagePath = type == "image";
    // Images and QR codes get no size field. For the rest, a table's own size fields and the
    // single size field exclude each other.
    if (type != "image" && type != "qrcode") {
        if (table) {
            layout.table = true;
        } else {
            layout.sizeLabel = type == "billItemsArea" ? "Row height" : "Font size";
        }
    }
    layout.color = type != "qrcode";
    // Areas, tables, images and QR codes have no repeat choice here.
    layout.repeatMode = type == "text" || type == "field" || type == "line" || type == "box";
    layout.boldAndAlign = type == "text" || type == "field";
    if (type == "billItemsArea") {
        layout.helpText = std::string(kAreaHelp) + "\n\n" + std::string(helpText);
    } else if (table) {
        layout.helpText = std::string(kTableHelp) + "\n\n" + std::string(helpText);
    } else {
        layout.helpText = std::string(helpText);
    }
    return layout;
}

std::string DesignerPanelRules::_formatNumber(double value) {
    // Infinity equals its own rounded value, so it has to be caught before the whole-number test.
    if (!std::isfinite(value)) {
        return numberText(value);
    }
    if (value == std::round(value)) {
        return fixed(value, 0);
    }
    std::string text = fixed(value, 2);
    // The text has a decimal point here, so the loop stops there at the latest: 7.001 becomes
    // "7.00", then "7.", and the next step drops the point.
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    // A small negative such as -0.001 is cut down from "-0.00" to "-0", which would look odd in a
    // field.
    return text == "-0" ? "0" : text;
}

std::optional<double> DesignerPanelRules::parseNumber(std::string_view text) {
    return parseDouble(trim(text));
}

Json DesignerPanelRules::columnsWithLabel(const Json& element, std::size_t index,
                                          std::string_view label) {
    Json columns = BillingPrintDesignTemplate::tableColumnsForElement(element);
    // An index past the end leaves the columns as they are; without the test, writing there would
    // add entries.
    if (index < columns.size()) {
        columns[index]["label"] = std::string(label);
    }
    return columns;
}

Json DesignerPanelRules::columnsWithWidthPercent(const Json& element, std::size_t index,
                                                 double percent) {
    Json columns = BillingPrintDesignTemplate::tableColumnsForElement(element);
    if (index < columns.size()) {
        // Widths are held as fractions: 58 is stored as 0.58, which the canvas later turns into a
        // weight of 580.
        columns[index]["width"] = percent / 100.0;
    }
    return columns;
}

}  // namespace lumbrisk
