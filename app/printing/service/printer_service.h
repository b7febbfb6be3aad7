#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/timestamp.h"
#include "printing/core/billing_designer_document_builder.h"
#include "printing/core/billing_print_profile.h"
#include "printing/core/billing_print_rows.h"
#include "printing/core/escpos_encoder.h"
#include "printing/core/print_line.h"
#include "printing/core/thermal_report_layout.h"
#include "printing/core/token_print_lines.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_stock_records.h"
#include "tokens/core/token_entry.h"

namespace lumbrisk {

class WindowsPrintService;
struct WindowsPrintResult;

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

// The outcome of a KOT print: whether every ticket went out, and the
// kitchens whose tickets did, in ticket order. After a later ticket fails
// the earlier kitchens are named, so only their lines count as sent.
struct BillingKotPrintResult {
    bool printed = false;
    std::vector<std::string> printedKitchens;

    bool operator==(const BillingKotPrintResult&) const = default;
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

    // Prints a customer receipt of the counter: a paid bill, a duplicate or
    // an estimate (title "Paid Bill", "Duplicate Bill" or "Estimate"), in
    // the style of the printer settings as they are stored now; `profile`
    // fills only what is not stored. `qrData`, when not blank, prints as the
    // payment QR. True when the printer took it. Without a printer the
    // calling screen, if still shown, says "Printer not connected"; any
    // later failure is logged, clears the connected flag and answers false
    // (a design page that fails is not printed again as lines). The context
    // is used only before the first wait.
    QCoro::Task<bool> printBillingReceipt(PrintCallerContext& context, BillingBill bill,
                                          std::optional<BillingPrintProfile> profile,
                                          std::string slotLabel, std::string title,
                                          std::optional<std::string> qrData = {});

    // The document prints below share the pattern of the bill receipt: no
    // saved printer shows "Printer not connected" on the calling screen (if
    // still shown, before the first wait) and answers false; the profile is
    // the stored printer settings with `profile` filling what is not stored,
    // narrowed by the document's design template; any later failure writes
    // one diagnostic line, clears the connected flag and answers false.

    // A saved sales return or exchange; a design page that fails falls back
    // to the line receipt.
    QCoro::Task<bool> printBillingSalesReturn(PrintCallerContext& context,
                                              BillingSalesReturn salesReturn,
                                              std::optional<BillingPrintProfile> profile);
    // One ticket per kitchen of the pending lines. No lines: false, nothing
    // printed. As design pages one job per ticket; when the first page fails
    // all tickets print as lines in one job, when a later one fails the
    // result names the kitchens already printed.
    QCoro::Task<BillingKotPrintResult> printBillingKot(PrintCallerContext& context,
                                                       std::vector<BillingBillItem> lines,
                                                       std::optional<BillingPrintProfile> profile,
                                                       Timestamp time, std::string slotLabel,
                                                       std::int64_t slotNumber);
    // A transfer slip ("SAVED GTC", or "DRAFT GTC" with its footer). Empty
    // `rows` are made from the transfer's lines; a transfer without lines
    // answers false.
    QCoro::Task<bool> printBillingGtc(PrintCallerContext& context,
                                      std::optional<BillingPrintProfile> profile,
                                      std::vector<BillingGtcStockPrintRow> rows, std::string title,
                                      BillingGtcTransfer transfer,
                                      std::optional<std::string> footer = {});

