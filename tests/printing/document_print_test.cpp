// The other documents of the print service (returns, KOT and transfer slips,
// token slips, ledgers, stock report, party list and report tables) through
// a capturing spooler: the composed lines and the bytes as golden files,
// each diagnostic prefix through a spooler that throws, and the KOT whose
// second kitchen's page fails.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "core/clock.h"
#include "core/log.h"
#include "core/text.h"
#include "print_service_test_support.h"
#include "printing/core/billing_document_lines.h"
#include "printing/core/billing_report_lines.h"
#include "printing/core/printer_settings_keys.h"
#include "printing/core/receipt_layout.h"
#include "printing/core/token_print_lines.h"
#include "printing/printing_test_support.h"
#include "printing/receipt_test_support.h"
#include "printing/service/active_print_profile.h"
#include "printing/service/printer_service.h"
#include "printing/service/windows_print_service.h"
#include "support/golden_update.h"

namespace lumbrisk {
namespace {

using namespace receipt_test;
using testing::FakeSpooler;
using testing::run;
using namespace std::chrono_literals;

// Expected store label, made by the formatter the layout code owns. It must be built from the same
// name that rebuild() writes to the "storeName" setting; change one without the other and the byte
// comparisons of the documents that carry the label no longer match.
const std::string kStoreLabel = ReceiptLayout::_formatStoreLabel("Ravi Stores");

// A page host that notes the job name of every run and fails the runs whose
// number (from 1) is `failAt`, or every run when `failAt` is -1.
class CountingPageHost {
public:
    // Writes a shell script that keeps its state in files of its own temporary directory, since
    // each run is a new process. The count is raised first, so the first run is number 1 and the
    // default `failAt` of 0 matches no run: every page succeeds. The job name is noted before the
    // exit code is chosen, so jobs() lists failed runs too. The script needs a POSIX sh.
    explicit CountingPageHost(int failAt = 0) {
        // %1 becomes the directory and %2 the failing run number. The %s of printf is left alone
        // because QString::arg replaces only numbered markers.
        const QString script =
            QStringLiteral(
                "#!/bin/sh\n"
                "n=$(cat '%1/count' 2>/dev/null || echo 0)\n"
                "n=$((n+1))\n"
                "echo $n > '%1/count'\n"
                "while [ $# -gt 0 ]; do\n"
                "  case \"$1\" in\n"
                "    -JobName) printf '%s\\n' \"$2\" >> '%1/jobs';;\n"
                "  esac\n"
                "  shift\n"
                "done\n"
                "if [ %2 -eq -1 ] || [ $n -eq %2 ]; then echo 'Printer jammed' >&2; exit 1; fi\n"
                "exit 0\n")
                .arg(_dir.path())
                .arg(failAt);
        testing::writeExecutableScript(path(), script);
    }
    QString path() const { return _dir.filePath("page_host"); }
    // The job names in the order of the runs, each ended by a newline. The file exists only after
    // a run that had -JobName, so an empty string means that no such page run took place.
    std::string jobs() const {
        QFile file(_dir.filePath("jobs"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
    }

private:
    // Removed with the host, so a new host starts counting from 1 and with an empty job list.
    QTemporaryDir _dir;
};

// Stands in for the calling screen. A test clears `shown` to act as a screen that has gone, and
// reads `snackBars` for the messages in the order they came.
class DocumentContext : public PrintCallerContext {
public:
    bool shown = true;
    std::vector<std::string> snackBars;
    bool isShown() const override { return shown; }
    void showSnackBar(const std::string& text) override { snackBars.push_back(text); }
};

// Reads in binary so that the bytes of an .escpos golden arrive unchanged. A file that can't be
// opened gives an empty string, which expectGolden then reports as a difference at byte 0.
std::string readDocumentFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// One line per print line: its form, then its text.
std::string dump(const std::vector<PrintLine>& lines) {
    std::string out;
    for (const PrintLine& line : lines) {
        // The bars round the text make leading and trailing blanks visible in the golden file,
        // where padding and column alignment are part of what is checked.
        out += line.type + " a" + std::to_string(line.align) + " b" + std::to_string(line.weight) +
               " w" + std::to_string(line.width) + " h" + std::to_string(line.height) + " z" +
               std::to_string(line.fontZoom) + " lf" + std::to_string(line.linefeed) + " |" +
               line.content + "|\n";
    }
    return out;
}

// Compares `actual` with the golden file of that name. In update mode it first overwrites the file
// and then still reads it back, so a write that didn't reach the disk shows as a failure instead
// of a silent pass.
void expectGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(LUMBRISK_FIXTURES_DIR) + "/printing/documents/" + name;
    if (goldenUpdateRequested()) {
        // The stream is a temporary, closed at the end of this statement. That flushes it before
        // the read below.
        std::ofstream(path, std::ios::binary) << actual;
    }
    const std::string expected = readDocumentFile(path);
    if (actual == expected) {
        return;
    }
    std::size_t first = 0;
    // Finds the first differing byte: "abc" against "abd" stops at 2. When one text is the start
    // of the other, the loop ends at the length of the shorter one.
    while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) {
        ++first;
    }
    // A non-fatal failure, so the remaining documents are still compared. Only the first 4000
    // bytes are shown to keep the message readable.
    ADD_FAILURE() << "golden file " << path << " differs at byte " << first << "\n--- actual\n"
                  << actual.substr(0, 4000);
}

// A food line at rate 100 whose `kotType` names the kitchen it is meant for.
BillingBillItem kotLine(std::string name, double quantity, std::string kitchen) {
    BillingBillItem line = item(std::move(name), "Food", quantity, 100);
    line.kotType = std::move(kitchen);
    return line;
}

// Three lines but only two kitchens: the last one has a blank kitchen name. The tests expect
// exactly "Kitchen" and "Bar" as printed kitchens, so the blank name must not lead to a ticket of
// its own. The 1.5 covers a fractional quantity.
std::vector<BillingBillItem> twoKitchens() {
    return {kotLine("Paneer Tikka", 2, "Kitchen"), kotLine("Fresh Lime Soda", 1.5, "Bar"),
            kotLine("Dal Makhani", 1, "  ")};
}

// A transfer with one long product name, which has to be fitted to the narrow paper, and one
// fractional quantity. The id and date are fixed because the lines made from this object are
// compared with golden files.
BillingGtcTransfer transfer() {
    BillingGtcTransfer gtc;
    gtc.id = "1772699829120000";
    gtc.date = Timestamp::local(2026, 3, 5, 14, 7, 9);
    gtc.items = {BillingGtcItem{"p-1", "Kingfisher Premium Lager 650ml", "btl", 12},
                 BillingGtcItem{"p-2", "Soda", "btl", 2.5}};
    return gtc;
}

// A return of two teas at 12.50, 25 in all. As an exchange, one item at 25 goes out against it, so
// nothing is left to refund or settle and both modes are "none". Otherwise the whole 25 goes back
// in cash. The stray blanks in the party name are deliberate input for the composed lines.
BillingSalesReturn salesReturn(bool exchange) {
    BillingSalesReturn r;
    r.id = "1772699829120456";
    r.date = Timestamp::local(2026, 3, 6, 9, 30, 0);
    r.originalBillNumber = 42;
    r.partyName = "  Ravi   Kumar ";
    BillingSalesReturnItem back;
    back.productName = "Masala Tea";
    back.category = "Tea";
    back.quantity = 2;
    back.rate = 12.5;
    back.allocatedGrossAmount = 25;
    r.items = {back};
    r.subtotal = 25;
    r.total = 25;
    r.note = "Cup was cold";
    if (exchange) {
        r.exchangeItems = {item("Ginger Tea", "Tea", 1, 25)};
        r.exchangeSubtotal = 25;
        r.exchangeTotal = 25;
        r.refundMode = "none";
        r.settlementMode = "none";
    } else {
        r.refundMode = "cash";
        r.cashRefund = 25;
    }
    return r;
}

// A return on a credit bill of 1000 with 600 paid now: goods of 700 come
// back, 400 settles the due and 300 goes back in cash.
BillingSalesReturn splitReturn() {
    // Starts from the cash return and so keeps its refund mode "cash"; only the party, goods,
    // amounts and note change.
    BillingSalesReturn r = salesReturn(false);
    r.partyName = "Ravi Kumar";
    r.items[0].productName = "Kaju Katli 1kg";
    r.items[0].quantity = 1;
    r.items[0].rate = 700;
    r.items[0].allocatedGrossAmount = 700;
    r.subtotal = r.total = 700;
    // Only the cash part is stored. No field set here holds the 400 that settles the due; it is
    // what remains of the total: 700 - 300 = 400.
    r.cashRefund = 300;
    r.note.clear();
    return r;
}

// An entry of 19:45:30 with one modification added at 20:15, so the audit copy has both original
// and later items to show. `voided` gives the same entry in the state in which the service must
// refuse to print it.
TokenEntry tokenEntry(bool voided = false) {
    TokenModification added;
    added.items = {TokenItem{"Old Monk", 1, 180, false}};
    added.time = Timestamp::local(2026, 3, 5, 20, 15, 0);
    added.mtCode = "MT-2015";
    return TokenEntry({TokenItem{"Kingfisher Strong Premium Beer", 2, 49.6, false},
                       TokenItem{"Soda", 1, 20, true}},
                      "counter", Timestamp::local(2026, 3, 5, 19, 45, 30), "T-1945", {added},
                      voided);
}

// Runs the real PrinterService on the real WindowsPrintService and replaces only the two ends: the
// spooler that takes raw bytes and the page host program that takes pages. A test tells which way
// a document went by looking at spooler->received() and host->jobs().
class DocumentPrint : public ::testing::Test {
protected:
    void SetUp() override { rebuild(0); }

