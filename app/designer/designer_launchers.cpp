/*
 * Opens the receipt designer over a parent widget as a coroutine and turns its result into printer
 * settings. launchReceiptDesigner picks the designer's options, for the stock report by way of
 * askStockLayoutChoice, awaits the designer, puts the design into the settings and hands them to
 * the caller's save function. The chooser can end the run early, when only the print mark changes.
 * Parameters are taken by value because the coroutines still read them after a suspension.
 */
#include "designer/designer_launchers.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/print_template_designer_screen.h"
#include "printing/billing_printer_settings_store.h"
#include "ui/dialog_awaiters.h"
#include "ui/qt_text.h"
#include "ui/theme.h"

namespace lumbrisk {
namespace {

// The choices' result codes start above QDialog's Rejected (0) and Accepted (1), so a dismissed
// dialog cannot pass for an answer.
constexpr int kFirstChoiceCode = 100;

}  // namespace

QCoro::Task<std::optional<StockLayoutChoice>> askStockLayoutChoice(QWidget* parent,
                                                                   std::string paperSize,
                                                                   bool customSelected) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("stockLayoutChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(qtext(DesignerLaunchPlan::stockChooserTitle(paperSize)));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(qtext(DesignerLaunchPlan::stockChooserTitle(paperSize)));
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    auto* intro = new QLabel(qtext(DesignerLaunchPlan::stockChooserIntro(customSelected)));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    int code = kFirstChoiceCode;
    for (const auto& option : DesignerLaunchPlan::stockLayoutOptions()) {
        auto* button = new QPushButton(QString::fromUtf8(option.title) + QStringLiteral("\n") +
                                       QString::fromUtf8(option.subtitle));
        button->setObjectName(QStringLiteral("stockChoice%1").arg(code - kFirstChoiceCode));
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        // Each button keeps its own copy of the code: the second option ends the dialog with 101,
        // which is turned back into index 1 after the wait.
        const int answer = code++;
        QObject::connect(button, &QPushButton::clicked, dialog,
                         [dialog, answer] { dialog->done(answer); });
        layout->addWidget(button);
    }
    // open() returns at once. With WA_DeleteOnClose the dialog may be gone after the wait, so from
    // there on only the result code is used.
    dialog->open();
    const auto result = co_await dialogFinished(dialog);
    if (!result || *result < kFirstChoiceCode) {
        co_return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(*result - kFirstChoiceCode);
    const auto& options = DesignerLaunchPlan::stockLayoutOptions();
    if (index >= options.size()) {
        co_return std::nullopt;
    }
    co_return options[index].choice;
}

QCoro::Task<std::optional<BillingPrinterSettings>> launchReceiptDesigner(
    QWidget* parent, DesignTemplateKind kind, std::string paperSize,
    BillingPrinterSettings settings, SavePrinterSettings save) {
    // Becomes null if the parent is destroyed during a wait, which the raw pointer cannot show. A
    // null parent is allowed from the start, hence the double test after the chooser and the
    // designer.
    const QPointer<QWidget> sheet(parent);
    PrintTemplateDesignerOptions options;
    if (kind == DesignTemplateKind::StockReport) {
        const bool custom = DesignerLaunchPlan::stockCustomDesignSelected(settings, paperSize);
        const auto choice = co_await askStockLayoutChoice(parent, paperSize, custom);
        if (!choice || (parent != nullptr && !sheet)) {
            co_return std::nullopt;
        }
        if (*choice == StockLayoutChoice::Default || *choice == StockLayoutChoice::Custom) {
            BillingPrinterSettings marked = DesignerLaunchPlan::withStockMark(
                settings, paperSize, *choice == StockLayoutChoice::Custom);
            if (save) {
                co_await save(marked);
            }
            co_return marked;
        }
        options = DesignerLaunchPlan::stockOptionsFor(*choice, settings, paperSize);
    } else {
        options = DesignerLaunchPlan::optionsFor(kind, settings, paperSize);
    }

    const auto designJson = co_await runPrintTemplateDesigner(parent, std::move(options));
    if (parent != nullptr && !sheet) {
        co_return std::nullopt;  // the sheet went while the designer was open
    }
    // A designer left without saving gives no design, so updated is empty and save is not called.
    // settings is moved from only here, after its last other use.
    auto updated =
        DesignerLaunchPlan::withSavedDesign(std::move(settings), kind, paperSize, designJson);
    if (!updated) {
        co_return std::nullopt;
    }
    if (save) {
        co_await save(*updated);
    }
    co_return updated;
}

SavePrinterSettings saveToSettingsStore(SettingsStore& store) {
    // The store is held by reference and must outlive the returned function.
    return [&store](BillingPrinterSettings settings) -> QCoro::Task<bool> {
        return saveBillingPrinterSettings(std::move(settings), store);
    };
}

}  // namespace lumbrisk
