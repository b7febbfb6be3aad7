// The document prints of the print service other than the bill receipt:
// sales return, KOT and transfer slips, token slips, ledgers, the stock
// report, party lists and report tables.

#include <exception>
#include <map>

#include "account/store_service.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/settings_store.h"
#include "printing/core/billing_designer_documents.h"
#include "printing/core/billing_document_lines.h"
#include "printing/core/billing_report_lines.h"
#include "printing/core/receipt_layout.h"
#include "printing/service/active_print_profile.h"
#include "printing/service/printer_service.h"
#include "printing/service/windows_print_service.h"

namespace lumbrisk {
namespace {

void _diagnostic(std::string_view prefix, std::string_view message) {
    logLine(std::string(prefix) + std::string(message));
}

// Turns token items into the rows a token design is built from, one row per item in the given
// order. An empty list gives an empty vector, which printMultiItemToken passes on without a check
// of its own.
std::vector<DesignTokenLine> _designLines(const std::vector<TokenItem>& items) {
    std::vector<DesignTokenLine> lines;
    lines.reserve(items.size());
    for (const TokenItem& item : items) {
        lines.push_back(DesignTokenLine{item.liquor, item.quantity, item.price});
    }
    return lines;
}

}  // namespace

// Shared gate of the print methods, called before a document is built. It needs both a verified
// connection and a selected printer, and verifyPrinterConnection runs first, so the selection is
// read after any change that call makes. The check is synchronous, which lets a print method
// finish with the caller's context before its first co_await.
bool PrinterService::_checkDocumentPrinter(PrintCallerContext& context) {
    if (verifyPrinterConnection() && _selectedPrinter) {
        return true;
    }
    // The notice appears only while the caller is still shown. Otherwise the false result is the
    // only sign that nothing was printed.
    if (context.isShown()) {
        context.showSnackBar("Printer not connected");
    }
    return false;
}

// Hands resolveActivePrintProfile a null pointer when the caller named no profile, leaving the
// choice to that function and the stored settings. The pointer aims into the caller's optional, so
// it must not be kept beyond this call.
BillingPrintProfile PrinterService::_documentProfile(
    const std::optional<BillingPrintProfile>& profile) const {
    return resolveActivePrintProfile(profile ? &*profile : nullptr, _transport.settings());
}

// The member pointer says which template text belongs to the document, for example
// salesReturnTemplateJson for a return. It is read from the resolved profile, not from the
// caller's argument, so it also works when no profile was passed. Callers then ask the returned
// profile whether a designer template applies.
BillingPrintProfile PrinterService::_documentProfile(
    const std::optional<BillingPrintProfile>& profile,
    std::string BillingPrintProfile::*templateJson) const {
    const BillingPrintProfile resolved = _documentProfile(profile);
    return resolved.forDocumentTemplate(resolved.*templateJson);
}

// Takes the design and job name by value and moves them on, so the strings do not depend on the
// caller's variables during the wait. Failure comes back as a result and is not thrown; each
// caller decides whether to fall back to plain lines or give up.
QCoro::Task<WindowsPrintResult> PrinterService::_printDocumentDesign(
    std::string design, std::string jobName, const BillingPrintProfile& profile,
    bool fitPrintableArea) {
    WindowsPrintResult result = co_await _transport.printDesignJson(
        std::move(design), std::move(jobName), profile.windowsOptions(), fitPrintableArea);
    // Failure leaves the flag as it was, because the caller may still get the document out as
    // lines. The methods that catch errors clear the flag themselves once they give up.
    if (result.success) {
        _isConnected = true;
    }
    co_return result;
}

// Tries the designer form first when the profile asks for it, and prints plain lines if that
// attempt reports failure. An exception during the design attempt is different: it skips the lines
// and ends in the catch block. True means one of the two forms went through without an error.
QCoro::Task<bool> PrinterService::printBillingSalesReturn(
    PrintCallerContext& context, BillingSalesReturn salesReturn,
    std::optional<BillingPrintProfile> profile) {
    // This early return does not touch _isConnected. The flag is cleared below only after a print
    // attempt has thrown.
    if (!_checkDocumentPrinter(context)) {
        co_return false;
    }
    try {
        const BillingPrintProfile printProfile =
            _documentProfile(profile, &BillingPrintProfile::salesReturnTemplateJson);
        const std::string storeLabel = _getStoreLabel();
        if (printProfile.useDesignerReceiptTemplate()) {
            std::string design = BillingDesignerDocuments::_buildDesignerSalesReturnJson(
                printProfile, salesReturn, storeLabel);
            const WindowsPrintResult result = co_await _printDocumentDesign(
                std::move(design),
                "Lumbrisk Return " + std::to_string(salesReturn.originalBillNumber), printProfile);
            // Returning at once keeps the plain lines below from printing a second copy of the
            // same return.
            if (result.success) {
                co_return true;
            }
            _diagnostic("Billing sales return design print failed, using fallback: ",
                        result.message);
        }
        std::vector<PrintLine> lines =
            BillingDocumentLines::_salesReturnReceiptLines(salesReturn, printProfile, storeLabel);
        // No result is looked at here, so a failed print has to arrive as an exception. Getting
        // past this await counts as success.
        co_await _printReceiptLines(std::move(lines), kDefaultJobName, printProfile);
        co_return true;
    } catch (const std::exception& error) {
        _diagnostic("Billing sales return print failed: ", error.what());
    }
    // The try block either returns or throws, so this is reached only after an error was caught
    // and logged.
    _isConnected = false;
    co_return false;
}

// Splits the order into tickets by kitchen and prints them as separate design jobs or as one job
// of lines. The outcome gives two answers: printed says the whole order went out, while
// printedKitchens names the kitchens whose tickets are out, even if printed is false. With design
// tickets for Bar, Grill and Oven where Grill fails, printed is false and printedKitchens holds
// only Bar.
QCoro::Task<BillingKotPrintResult> PrinterService::printBillingKot(
    PrintCallerContext& context, std::vector<BillingBillItem> lines,
    std::optional<BillingPrintProfile> profile, Timestamp time, std::string slotLabel,
    std::int64_t slotNumber) {
    BillingKotPrintResult outcome;
    // The printer check comes first, so a missing printer is reported even for an empty order. An
    // empty order with a working printer returns the default outcome without a message.
    if (!_checkDocumentPrinter(context) || lines.empty()) {
        co_return outcome;
    }
    try {
        const BillingPrintProfile printProfile =
            _documentProfile(profile, &BillingPrintProfile::kotTemplateJson);
        const std::string storeLabel = _getStoreLabel();
        const std::vector<BillingDocumentLines::KotTicket> tickets =
            BillingDocumentLines::_kotTickets(lines);
        const std::string slotNumberText = std::to_string(static_cast<long long>(slotNumber));

        // Starts true when there is no designer template, and turns true later only if the very
        // first design ticket fails.
        bool asLines = !printProfile.useDesignerReceiptTemplate();
        if (!asLines) {
            // With the label "Table" and number 5, the design shows "Table | Slot 5". The job name
            // below carries just the number and the kitchen, as in "Lumbrisk KOT 5 Bar".
            const std::string slot = slotLabel + " | Slot " + slotNumberText;
            for (const BillingDocumentLines::KotTicket& ticket : tickets) {
                std::string design = BillingDesignerDocuments::_buildDesignerKotJson(
                    ticket.lines, printProfile, time, slot, storeLabel,
                    "KOT - " + toUpper(ticket.kitchen));
                const WindowsPrintResult result = co_await _printDocumentDesign(
                    std::move(design), "Lumbrisk KOT " + slotNumberText + " " + ticket.kitchen,
                    printProfile);
                if (result.success) {
                    // Recorded as soon as each ticket succeeds, because the check below and the
                    // caller after a later failure both rely on this list.
                    outcome.printedKitchens.push_back(ticket.kitchen);
                    continue;
                }
                if (!outcome.printedKitchens.empty()) {
                    // Earlier tickets are out: printing them again as lines
                    // would send those kitchens the order twice.
                    throw PrintFailure(result.message);
                }
                // No ticket has succeeded at this point, so the complete order, including the
                // ticket that just failed, can be sent again as lines.
                _diagnostic("Billing KOT design print failed, using fallback: ", result.message);
                asLines = true;
                break;
            }
        }
        if (asLines) {
            // The tickets are joined into one list and sent as a single job. One await therefore
            // covers them all, which is why the kitchens are named only after it has returned.
            std::vector<PrintLine> all;
            for (const BillingDocumentLines::KotTicket& ticket : tickets) {
                for (PrintLine& line : BillingDocumentLines::_kotTicketLines(
                         ticket, printProfile, storeLabel, time, slotLabel, slotNumber)) {
                    all.push_back(std::move(line));
                }
            }
            co_await _printReceiptLines(std::move(all), kDefaultJobName, printProfile);
            outcome.printedKitchens.clear();
            for (const BillingDocumentLines::KotTicket& ticket : tickets) {
                outcome.printedKitchens.push_back(ticket.kitchen);
            }
        }
        _isConnected = true;
        outcome.printed = true;
        co_return outcome;
    } catch (const std::exception& error) {
        _diagnostic("Billing KOT print failed: ", error.what());
    }
    _isConnected = false;
    outcome.printed = false;
    co_return outcome;
}

// The transfer's items decide whether there is anything to print; an empty rows list alone does
// not stop the slip. Both forms work from the same slipRows, worked out once from rows and
// transfer, so a fallback slip is built from the same data as the failed design.
QCoro::Task<bool> PrinterService::printBillingGtc(PrintCallerContext& context,
                                                  std::optional<BillingPrintProfile> profile,
                                                  std::vector<BillingGtcStockPrintRow> rows,
                                                  std::string title, BillingGtcTransfer transfer,
                                                  std::optional<std::string> footer) {
    if (!_checkDocumentPrinter(context) || transfer.items.empty()) {
        co_return false;
    }
    try {
        const BillingPrintProfile printProfile =
            _documentProfile(profile, &BillingPrintProfile::gtcTemplateJson);
        const std::string storeLabel = _getStoreLabel();
        const std::vector<BillingGtcStockPrintRow> slipRows =
            BillingDocumentLines::_gtcRows(rows, transfer);
        if (printProfile.useDesignerReceiptTemplate()) {
            // A missing footer, or one made only of spaces, is replaced by the legend, and "
            // Thanks " is printed as "Thanks". This applies to the design alone: the line form
            // below receives the optional footer just as it came in.
            const std::string footerText = footer && !trim(*footer).empty()
                                               ? trim(*footer)
                                               : std::string(BillingDocumentLines::kGtcLegend);
            std::string design = BillingDesignerDocuments::_buildDesignerGtcJson(
                footerText, printProfile, slipRows, storeLabel, title, transfer);
            const WindowsPrintResult result = co_await _printDocumentDesign(
                std::move(design), "Lumbrisk GTC " + transfer.id, printProfile);
            if (result.success) {
                co_return true;
            }
            _diagnostic("Billing GTC design print failed, using fallback: ", result.message);
        }
        std::vector<PrintLine> lines = BillingDocumentLines::_gtcSlipLines(
            printProfile, slipRows, storeLabel, title, transfer, footer);
        co_await _printReceiptLines(std::move(lines), kDefaultJobName, printProfile);
        co_return true;
    } catch (const std::exception& error) {
        _diagnostic("Billing GTC print failed: ", error.what());
    }
    _isConnected = false;
    co_return false;
}

// Common path of printToken and printMultiItemToken. The content arrives in two shapes:
// designLines as plain data, and lines as a function that is called only when no designer template
// is in use, since it needs the store label looked up here. The failurePrefix tells the two
// callers apart in the log.
QCoro::Task<bool> PrinterService::_printTokenDocument(
    PrintCallerContext& context, std::optional<BillingPrintProfile> printProfile,
    std::vector<DesignTokenLine> designLines,
    std::function<std::vector<PrintLine>(const std::string& storeLabel)> lines, Timestamp time,
    std::string tokenId, std::optional<std::string> qrData, std::string failurePrefix) {
    if (!_checkDocumentPrinter(context)) {
        co_return false;
    }
    try {
        const BillingPrintProfile profile =
            _documentProfile(printProfile, &BillingPrintProfile::tokenReceiptTemplateJson);
        const std::string storeLabel = _getStoreLabel();
        if (profile.useDesignerReceiptTemplate()) {
            std::string design = BillingDesignerDocuments::_buildDesignerTokenReceiptJson(
                designLines, profile, time, qrData, storeLabel, tokenId);
            const WindowsPrintResult result = co_await _printDocumentDesign(
                std::move(design), "Lumbrisk Token " + tokenId, profile);
            if (!result.success) {
                // A failed token design is not followed by plain lines, unlike a sales return. The
                // throw leads to the same log entry, flag reset and false result as any other
                // error.
                throw PrintFailure(result.message);
            }
            co_return true;
        }
        // The plain form goes out under the default job name; only the design job carries the
        // token id in its name.
        co_await _printReceiptLines(lines(storeLabel), kDefaultJobName, profile);
        co_return true;
    } catch (const std::exception& error) {
        _diagnostic(failurePrefix, error.what());
    }
    _isConnected = false;
    co_return false;
}

// Prepares a single item in both shapes, one design row and one function for the plain lines, and
// leaves the choice between them to _printTokenDocument.
QCoro::Task<bool> PrinterService::printToken(PrintCallerContext& context, std::string itemName,
                                             std::int64_t quantity, Timestamp time,
                                             std::string tokenId, double amount,
                                             std::optional<std::string> qrData,
                                             std::optional<BillingPrintProfile> printProfile) {
    // Named before the await: g++ 12 destroys a capturing lambda made inside
    // a co_await expression twice.
    std::function<std::vector<PrintLine>(const std::string&)> lines =
        [=](const std::string& storeLabel) {
            return TokenPrintLines::_tokenLines(storeLabel, itemName, quantity, time, tokenId,
                                                amount, qrData);
        };
    // The lambda above captured copies, so itemName is still whole here, and its values stay valid
    // when the function runs later inside the other coroutine.
    std::vector<DesignTokenLine> designLines{DesignTokenLine{itemName, quantity, amount}};
    auto printing = _printTokenDocument(context, std::move(printProfile), std::move(designLines),
                                        std::move(lines), time, tokenId, qrData, "[PRINT ERROR]: ");
    const bool printed = co_await printing;
    co_return printed;
}

// The items are used twice: reduced to design rows, and complete in the lambda, which keeps its
// own copy. An empty list is not refused here, so callers that do not want an empty token must
// check before the call.
QCoro::Task<bool> PrinterService::printMultiItemToken(
    PrintCallerContext& context, std::vector<TokenItem> items, Timestamp time, std::string tokenId,
    std::optional<std::string> qrData, std::optional<BillingPrintProfile> printProfile) {
    std::vector<DesignTokenLine> designLines = _designLines(items);
    std::function<std::vector<PrintLine>(const std::string&)> lines =
        [=](const std::string& storeLabel) {
            return TokenPrintLines::_multiItemTokenLines(storeLabel, items, time, tokenId, qrData);
        };
    auto printing =
        _printTokenDocument(context, std::move(printProfile), std::move(designLines),
                            std::move(lines), time, tokenId, qrData, "Multi-item print failed: ");
    const bool printed = co_await printing;
    co_return printed;
}

// Prints as plain lines without resolving a profile, so a designer template has no effect on it.
// The entry's state is checked after the printer, so with no printer connected the user hears
// about that first, even for a voided token.
QCoro::Task<bool> PrinterService::printAuditToken(PrintCallerContext& context, TokenEntry entry,
                                                  std::string title, std::string watermark) {
    if (!_checkDocumentPrinter(context)) {
        co_return false;
    }
    // A voided entry is a refusal and not a printer error, so _isConnected keeps its value.
    if (entry.voided()) {
        if (context.isShown()) {
            context.showSnackBar("Voided tokens cannot be printed again");
        }
        co_return false;
    }
    try {
        std::vector<PrintLine> lines = TokenPrintLines::_auditTokenLines(
            entry, title, watermark, _getStoreLabel(), Timestamp::now());
        // Neither a job name nor a profile is passed, so the defaults declared for
        // _printReceiptLines apply.
        co_await _printReceiptLines(std::move(lines));
        co_return true;
    } catch (const std::exception& error) {
        _diagnostic("Audit token print failed: ", error.what());
    }
    _isConnected = false;
    co_return false;
}

// Prints one word through _statusBadgeLines with the default job name and profile. Errors end in a
// log entry and a false result and do not reach the caller.
QCoro::Task<bool> PrinterService::printStatusBadge(PrintCallerContext& context, std::string word) {
    if (!_checkDocumentPrinter(context)) {
        co_return false;
    }
    try {
        co_await _printReceiptLines(TokenPrintLines::_statusBadgeLines(word));
        co_return true;
    } catch (const std::exception& error) {
        _diagnostic("Status badge print failed: ", error.what());
    }
    _isConnected = false;
    co_return false;
}

// Reports failure differently from the other print methods: there is no catch block and no bool,
// so PrintFailure and other errors reach the awaiting caller, who has to handle them. A missing
// printer is no error here. It shows the usual notice and returns normally, so a normal return
// does not prove that a summary was printed.
QCoro::Task<void> PrinterService::printSummary(PrintCallerContext& context,
                                               TokenPrintLines::SummaryCounts counts,
                                               std::optional<BillingPrintProfile> profile,
                                               std::string scopeLabel, std::int64_t tokenCount,
                                               double totalAmount) {
    if (!_checkDocumentPrinter(context)) {
        co_return;
    }
    // Taken once before the branch, so both forms would carry the same time.
    const Timestamp now = Timestamp::now();
    const BillingPrintProfile printProfile =
        _documentProfile(profile, &BillingPrintProfile::tokenSummaryTemplateJson);
    const std::string storeLabel = _getStoreLabel();
    if (printProfile.useDesignerReceiptTemplate()) {
        // A blank scope becomes "All cycles", and other text is trimmed. Only the design uses this
        // value; the line form below gets scopeLabel unchanged.
        const std::string scope = trim(scopeLabel).empty() ? "All cycles" : trim(scopeLabel);
        // The map adds up entries that share a name and puts the names in sorted order. Entries of
        // Rum 2, Gin 1 and Rum 3 would reach the design as Gin 1 and Rum 5.
        std::map<std::string, std::int64_t> byName;
        for (const auto& [name, count] : counts) {
            byName[name] += count;
        }
        std::string design = BillingDesignerDocuments::_buildDesignerTokenSummaryJson(
            printProfile, now, storeLabel, byName, scope, totalAmount, tokenCount);
        const WindowsPrintResult result = co_await _printDocumentDesign(
            std::move(design), "Lumbrisk Token Summary", printProfile);
        // No plain summary follows a failed design; the caller gets the failure message in the
        // exception.
        if (!result.success) {
            throw PrintFailure(result.message);
        }
        co_return;
    }
    // The line form builds its title from the stored store name and not from storeLabel. A name
    // that was never saved is passed on as an empty string.
    const std::optional<std::string> storeName =
        _transport.settings().getString(StoreService::kStoreNameKey);
    std::vector<PrintLine> lines =
        TokenPrintLines::_summaryLines(TokenPrintLines::_summaryTitle(storeName.value_or("")), now,
                                       scopeLabel, tokenCount, counts, totalAmount);
    co_await _printReceiptLines(std::move(lines), kDefaultJobName, printProfile);
}

// Prints lines only. The profile is resolved without naming a document template, and no designer
// branch exists, so a template in the profile does not change the form of a ledger. A ledger
// without rows returns false and leaves _isConnected alone.
QCoro::Task<bool> PrinterService::printBillingLedger(PrintCallerContext& context,
                                                     std::string subtitle, std::string closingText,
                                                     std::string periodText,
                                                     std::optional<BillingPrintProfile> profile,
                                                     std::vector<BillingLedgerPrintRow> rows,
                                                     std::string title, std::string debitLabel,
                                                     std::string creditLabel) {
    if (!_checkDocumentPrinter(context) || rows.empty()) {
        co_return false;
    }
    try {
        const BillingPrintProfile printProfile = _documentProfile(profile);
        std::vector<PrintLine> lines = BillingReportLines::_ledgerLines(
            printProfile, _getStoreLabel(), title, subtitle, periodText, rows, closingText,
            debitLabel, creditLabel, Timestamp::now());
        co_await _printReceiptLines(std::move(lines), kDefaultJobName, printProfile);
        co_return true;
    } catch (const std::exception& error) {
        _diagnostic("Billing ledger print failed: ", error.what());
    }
    _isConnected = false;
    co_return false;
}

// Chooses between a design page and plain lines by printer kind, not by whether the profile has a
// designer template. Empty rows return false before a profile is resolved.
QCoro::Task<bool> PrinterService::printBillingStockReport(
    PrintCallerContext& context, std::optional<BillingPrintProfile> profile, std::string rangeLabel,
    std::vector<BillingStockPrintRow> rows, std::string title) {
    if (!_checkDocumentPrinter(context) || rows.empty()) {
        co_return false;
    }
    try {
        const BillingPrintProfile resolved = _documentProfile(profile).forStockReport();
        const std::optional<std::string> printer = _transport.loadSelectedPrinterName();
        // An explicit thermal raw setting wins. Otherwise the printer name decides, unless the
        // profile asks for Windows graphics. With neither mode set, a saved name such as "TVS
        // Printer" gives raw lines, while "Office Laser" or no saved name gives a design page.
        const bool rawThermal = resolved.useThermalRawPrinting() ||
                                (!resolved.useWindowsGraphicsPrinting() && printer &&
                                 WindowsPrintService::_supportsFastRawText(*printer));
        // Needs rawThermal, so it must come after the choice above. The design, the lines and the
        // job options below all use this adjusted profile.
        const BillingPrintProfile printProfile = stockReportPrintProfile(resolved, rawThermal);
        const Timestamp now = Timestamp::now();
        if (!rawThermal) {
            std::string design = BillingDesignerDocuments::_buildDesignerStockReportJson(
                printProfile, rangeLabel, rows, title, now);
            // The final true asks for the page to be fitted to the printable area, which
            // printDesignJson passes on as an extra switch to the page host.
            const WindowsPrintResult result = co_await _printDocumentDesign(
                std::move(design), "Lumbrisk " + title, printProfile, true);
            if (result.success) {
                co_return true;
            }
            _diagnostic("Billing stock report design print failed, using fallback: ",
                        result.message);
            // In the recommended mode a failed page is final and ends in the catch block. In the
            // other modes the report goes on as lines, with rawThermal still false.
            if (printProfile.useRecommendedPrinting()) {
                throw PrintFailure(result.message);
            }
        }
        std::vector<PrintLine> lines = BillingReportLines::_stockReportLines(
            printProfile, rangeLabel, rows, title, rawThermal, now);
        co_await _printReceiptLines(std::move(lines), "Lumbrisk " + title, printProfile);
        co_return true;
    } catch (const std::exception& error) {
        _diagnostic("Billing stock report print failed: ", error.what());
    }
    _isConnected = false;
    co_return false;
}

// Follows the ledger's pattern: lines only, a profile without a document template, and no print
// when there are no rows. The filter text goes to the line builder as given.
QCoro::Task<bool> PrinterService::printBillingPartyList(PrintCallerContext& context,
                                                        std::optional<BillingPrintProfile> profile,
                                                        std::vector<BillingPartyPrintRow> rows,
                                                        std::string filterText, std::string title) {
    if (!_checkDocumentPrinter(context) || rows.empty()) {
        co_return false;
    }
    try {
        const BillingPrintProfile printProfile = _documentProfile(profile);
        std::vector<PrintLine> lines = BillingReportLines::_partyListLines(
            printProfile, _getStoreLabel(), rows, filterText, title, Timestamp::now());
        co_await _printReceiptLines(std::move(lines), kDefaultJobName, printProfile);
        co_return true;
    } catch (const std::exception& error) {
        _diagnostic("Billing party list print failed: ", error.what());
    }
    _isConnected = false;
    co_return false;
}

// Unlike the ledger, stock report and party list, this does not refuse an empty row list; it goes
// on to _simpleReportLines with the headers and title.
QCoro::Task<bool> PrinterService::printBillingSimpleReport(
    PrintCallerContext& context, std::vector<std::string> headers,
    std::optional<BillingPrintProfile> profile, std::string subtitle,
    std::vector<ThermalReportRow> rows, std::string title) {
    if (!_checkDocumentPrinter(context)) {
        co_return false;
    }
    try {
        const BillingPrintProfile printProfile = _documentProfile(profile);
        std::vector<PrintLine> lines = BillingReportLines::_simpleReportLines(
            printProfile, _getStoreLabel(), headers, subtitle, rows, title, Timestamp::now());
        co_await _printReceiptLines(std::move(lines), kDefaultJobName, printProfile);
        co_return true;
    } catch (const std::exception& error) {
        _diagnostic("Billing simple report print failed: ", error.what());
    }
    _isConnected = false;
    co_return false;
}

}  // namespace lumbrisk