    // Replaces the whole chain, so captured bytes, job names and the page count start afresh. Call
    // it before touching `spooler` or `host`: settings made on the old ones, such as throwOnWrite,
    // are gone afterwards. The settings store is kept, and the store name, mode and printer are
    // written again on each call.
    void rebuild(int failAt, std::string printer = "POS-58 Thermal", std::string mode = "auto") {
        spooler = std::make_shared<FakeSpooler>();
        host = std::make_unique<CountingPageHost>(failAt);
        WindowsPrintService::Config config;
        // The test keeps its own share of the spooler, so it can read the captured bytes after the
        // print.
        config.spooler = spooler;
        config.settings = &settings.store();
        config.pageHostPath = host->path();
        // Upper limits for the page host on text and design pages. The script ends at once, so
        // they matter only if it hangs.
        config.textTimeout = 5s;
        config.designTimeout = 5s;
        transport = std::make_unique<WindowsPrintService>(config);
        service = std::make_unique<PrinterService>(*transport);
        settings.store().setString("storeName", "Ravi Stores");
        settings.store().setString(std::string(PrinterSettingsKeys::windowsPrintMode), mode);
        // The printer is stored through the transport, which therefore has to exist by now. An
        // ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(transport->saveSelectedPrinterName(printer));
    }

