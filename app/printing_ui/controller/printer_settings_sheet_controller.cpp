/*
 * Holds the printer settings being edited in a draft and carries out the actions a user can take
 * on them: choosing a printer, test printing, picking a logo, checking a scanner and designing
 * templates. Changes go into the draft first and are announced with changed(); replacing the
 * draft's contents as a whole also emits reloaded(). Paper size, print mode and template choices
 * are handed to the host at once, while other draft edits wait for save() or ride along with the
 * next such choice. The printer name and scanner suffix bypass the draft and are written straight
 * to the settings store. Waits go through guard(), and ControllerGone ends an action quietly,
 * without touching members again.
 */
#include "printing_ui/controller/printer_settings_sheet_controller.h"

#include <QByteArray>
#include <QImage>
#include <exception>
#include <stdexcept>
#include <utility>

#include "async/thread_call.h"
#include "core/text.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"
#include "platform/whole_file.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/service/windows_print_service.h"
#include "printing_ui/core/printer_sheet_rules.h"

namespace lumbrisk {
namespace {

namespace Rules = PrinterSheetRules;

// No shop logo comes near this; a larger file is refused before it is read.
constexpr std::uintmax_t kLogoSizeLimit = 16 * 1024 * 1024;

// The outcomes that have a fixed message for the user. Other failures leave copyLogo as
// exceptions, and pickLogo shows their text.
enum class LogoCopy { copied, notAnImage, notAFile };

// Copies the chosen image to `target` on a worker: read whole, checked to
// decode as an image, then written beside the target and renamed over it,
// so a failed copy leaves the earlier logo whole.
LogoCopy copyLogo(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::string bytes;
    try {
        bytes = readWholeFile(source, kLogoSizeLimit);
    } catch (const FileReadError& error) {
        // The path changed into a folder or a device since it was looked at.
        if (error.step() == FileReadError::Step::NotAFile) {
            return LogoCopy::notAFile;
        }
        // Too large a file or a failed read goes on to pickLogo, which puts the error's text into
        // its message.
        throw;
    }
    QImage image;
    // fromRawData wraps the bytes without copying them, so `bytes` must stay alive and unchanged
    // during the decode. The decoded image serves only as a check: the original bytes are what
    // gets written, so the logo is not encoded again.
    if (!image.loadFromData(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
        return LogoCopy::notAnImage;
    }
    // The folder may not exist before the first logo is picked; an existing folder is no error
    // here.
    std::filesystem::create_directories(target.parent_path());
    writeFileAtomically(target, bytes);
    return LogoCopy::copied;
}

}  // namespace

// The flight is shared because testPrint keeps its own reference and can outlast the controller.
// Its callback therefore holds a QPointer, which turns null when the controller is destroyed, and
// then does nothing.
PrinterSettingsSheetController::PrinterSettingsSheetController(
    const BillingPrinterSettings& settings, PrinterSheetHost host, PrinterSheetServices services,
    PrinterSheetUi& ui, QObject* parent)
    : ScreenController(parent),
      _draft(PrinterSheetDraft::fromSettings(settings)),
      _host(std::make_shared<const PrinterSheetHost>(std::move(host))),
      _services(std::move(services)),
      _ui(ui),
      _testing(std::make_shared<SingleFlight>(
          [self = QPointer<PrinterSettingsSheetController>(this)](bool) {
              if (self) {
                  emit self->changed();
              }
          })) {}

void PrinterSettingsSheetController::edit(
    const std::function<void(BillingPrinterSettings&)>& change) {
    // The callback runs at once on the draft's own fields, so it must not keep the reference.
    // Nothing reaches the host from here.
    change(_draft.fields());
    emit changed();
}

// Replaces the whole draft, so edits not yet saved are lost. _saveThroughHost compares the
// controls with the saved value before it calls this.
void PrinterSettingsSheetController::reloadFrom(const BillingPrinterSettings& settings) {
    _draft = PrinterSheetDraft::fromSettings(settings);
    emit reloaded();
    emit changed();
}

QCoro::Task<void> PrinterSettingsSheetController::loadHardware() {
    try {
        // A count rather than a flag, because this method does not refuse to overlap: two runs
        // take it from 0 to 2, and the first to end leaves 1, so the list still counts as loading
        // until the second ends.
        ++_loadsRunning;
        emit changed();
        auto saved = _services.transport.loadSelectedPrinterName();
        auto printers = co_await guard(_services.transport.listPrinters());
        --_loadsRunning;
        _selectedPrinterName = std::move(saved);
        _printers = std::move(printers);
        // Without a stored suffix the sheet shows "enter"; the default is not written back.
        _scannerSuffix = _services.transport.settings()
                             .getString(std::string(Rules::kScannerSuffixKey))
                             .value_or("enter");
        emit changed();
    } catch (const ControllerGone&) {
    }
}

QCoro::Task<void> PrinterSettingsSheetController::refreshPrinters() {
    // A refresh during any running load is dropped. Nothing is awaited between this check and the
    // increment, so two quick clicks cannot both pass. Unlike loadHardware, this leaves the
    // selected name and the scanner suffix alone.
    if (loadingPrinters()) {
        co_return;
    }
    try {
        ++_loadsRunning;
        emit changed();
        auto printers = co_await guard(_services.transport.listPrinters());
        --_loadsRunning;
        _printers = std::move(printers);
        emit changed();
    } catch (const ControllerGone&) {
    }
}

QCoro::Task<void> PrinterSettingsSheetController::choosePrinter(std::string name) {
    const std::string trimmed = trim(name);
    // A blank name is ignored and does not clear the earlier choice.
    if (trimmed.empty()) {
        co_return;
    }
    try {
        SettingsStore::Batch batch{
            {std::string(WindowsPrintService::kSelectedPrinterKey), SettingsValue(trimmed)}};
        const bool stored = co_await guard(_services.transport.settings().write(batch));
        // A refused write was put back: the prints keep the earlier printer,
        // and so does the card.
        if (stored) {
            _selectedPrinterName = trimmed;
        }
        _ui.showOverlayMessage(stored ? "Windows printer saved."
                                      : "Printer choice could not be saved.");
        emit changed();
    } catch (const ControllerGone&) {
    }
}

QCoro::Task<void> PrinterSettingsSheetController::selectPrinterThroughHost() {
    try {
        const auto host = _host;  // keeps the host's callback alive while it runs
        co_await guard(host->selectPrinter());
    } catch (const ControllerGone&) {
        // Returns instead of falling through, since loadHardware below would use members of a
        // controller that is gone.
        co_return;
    }
    // The host may have stored another printer, so the name is read again from the settings along
    // with the list.
    co_await loadHardware();
}

QCoro::Task<void> PrinterSettingsSheetController::testPrint() {
    // Declared first so that it outlives the ticket, also when the
    // controller goes during the print.
    const auto flight = _testing;
    // While one test print runs there is no ticket, and a further click ends here without a
    // message.
    auto ticket = flight->tryEnter();
    if (!ticket) {
        co_return;
    }
    try {
        // Taken from the controls, so the test shows edits that have not been saved yet.
        const BillingPrinterSettings settings = settingsFromControls();
        const Timestamp now(_services.clock.nowMicros(), false);
        std::string text = Rules::testPrintText(settings, now);
        // When no printer name is held here, printText falls back to the saved printer.
        auto printing = _services.transport.printText(
            std::move(text), std::string(Rules::kTestPrintJobName),
            settings.printProfile().windowsOptions(), _selectedPrinterName);
        const WindowsPrintResult result = co_await guard(std::move(printing));
        // Given back before the message appears, so a new test can already start when the user
        // reads the result.
        ticket->release();
        _ui.showOverlayMessage(result.message);
    } catch (const ControllerGone&) {
    }
}

QCoro::Task<void> PrinterSettingsSheetController::pickLogo() {
    try {
        const auto chosen = co_await guard(_ui.chooseLogoFile());
        const std::string path = trim(chosen.value_or(""));
        // A dismissed file dialog gives no value, which becomes an empty path and ends here
        // silently.
        if (path.empty()) {
            co_return;
        }
        try {
            const std::filesystem::path source(path);
            // From the status alone: a named pipe or a device is never
            // opened (the copy would wait on it for ever).
            std::error_code statusError;
            // The error_code form does not throw. A path whose status cannot be read counts as not
            // existing below, so it gets the "not found" message. Links are followed, so a link to
            // a regular file is accepted.
            const auto status = std::filesystem::status(source, statusError);
            if (!std::filesystem::exists(status)) {
                _ui.showOverlayMessage("Selected logo file was not found.");
                co_return;
            }
            if (!std::filesystem::is_regular_file(status)) {
                _ui.showOverlayMessage(std::string(Rules::kLogoNotAFileText));
                co_return;
            }
            const std::string extension = Rules::fileExtension(path);
            if (extension.empty()) {
                _ui.showOverlayMessage("Choose a PNG, JPG, JPEG, or BMP logo.");
                co_return;
            }
            // The name is fixed but for one of four known extensions, so the
            // copy never lands outside the assets folder.
            const std::filesystem::path target = _services.applicationSupport /
                                                 std::string(Rules::kPrintAssetsFolder) /
                                                 Rules::logoFileName(extension);
            // Both paths are captured by value because the worker may still be copying after this
            // coroutine has ended.
            auto copying = onWorker([source, target] { return copyLogo(source, target); });
            const LogoCopy copied = co_await guard(std::move(copying));
            if (copied != LogoCopy::copied) {
                _ui.showOverlayMessage(copied == LogoCopy::notAFile
                                           ? std::string(Rules::kLogoNotAFileText)
                                           : std::string("Choose a PNG, JPG, JPEG, or BMP logo."));
                co_return;
            }
            // The draft changes only after the copy has succeeded, so a refused or failed pick
            // keeps the earlier logo settings. The new path is not handed to the host here.
            _draft.fields().logoPath = target.string();
            _draft.fields().logoEnabled = true;
            emit changed();
            _ui.showOverlayMessage("Print logo selected.");
        } catch (const ControllerGone&) {
            // Passed to the outer handler, which ends quietly. The general handler below must not
            // deal with it, because it shows a message through the controller's _ui.
            throw;
        } catch (const std::exception& error) {
            _ui.showOverlayMessage(std::string("Logo could not be saved: ") + error.what());
        }
    } catch (const ControllerGone&) {
    }
}

void PrinterSettingsSheetController::clearLogo() {
    // Only the draft forgets the logo; the copied image file stays in the assets folder.
    _draft.fields().logoEnabled = false;
    _draft.fields().logoPath.clear();
    emit changed();
}

void PrinterSettingsSheetController::resetLayout() {
    _draft.resetLayout();
    // The reset changes values underneath the controls, so they must be filled from the draft
    // again.
    emit reloaded();
    emit changed();
}

QCoro::Task<void> PrinterSettingsSheetController::chooseScannerSuffix(std::string suffix) {
    try {
        // The batch gets a copy of the suffix, since the original is still needed after the write
        // succeeds.
        SettingsStore::Batch batch{{std::string(Rules::kScannerSuffixKey), SettingsValue(suffix)}};
        const bool stored = co_await guard(_services.transport.settings().write(batch));
        // A refused write was put back: the drop-down shows the stored suffix again.
        if (stored) {
            _scannerSuffix = std::move(suffix);
        }
        emit changed();
    } catch (const ControllerGone&) {
    }
}

bool PrinterSettingsSheetController::scannerSubmitted(const std::string& text) {
    // A scan of " 8901 " is kept as "8901". A blank scan changes the status text but keeps the
    // last good barcode.
    const std::string code = trim(text);
    if (code.empty()) {
        _scannerStatus = "No barcode received. Check scanner power/pairing.";
        emit changed();
        return false;
    }
    _lastScannedBarcode = code;
    _scannerStatus = "Scan received. Enter/CR suffix is working for fast billing.";
    emit changed();
    return true;
}

void PrinterSettingsSheetController::chooseTemplateStyle(const std::string& style) {
    _draft.chooseTemplateStyle(style);
    emit changed();
}

QCoro::Task<void> PrinterSettingsSheetController::choosePaperSize(std::string paperSize) {
    _draft.fields().paperSize = std::move(paperSize);
    // Announced before the save, so the sheet shows the new paper without waiting for the host.
    emit changed();
    co_await _applyLiveSettings();
}

QCoro::Task<void> PrinterSettingsSheetController::choosePrintMode(std::string mode) {
    _draft.fields().windowsPrintMode = std::move(mode);
    emit changed();
    co_await _applyLiveSettings();
}

QCoro::Task<void> PrinterSettingsSheetController::openDesigner(DesignTemplateKind kind) {
    // A stock report first asks which layout to use; the other kinds open the designer directly on
    // the template held for the current paper.
    if (kind == DesignTemplateKind::StockReport) {
        co_await _openStockReportDesigner();
    } else {
        std::string current = _draft.templateForCurrentPaper(kind);
        co_await _runDesigner(kind, std::move(current));
    }
}

QCoro::Task<void> PrinterSettingsSheetController::_openStockReportDesigner() {
    const DesignTemplateKind kind = DesignTemplateKind::StockReport;
    const std::string paper = _draft.paperSize();
    const std::string current = _draft.templateForCurrentPaper(kind);
    const Json decoded = BillingPrintDesignTemplate::decode(current);
    const auto mark = decoded.find("windowsDesignerEnabled");
    // The custom design counts as selected only for a real boolean true; a missing mark or the
    // string "true" gives false.
    const bool customSelected = mark != decoded.end() && mark->is_boolean() && mark->get<bool>();
    std::optional<StockLayoutChoice> choice;
    try {
        auto choosing = _ui.chooseStockReportLayout(paper, customSelected);
        choice = co_await guard(std::move(choosing));
    } catch (const ControllerGone&) {
        co_return;
    }
    if (!choice) {
        co_return;
    }
    switch (*choice) {
        case StockLayoutChoice::appDefault:
        case StockLayoutChoice::savedDesign: {
            // Read again after the dialog, because the draft may have changed while it was open.
            // Both choices work on this template, so going back to the app default does not
            // replace it with the standard design.
            const std::string held = _draft.templateForCurrentPaper(kind);
            _draft.setTemplateForCurrentPaper(
                kind, *choice == StockLayoutChoice::savedDesign
                          ? BillingPrintDesignTemplate::enableWindowsDesigner(held)
                          : BillingPrintDesignTemplate::disableWindowsDesigner(held));
            emit changed();
            co_await _applyLiveSettings();
            co_return;
        }
        case StockLayoutChoice::editDesign: {
            std::string held = _draft.templateForCurrentPaper(kind);
            // A blank or built-in template is replaced by the standard design for this paper, so
            // the designer does not open on an empty one; the user's own design is opened as held.
            if (trim(held).empty() ||
                BillingPrintDesignTemplate::isBuiltInStockReportTemplate(held, paper)) {
                held = BillingPrintDesignTemplate::defaultStockReportJsonForPaperSize(paper);
            }
            co_await _runDesigner(kind, std::move(held));
            co_return;
        }
        // Leaves the switch to start from the standard design, whatever template is held.
        case StockLayoutChoice::newDesign:
            break;
    }
    std::string standard = BillingPrintDesignTemplate::defaultStockReportJsonForPaperSize(paper);
    co_await _runDesigner(kind, std::move(standard));
}

QCoro::Task<void> PrinterSettingsSheetController::_runDesigner(DesignTemplateKind kind,
                                                               std::string templateJson) {
    std::optional<std::string> result;
    try {
        std::string paper = _draft.paperSize();
        auto designing = _ui.openDesigner(kind, std::move(paper), std::move(templateJson));
        result = co_await guard(std::move(designing));
    } catch (const ControllerGone&) {
        co_return;
    }
    // Closing the designer without a result leaves the draft as it was and saves nothing.
    if (!result || trim(*result).empty()) {
        co_return;
    }
    // Marked as enabled whatever the designer returned, so a finished design is put to use without
    // a second choice.
    _draft.setTemplateForCurrentPaper(kind,
                                      BillingPrintDesignTemplate::enableWindowsDesigner(*result));
    emit changed();
    co_await _applyLiveSettings();
}

QCoro::Task<void> PrinterSettingsSheetController::_applyLiveSettings() {
    // Sends all the control values, not just the one that changed, and does not make the UPI check
    // that save() makes.
    BillingPrinterSettings value = settingsFromControls();
    co_await _saveThroughHost(std::move(value));
}

QCoro::Task<void> PrinterSettingsSheetController::save() {
    // The UPI ID matters only while the estimate QR is on; with it off, an incomplete ID does not
    // stop the save.
    if (_draft.fields().qrOnEstimate && !Rules::isValidUpiId(_draft.fields().upiId)) {
        _ui.showOverlayMessage("Enter a valid UPI ID before enabling estimate QR.");
        co_return;
    }
    BillingPrinterSettings value = settingsFromControls();
    co_await _saveThroughHost(std::move(value));
}

QCoro::Task<void> PrinterSettingsSheetController::_saveThroughHost(BillingPrinterSettings value) {
    try {
        const auto host = _host;  // keeps the host's callback alive while it runs
        auto saving = host->saveSettings(value);
        // Saves can overlap. If the user picks paper A and then B, the end of A's save finds B in
        // the controls and skips the reload; when B's save ends the values match and the sheet is
        // reloaded.
        const bool held = co_await guard(std::move(saving));
        // The host holds the saved value now: the sheet shows it as stored.
        // A refused save leaves the edits on the sheet, and so does a save
        // that ends after the user changed the sheet again: its value is
        // older than what the controls hold.
        if (held && settingsFromControls() == value) {
            reloadFrom(value);
        }
    } catch (const ControllerGone&) {
    }
}

}  // namespace lumbrisk
