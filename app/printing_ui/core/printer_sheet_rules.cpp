/*
 * Supplies the wording and small decisions of the printer settings as functions that depend only
 * on their arguments. The label functions feed the test page, and printModeForTemplateStyle is the
 * rule the working copy applies when a style is chosen. printerChoices merges the installed
 * printers with the saved one into what a drop-down needs. Labels fall back to a default for
 * values they do not know, so an unexpected setting still gives readable text.
 */
#include "printing_ui/core/printer_sheet_rules.h"

#include <algorithm>
#include <array>

#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/dashboard_slot_print_rules.h"

namespace lumbrisk::PrinterSheetRules {
namespace {

// The caller supplies both words because the test page writes "On" and the layout summary "on".
std::string onOff(bool on, std::string_view yes, std::string_view no) {
    return std::string(on ? yes : no);
}

}  // namespace

std::string fileName(std::string_view path) {
    // Both separators count, so mixed paths work: "C:\logos/shop.png" gives "shop.png". A path
    // ending in a separator gives an empty name.
    const auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string fileExtension(std::string_view path) {
    // Taking the file name first keeps a dot in a folder name from being read as an extension:
    // "a.b/logo" has none.
    const std::string name = fileName(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) {
        return "";
    }
    const std::string extension = toLower(name.substr(dot + 1));
    static const std::array<std::string_view, 4> kAccepted = {"png", "jpg", "jpeg", "bmp"};
    // An empty result means "not an accepted image type", whether the extension is missing or
    // merely unlisted. "Shop.PNG" gives "png", "notes.txt" gives nothing.
    return std::find(kAccepted.begin(), kAccepted.end(), extension) != kAccepted.end() ? extension
                                                                                       : "";
}

std::string logoFileName(std::string_view extension) {
    // The base name is fixed, so two logos of the same type get the same file name. The extension
    // comes without its dot, as fileExtension returns it.
    return "bill-logo." + std::string(extension);
}

bool isValidUpiId(std::string_view text) {
    // The sheet accepts exactly the ids the estimate's payment QR uses.
    return SlotPrintRules::_isValidUpiId(text);
}

std::string lineWidthLabel(std::int64_t width, std::string_view paperSize) {
    if (width > 0) {
        return std::to_string(width) + " chars";
    }
    // Zero and negative widths mean automatic. The numbers must stay in step with the automatic
    // widths in previewWidth.
    return paperSize == "80mm" ? "Auto 42 chars" : "Auto 32 chars";
}

std::string printModeLabel(std::string_view mode) {
    if (mode == "recommended") {
        return "Recommended - automatic layout";
    }
    if (mode == "thermalRaw") {
        return "Fast thermal raw";
    }
    if (mode == "windowsGraphics") {
        return "Windows graphics";
    }
    return "Auto";
}

std::string templateStyleLabel(std::string_view style) {
    if (style == "classic") {
        return "Classic lines";
    }
    if (style == "detailed") {
        return "Detailed tax";
    }
    if (style == "custom") {
        return "Custom editable text";
    }
    if (style == "designer") {
        return "Visual drag/drop designer";
    }
    return "Compact table";
}

std::string testPrintText(const BillingPrinterSettings& s, const Timestamp& now) {
    const std::string shop = trim(s.shopName);
    const std::string footer = trim(s.footerText);
    // The logo counts as on only when it is enabled and a path is set; layoutSummary uses the same
    // test.
    const bool logo = s.logoEnabled && !trim(s.logoPath).empty();
    // The size must match the number of lines, since missing entries would print as blank lines.
    // The last empty entry makes the text end in a line break after the footer.
    const std::array<std::string, 16> lines = {
        "LUMBRISK CUSTOM PRINT TEST",
        std::string(24, '-'),
        "Shop: " + (shop.empty() ? std::string("Not set") : shop),
        "Paper: " + s.paperSize,
        "Print mode: " + printModeLabel(s.windowsPrintMode),
        "Template: " + templateStyleLabel(s.templateStyle),
        "Width: " + lineWidthLabel(s.lineWidthChars, s.paperSize),
        "Auto cut: " + onOff(s.thermalAutoCut, "On", "Off"),
        "Thermal offset: " + std::to_string(s.thermalLeftOffsetChars) + " chars",
        "Font: " + fixed(s.windowsFontSize, 1) + " pt",
        "Logo: " + (logo ? fileName(trim(s.logoPath)) : std::string("Off")),
        "Tax breakup: " + onOff(s.showTaxBreakup, "On", "Off"),
        "Date: " + DashboardFormats::_formatDateTime(now.toLocal()),
        "",
        footer.empty() ? std::string("Thank you") : footer,
        "",
    };
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += lines[i];
    }
    return text;
}

std::string printModeForTemplateStyle(std::string_view style, std::string_view currentMode) {
    // Checked before the "recommended" case, so choosing the designer always ends in graphics
    // mode, never in "auto".
    if (style == "designer") {
        return "windowsGraphics";
    }
    // "recommended" survives only with "compact". An explicit choice such as "thermalRaw" passes
    // through unchanged for every style but the designer.
    if (currentMode == "recommended" && style != "compact") {
        return "auto";
    }
    return std::string(currentMode);
}

PrinterChoices printerChoices(const std::vector<std::string>& installed,
                              const std::optional<std::string>& selected) {
    PrinterChoices choices;
    const auto add = [&](const std::string& name) {
        // Duplicates are compared exactly, so "Zeta" and "zeta" both stay in the list.
        if (std::find(choices.names.begin(), choices.names.end(), name) == choices.names.end()) {
            choices.names.push_back(name);
        }
    };
    for (const auto& name : installed) {
        add(name);
    }
    // A saved printer that is no longer installed is still listed, so the drop-down can show it as
    // its value.
    if (selected && !selected->empty()) {
        add(*selected);
    }
    // Sorting ignores case, and being stable it keeps names that differ only in case in the order
    // they were added.
    std::stable_sort(
        choices.names.begin(), choices.names.end(),
        [](const std::string& a, const std::string& b) { return toLower(a) < toLower(b); });
    if (selected &&
        std::find(choices.names.begin(), choices.names.end(), *selected) != choices.names.end()) {
        choices.value = selected;
    }
    if (selected) {
        const std::string wanted = toLower(trim(*selected));
        // Searches the installed printers, not the merged names, which contain the selection
        // itself and would always match. With "Zeta" installed, a saved "zeta " is ready; a saved
        // printer missing from the installed ones is listed but not ready.
        choices.ready = std::any_of(installed.begin(), installed.end(), [&](const auto& name) {
            return toLower(trim(name)) == wanted;
        });
    }
    const std::string title = selected ? trim(*selected) : std::string();
    choices.title = title.empty() ? std::string("No Windows printer selected") : title;
    return choices;
}

std::string printerStatusText(bool loading, bool ready) {
    // Loading wins over readiness, so a result from before a refresh is not shown while the check
    // runs.
    if (loading) {
        return "Checking printers...";
    }
    return ready ? "Ready" : "Not ready";
}

std::string scannerStatusLine(std::string_view lastScan, std::string_view status) {
    if (lastScan.empty()) {
        return std::string(status);
    }
    return "Last scan: " + std::string(lastScan) + ". " + std::string(status);
}

std::string layoutSummary(const BillingPrinterSettings& s) {
    const std::string footer = trim(s.footerText);
    const bool logo = s.logoEnabled && !trim(s.logoPath).empty();
    return "Printer: " + s.paperSize + " | cut " + onOff(s.thermalAutoCut, "on", "off") +
           " | offset " + std::to_string(s.thermalLeftOffsetChars) + " | logo " +
           onOff(logo, "on", "off") + " | " + (footer.empty() ? std::string("Thank you") : footer);
}

std::string sampleUpiLink(const BillingPrinterSettings& settings) {
    return settings.buildUpiUri("Estimate Slot 1", 250);
}

}  // namespace lumbrisk::PrinterSheetRules
