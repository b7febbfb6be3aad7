#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "printing/core/billing_printer_settings.h"
#include "printing_ui/controller/printer_settings_sheet_controller.h"
#include "printing_ui/views/receipt_designer_launcher.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace lumbrisk {

class PrinterSettingsSheet;

// Everything the printer settings sheet is opened with.
struct PrinterSettingsSheetSetup {
    // The host's current printer settings.
    BillingPrinterSettings settings;
    PrinterSheetHost host;
    // The referenced services outlive the sheet.
    WindowsPrintService* transport = nullptr;
    const Clock* clock = nullptr;
    // Where "print-assets" (the bill logo) lies.
    std::filesystem::path applicationSupport;
    // Empty: the "Open Designer" buttons are disabled.
    ReceiptDesignerLauncher designerLauncher;
    // Told the sheet once it is built, so the host can hand it a settings
    // value that changed while it is open (`controller().reloadFrom`).
    std::function<void(PrinterSettingsSheet*)> onOpened;
};

// The printer settings sheet's body: one scrolling column of five cards
// ("Windows Printer Setup", "PC Barcode Scanner Setup", "Business Details on
// Prints", "Bill Print Layout", "UPI QR on Estimate") and the estimate QR
// note, drawn from its controller on every change. Controls carry object
// names for tests.
class PrinterSettingsSheet : public QWidget, private PrinterSheetUi {
    Q_OBJECT
public:
    // Starts loading the printer state at once.
    PrinterSettingsSheet(PrinterSettingsSheetSetup setup, QWidget* parent = nullptr);
    ~PrinterSettingsSheet() override;

    PrinterSettingsSheetController& controller() { return *_controller; }

private:
    // PrinterSheetUi
    void showOverlayMessage(const std::string& text) override;
    QCoro::Task<std::optional<std::string>> chooseLogoFile() override;
    QCoro::Task<std::optional<StockLayoutChoice>> chooseStockReportLayout(
        std::string paperSize, bool customSelected) override;
    QCoro::Task<std::optional<std::string>> openDesigner(DesignTemplateKind kind,
                                                         std::string paperSize,
                                                         std::string templateJson) override;

    QWidget* _buildPrinterCard();
    QWidget* _buildScannerCard();
    QWidget* _buildBusinessCard();
    QWidget* _buildLayoutCard();
    QWidget* _buildUpiCard();
    QWidget* _buildQrNote();

    // Shows the controller's state; text fields are left alone while typed in.
    void _refresh();
    // Fills the text fields from the working copy.
    void _refillTexts();
    void _submitScanner();
    // Starts an action that nobody awaits.
    void _run(QCoro::Task<void> action);

    ReceiptDesignerLauncher _launcher;
    std::unique_ptr<PrinterSettingsSheetController> _controller;

    // Printer card
    QLabel* _printerIcon = nullptr;
    QFrame* _printerStatusBox = nullptr;
    QLabel* _printerName = nullptr;
    QLabel* _printerStatus = nullptr;
    QComboBox* _printerCombo = nullptr;
    QToolButton* _refreshButton = nullptr;
    QPushButton* _testPrintButton = nullptr;
    QComboBox* _paperCombo = nullptr;
    QComboBox* _engineCombo = nullptr;
    QLabel* _engineExplanation = nullptr;
    // Scanner card
    QComboBox* _suffixCombo = nullptr;
    QLineEdit* _scannerField = nullptr;
    QLabel* _scannerStatus = nullptr;
    // Business card
    QLineEdit* _shopNameField = nullptr;
    QPlainTextEdit* _addressField = nullptr;
    QLineEdit* _mobileField = nullptr;
    // Layout card
    QComboBox* _styleCombo = nullptr;
    QLabel* _templatePreview = nullptr;
    QWidget* _customEditorBox = nullptr;
    QPlainTextEdit* _customTemplateField = nullptr;
    QWidget* _billDesignerBox = nullptr;
    std::map<DesignTemplateKind, QLabel*> _documentPreviews;
    std::map<std::string, QPushButton*> _chips;
    QLabel* _logoThumbnail = nullptr;
    QLabel* _logoName = nullptr;
    QPushButton* _clearLogoButton = nullptr;
    QCheckBox* _logoSwitch = nullptr;
    QLabel* _logoSubtitle = nullptr;
    QComboBox* _offsetCombo = nullptr;
    QLineEdit* _footerField = nullptr;
    QCheckBox* _autoCutSwitch = nullptr;
    QCheckBox* _storeUidSwitch = nullptr;
    QCheckBox* _taxBreakupSwitch = nullptr;
    QLabel* _layoutSummary = nullptr;
    // UPI card
    QCheckBox* _qrSwitch = nullptr;
    QLineEdit* _upiField = nullptr;
    QLineEdit* _payeeField = nullptr;
    QLabel* _upiLink = nullptr;
};

// Opens the printer settings sheet as a modal window over `parent`'s window,
// headed "Printer Settings" with a close button, 92 % of the window's height;
// completes once it is closed. Unsaved edits are dropped then.
QCoro::Task<void> openPrinterSettingsSheet(QWidget* parent, PrinterSettingsSheetSetup setup);

}  // namespace lumbrisk
