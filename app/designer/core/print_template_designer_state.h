#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace lumbrisk {

// What the receipt designer is opened with: the template to edit, its paper
// and the document's tools. Anything but "80mm" counts as 58 mm paper.
struct PrintTemplateDesignerOptions {
    std::string templateJson;
    std::string title;
    std::string paperSize = "58mm";
    std::string helpText;
    bool allowBillItemsArea = false;
    bool stockReportMode = false;
    bool allowReturnItemsTable = false;
    bool allowExchangeItemsTable = false;
    bool allowKotItemsTable = false;
    bool allowGtcTable = false;
    bool allowTokenItemsTable = false;
    bool allowTokenSummaryTable = false;
};

// One button of the element toolbar: its label and the element type it
// adds ("billItemsArea" adds the whole bill items layout, "image" asks for a
// file first).
struct DesignerToolbarButton {
    std::string label;
    std::string type;
};

// The receipt designer's document and its editing operations, without any
// widget: the view draws `templateMap()` and calls these operations. Every
// element is kept normalised; coordinates are printer dots, never rounded.
// Operations on an id that is not in the template do nothing.
class PrintTemplateDesignerState {
public:
    explicit PrintTemplateDesignerState(PrintTemplateDesignerOptions options);

    // `text` decoded and, when its page is 0.01 dots or more off the paper's
    // width, scaled to the paper (which clamps again and drops the print mark).
    static Json _decodeTemplateForCurrentPaper(std::string_view text, std::string_view paperSize);

    // The document kind: "stock", "kot", "gtc", "tokenSummary",
    // "tokenReceipt", "salesReturn", "estimate" (a title naming it) or "bill".
    static std::string _previewModeFor(const PrintTemplateDesignerOptions& options);
    // The built-in template of that kind for the paper.
    static std::string _resetTemplateJsonFor(const PrintTemplateDesignerOptions& options);
    static std::vector<DesignerToolbarButton> toolbarButtonsFor(
        const PrintTemplateDesignerOptions& options);

    const PrintTemplateDesignerOptions& options() const { return _options; }
    // Takes new options; a changed template or paper decodes again and keeps
    // the selection when its element is still there.
    void setOptions(PrintTemplateDesignerOptions options);

    const Json& templateMap() const { return _template; }
    const Json& _elements() const;
    const Json* _selectedElement() const;
    const std::optional<std::string>& selectedId() const { return _selectedId; }
    double _pageWidth() const;
    double _pageHeight() const;
    std::string _previewMode() const { return _previewModeFor(_options); }
    std::vector<DesignerToolbarButton> toolbarButtons() const {
        return toolbarButtonsFor(_options);
    }
    // "Reset to app layout" in the stock report designer, else "Reset".
    std::string resetLabel() const;
    // Whether the canvas gives the element a frame: the stock report's
    // footer shows in the preview but cannot be touched.
    bool hasFrame(const Json& element) const;

    void select(std::optional<std::string> id);
    void _addElement(std::string_view type);
    void _addBillItemsAreaLayout();
    // Appends an image element showing `imagePath` (a copy the view made).
    void _addImageElement(const std::string& imagePath);
    void _moveElement(std::string_view id, double dx, double dy);
    void _resizeElement(std::string_view id, double dx, double dy, bool width, bool height);
    // Writes `changes` over the element and normalises it. Typed values may
    // reach outside the page within the normalisation limits.
    void _updateElement(std::string_view id, const Json& changes);
    void _duplicateSelected();
    void _deleteSelected();
    void _resetTemplate();
    // The template JSON that "Save Template" returns (no print mark added).
    std::string _saveJson() const;

    // Copies a picked image into `assetsFolder` (created when missing) as
    // "design_<nowMillis>.<extension in lower case>"; none when the file is
    // missing or any step fails. The copy is never deleted by the designer.
    static std::optional<std::filesystem::path> _copyDesignImage(
        const std::filesystem::path& source, const std::filesystem::path& assetsFolder,
        std::int64_t nowMillis);

private:
    std::optional<std::size_t> _indexOf(std::string_view id) const;
    void _selectFirst();

    PrintTemplateDesignerOptions _options;
    Json _template;
    std::optional<std::string> _selectedId;
};

}  // namespace lumbrisk
