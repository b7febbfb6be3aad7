/*
 * Runs the designer on a given template text, or on the built-in one, and hands back the resulting
 * text without touching any stored settings.
 */
#include "designer/views/designer_launchers.h"

#include <QPointer>
#include <QWidget>

#include "core/text.h"
#include "designer/core/designer_launch_plan.h"
#include "designer/views/print_template_designer_screen.h"

namespace lumbrisk {

QCoro::Task<std::optional<std::string>> openReceiptDesigner(QWidget* parent,
                                                            DesignTemplateKind kind,
                                                            std::string paperSize,
                                                            std::string templateJson) {
    const QPointer<QWidget> sheet(parent);
    // Default settings are enough for the title, flags and help text. The template that comes with
    // them stays only when templateJson is blank after trimming, so a text of spaces counts as
    // none.
    PrintTemplateDesignerOptions options =
        DesignerLaunchPlan::optionsFor(kind, BillingPrinterSettings{}, paperSize);
    if (!trim(templateJson).empty()) {
        options.templateJson = std::move(templateJson);
    }
    auto designing = runPrintTemplateDesigner(parent, std::move(options));
    std::optional<std::string> design = co_await designing;
    if (parent != nullptr && !sheet) {
        co_return std::nullopt;  // the sheet went while the designer was open
    }
    co_return design;
}

}  // namespace lumbrisk
