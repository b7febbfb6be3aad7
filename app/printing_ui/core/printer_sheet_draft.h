#pragma once

#include <string>
#include <string_view>

#include "printing/core/billing_printer_settings.h"
#include "printing/core/printer_settings_keys.h"

namespace lumbrisk {

// The printer settings sheet's working copy: every field of the settings
// record as its control holds it (texts untrimmed, as typed), with the design
// templates of both paper sizes. Nothing is checked or normalised here; the
// value handed back for saving (`toSettings`) applies the sheet's fallbacks
// and the store normalises the rest.
class PrinterSheetDraft {
public:
    // The record's values; a blank design template becomes the built-in one
    // of its kind and paper.
    static PrinterSheetDraft fromSettings(const BillingPrinterSettings& settings);

    // The settings value of the controls: texts trimmed, an empty payee
    // "LUMBRISK", an empty footer "Thank you", the custom template without
    // its trailing white space (the default template when nothing is left),
    // blank templates the built-in ones; every other field as held.
    BillingPrinterSettings toSettings() const;

    // The fields as the controls hold them.
    BillingPrinterSettings& fields() { return _fields; }
    const BillingPrinterSettings& fields() const { return _fields; }

    // "80mm" for exactly "80mm", else "58mm".
    std::string paperSize() const;

    // The design of `kind` for the current paper: the held one, or the
    // built-in one when it is blank.
    std::string templateForCurrentPaper(DesignTemplateKind kind) const;
    void setTemplateForCurrentPaper(DesignTemplateKind kind, std::string templateJson);

    // Chooses the receipt style and moves the print mode by the template rule.
    void chooseTemplateStyle(std::string_view style);

    // Back to the standard layout: logo off, footer, switches, style, custom
    // template, layout numbers and the designs of the current paper. The UPI
    // id, payee, estimate QR, paper, print mode and business details stay;
    // the other paper's designs too.
    void resetLayout();

private:
    BillingPrinterSettings _fields;
};

}  // namespace lumbrisk
