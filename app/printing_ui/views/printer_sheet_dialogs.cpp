// What the printer settings sheet asks its user for its controller: a logo
// file, the stock report layout, a design from the receipt designer.
#include "printing_ui/views/printer_settings_sheet.h"

#include <QBoxLayout>
#include <QCommandLinkButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <array>
#include <memory>
#include <utility>

#include "printing_ui/views/printer_sheet_parts.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"

namespace lumbrisk {

using namespace printer_sheet_parts;

// Asks the user one question per coroutine and turns the answer into an optional, where `nullopt`
// means that nothing was chosen. Each coroutine suspends while its window is open, so the sheet
// stays responsive. Parameters are taken by value because they must outlive that wait, and after
// it no member of the sheet is touched.
QCoro::Task<std::optional<std::string>> PrinterSettingsSheet::chooseLogoFile() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose Logo"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(
        QStringLiteral("Logo images (*.png *.jpg *.jpeg *.bmp *.PNG *.JPG "
                       "*.JPEG *.BMP)"));
    // The awaiter is a named local so that it lives in the coroutine's frame for the whole wait.
    auto asking = askFile(dialog);
    const QString chosen = co_await asking;
    // An empty path means no file was picked, which must not be mistaken for a logo with an empty
    // name.
    if (chosen.isEmpty()) {
        co_return std::nullopt;
    }
    co_return utf8(chosen);
}

QCoro::Task<std::optional<StockLayoutChoice>> PrinterSettingsSheet::chooseStockReportLayout(
    std::string paperSize, bool customSelected) {
    // The dialog deletes itself on closing and also goes with its parent, the sheet. The
    // `QPointer` then turns null instead of dangling.
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("stockLayoutDialog"));
    dialog->setWindowTitle(QStringLiteral("Stock report layout (") + qtext(paperSize) +
                           QStringLiteral(")"));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog->windowTitle());
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    // `customSelected` changes only this sentence; the same four answers are offered either way.
    column->addWidget(textLabel(
        customSelected
            ? QStringLiteral(
                  "Custom design selected. Only stock reports for this paper size are affected.")
            : QStringLiteral("App default / existing printer settings. Your saved design is kept "
                             "separately.")));
    struct Option {
        const char* label;
        const char* subtitle;
        StockLayoutChoice answer;
    };
    const std::array<Option, 4> options = {{
        {"Use app default", "Use recommended stock printing. Keep your custom design for later.",
         StockLayoutChoice::appDefault},
        {"Use saved custom design", "Switch back without editing the saved layout.",
         StockLayoutChoice::savedDesign},
        {"Edit custom design", "Opens your saved design. Saving selects it for stock reports only.",
         StockLayoutChoice::editDesign},
        {"Start from app default layout",
         "Start a fresh editable stock layout. Your saved design is replaced only if you save.",
         StockLayoutChoice::newDesign},
    }};
    for (const auto& option : options) {
        auto* button = new QCommandLinkButton(QString::fromUtf8(option.label),
                                              QString::fromUtf8(option.subtitle));
        // Qt closes a dialog with 0 for rejected and 1 for accepted. Adding 10 keeps the answers
        // apart from those: an answer with value 0 would close with 10, not with the code for
        // Escape.
        const int code = static_cast<int>(option.answer) + 10;
        connect(button, &QCommandLinkButton::clicked, dialog, [dialog, code] {
            if (dialog) {
                dialog->done(code);
            }
        });
        column->addWidget(button);
    }
    showInWindow(dialog);
    const auto finished = co_await dialogFinished(dialog);
    // No result, or a code below 10, means the dialog was closed without an answer. Otherwise the
    // 10 is taken off again, so 12 becomes the answer with value 2.
    if (!finished || *finished < 10) {
        co_return std::nullopt;
    }
    co_return static_cast<StockLayoutChoice>(*finished - 10);
}

// Returns the launcher's result unchanged, including an empty one. Without a launcher it answers
// at once, so a call is harmless even if it does not come from the disabled buttons.
QCoro::Task<std::optional<std::string>> PrinterSettingsSheet::openDesigner(
    DesignTemplateKind kind, std::string paperSize, std::string templateJson) {
    if (!_launcher) {
        co_return std::nullopt;
    }
    // A copy keeps the launcher alive while it runs, also when the sheet goes.
    const ReceiptDesignerLauncher launcher = _launcher;
    auto designing = launcher(this, kind, std::move(paperSize), std::move(templateJson));
    auto result = co_await std::move(designing);
    co_return result;
}

}  // namespace lumbrisk
