#pragma once

#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/single_flight.h"
#include "core/clock.h"
#include "printing/core/billing_printer_settings.h"
#include "printing/core/printer_settings_keys.h"
#include "printing_ui/core/printer_sheet_draft.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

class WindowsPrintService;

// What the sheet's host (the Billing Mode dashboard) lends it. The host
// checks its permissions inside these.
struct PrinterSheetHost {
    // Lets the user choose a Windows printer; ends when that is over, chosen
    // or not.
    std::function<QCoro::Task<void>()> selectPrinter;
    // Saves a settings value; true when it was stored and the host now holds
    // that value, false when it was refused (nothing stored).
    std::function<QCoro::Task<bool>(BillingPrinterSettings)> saveSettings;
};

// The answers of the stock report layout chooser.
enum class StockLayoutChoice {
    appDefault,   // print the standard stock report, keep the design
    savedDesign,  // print the saved design again
    editDesign,   // edit the saved design
    newDesign,    // start a design from the standard layout
};

// What the sheet's controller asks of its view. Each awaitable answers
// nothing when the user cancels or the view goes.
class PrinterSheetUi {
public:
    virtual ~PrinterSheetUi() = default;
    // One short message at a time, replaced by a newer one.
    virtual void showOverlayMessage(const std::string& text) = 0;
    // A single image file of the four logo types.
    virtual QCoro::Task<std::optional<std::string>> chooseLogoFile() = 0;
    virtual QCoro::Task<std::optional<StockLayoutChoice>> chooseStockReportLayout(
        std::string paperSize, bool customSelected) = 0;
    // The template designer on `templateJson`; the saved template, or nothing
    // when the designer was left without saving.
    virtual QCoro::Task<std::optional<std::string>> openDesigner(DesignTemplateKind kind,
                                                                 std::string paperSize,
                                                                 std::string templateJson) = 0;
};

// What the sheet works with besides its host. The referenced objects outlive
// the controller.
struct PrinterSheetServices {
    // Printer list, saved printer and test print; its settings store keeps
    // the scanner suffix.
    WindowsPrintService& transport;
    const Clock& clock;
    // The logo is copied into its "print-assets" folder.
    std::filesystem::path applicationSupport;
};

// The printer settings sheet without its widgets: the working copy of the
// printer settings, the printer and scanner state, and every action of the
// sheet. Operations that wait end quietly when the sheet closed meanwhile
// (the controller is destroyed with it).
class PrinterSettingsSheetController : public ScreenController {
    Q_OBJECT
public:
    static constexpr const char* kScannerHint =
        "Focus this field and scan a barcode to test the scanner.";

    PrinterSettingsSheetController(const BillingPrinterSettings& settings, PrinterSheetHost host,
                                   PrinterSheetServices services, PrinterSheetUi& ui,
                                   QObject* parent = nullptr);

    // The working copy; change it through `edit`.
    const PrinterSheetDraft& draft() const { return _draft; }
    // The settings value of the controls (what a save hands over).
    BillingPrinterSettings settingsFromControls() const { return _draft.toSettings(); }
    // Applies `change` to the working copy's fields and tells the view.
    void edit(const std::function<void(BillingPrinterSettings&)>& change);

    // The host's held value changed: the working copy starts again from it.
    // The printer and scanner state stay.
    void reloadFrom(const BillingPrinterSettings& settings);

    // Printer and scanner state.
    const std::optional<std::string>& selectedPrinterName() const { return _selectedPrinterName; }
    const std::vector<std::string>& installedPrinters() const { return _printers; }
    bool loadingPrinters() const { return _loadsRunning > 0; }
    bool testingPrinter() const { return _testing->busy(); }
    const std::string& scannerSuffix() const { return _scannerSuffix; }
    const std::string& lastScannedBarcode() const { return _lastScannedBarcode; }
    const std::string& scannerStatus() const { return _scannerStatus; }

    // ---- Actions. The tasks are started by the view and never throw.

    // The saved printer, the installed printers and the scanner suffix.
    QCoro::Task<void> loadHardware();
    QCoro::Task<void> refreshPrinters();
    // Saves a printer chosen in the drop-down; a blank name does nothing.
    QCoro::Task<void> choosePrinter(std::string name);
    // The host's printer picker, then the printer state again.
    QCoro::Task<void> selectPrinterThroughHost();
    // Prints the layout test page with the controls' settings; a press while
    // one runs does nothing.
    QCoro::Task<void> testPrint();

    QCoro::Task<void> pickLogo();
    void clearLogo();
    void resetLayout();

    QCoro::Task<void> chooseScannerSuffix(std::string suffix);
    // A scan (or "Check") with the test field's text; true when a code was
    // received, so the view clears the field and focuses it again.
    bool scannerSubmitted(const std::string& text);

    // The receipt style, moving the print mode by the template rule.
    void chooseTemplateStyle(const std::string& style);
    // Paper size and print engine are stored at once with every other
    // pending edit.
    QCoro::Task<void> choosePaperSize(std::string paperSize);
    QCoro::Task<void> choosePrintMode(std::string mode);
    // The designer of `kind` for the current paper (the stock report through
    // its chooser); an accepted design is marked for printing and stored at
    // once.
    QCoro::Task<void> openDesigner(DesignTemplateKind kind);

    // "Save Printer Settings" and "Save Template".
    QCoro::Task<void> save();

signals:
    // The working copy was replaced: the view refills its text fields.
    void reloaded();

private:
    QCoro::Task<void> _applyLiveSettings();
    QCoro::Task<void> _saveThroughHost(BillingPrinterSettings value);
    QCoro::Task<void> _openStockReportDesigner();
    QCoro::Task<void> _runDesigner(DesignTemplateKind kind, std::string templateJson);

    PrinterSheetDraft _draft;
    // Shared with the running operations, which may outlive the controller.
    std::shared_ptr<const PrinterSheetHost> _host;
    PrinterSheetServices _services;
    PrinterSheetUi& _ui;

    std::optional<std::string> _selectedPrinterName;
    std::vector<std::string> _printers;
    int _loadsRunning = 0;
    std::shared_ptr<SingleFlight> _testing;
    std::string _scannerSuffix = "enter";
    std::string _lastScannedBarcode;
    std::string _scannerStatus = kScannerHint;
};

}  // namespace lumbrisk
