#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "printing/core/billing_printer_settings.h"

namespace lumbrisk {

// The small rules of the printer settings sheet, kept apart from its widgets
// so they are tested as plain functions.
namespace PrinterSheetRules {

// The settings key of the expected scanner suffix ("enter", "tab", "none").
inline constexpr std::string_view kScannerSuffixKey = "pcBarcodeScannerSuffix";
inline constexpr std::string_view kTestPrintJobName = "Lumbrisk Layout Test";
// The folder under the application-support folder that holds the bill logo.
inline constexpr std::string_view kPrintAssetsFolder = "print-assets";
// A chosen logo that is a folder, a pipe or a device, which is never opened.
inline constexpr std::string_view kLogoNotAFileText =
    "Logo file must be a regular file, not a folder or a device.";

// The part of `path` after its last "/" or "\" (all of it without either).
std::string fileName(std::string_view path);
// The lower-case extension of the path's file name when it is "png", "jpg",
// "jpeg" or "bmp"; else "" (also for "logo." and a dot only in a folder name).
std::string fileExtension(std::string_view path);
// The file name of the copied logo: "bill-logo." and an accepted extension.
std::string logoFileName(std::string_view extension);

// A UPI id as payment apps take it: two to 256 letters, digits, ".", "-" or
// "_", then "@", then a letter and two to 64 more of those characters. The
// text is trimmed first.
bool isValidUpiId(std::string_view text);

// "40 chars", or "Auto 42 chars" on 80 mm paper and "Auto 32 chars" else for
// an automatic width.
std::string lineWidthLabel(std::int64_t width, std::string_view paperSize);
// The print mode and the receipt style as the test print names them.
std::string printModeLabel(std::string_view mode);
std::string templateStyleLabel(std::string_view style);

// The layout test page for `settings` (as the sheet's controls hold them),
// dated `now` (local time). Sixteen lines; ends with the footer and a line feed.
std::string testPrintText(const BillingPrinterSettings& settings, const Timestamp& now);

// The print mode after the receipt style `style` is chosen: the designer
// prints through Windows graphics; another style than "compact" leaves the
// fixed layouts of "recommended" for "auto"; otherwise the mode stays.
std::string printModeForTemplateStyle(std::string_view style, std::string_view currentMode);

// What the printer drop-down and the status box show.
struct PrinterChoices {
    // The installed printers and the saved one, each once, ordered ignoring case.
    std::vector<std::string> names;
    // The saved printer when it is among `names`.
    std::optional<std::string> value;
    // The saved printer is installed (names compared trimmed, ignoring case).
    bool ready = false;
    // The saved name trimmed, or "No Windows printer selected".
    std::string title;
};
PrinterChoices printerChoices(const std::vector<std::string>& installed,
                              const std::optional<std::string>& selected);
// "Checking printers..." while loading, else "Ready" or "Not ready".
std::string printerStatusText(bool loading, bool ready);

// The scanner box: the status alone until a code was received, else
// "Last scan: ", the code, ". " and the status.
std::string scannerStatusLine(std::string_view lastScan, std::string_view status);

// The summary line of the bill layout card: paper, cut, offset, logo and
// footer.
std::string layoutSummary(const BillingPrinterSettings& settings);

// The sample payment link of the UPI card: the note "Estimate Slot 1" and the
// amount 250.
std::string sampleUpiLink(const BillingPrinterSettings& settings);

}  // namespace PrinterSheetRules

}  // namespace lumbrisk
