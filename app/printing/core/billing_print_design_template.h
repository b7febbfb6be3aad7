#pragma once

#include <string>
#include <string_view>

#include "core/json.h"

namespace lumbrisk {

// Receipt design templates: JSON documents of positioned elements on a page
// as wide as the receipt paper (384 design units on 58 mm paper, 576 on
// 80 mm). Every read goes through `normalize`, so no stored template, however
// incomplete or foreign, can make printing fail. Templates and elements are
// passed as JSON objects; nothing here keeps state.
class BillingPrintDesignTemplate {
public:
    // The normalised template of `text`. Blank text, text that is not a JSON
    // object and any failure while normalising give the built-in 58 mm bill
    // template. Never throws.
    static Json decode(std::string_view text);

    // A complete template: pageWidth, pageHeight, elements and, only when it
    // is a boolean, windowsDesignerEnabled. Other keys are dropped.
    static Json normalize(const Json& templateMap);
    static Json normalizeElement(const Json& element);

    // The normalised template as two-space indented JSON with every number
    // written with a fraction (384 as 384.0).
    static std::string encode(const Json& templateMap);

    // The normalised type, "_" and the current time in microseconds.
    static std::string newId(std::string_view type);
    // A fresh element of `type` at (24, 24) with the type's size, font size and
    // default text.
    static Json newElement(std::string_view type);

    // The type is normalised first: absent or unknown types are no table.
    static bool isTableType(const Json& type);
    // The element's normalised table columns; empty for an element that is
    // not a table.
    static Json tableColumnsForElement(const Json& element);

    // "80mm" for exactly "80mm", else "58mm".
    static std::string normalizePaperSize(std::string_view paperSize);
    static double pageWidthForPaperSize(std::string_view paperSize);

    // The template scaled to `pageWidth`: positions, sizes, font sizes, row
    // heights and stroke widths grow or shrink with the page, then are clamped
    // again. A scaled template loses its designer flag; a width that differs
    // by less than 0.01 leaves the template as it is.
    static Json scaleTemplateToPageWidth(const Json& templateMap, double pageWidth);
    static std::string adaptTemplateJsonForPaperSize(std::string_view text,
                                                     std::string_view paperSize);

    static std::string enableWindowsDesigner(std::string_view text);
    static std::string disableWindowsDesigner(std::string_view text);

    // Built-in templates. The seven fixed ones are returned on 58 mm paper as
    // their fixed text and on 80 mm paper scaled and encoded; the stock
    // report is built for the paper and always encoded.
    static std::string defaultBillJsonForPaperSize(std::string_view paperSize);
    static std::string defaultEstimateJsonForPaperSize(std::string_view paperSize);
    static std::string defaultSalesReturnJsonForPaperSize(std::string_view paperSize);
    static std::string defaultKotJsonForPaperSize(std::string_view paperSize);
    static std::string defaultGtcJsonForPaperSize(std::string_view paperSize);
    static std::string defaultTokenReceiptJsonForPaperSize(std::string_view paperSize);
    static std::string defaultTokenSummaryJsonForPaperSize(std::string_view paperSize);
    static std::string defaultStockReportJsonForPaperSize(std::string_view paperSize);

    // The older 384 x 760 stock report text: still recognised as built-in and
    // carried by the built-in default print profile.
    static std::string legacyStockReportJson();

    // Whether a stored stock report template is one of the built-in ones for
    // the paper, whatever its designer flag.
    static bool isBuiltInStockReportTemplate(std::string_view text, std::string_view paperSize);

    static std::string _defaultJsonForPaperSize(std::string_view fixedText,
                                                std::string_view paperSize);
    static std::string _normalizeType(const Json& type);
    static std::string _normalizeColor(const Json& color);
    static std::string _defaultTextForType(std::string_view type);
    static Json _defaultTableColumns(std::string_view type);
    static Json _normalizeTableColumns(std::string_view type, const Json& columns);
    // A number by the template's number rule: a JSON number, or a value whose
    // text parses as one; else `fallback`. Then clamped, "NaN" to `max`.
    static double _readDouble(const Json& value, double fallback, double min, double max);
};

}  // namespace lumbrisk
