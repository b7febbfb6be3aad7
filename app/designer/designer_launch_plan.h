#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "designer/print_template_designer_state.h"
#include "printing/billing_printer_settings.h"
#include "printing/printer_settings_keys.h"

namespace lumbrisk {

// The answers of the stock report's layout chooser.
enum class StockLayoutChoice { Default, Custom, Edit, New };

struct StockLayoutOption {
    StockLayoutChoice choice;
    const char* title;
    const char* subtitle;
};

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

    // ---- The stock report's layout chooser ----
    static std::string stockChooserTitle(std::string_view paperSize);
    static bool stockCustomDesignSelected(const BillingPrinterSettings& settings,
                                          std::string_view paperSize);
    static std::string stockChooserIntro(bool customSelected);
    static const std::array<StockLayoutOption, 4>& stockLayoutOptions();
    // "Use app default" and "Use saved custom design": the design kept, its
    // mark set to false or true.
    static BillingPrinterSettings withStockMark(BillingPrinterSettings settings,
                                                std::string_view paperSize, bool enabled);
    // "Edit custom design" opens the held design unless it is a built-in
    // one; "Start from app default layout" always opens the built-in one.
    static PrintTemplateDesignerOptions stockOptionsFor(StockLayoutChoice choice,
                                                        const BillingPrinterSettings& settings,
                                                        std::string_view paperSize);
};

}  // namespace lumbrisk
