/*
 * Holds an editable copy of a settings record and turns it back into a value for saving.
 * fromSettings fills blank designs for both papers, edits then go straight into the held record,
 * and toSettings applies trimming and fallbacks to a copy, so texts still being typed keep their
 * spaces. Access to a single design goes through paperSize, so changing the paper switches which
 * of the two held designs is reached.
 */
#include "printing_ui/core/printer_sheet_draft.h"

#include <utility>

#include "core/text.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/core/printer_settings_fields.h"
#include "printing_ui/core/printer_sheet_rules.h"

namespace lumbrisk {
namespace {

// Picks the wide or narrow slot of a design. Callers pass one of the two loop literals or the
// result of paperSize, so an exact comparison is enough.
bool isWide(std::string_view paperSize) {
    return paperSize == "80mm";
}

}  // namespace

PrinterSheetDraft PrinterSheetDraft::fromSettings(const BillingPrinterSettings& settings) {
    PrinterSheetDraft draft;
    draft._fields = settings;
    for (const auto& kind : designTemplateKeys()) {
        for (const std::string_view paper : {"58mm", "80mm"}) {
            // The reference points into the draft's own record, so the assignment below fills it
            // in place. A design of only white space counts as blank.
            std::string& held = draft._fields.templateField(kind.kind, isWide(paper));
            if (trim(held).empty()) {
                held = kind.builtIn(paper);
            }
        }
    }
    return draft;
}

BillingPrinterSettings PrinterSheetDraft::toSettings() const {
    BillingPrinterSettings s = _fields;
    s.upiId = trim(s.upiId);
    s.payeeName = orIfBlank(trim(s.payeeName), "LUMBRISK");
    s.shopName = trim(s.shopName);
    s.address = trim(s.address);
    s.mobile = trim(s.mobile);
    s.logoPath = trim(s.logoPath);
    s.footerText = orIfBlank(trim(s.footerText), "Thank you");
    s.customReceiptTemplate =
        orIfBlank(trimRight(s.customReceiptTemplate), kDefaultCustomReceiptTemplate);
    for (const auto& kind : designTemplateKeys()) {
        for (const std::string_view paper : {"58mm", "80mm"}) {
            // Blank designs are filled here again because an edit can empty one after fromSettings
            // ran.
            std::string& held = s.templateField(kind.kind, isWide(paper));
            if (trim(held).empty()) {
                held = kind.builtIn(paper);
            }
        }
    }
    return s;
}

std::string PrinterSheetDraft::paperSize() const {
    return BillingPrintDesignTemplate::normalizePaperSize(_fields.paperSize);
}

std::string PrinterSheetDraft::templateForCurrentPaper(DesignTemplateKind kind) const {
    const std::string paper = paperSize();
    const std::string& held = _fields.templateField(kind, isWide(paper));
    if (!trim(held).empty()) {
        return held;
    }
    for (const auto& keys : designTemplateKeys()) {
        if (keys.kind == kind) {
            return keys.builtIn(paper);
        }
    }
    // Reached only when designTemplateKeys has no entry for the kind; the blank text is then
    // returned as held.
    return held;
}

void PrinterSheetDraft::setTemplateForCurrentPaper(DesignTemplateKind kind,
                                                   std::string templateJson) {
    _fields.templateField(kind, isWide(paperSize())) = std::move(templateJson);
}

void PrinterSheetDraft::chooseTemplateStyle(std::string_view style) {
    // The mode follows from the new style and the mode held so far: "recommended" with "classic"
    // becomes "auto", and going back to "compact" leaves it at "auto".
    _fields.windowsPrintMode =
        PrinterSheetRules::printModeForTemplateStyle(style, _fields.windowsPrintMode);
    _fields.templateStyle = std::string(style);
}

void PrinterSheetDraft::resetLayout() {
    // Starts from the record's own defaults, then carries over what a reset
    // keeps.
    const BillingPrinterSettings standard;
    BillingPrinterSettings& f = _fields;
    f.logoEnabled = false;
    f.logoPath.clear();
    f.logoWidth = standard.logoWidth;
    f.footerText = standard.footerText;
    f.showStoreUid = standard.showStoreUid;
    f.showTaxBreakup = standard.showTaxBreakup;
    f.templateStyle = standard.templateStyle;
    f.customReceiptTemplate = standard.customReceiptTemplate;
    f.showBillNumber = standard.showBillNumber;
    f.showSlotLabel = standard.showSlotLabel;
    f.showBillDateTime = standard.showBillDateTime;
    f.showPartyName = standard.showPartyName;
    f.showPaymentStatus = standard.showPaymentStatus;
    f.showItemSerial = standard.showItemSerial;
    f.showItemRate = standard.showItemRate;
    f.showItemTotal = standard.showItemTotal;
    f.uppercaseItemNames = standard.uppercaseItemNames;
    f.kotLargeItems = standard.kotLargeItems;
    f.lineWidthChars = standard.lineWidthChars;
    f.thermalAutoCut = standard.thermalAutoCut;
    f.thermalLeftOffsetChars = standard.thermalLeftOffsetChars;
    f.windowsFontSize = standard.windowsFontSize;
    f.marginLeft = standard.marginLeft;
    f.marginRight = standard.marginRight;
    f.marginTop = standard.marginTop;
    f.marginBottom = standard.marginBottom;
    // The reset leaves the paper size alone, so this still names the paper in use; on 58mm, the
    // 80mm designs keep their edits.
    const std::string paper = paperSize();
    for (const auto& kind : designTemplateKeys()) {
        f.templateField(kind.kind, isWide(paper)) = kind.builtIn(paper);
    }
}

}  // namespace lumbrisk
