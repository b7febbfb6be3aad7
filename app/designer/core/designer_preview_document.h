#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "printing/core/billing_designer_document_builder.h"

namespace lumbrisk {

// A template as it would print, filled with the designer's fixed sample
// data: the page and its filled, normalised elements.
struct PreviewDocument {
    double pageWidth = 0;
    double pageHeight = 0;
    std::vector<Json> elements;
};

// The designer's preview: each template runs through the same document
// builder that fills it for printing, with sample values and rows. Pure
// functions; all sample data is fixed here.
class DesignerPreview {
public:
    // Never resolves: the ".invalid" top-level name is reserved.
    static constexpr const char* kSampleQrAddress = "https://lumbrisk.invalid/preview";

    // `templateMap` is the designer's decoded template; `previewMode` one of
    // "bill", "estimate", "salesReturn", "kot", "gtc", "tokenReceipt",
    // "tokenSummary", "stock" (anything else previews as a bill).
    static PreviewDocument _buildPreviewDocument(const Json& templateMap,
                                                 std::string_view previewMode);

    // The rows a table element shows when the builder left it unfilled: one
    // list of cell texts per row, in column order; none for other types.
    static std::vector<std::vector<std::string>> _sampleRowsForTableType(std::string_view type);

    // The placeholder values of the preview for a mode.
    static DesignTokens _sampleValues(std::string_view previewMode);
};

}  // namespace lumbrisk
