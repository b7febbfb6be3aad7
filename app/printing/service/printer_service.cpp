/*
 * Prints receipts on the saved Windows printer and picks the path each one takes.
 * printBillingReceipt resolves the profile, then builds either a design page, which goes straight
 * to the transport, or a list of print lines for _printReceiptLines. That method sends the lines
 * as raw ESC/POS bytes, as a compact design page or as plain text. Below printBillingReceipt
 * failures travel as exceptions, and there they become a log line, a cleared connected flag and
 * the answer false.
 */
#include "printing/service/printer_service.h"

#include <algorithm>
#include <exception>

#include "account/store_service.h"
#include "core/log.h"
#include "core/numeric.h"
#include "core/text.h"
#include "platform/settings_store.h"
#include "printing/core/billing_designer_documents.h"
#include "printing/core/billing_receipt_lines.h"
#include "printing/core/custom_receipt_template.h"
#include "printing/core/print_brand_logo.h"
#include "printing/core/receipt_layout.h"
#include "printing/image/qt_thermal_image_decoder.h"
#include "printing/service/active_print_profile.h"
#include "printing/service/compact_receipt_design.h"
#include "printing/service/windows_print_service.h"

namespace lumbrisk {
namespace {

void _diagnostic(std::string_view line) {
    logLine(line);
}

std::shared_ptr<const ThermalImageDecoder> _orDefault(
    std::shared_ptr<const ThermalImageDecoder> decoder) {
    return decoder ? decoder : std::make_shared<QtThermalImageDecoder>();
}

std::shared_ptr<const PrintBrandLogo> _orDefault(std::shared_ptr<const PrintBrandLogo> logo) {
    return logo ? logo : std::make_shared<PrintBrandLogo>();
}

}  // namespace

// The encoder is built from the two dereferenced pointers, so both must be set first. Members are
// initialised in the order of their declaration, so _decoder and _brandLogo have to stay declared
// before _encoder.
PrinterService::PrinterService(WindowsPrintService& transport,
                               std::shared_ptr<const ThermalImageDecoder> decoder,
                               std::shared_ptr<const PrintBrandLogo> brandLogo)
    : _transport(transport),
      _decoder(_orDefault(std::move(decoder))),
      _brandLogo(_orDefault(std::move(brandLogo))),
      _encoder(*_decoder, *_brandLogo) {}

// Sets the selected printer and the connected flag together, so after this call the flag is true
// exactly when a printer is selected. A flag cleared by an earlier failed print is therefore set
// again while a name is saved.
bool PrinterService::_restoreWindowsPrinterState() {
    const std::optional<std::string> name = _transport.loadSelectedPrinterName();
    if (name) {
        _selectedPrinter = PrinterDevice{*name};
        _isConnected = true;
        return true;
    }
    _selectedPrinter.reset();
    _isConnected = false;
    return false;
}

bool PrinterService::ensurePrinterAccess(PrintCallerContext& context) {
    if (_restoreWindowsPrinterState()) {
        return true;
    }
    const std::optional<std::string> name = _transport.loadSelectedPrinterName();
    if (!context.isShown()) {
        return false;
    }
    context.showSnackBar(name ? "Selected Windows printer is not available: " + *name
                              : "Select a Windows printer in Printer Settings first.");
    return false;
}

std::string PrinterService::_getStoreLabel() const {
    const std::optional<std::string> name =
        _transport.settings().getString(StoreService::kStoreNameKey);
    return ReceiptLayout::_formatStoreLabel(name.value_or(std::string()));
}

QCoro::Task<bool> PrinterService::printBillingReceipt(PrintCallerContext& context, BillingBill bill,
                                                      std::optional<BillingPrintProfile> profile,
                                                      std::string slotLabel, std::string title,
                                                      std::optional<std::string> qrData) {
    if (!verifyPrinterConnection() || !_selectedPrinter) {
        if (context.isShown()) {
            context.showSnackBar("Printer not connected");
        }
        co_return false;
    }
    try {
        const BillingPrintProfile resolved =
            resolveActivePrintProfile(profile ? &*profile : nullptr, _transport.settings());
        // Two steps, because the design template depends on the bill: the stored settings are
        // resolved first, then narrowed to the template chosen for this bill. The path checks
        // below must use the narrowed profile.
        const BillingPrintProfile printProfile =
            resolved.forDocumentTemplate(resolved.designerReceiptTemplateFor(bill));
        const std::string storeLabel = _getStoreLabel();
        const std::string slot = BillingReceiptLines::_receiptSlot(slotLabel, bill);
        const bool withQr = qrData && !trim(*qrData).empty();

        // The custom text template is tested first, so it wins if a profile were to report both it
        // and a designer template.
        if (printProfile.useCustomReceiptTemplate()) {
            std::vector<PrintLine> lines = CustomReceiptTemplate::_buildCustomBillingReceiptLines(
                bill, printProfile, ReceiptLayout::_billingLineWidth(&printProfile), slot,
                storeLabel, title);
            if (withQr) {
                // The custom builder is not given the QR data, so the payment QR is added here
                // after its last line. The other two builders receive qrData themselves.
                for (PrintLine& line :
                     BillingReceiptLines::_paymentQrLines(bill, *qrData, printProfile.is58mm())) {
                    lines.push_back(std::move(line));
                }
            }
            // Failure comes back as an exception, so reaching the next line means that the print
            // was accepted.
            co_await _printReceiptLines(std::move(lines), kDefaultJobName, printProfile);
            co_return true;
        }
        if (printProfile.useDesignerReceiptTemplate()) {
            std::string design = BillingDesignerDocuments::_buildDesignerBillingReceiptJson(
                bill, printProfile, qrData, slot, storeLabel,
                printProfile.designerReceiptTemplateFor(bill), title);
            const WindowsPrintResult result = co_await _transport.printDesignJson(
                std::move(design), "Lumbrisk Bill " + std::to_string(bill.billNumber),
                printProfile.windowsOptions());
            if (!result.success) {
                // No line receipt follows: the page may yet come out.
                throw PrintFailure(result.message);
            }
            _isConnected = true;
            co_return true;
        }
        std::vector<PrintLine> lines = BillingReceiptLines::_buildBillingReceiptLines(
            bill, printProfile, slot, storeLabel, title, qrData);
        co_await _printReceiptLines(std::move(lines), kDefaultJobName, printProfile);
        co_return true;
    } catch (const std::exception& error) {
        // PrintFailure and PrintStateError both end up here, so their messages reach the log only
        // and the caller just sees false.
        _diagnostic(std::string("Billing receipt print failed: ") + error.what());
    }
    _isConnected = false;
    co_return false;
}

EscPosBytes PrinterService::buildWindowsThermalReceiptBytes(
    const std::vector<PrintLine>& lines, const BillingPrintProfile* profile) const {
    return _encoder.buildWindowsThermalReceiptBytes(lines, profile);
}

// Tries raw bytes when the mode and printer name allow it, otherwise prints through a Windows
// page. The saved name is read afresh rather than taken from _selectedPrinter. The profile is held
// by value, so the pointer to it stays valid across the waits.
QCoro::Task<void> PrinterService::_printReceiptLines(
    std::vector<PrintLine> lines, std::string jobName,
    std::optional<BillingPrintProfile> printProfile) {
    const BillingPrintProfile* profile = printProfile ? &*printProfile : nullptr;
    const std::optional<std::string> printer = _transport.loadSelectedPrinterName();
    const bool recommended = profile != nullptr && profile->useRecommendedPrinting();
    const bool graphics = profile != nullptr && profile->useWindowsGraphicsPrinting();
    const bool thermalRaw = profile != nullptr && profile->useThermalRawPrinting();
    // Raw needs a saved name. Thermal raw mode then takes any printer, graphics mode alone rules
    // raw out, and otherwise the printer's name decides, also when there is no profile.
    const bool raw =
        printer &&
        (thermalRaw || (!graphics && WindowsPrintService::_supportsFastRawText(*printer)));

    if (raw && recommended) {
        // A receipt that may have reached the printer is never printed a
        // second way: errors pass on unchanged.
        const EscPosBytes bytes = buildWindowsThermalReceiptBytes(lines, profile);
        const WindowsPrintResult result =
            co_await _transport.printRawBytes(bytes, jobName, *printer);
        if (!result.success) {
            // An unsuccessful result does not prove that nothing was printed, hence the error type
            // that tells callers not to simply retry.
            throw PrintStateError(kNotConfirmed);
        }
        _isConnected = true;
        co_return;
    }
    // Outside the recommended mode a raw attempt that fails or throws is logged, and the same
    // lines go on to the page path below.
    if (raw) {
        bool sent = false;
        try {
            const EscPosBytes bytes = buildWindowsThermalReceiptBytes(lines, profile);
            const WindowsPrintResult result =
                co_await _transport.printRawBytes(bytes, jobName, *printer);
            if (result.success) {
                sent = true;
            } else {
                _diagnostic("Windows thermal raw receipt failed, falling back: " + result.message);
            }
        } catch (const std::exception& error) {
            _diagnostic(std::string("Windows thermal receipt build failed: ") + error.what());
        }
        if (sent) {
            _isConnected = true;
            co_return;
        }
    }

    const WindowsPrintOptions options =
        profile != nullptr ? profile->windowsOptions() : WindowsPrintOptions{};
    WindowsPrintResult result;
    const bool anyReverse = std::any_of(lines.begin(), lines.end(),
                                        [](const PrintLine& line) { return line.reverse == 1; });
    // Plain text cannot show white on black, so a single reversed line sends the whole receipt
    // through the design page. Only that page carries the logo; the text branch leaves it out.
    if (anyReverse) {
        const std::string logoPath =
            profile != nullptr && profile->hasLogo() ? profile->logoPath : std::string();
        // The 160 has no effect on the page: without a profile the logo path is empty and no logo
        // is placed.
        const std::int64_t logoWidth = profile != nullptr ? profile->logoWidth() : 160;
        // The two widths differ in unit: characters per line set the font size, dots per line set
        // the page width.
        const std::string design =
            CompactReceiptDesign::build(lines, ReceiptLayout::_billingLineWidth(profile), logoPath,
                                        logoWidth, thermalPaperDotWidth(profile));
        result = co_await _transport.printDesignJson(design, jobName, options);
    } else {
        const std::string text = _lineTextToPlainText(lines, _plainTextLineWidth(profile));
        result = co_await _transport.printText(text, jobName, options);
    }
    if (!result.success) {
        throw PrintFailure(result.message);
    }
    _isConnected = true;
}

// A width below 1 counts as not set. Other widths are brought into range, so 20 becomes 24 and 120
// becomes 80.
std::optional<int> PrinterService::_plainTextLineWidth(const BillingPrintProfile* profile) {
    if (profile == nullptr) {
        return std::nullopt;
    }
    const std::int64_t width = profile->lineWidthChars();
    if (width < 1) {
        return std::nullopt;
    }
    return static_cast<int>(clampValue<std::int64_t>(width, 24, 80));
}

// Turns each line into aligned text followed by its line feeds. Zoom, weight and reverse have no
// counterpart here and are dropped.
std::string PrinterService::_lineTextToPlainText(const std::vector<PrintLine>& lines,
                                                 std::optional<int> width) {
    int working = 0;
    if (width) {
        working = *width;
    } else {
        std::size_t longest = 0;
        for (const PrintLine& line : lines) {
            longest = std::max(longest, codePointLength(line.content));
        }
        // Without a given width the longest line decides, with at least 32; the upper bound keeps
        // the value well within an int.
        working = static_cast<int>(std::clamp<std::size_t>(longest, 32, 1u << 20));
    }
    // Padding uses 32 to 80 columns whatever the width above: 24 is padded as 32, and a longest
    // line of 100 as 80.
    const int alignWidth = std::clamp(working, 32, 80);
    std::string text;
    for (const PrintLine& line : lines) {
        const std::string content = _plainLineContent(line);
        // An empty line gets no padding, only its line feeds. At least one feed is written even
        // for a count of 0, so two lines never run together.
        if (!content.empty()) {
            text += _alignPlainLine(content, line.align, alignWidth);
        }
        // Capped as on the raw path, so a wild count cannot make a wild page.
        text.append(
            static_cast<std::size_t>(std::clamp(line.linefeed, 1, EscPosEncoder::kMaxLineFeeds)),
            '\n');
    }
    return text;
}

std::string PrinterService::_plainLineContent(const PrintLine& line) {
    // Trailing spaces would count as text and push right-aligned or centred lines to the left;
    // leading spaces are kept as indentation.
    const std::string content = trimRight(line.content);
    // Plain text cannot draw codes or pictures, so a marker stands in their place, followed by the
    // content for codes but not for images.
    if (line.type == "qrcode") {
        return content.empty() ? "[QR]" : "[QR] " + content;
    }
    if (line.type == "barcode") {
        return content.empty() ? "[BARCODE]" : "[BARCODE] " + content;
    }
    if (line.type == "image") {
        return "[IMAGE]";
    }
    return content;
}

std::string PrinterService::_alignPlainLine(std::string_view text, int align, int width) {
    const std::size_t length = codePointLength(text);
    // Text that fills or exceeds the width is returned whole, neither cut nor wrapped. The
    // negative check must come first, as the cast would turn such a width into a huge one.
    if (width < 0 || length >= static_cast<std::size_t>(width)) {
        return std::string(text);
    }
    // With a width of 32, "TOTAL" leaves 27 columns: right alignment puts 27 spaces in front,
    // centring 13, as the odd one is dropped. No spaces are added after the text.
    const std::size_t room = static_cast<std::size_t>(width) - length;
    if (align == 2) {
        return std::string(room, ' ') + std::string(text);
    }
    if (align == 1) {
        return std::string(room / 2, ' ') + std::string(text);
    }
    return std::string(text);
}

}  // namespace lumbrisk
