#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace lumbrisk {

// What the properties panel shows for one element, top to bottom.
struct DesignerPanelLayout {
    std::string heading;  // the type in upper case
    // "Text / Field" or "QR data / field"; empty: no text field.
    std::string textLabel;
    bool imagePath = false;
    bool table = false;  // "Text size", "Row height" and the columns
    // "Font size" or "Row height"; empty: no single size field.
    std::string sizeLabel;
    bool color = false;
    bool repeatMode = false;
    bool boldAndAlign = false;
    std::string helpText;  // the paragraph for the type, then the document's text
};

// The properties panel's rules, without widgets: which fields an element
// kind shows, how numbers are written and read, and the column edits.
class DesignerPanelRules {
public:
    static constexpr const char* kEmptyText = "Select an object to edit it.";
    static constexpr const char* kAreaHelp =
        "Use this area as the first row zone for repeating bill items. Elements marked "
        "\"Bill items rows\" will repeat downward using the row height.";
    static constexpr const char* kTableHelp =
        "Table blocks now let you control both text size and row height. The preview table "
        "text will follow these values.";

    static DesignerPanelLayout layoutFor(const Json& element, std::string_view helpText);

    // A whole value without decimals (24); else two decimals without
    // trailing zeros or point (0.78125 -> "0.78", 12.5 -> "12.5", 7.001 -> "7").
    static std::string _formatNumber(double value);
    // The trimmed text as a decimal number (exponent form included); none for
    // empty text, a lone point or letters.
    static std::optional<double> parseNumber(std::string_view text);

    // The element's normalised columns with one column's label or width (a
    // percentage) replaced; key and alignment pass through.
    static Json columnsWithLabel(const Json& element, std::size_t index, std::string_view label);
    static Json columnsWithWidthPercent(const Json& element, std::size_t index, double percent);
};

}  // namespace lumbrisk