    // The profile the service prints a document with.
    BillingPrintProfile resolved(const BillingPrintProfile& given,
                                 const std::string BillingPrintProfile::*templateJson) {
        // Resolves first and picks the template second: the member pointer is applied to the
        // resolved profile, not to `given`, so a template that the settings supply is the one
        // taken.
        const BillingPrintProfile profile = resolveActivePrintProfile(&given, settings.store());
        return profile.forDocumentTemplate(profile.*templateJson);
    }

    std::string bytes() const {
        const std::vector<std::uint8_t> received = spooler->received();
        // Built from the iterator pair because the stream may hold zero bytes, which a C string
        // would be cut at.
        return std::string(received.begin(), received.end());
    }

    TempSettings settings;
    DocumentContext context;
    // Holds the time at 7 March 2026, 18:05:01. Reports that print their own print time then give
    // the same golden files on each run, and a test calling Timestamp::now() gets the time the
    // service stamps.
    ManualClock fixedClock{Timestamp::local(2026, 3, 7, 18, 5, 1).micros()};
    // Declared after the clock it takes, so it is destroyed before that clock.
    ScopedClock clockGuard{fixedClock};
    std::shared_ptr<FakeSpooler> spooler;
    std::unique_ptr<CountingPageHost> host;
    // The service is built on a reference to this object. It is declared first so that it outlives
    // the service when the fixture is torn down.
    std::unique_ptr<WindowsPrintService> transport;
    std::unique_ptr<PrinterService> service;
};

// Each case prints a document through the service, composes the expected lines itself with the
// line builders, encodes them and compares that with the bytes the spooler got. This ties the
// service to the builders. The golden files then pin the builders and the encoder, which the first
// comparison alone would let change together unnoticed.
TEST_F(DocumentPrint, EveryDocumentPrintsItsLinesAsOneRawStream) {
    struct Case {
        // Also the base name of the two golden files, .txt and .escpos, so renaming a case means
        // renaming its files.
        std::string name;
        std::string paper;
        std::function<bool(PrinterService&, const BillingPrintProfile&)> print;
        // The lines the print must have sent, for the profile it resolves.
        std::function<std::vector<PrintLine>(const BillingPrintProfile&)> lines;
        // The member holding the template of this kind of document, or null where the expected
        // profile is the resolved one with no document template applied.
        const std::string BillingPrintProfile::*templateJson = nullptr;
        // False for documents that the service prints without a profile; their expected bytes are
        // then encoded with a null profile as well.
        bool withProfile = true;
        std::string mode = "auto";
        // The profile the lines are made for, when not the resolved one.
        std::function<BillingPrintProfile(const BillingPrintProfile&)> effective = {};
    };
    const Timestamp kotTime = Timestamp::local(2026, 3, 5, 21, 0, 5);
    const Timestamp tokenTime = Timestamp::local(2026, 3, 5, 19, 45, 30);
    // Taken under the fixed clock, so it equals the print time the service puts on the document.
    const Timestamp now = Timestamp::now();
    // In the first row 28 is 40 less 12. The second has dashes in place of two of the figures,
    // which must pass through as text.
    const std::vector<BillingGtcStockPrintRow> gtcRows = {
        {"Kingfisher Premium Lager 650ml", "btl", "40", "12", "28"},
        {"Gone Product", "pcs", "-", "3", "-"}};
    // The balances follow from the amounts: 12 Dr, then 12 - 12.50 = -0.50, shown as 0.50 Cr. The
    // same closing balance is passed to the ledger print. One row has a blank note and the other a
    // note too long for a narrow line.
    const std::vector<BillingLedgerPrintRow> ledgerRows = {
        {"05 Mar 2026 10:15", "Purchase #17", "  ", 12, 0, "Rs 12.00 Dr"},
        {"06 Mar 2026 11:00", "Payment", "Cash paid at the counter by the owner", 0, 12.5,
         "Rs 0.50 Cr"}};
    // The last figure follows from the others: 40 + 12 - 30 = 22 and 5 + 0 - 2.5 = 2.50. The first
    // name has blanks at both ends and is too long for a narrow column.
    const std::vector<BillingStockPrintRow> stockRows = {
        {" Kingfisher Premium Lager 650ml ", "btl", "40", "12", "30", "22"},
        {"Soda", "btl", "5", "0", "2.5", "2.50"}};
    const std::vector<BillingPartyPrintRow> partyRows = {
        {"Sharma Traders", " 98450 12345 ", "Due Rs 1200"}, {"Walk-in Supplier", "  ", "Due Rs 0"}};
    const std::vector<std::string> metricHeaders = {"Metric", "Value"};
    // Cells are text, whole numbers or doubles, and the explicit types here choose which. The last
    // row pairs a long label with a wide amount so that both compete for one narrow line.
    const std::vector<ThermalReportRow> metricRows = {
        {std::string("Net sales"), 1520.5},
        {std::string("Bills"), std::int64_t{42}},
        {std::string("Cash expected in the drawer at closing"), 12345678.25}};
    const std::vector<std::string> recordHeaders = {"Bill", "Party", "Amount"};
    // The second row has one cell for three headers, so the report must cope with a row that ends
    // early.
    const std::vector<ThermalReportRow> recordRows = {
        {std::int64_t{41}, std::string("Ravi   Kumar"), 250.0}, {std::int64_t{42}}};
    // 4 + 12 gives the total of 16 that the summary case passes alongside.
    const TokenPrintLines::SummaryCounts counts = {{"Old Monk", 4}, {"Beer", 12}};
    const std::vector<TokenItem> tokenItems = {TokenItem{"Beer", 2, 300, false},
                                               TokenItem{"Soda", 1, 20, true}};

    using P = BillingPrintProfile;
    // The KOT print returns a result object. The kitchens are checked here and only `printed` is
    // handed on, which lets the KOT share the table with prints that return a bool.
    const auto kotPrint = [&](PrinterService& s, const P& p) {
        const BillingKotPrintResult result =
            run(s.printBillingKot(context, twoKitchens(), p, kotTime, "Table 3", 3));
        EXPECT_EQ(result.printedKitchens, (std::vector<std::string>{"Kitchen", "Bar"}));
        return result.printed;
    };
    // Joins the lines of both tickets into one list in ticket order. The expected bytes come from
    // a single encoding of that list, so the two tickets must reach the spooler as one continuous
    // stream.
    const auto kotLines = [&](const P& p) {
        std::vector<PrintLine> all;
        for (const auto& ticket : BillingDocumentLines::_kotTickets(twoKitchens())) {
            for (PrintLine& line : BillingDocumentLines::_kotTicketLines(ticket, p, kStoreLabel,
                                                                         kotTime, "Table 3", 3)) {
                all.push_back(line);
            }
        }
        return all;
    };
    const auto returnPrint = [&](bool exchange) {
        // `exchange` is captured by value because the inner lambda is stored in the table and runs
        // after this call has returned; a reference to the parameter would dangle.
        return [&, exchange](PrinterService& s, const P& p) {
            return run(s.printBillingSalesReturn(context, salesReturn(exchange), p));
        };
    };
    const auto returnLines = [](bool exchange) {
        return [exchange](const P& p) {
            return BillingDocumentLines::_salesReturnReceiptLines(salesReturn(exchange), p,
                                                                  kStoreLabel);
        };
    };
    const auto splitReturnPrint = [&](PrinterService& s, const P& p) {
        return run(s.printBillingSalesReturn(context, splitReturn(), p));
    };
    const auto splitReturnLines = [](const P& p) {
        return BillingDocumentLines::_salesReturnReceiptLines(splitReturn(), p, kStoreLabel);
    };
    const std::vector<Case> cases = {
        {"kot_two_kitchens_58mm", "58mm", kotPrint, kotLines, &P::kotTemplateJson},
        {"kot_two_kitchens_80mm", "80mm", kotPrint, kotLines, &P::kotTemplateJson},
        {"gtc_draft_58mm", "58mm",
         [&](PrinterService& s, const P& p) {
             return run(s.printBillingGtc(context, p, gtcRows, "DRAFT GTC", transfer(),
                                          std::string("PRINT ONLY - NOT SAVED")));
         },
         [&](const P& p) {
             return BillingDocumentLines::_gtcSlipLines(p, gtcRows, kStoreLabel, "DRAFT GTC",
                                                        transfer(),
                                                        std::string("PRINT ONLY - NOT SAVED"));
         },
         &P::gtcTemplateJson},
        {"gtc_saved_80mm", "80mm",
         [&](PrinterService& s, const P& p) {
             return run(s.printBillingGtc(context, p, {}, "SAVED GTC", transfer()));
         },
         [&](const P& p) {
             // The call passes no stock rows, so the expected rows are derived from the transfer's
             // own items, by the same helper with an empty row list.
             return BillingDocumentLines::_gtcSlipLines(
                 p, BillingDocumentLines::_gtcRows({}, transfer()), kStoreLabel, "SAVED GTC",
                 transfer(), std::nullopt);
         },
         &P::gtcTemplateJson},
        {"return_plain_58mm", "58mm", returnPrint(false), returnLines(false),
         &P::salesReturnTemplateJson},
        {"return_plain_80mm", "80mm", returnPrint(false), returnLines(false),
         &P::salesReturnTemplateJson},
        {"exchange_even_58mm", "58mm", returnPrint(true), returnLines(true),
         &P::salesReturnTemplateJson},
        {"return_split_58mm", "58mm", splitReturnPrint, splitReturnLines,
         &P::salesReturnTemplateJson},
        {"return_split_80mm", "80mm", splitReturnPrint, splitReturnLines,
         &P::salesReturnTemplateJson},
        {"exchange_even_80mm", "80mm", returnPrint(true), returnLines(true),
         &P::salesReturnTemplateJson},
        {"token_58mm", "58mm",
         [&](PrinterService& s, const P& p) {
             return run(s.printToken(context, "Kingfisher", 2, tokenTime, "T-1945", 49.6,
                                     std::nullopt, p));
         },
         [&](const P&) {
             // The token lines take no profile. It affects these cases only through the encoding,
             // where the resolved token profile is handed over.
             return TokenPrintLines::_tokenLines(kStoreLabel, "Kingfisher", 2, tokenTime, "T-1945",
                                                 49.6, std::nullopt);
         },
         &P::tokenReceiptTemplateJson},
        {"token_qr_58mm", "58mm",
         [&](PrinterService& s, const P& p) {
             return run(s.printToken(context, "Kingfisher", 2, tokenTime, "T-1945", 49.6,
                                     std::string(" T-1945|98 "), p));
         },
         [&](const P&) {
             // The QR text goes in with its outer blanks on both sides of the comparison, so any
             // trimming is left to the line builder and recorded in the golden file.
             return TokenPrintLines::_tokenLines(kStoreLabel, "Kingfisher", 2, tokenTime, "T-1945",
                                                 49.6, std::string(" T-1945|98 "));
         },
         &P::tokenReceiptTemplateJson},
        {"token_multi_58mm", "58mm",
         [&](PrinterService& s, const P& p) {
             return run(
                 s.printMultiItemToken(context, tokenItems, tokenTime, "T-1946", std::nullopt, p));
         },
         [&](const P&) {
             return TokenPrintLines::_multiItemTokenLines(kStoreLabel, tokenItems, tokenTime,
                                                          "T-1946", std::nullopt);
         },
         &P::tokenReceiptTemplateJson},
        {"token_audit_copy", "58mm",
         [&](PrinterService& s, const P&) {
             return run(s.printAuditToken(context, tokenEntry(), "Duplicate Token", "DUPLICATE"));
         },
         [&](const P&) {
             // An audit copy needs the print time as well as the entry's own times, hence `now`.
             return TokenPrintLines::_auditTokenLines(tokenEntry(), "Duplicate Token", "DUPLICATE",
                                                      kStoreLabel, now);
         },
         nullptr, false},
        {"token_badge", "58mm",
         [&](PrinterService& s, const P&) { return run(s.printStatusBadge(context, "saved")); },
         [&](const P&) { return TokenPrintLines::_statusBadgeLines("saved"); }, nullptr, false},
        {"token_summary_58mm", "58mm",
         [&](PrinterService& s, const P& p) {
             // The summary reports failure by throwing instead of by a result, so reaching the
             // next line counts as success.
             run(s.printSummary(context, counts, p, "  ", 16, 5400.5));
             return true;
         },
         [&](const P&) {
             // The service is given no title. It is expected to make this one from the stored shop
             // name in capitals.
             return TokenPrintLines::_summaryLines("RAVI STORES - CYCLE SUMMARY", now, "  ", 16,
                                                   counts, 5400.5);
         },
         &P::tokenSummaryTemplateJson},
        {"ledger_58mm", "58mm",
         [&](PrinterService& s, const P& p) {
             return run(s.printBillingLedger(context, "", "Rs 0.50 Cr", "All saved entries", p,
                                             ledgerRows, "Supplier Statement"));
         },
         [&](const P& p) {
             // The call names no debit or credit headings, so "Dr" and "Cr" are what the service
             // must use on its own.
             return BillingReportLines::_ledgerLines(p, kStoreLabel, "Supplier Statement", "",
                                                     "All saved entries", ledgerRows, "Rs 0.50 Cr",
                                                     "Dr", "Cr", now);
         },
         nullptr},
        {"party_list_58mm", "58mm",
         [&](PrinterService& s, const P& p) {
             return run(s.printBillingPartyList(context, p, partyRows, " Due only ", "Suppliers"));
         },
         [&](const P& p) {
             return BillingReportLines::_partyListLines(p, kStoreLabel, partyRows, " Due only ",
                                                        "Suppliers", now);
         },
         nullptr},
        {"stock_report_32_thermal_raw", "58mm",
         [&](PrinterService& s, const P& p) {
             return run(s.printBillingStockReport(context, p, "01 Mar 2026 - 07 Mar 2026",
                                                  stockRows, "Stock Report"));
         },
         [&](const P& p) {
             // No store label is passed here, unlike the other reports.
             return BillingReportLines::_stockReportLines(p, "01 Mar 2026 - 07 Mar 2026", stockRows,
                                                          "Stock Report", true, now);
         },
         nullptr, true, "thermalRaw",
         [](const P& p) { return stockReportPrintProfile(p.forStockReport(), true); }},
        {"table_report_metrics_58mm", "58mm",
         [&](PrinterService& s, const P& p) {
             // Two headers with metric rows; the next case has three headers and goes to the wider
             // paper.
             return run(s.printBillingSimpleReport(context, metricHeaders, p, "05 Mar 2026",
                                                   metricRows, "Day close"));
         },
         [&](const P& p) {
             return BillingReportLines::_simpleReportLines(
                 p, kStoreLabel, metricHeaders, "05 Mar 2026", metricRows, "Day close", now);
         },
         nullptr},
        {"table_report_records_80mm", "80mm",
         [&](PrinterService& s, const P& p) {
             return run(
                 s.printBillingSimpleReport(context, recordHeaders, p, "", recordRows, "Bills"));
         },
         [&](const P& p) {
             return BillingReportLines::_simpleReportLines(p, kStoreLabel, recordHeaders, "",
                                                           recordRows, "Bills", now);
         },
         nullptr},
        {"table_report_empty_58mm", "58mm",
         [&](PrinterService& s, const P& p) {
             // A table report without rows still prints, in contrast to the ledger, stock report
             // and party list, which are refused when empty.
             return run(s.printBillingSimpleReport(context, recordHeaders, p, "", {}, "Bills"));
         },
         [&](const P& p) {
             return BillingReportLines::_simpleReportLines(p, kStoreLabel, recordHeaders, "", {},
                                                           "Bills", now);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With -1 each page run fails, so a document that strayed from the raw route couldn't
        // succeed by way of a page.
        rebuild(-1, "POS-58 Thermal", c.mode);
        context.snackBars.clear();
        const BillingPrintProfile given = profileFor(c.mode, c.paper);
        // Repeats the resolving that the service does for itself, since the service is handed the
        // unresolved `given`. With a template member the document's template is applied on top.
        BillingPrintProfile profile = c.templateJson
                                          ? resolved(given, c.templateJson)
                                          : resolveActivePrintProfile(&given, settings.store());
        if (c.effective) {
            profile = c.effective(profile);
        }

        // Fatal on purpose: without a print there are no bytes worth comparing. It ends the whole
        // test, so later cases don't run.
        ASSERT_TRUE(c.print(*service, given));

        EXPECT_TRUE(service->isConnected());
        EXPECT_TRUE(context.snackBars.empty());
        EXPECT_EQ(host->jobs(), "");  // no page: the raw job was taken
        const std::vector<PrintLine> lines = c.lines(profile);
        // The service's own encoder is used, so a mismatch below points to different lines or a
        // different profile, not to the encoding.
        const EscPosBytes encoded =
            service->buildWindowsThermalReceiptBytes(lines, c.withProfile ? &profile : nullptr);
        EXPECT_EQ(bytes(), std::string(encoded.begin(), encoded.end()));
        expectGolden(c.name + ".txt", dump(lines));
        // The .txt golden holds the composed lines, while this one holds what the spooler really
        // received.
        expectGolden(c.name + ".escpos", bytes());
    }
}

class DocumentPrintFailures : public DocumentPrint {
protected:
    // Looks for a line that starts with the prefix; text after it, such as the error itself, is
    // left open.
    bool logged(std::string_view prefix) const {
        for (const std::string& line : logs) {
            if (startsWith(line, prefix)) {
                return true;
            }
        }
        return false;
    }

    // Filled by `sink`, and declared before it so that it still exists while the sink is being
    // removed.
    std::vector<std::string> logs;
    ScopedLogSink sink{[this](std::string_view line) { logs.emplace_back(line); }};
    const Timestamp time = Timestamp::local(2026, 3, 5, 21, 0, 5);
};

TEST_F(DocumentPrintFailures, KotWhoseSecondKitchenFailsNamesTheKitchenThatPrinted) {
    // The first page succeeds and the second fails.
    rebuild(2, "POS-80");
    BillingPrintProfile profile = profileFor("auto", "80mm");
    // The designer style is what sends the document to the page host; in the first test the same
    // mode goes out as raw lines.
    profile.templateStyle = "designer";

    const BillingKotPrintResult result =
        run(service->printBillingKot(context, twoKitchens(), profile, time, "Table 3", 3));

    EXPECT_FALSE(result.printed);
    // The result names the kitchen that got its ticket even though the print as a whole failed, so
    // a caller can tell which orders are still due.
    EXPECT_EQ(result.printedKitchens, std::vector<std::string>{"Kitchen"});
    // Bar is listed because the host notes the job name before it fails.
    EXPECT_EQ(host->jobs(), "Lumbrisk KOT 3 Kitchen\nLumbrisk KOT 3 Bar\n");
    // Kitchen's order is out: no line ticket repeats it.
    EXPECT_TRUE(spooler->received().empty());
    EXPECT_TRUE(logged("Billing KOT print failed: "));
    // The fallback message would mean that all tickets were being sent again as lines.
    EXPECT_FALSE(logged("Billing KOT design print failed, using fallback: "));
    EXPECT_FALSE(service->isConnected());
}

TEST_F(DocumentPrintFailures, KotWhoseFirstPageFailsPrintsEveryTicketAsLines) {
    // Here the very first page fails. Nothing has reached a kitchen yet, so repeating the whole
    // order as lines can't produce a duplicate ticket.
    rebuild(1, "POS-80");
    BillingPrintProfile profile = profileFor("auto", "80mm");
    profile.templateStyle = "designer";

    const BillingKotPrintResult result =
        run(service->printBillingKot(context, twoKitchens(), profile, time, "Table 3", 3));

    EXPECT_TRUE(result.printed);
    EXPECT_EQ(result.printedKitchens, (std::vector<std::string>{"Kitchen", "Bar"}));
    // The page for Bar is never tried: one failed page moves the whole KOT to lines.
    EXPECT_EQ(host->jobs(), "Lumbrisk KOT 3 Kitchen\n");
    EXPECT_TRUE(logged("Billing KOT design print failed, using fallback: "));
    const std::string sent = bytes();
    // Both headings are looked for in the raw bytes, where the kitchen names appear in capitals.
    EXPECT_NE(sent.find("KOT - KITCHEN"), std::string::npos);
    EXPECT_NE(sent.find("KOT - BAR"), std::string::npos);
    EXPECT_TRUE(service->isConnected());
}

// Returns and transfers recover from a failed design page by sending raw lines; tokens don't, and
// report failure. In each case the result, the raw bytes and the connection state must agree.
TEST_F(DocumentPrintFailures, DesignPagesFallBackToLinesOnlyWhereTheDocumentAllowsIt) {
    struct Case {
        std::string name;
        std::function<bool(PrinterService&, const BillingPrintProfile&)> print;
        // The expected value for three things at once: the print's result, whether raw bytes were
        // sent and whether the service counts as connected afterwards.
        bool linesFollow;
        std::string diagnostic;
    };
    const std::vector<Case> cases = {
        {"return",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printBillingSalesReturn(context, salesReturn(true), p));
         },
         true, "Billing sales return design print failed, using fallback: "},
        {"gtc",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printBillingGtc(context, p, {}, "SAVED GTC", transfer()));
         },
         true, "Billing GTC design print failed, using fallback: "},
        {"token",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printToken(context, "Beer", 1, time, "T-1", 150, std::nullopt, p));
         },
         false, "[PRINT ERROR]: "},
        {"multi-item token",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printMultiItemToken(context, {TokenItem{"Beer", 1, 150, false}}, time,
                                              "T-1", std::nullopt, p));
         },
         false, "Multi-item print failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first page run fails. The spooler has to be checked because a second page would
        // succeed and could pass for a fallback.
        rebuild(1, "POS-80");
        logs.clear();
        BillingPrintProfile profile = profileFor("auto", "80mm");
        profile.templateStyle = "designer";

        EXPECT_EQ(c.print(*service, profile), c.linesFollow);
        EXPECT_EQ(!spooler->received().empty(), c.linesFollow);
        EXPECT_TRUE(logged(c.diagnostic));
        EXPECT_EQ(service->isConnected(), c.linesFollow);
    }
}

