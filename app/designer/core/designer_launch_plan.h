#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "designer/core/print_template_designer_state.h"
#include "printing/core/billing_printer_settings.h"
#include "printing/core/printer_settings_keys.h"

namespace lumbrisk {

// What the printer settings sheet's "Open Designer" buttons open and store:
// per document kind the designer's title, tools and help text, the template
// to edit for one paper, and the settings with a saved design put back for
// that paper with its print mark set. No widgets, no storage.
class DesignerLaunchPlan {
public:
    // The designer's options for `kind`: title, flags and help text, and as
    // template the held one for `paperSize`, or the built-in one when the
    // held one is blank.
    static PrintTemplateDesignerOptions optionsFor(DesignTemplateKind kind,
                                                   const BillingPrinterSettings& settings,
                                                   std::string_view paperSize);

    // `settings` with `designJson` stored, marked for printing, as the
    // `paperSize` entry of `kind`; none when the design is missing or blank.
    // The other paper's entry is carried along unchanged.
    static std::optional<BillingPrinterSettings> withSavedDesign(
        BillingPrinterSettings settings, DesignTemplateKind kind, std::string_view paperSize,
        const std::optional<std::string>& designJson);
};

}  // namespace lumbrisk
