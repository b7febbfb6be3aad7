#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "printing/billing_print_profile.h"
#include "printing/escpos_encoder.h"
#include "printing/print_line.h"

namespace lumbrisk {

class WindowsPrintService;

// The chosen printer as the print service keeps it.
struct PrinterDevice {
    std::string name;
    std::string address = "Windows printer";
    int type = 0;
    bool connected = true;

    bool operator==(const PrinterDevice&) const = default;
};

// What the print service needs of the screen that asked for a print.
class PrintCallerContext {
public:
    virtual ~PrintCallerContext() = default;
    // False once the screen is no longer shown: nothing more is shown on it.
    virtual bool isShown() const = 0;
    virtual void showSnackBar(const std::string& text) = 0;
};

// A print that failed, with a message for the user.
class PrintFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A print whose outcome is unknown: it may still come out of the printer,
// so it must not simply be retried.
class PrintStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The one print service of the process: checks the chosen printer and
// prints lists of print lines on it by the path the print mode and the
// printer's name call for (raw ESC/POS, design page or plain-text page).
class PrinterService {
public:
    static constexpr const char* kDefaultJobName = "Lumbrisk Receipt";
    static constexpr const char* kNotConfirmed =
        "Print was not confirmed by Windows. Check the printer queue before retrying to avoid "
        "a duplicate.";

    // The decoder and the logo serve the ESC/POS encoder; null takes Qt's
    // image readers and a logo with no earlier built-in logo known.
    explicit PrinterService(WindowsPrintService& transport,
                            std::shared_ptr<const ThermalImageDecoder> decoder = nullptr,
                            std::shared_ptr<const PrintBrandLogo> brandLogo = nullptr);

    WindowsPrintService& transport() const { return _transport; }
    const std::optional<PrinterDevice>& selectedPrinter() const { return _selectedPrinter; }
    bool isConnected() const { return _isConnected; }
    // Document prints clear the flag when they fail.
    void markDisconnected() { _isConnected = false; }

    // The saved printer becomes the selected one; false without one. The
    // spooler is not asked.
    bool verifyPrinterConnection() { return _restoreWindowsPrinterState(); }
    // True with a saved printer; else a snack bar on the calling screen (if
    // it is still shown) and false.
    bool ensurePrinterAccess(PrintCallerContext& context);

    // Prints the lines on the saved printer. Completes when the print was
    // accepted; otherwise throws PrintFailure with the reason, or, when a raw
    // print in the mode "recommended" was not confirmed, PrintStateError.
    QCoro::Task<void> _printReceiptLines(std::vector<PrintLine> lines,
                                         std::string jobName = kDefaultJobName,
                                         std::optional<BillingPrintProfile> printProfile = {});

    EscPosBytes buildWindowsThermalReceiptBytes(const std::vector<PrintLine>& lines,
                                                const BillingPrintProfile* profile) const;

    // The page width of the plain-text path: the profile's line width
    // clamped to 24..80; nothing without a profile or width.
    static std::optional<int> _plainTextLineWidth(const BillingPrintProfile* profile);
    static std::string _lineTextToPlainText(const std::vector<PrintLine>& lines,
                                            std::optional<int> width);
    static std::string _plainLineContent(const PrintLine& line);
    static std::string _alignPlainLine(std::string_view text, int align, int width);

private:
    bool _restoreWindowsPrinterState();

    WindowsPrintService& _transport;
    std::shared_ptr<const ThermalImageDecoder> _decoder;
    std::shared_ptr<const PrintBrandLogo> _brandLogo;
    EscPosEncoder _encoder;
    std::optional<PrinterDevice> _selectedPrinter;
    bool _isConnected = false;
};

}  // namespace lumbrisk