// Fixes which route the stock report takes for each mode and printer, and what follows when its
// page fails. The two "Lumbrisk Stock" jobs of the third case are the failed design page and the
// text page that replaced it.
TEST_F(DocumentPrintFailures, StockReportPageAndThermalLinesByMode) {
    struct Case {
        std::string mode;
        std::string printer;
        // The run that fails, as for CountingPageHost: -1 for each run, 0 for none.
        int failAt;
        bool expected;
        std::string jobs;
        // Whether raw bytes must have reached the spooler.
        bool raw;
    };
    const std::vector<Case> cases = {
        // Raw thermal never tries the page.
        {"thermalRaw", "Office Laser", -1, true, "", true},
        // A failed page in the mode "recommended" prints nothing else.
        {"recommended", "Office Laser", -1, false, "Lumbrisk Stock\n", false},
        // Elsewhere the thermal lines follow, here as a text page.
        {"windowsGraphics", "Office Laser", 1, true, "Lumbrisk Stock\nLumbrisk Stock\n", false},
        {"windowsGraphics", "Office Laser", 0, true, "Lumbrisk Stock\n", false},
        {"auto", "POS-80", -1, true, "", true},
    };
    const std::vector<BillingStockPrintRow> rows = {{"Soda", "btl", "5", "0", "2", "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + "/" + c.printer);
        rebuild(c.failAt, c.printer, c.mode);
        logs.clear();
        const bool printed = run(service->printBillingStockReport(
            context, profileFor(c.mode, "58mm"), "This week", rows, "Stock"));
        EXPECT_EQ(printed, c.expected);
        EXPECT_EQ(host->jobs(), c.jobs);
        EXPECT_EQ(!spooler->received().empty(), c.raw);
        // The diagnostic belongs to a print that failed as a whole. A page that failed but was
        // replaced by a text page must not write it.
        EXPECT_EQ(logged("Billing stock report print failed: "), !c.expected);
    }
}

// Breaks both routes, so no document can get out, and checks that each print turns the error into
// a false result and a log line under its own prefix rather than letting it escape.
TEST_F(DocumentPrintFailures, EveryPrintWritesItsOwnDiagnosticWhenTheSpoolerThrows) {
    struct Case {
        std::string prefix;
        std::function<bool(PrinterService&, const BillingPrintProfile&)> print;
    };
    const std::vector<Case> cases = {
        {"Billing sales return print failed: ",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printBillingSalesReturn(context, salesReturn(false), p));
         }},
        {"Billing KOT print failed: ",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printBillingKot(context, twoKitchens(), p, time, "Table 3", 3)).printed;
         }},
        {"Billing GTC print failed: ",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printBillingGtc(context, p, {}, "SAVED GTC", transfer()));
         }},
        {"[PRINT ERROR]: ",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printToken(context, "Beer", 1, time, "T-1", 150, std::nullopt, p));
         }},
        {"Multi-item print failed: ",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printMultiItemToken(context, {TokenItem{"Beer", 1, 150, false}}, time,
                                              "T-1", std::nullopt, p));
         }},
        {"Audit token print failed: ",
         [&](PrinterService& s, const BillingPrintProfile&) {
             return run(s.printAuditToken(context, tokenEntry(), "Duplicate Token", "DUPLICATE"));
         }},
        {"Status badge print failed: ",
         [&](PrinterService& s, const BillingPrintProfile&) {
             return run(s.printStatusBadge(context, "VOIDED"));
         }},
        {"Billing ledger print failed: ",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printBillingLedger(context, "", "0", "All saved entries", p,
                                             {{"05 Mar 2026 10:15", "Sale", "", 1, 0, "1"}},
                                             "Borrower Ledger"));
         }},
        {"Billing stock report print failed: ",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printBillingStockReport(context, p, "Today",
                                                  {{"Soda", "btl", "5", "0", "2", "3"}}, "Stock"));
         }},
        {"Billing party list print failed: ",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printBillingPartyList(context, p, {{"Sharma", "", "Due Rs 5"}}, "",
                                                "Borrowers"));
         }},
        {"Billing simple report print failed: ",
         [&](PrinterService& s, const BillingPrintProfile& p) {
             return run(s.printBillingSimpleReport(context, {"Metric", "Value"}, p, "",
                                                   {{std::string("Bills"), std::int64_t{4}}},
                                                   "Day"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        // A raw print in the mode "recommended" that fails is not retried.
        rebuild(-1, "POS-58", "recommended");
        // Set after rebuild(), which has just made a new spooler.
        spooler->throwOnWrite = true;
        // Drops the previous case's lines, so a prefix can't be found there by mistake.
        logs.clear();

        EXPECT_FALSE(c.print(*service, profileFor("recommended", "58mm")));
        // The audit copy and the badge print without a profile, so their
        // failed raw job is followed by a failed text page.
        EXPECT_TRUE(logged(c.prefix));
        EXPECT_FALSE(service->isConnected());
    }
}

// The summary differs from the other prints: its error reaches the caller as a PrintStateError, so
// a caller has to catch it.
TEST_F(DocumentPrintFailures, TheSummaryPassesItsFailureOn) {
    rebuild(-1, "POS-58", "recommended");
    spooler->throwOnWrite = true;
    EXPECT_THROW(run(service->printSummary(context, {{"Beer", 2}},
                                           profileFor("recommended", "58mm"), "", 2, 300)),
                 PrintStateError);
    // Rules out only lines beginning with "Billing"; other log lines may be present.
    EXPECT_TRUE(logs.empty() || !logged("Billing"));
}

// Input that must be turned down before anything is sent. Some cases tell the user, some write a
// diagnostic and the rest just return false. The page host and the spooler must both stay
// untouched.
TEST_F(DocumentPrintFailures, RefusalsPrintNothing) {
    // Declared before the table because its lambdas refer to it. They likewise reach `service`
    // through the fixture at the time of the call, so they use the one that rebuild() made for
    // their case.
    BillingPrintProfile profile = profileFor("auto", "58mm");
    struct Case {
        std::string name;
        std::function<bool()> print;
        std::vector<std::string> snackBars;
        std::string diagnostic;
    };
    const std::vector<Case> cases = {
        {"voided token",
         [&] {
             return run(service->printAuditToken(context, tokenEntry(true), "Duplicate Token",
                                                 "DUPLICATE"));
         },
         {"Voided tokens cannot be printed again"},
         ""},
        {"empty KOT",
         [&] { return run(service->printBillingKot(context, {}, profile, time, "T", 1)).printed; },
         {},
         ""},
        {"transfer without lines",
         [&] {
             // No stock rows are given and the transfer has no items either, so there is nothing
             // to derive rows from.
             return run(
                 service->printBillingGtc(context, profile, {}, "SAVED GTC", BillingGtcTransfer{}));
         },
         {},
         ""},
        {"empty ledger",
         [&] {
             return run(service->printBillingLedger(context, "", "0", "All", profile, {}, "L"));
         },
         {},
         ""},
        {"empty stock report",
         [&] { return run(service->printBillingStockReport(context, profile, "", {}, "S")); },
         {},
         ""},
        {"empty party list",
         [&] { return run(service->printBillingPartyList(context, profile, {}, "", "P")); },
         {},
         ""},
        {"one-column report",
         [&] {
             // A single header isn't enough for a table report, even though the row matches it in
             // length.
             return run(service->printBillingSimpleReport(context, {"Metric"}, profile, "",
                                                          {{std::string("Bills")}}, "R"));
         },
         {},
         "Billing simple report print failed: Report needs columns"},
        {"blank watermark",
         [&] {
             // A watermark of one blank counts as missing. The failure comes up before the spooler
             // or the page host is used.
             return run(service->printAuditToken(context, tokenEntry(), "Duplicate Token", " "));
         },
         {},
         "Audit token print failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild(-1);
        context.snackBars.clear();
        logs.clear();
        EXPECT_FALSE(c.print());
        EXPECT_EQ(context.snackBars, c.snackBars);
        EXPECT_TRUE(spooler->received().empty());
        EXPECT_EQ(host->jobs(), "");
        // Requires the diagnostic where a case names one. For the other cases both sides are
        // false, so this line asks nothing about the log.
        EXPECT_EQ(logged(c.diagnostic) && !c.diagnostic.empty(), !c.diagnostic.empty());
    }
}

TEST_F(DocumentPrintFailures, WithoutAPrinterTheScreenSaysSoWhileShown) {
    // Overwrites the printer that SetUp() selected with an empty name, which stands for no
    // printer.
    ASSERT_TRUE(transport->saveSelectedPrinterName(""));
    const BillingPrintProfile profile = profileFor("auto", "58mm");
    EXPECT_FALSE(run(service->printBillingSalesReturn(context, salesReturn(false), profile)));
    EXPECT_FALSE(run(service->printStatusBadge(context, "SAVED")));
    // Without a printer the summary returns quietly after its message; a throw here would fail the
    // test. This is unlike a spooler failure, which it passes on.
    run(service->printSummary(context, {}, profile, "", 0, 0));
    // One message for each of the three prints above.
    EXPECT_EQ(context.snackBars, std::vector<std::string>(3, "Printer not connected"));
    // Once the screen is gone the KOT still fails, but its message must be withheld, so the count
    // stays at 3.
    context.shown = false;
    EXPECT_FALSE(
        run(service->printBillingKot(context, twoKitchens(), profile, time, "T", 1)).printed);
    EXPECT_EQ(context.snackBars.size(), 3u);
    EXPECT_TRUE(spooler->received().empty());
}

}  // namespace
}  // namespace lumbrisk
