#pragma once

#include <string>

#include "printing/core/billing_printer_settings.h"
#include "printing/core/printer_settings_keys.h"

namespace lumbrisk {

// The plain-text previews the printer settings sheet shows beside its
// controls, built from the settings value of the controls on every change.
namespace PrinterSheetPreviews {

// How a paid bill looks in the settings' receipt style: a sample bill for
// "compact", "classic" and "detailed"; the custom text template as written
// for "custom"; the bill design's summary for "designer".
std::string templatePreviewText(const BillingPrinterSettings& settings);

// The summary of a document's design template for the current paper: its
// name, how many positioned objects it holds and what its designer controls.
std::string documentSummary(DesignTemplateKind kind, const BillingPrinterSettings& settings);

// The width of the sample bill in characters: 42 on 80 mm and 32 otherwise
// for an automatic width, else the width held within 24..56.
int previewWidth(const BillingPrinterSettings& settings);

}  // namespace PrinterSheetPreviews

}  // namespace lumbrisk