    // Token slips. A design page that fails is not printed again as lines.
    QCoro::Task<bool> printToken(PrintCallerContext& context, std::string itemName,
                                 std::int64_t quantity, Timestamp time, std::string tokenId,
                                 double amount, std::optional<std::string> qrData = {},
                                 std::optional<BillingPrintProfile> printProfile = {});
    QCoro::Task<bool> printMultiItemToken(PrintCallerContext& context, std::vector<TokenItem> items,
                                          Timestamp time, std::string tokenId,
                                          std::optional<std::string> qrData = {},
                                          std::optional<BillingPrintProfile> printProfile = {});
    // A reprint framed by the watermark word; a voided token is refused with
    // "Voided tokens cannot be printed again". Printed without a profile.
    QCoro::Task<bool> printAuditToken(PrintCallerContext& context, TokenEntry entry,
                                      std::string title, std::string watermark);
    QCoro::Task<bool> printStatusBadge(PrintCallerContext& context, std::string word);
    // The day's cycle summary. Unlike the other prints it passes every
    // failure after the printer check on to the caller, which must catch it.
    QCoro::Task<void> printSummary(PrintCallerContext& context,
                                   TokenPrintLines::SummaryCounts counts,
                                   std::optional<BillingPrintProfile> profile,
                                   std::string scopeLabel, std::int64_t tokenCount,
                                   double totalAmount);

    // List documents; an empty row list answers false with nothing printed.
    QCoro::Task<bool> printBillingLedger(PrintCallerContext& context, std::string subtitle,
                                         std::string closingText, std::string periodText,
                                         std::optional<BillingPrintProfile> profile,
                                         std::vector<BillingLedgerPrintRow> rows, std::string title,
                                         std::string debitLabel = "Dr",
                                         std::string creditLabel = "Cr");
    // As a design page unless raw thermal text applies; the thermal lines
    // follow a failed page except in the mode "recommended".
    QCoro::Task<bool> printBillingStockReport(PrintCallerContext& context,
                                              std::optional<BillingPrintProfile> profile,
                                              std::string rangeLabel,
                                              std::vector<BillingStockPrintRow> rows,
                                              std::string title);
    QCoro::Task<bool> printBillingPartyList(PrintCallerContext& context,
                                            std::optional<BillingPrintProfile> profile,
                                            std::vector<BillingPartyPrintRow> rows,
                                            std::string filterText, std::string title);
    // Any report table; fewer than two headers fail ("Report needs columns").
    QCoro::Task<bool> printBillingSimpleReport(PrintCallerContext& context,
                                               std::vector<std::string> headers,
                                               std::optional<BillingPrintProfile> profile,
                                               std::string subtitle,
                                               std::vector<ThermalReportRow> rows,
                                               std::string title);

    // The store name as receipts head it: upper case, spaced, between
    // asterisks; "STORE" without one.
    std::string _getStoreLabel() const;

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
    // The printer check of every document print: false (after the snack bar
    // on a still shown screen) without a saved printer.
    bool _checkDocumentPrinter(PrintCallerContext& context);
    BillingPrintProfile _documentProfile(const std::optional<BillingPrintProfile>& profile) const;
    // Narrowed by the document's design template.
    BillingPrintProfile _documentProfile(const std::optional<BillingPrintProfile>& profile,
                                         std::string BillingPrintProfile::*templateJson) const;
    // A design page on the saved printer with the profile's options; a
    // confirmed page marks the printer connected.
    QCoro::Task<WindowsPrintResult> _printDocumentDesign(std::string design, std::string jobName,
                                                         const BillingPrintProfile& profile,
                                                         bool fitPrintableArea = false);
    // A token document: its design page when the profile uses one (no line
    // fallback), else the line receipt `lines` builds from the store label.
    QCoro::Task<bool> _printTokenDocument(
        PrintCallerContext& context, std::optional<BillingPrintProfile> printProfile,
        std::vector<DesignTokenLine> designLines,
        std::function<std::vector<PrintLine>(const std::string& storeLabel)> lines, Timestamp time,
        std::string tokenId, std::optional<std::string> qrData, std::string failurePrefix);

    WindowsPrintService& _transport;
    std::shared_ptr<const ThermalImageDecoder> _decoder;
    std::shared_ptr<const PrintBrandLogo> _brandLogo;
    EscPosEncoder _encoder;
    std::optional<PrinterDevice> _selectedPrinter;
    bool _isConnected = false;
};

}  // namespace lumbrisk
