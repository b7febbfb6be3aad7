// Bill receipts through the print service with a capturing spooler and a
// page host stand-in that keeps the design document it was given.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <sstream>

#include "print_service_test_support.h"
#include "printing/core/billing_designer_documents.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/core/billing_receipt_lines.h"
#include "printing/core/custom_receipt_template.h"
#include "printing/core/printer_settings_keys.h"
#include "printing/core/receipt_layout.h"
#include "printing/printing_test_support.h"
#include "printing/receipt_test_support.h"
#include "printing/service/printer_service.h"
#include "printing/service/windows_print_service.h"
#include "support/golden_update.h"

namespace lumbrisk {
namespace {

using namespace receipt_test;
using testing::FakeSpooler;
using testing::run;
using namespace std::chrono_literals;

// Keeps the kind, the job name and a copy of the design document of each
// run; exits with `exitCode`.
class PageHostStandIn {
public:
    // Writes a shell script that acts as the page host. Its first argument is stored as the kind,
    // then the loop walks through the arguments and picks out the design path and the job name.
    // The design is copied, so tests can read it after the run even if the sender removes its own
    // file. A non-zero exit code also puts a message on standard error.
    explicit PageHostStandIn(int exitCode = 0) {
        const QString script =
            QStringLiteral(
                "#!/bin/sh\n"
                "printf '%s' \"$1\" > '%1/kind'\n"
                "while [ $# -gt 0 ]; do\n"
                "  case \"$1\" in\n"
                "    -DesignPath) cp \"$2\" '%1/design.json';;\n"
                "    -JobName) printf '%s' \"$2\" > '%1/job';;\n"
                "  esac\n"
                "  shift\n"
                "done\n"
                "%2exit %3\n")
                .arg(_dir.path())
                .arg(exitCode == 0 ? QString() : QStringLiteral("echo 'Printer jammed' >&2\n"))
                .arg(exitCode);
        testing::writeExecutableScript(path(), script);
    }
    QString path() const { return _dir.filePath("page_host"); }
    // The answer "none" means the file was not written. For "kind", which the script writes first
    // on every run, it means the page host was not started.
    std::string read(const char* name) const {
        QFile file(_dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "none";
    }

private:
    QTemporaryDir _dir;
};

// Records the messages a screen would have shown; tests clear `shown` to act as a screen that has
// been left.
class Context : public PrintCallerContext {
public:
    bool shown = true;
    std::vector<std::string> snackBars;
    bool isShown() const override { return shown; }
    void showSnackBar(const std::string& text) override { snackBars.push_back(text); }
};

// Mixes a taxed item, a discounted one and a plain one. The tax figures fit the line: 23.81 and
// 1.19 make 25, which is 2 at 12.50. The category " tea " differs from "Tea" in case and spaces.
// The golden file holds the receipt of this bill, so any change here means renewing it.
BillingBill paidBill() {
    BillingBill bill =
        billOf({withTax(item("Masala Tea", "Tea", 2, 12.5), "gst", 5, 0, "0902", 23.81, 1.19, 0),
                withDiscount(item("Samosa", "Snacks", 3, 15), "percent", 10),
                item("Ginger Tea", " tea ", 1, 14)},
               0, 50, 0);
    // The UPI part is derived from the total, so it always makes up the rest beyond 50 when an
    // item or a price changes.
    bill.upiPaid = bill.total - 50;
    bill.partyName = "Ravi Kumar";
    return bill;
}

class BillReceiptPrint : public ::testing::Test {
protected:
    void SetUp() override { rebuild(0); }

    // Gives the test a new spooler, page host, transport and service, so nothing recorded earlier
    // is left. The settings object is kept: a printer or mode stored before the call still applies
    // after it.
    void rebuild(int hostExitCode) {
        spooler = std::make_shared<FakeSpooler>();
        host = std::make_unique<PageHostStandIn>(hostExitCode);
        WindowsPrintService::Config config;
        config.spooler = spooler;
        config.settings = &settings.store();
        config.pageHostPath = host->path();
        config.textTimeout = 5s;
        config.designTimeout = 5s;
        transport = std::make_unique<WindowsPrintService>(config);
        service = std::make_unique<PrinterService>(*transport);
        // The store label at the top of receipts comes from this key, which is why the expected
        // lines are built from "Ravi Stores".
        settings.store().setString("storeName", "Ravi Stores");
    }

    void store(std::string_view key, std::string value) {
        settings.store().setString(std::string(key), std::move(value));
    }

    // The slot label is fixed to "Table 3", and the expected receipts in the tests have to use the
    // same text.
    bool print(const BillingBill& bill, const BillingPrintProfile& profile,
               std::optional<std::string> qr = std::nullopt, std::string title = "Paid Bill") {
        return run(service->printBillingReceipt(context, bill, profile, "Table 3", title, qr));
    }

    // Members are destroyed in reverse order. The service works on the transport, and the
    // transport holds a pointer to this store, so the settings must stay declared before both.
    TempSettings settings;
    Context context;
    std::shared_ptr<FakeSpooler> spooler;
    std::unique_ptr<PageHostStandIn> host;
    std::unique_ptr<WindowsPrintService> transport;
    std::unique_ptr<PrinterService> service;
};

// Reads in binary mode because the stream contains control bytes. A file that cannot be opened
// gives empty text, so a missing golden file shows up as a mismatch.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// In auto mode this printer is served with raw bytes. The test checks them twice: against the
// lines composed here, which ties the service to the composer, and against a golden file, which
// also catches a change in both at once.
TEST_F(BillReceiptPrint, CompactOn58mmGoesAsOneRawStreamOfTheComposedLines) {
    ASSERT_TRUE(transport->saveSelectedPrinterName("POS-58 Thermal"));
    store(PrinterSettingsKeys::windowsPrintMode, "auto");
    const BillingPrintProfile profile = profileFor("auto", "58mm");
    const BillingBill bill = paidBill();

    ASSERT_TRUE(print(bill, profile));

    EXPECT_EQ(host->read("kind"), "none");
    EXPECT_EQ(spooler->documentName(), "Lumbrisk Receipt");
    // The lines the stream was made of, as the store label, the slot and the
    // title give them.
    const std::vector<PrintLine> lines = BillingReceiptLines::_buildBillingReceiptLines(
        bill, profile, "Table 3", ReceiptLayout::_formatStoreLabel("Ravi Stores"), "Paid Bill",
        std::nullopt);
    ASSERT_GE(lines.size(), 2u);
    // The label is in capitals with a space after each letter, and the gap between the two words
    // is not kept.
    EXPECT_EQ(lines[0].content, "* R A V I S T O R E S *");
    EXPECT_EQ(lines[1].content, "PAID BILL            #42 Table 3");
    const std::vector<std::uint8_t> bytes = spooler->received();
    EXPECT_EQ(bytes, service->buildWindowsThermalReceiptBytes(lines, &profile));

    const std::string golden =
        std::string(LUMBRISK_FIXTURES_DIR) + "/printing/design/bill_receipt_compact_58mm.escpos";
    const std::string received(bytes.begin(), bytes.end());
    // In update mode the golden file is rewritten before it is read, so the last check then
    // compares the output with itself. The temporary stream closes at the end of its statement,
    // which puts the bytes on disk before the read.
    if (goldenUpdateRequested()) {
        std::ofstream(golden, std::ios::binary) << received;
    }
    EXPECT_EQ(received, readFile(golden)) << "golden file " << golden;
}

// In these cases thermalRaw sends raw bytes even to the laser printer, windowsGraphics gives a
// text page, and auto depends on the printer. The designer style goes to the design page in both
// modes tried, including thermalRaw.
TEST_F(BillReceiptPrint, EveryStyleAndModeTakesItsPath) {
    struct Case {
        std::string style;
        std::string mode;
        std::string printer;
        std::string expectedPage;  // "none", "text" or "design"
        bool raw;
    };
    const std::vector<Case> cases = {
        {"compact", "recommended", "TVS RP3160", "none", true},
        // The compact style's category bands print white on black: a page.
        {"compact", "auto", "Office Laser", "design", false},
        {"classic", "thermalRaw", "Office Laser", "none", true},
        {"classic", "windowsGraphics", "Office Laser", "text", false},
        {"detailed", "auto", "POS-80", "none", true},
        {"detailed", "windowsGraphics", "Office Laser", "text", false},
        {"custom", "auto", "POS-80", "none", true},
        {"custom", "windowsGraphics", "Office Laser", "text", false},
        {"designer", "auto", "POS-80", "design", false},
        {"designer", "thermalRaw", "Office Laser", "design", false},
    };
    for (const Case& c : cases) {
        const std::string name = c.style + "/" + c.mode + "/" + c.printer;
        // Starts each case with an empty spooler and page host folder; otherwise output from the
        // case before would satisfy or break the checks.
        rebuild(0);
        ASSERT_TRUE(transport->saveSelectedPrinterName(c.printer));
        // The mode is held both in the stored settings and in the profile, and the two are kept
        // equal here. The store outlives the rebuild, so printer and mode are set again for every
        // case.
        store(PrinterSettingsKeys::windowsPrintMode, c.mode);
        BillingPrintProfile profile = profileFor(c.mode, "80mm");
        profile.templateStyle = c.style;

        EXPECT_TRUE(print(paidBill(), profile, std::string("upi://pay?pa=ravi@upi"))) << name;
        EXPECT_TRUE(service->isConnected()) << name;
        EXPECT_EQ(host->read("kind"), c.expectedPage) << name;
        EXPECT_EQ(!spooler->received().empty(), c.raw) << name;
        if (c.style == "designer") {
            // The number in the job name is the bill's own, the same 42 that the receipts print.
            EXPECT_EQ(host->read("job"), "Lumbrisk Bill 42") << name;
        }
    }
}

// Comparing the whole byte stream proves that nothing is added around the template: no standard
// title, totals or status, just the QR lines at the end.
TEST_F(BillReceiptPrint, CustomStyleIsTheTemplateAloneWithTheQrPair) {
    ASSERT_TRUE(transport->saveSelectedPrinterName("POS-58"));
    store(PrinterSettingsKeys::windowsPrintMode, "auto");
    BillingPrintProfile profile = profileFor("auto", "58mm");
    profile.templateStyle = "custom";
    profile.customReceiptTemplate = "[C]{store}\nTOTAL {total}\n";
    BillingBill estimate = paidBill();
    estimate.status = "estimate";

    ASSERT_TRUE(print(estimate, profile, std::string(" upi://x "), "Estimate"));

    std::vector<PrintLine> expected = CustomReceiptTemplate::_buildCustomBillingReceiptLines(
        estimate, profile, 32, "Table 3", ReceiptLayout::_formatStoreLabel("Ravi Stores"),
        "Estimate");
    // Splitting "[C]{store}\nTOTAL {total}\n" at the line breaks leaves an empty third piece after
    // the last one, and it is printed as a line too.
    ASSERT_EQ(expected.size(), 3u);  // the two template lines and the empty last one
    for (PrintLine& line : BillingReceiptLines::_paymentQrLines(estimate, "upi://x", true)) {
        expected.push_back(line);
    }
    EXPECT_EQ(spooler->received(), service->buildWindowsThermalReceiptBytes(expected, &profile));
}

TEST_F(BillReceiptPrint, DesignerPageCarriesTheFilledBillTemplate) {
    ASSERT_TRUE(transport->saveSelectedPrinterName("Office Laser"));
    BillingPrintProfile profile = profileFor("auto", "58mm");
    profile.templateStyle = "designer";
    profile.shopName = "Ravi Stores";
    const BillingBill bill = paidBill();

    ASSERT_TRUE(print(bill, profile));

    // The stored templates are the built-in ones: none is stored here.
    const std::string expected = BillingDesignerDocuments::_buildDesignerBillingReceiptJson(
        bill, profile, std::nullopt, "Table 3", ReceiptLayout::_formatStoreLabel("Ravi Stores"),
        BillingPrintDesignTemplate::defaultBillJsonForPaperSize("58mm"), "Paid Bill");
    const auto sent = parseJson(host->read("design.json"));
    const auto built = parseJson(expected);
    // If the page host never ran, the text read is "none", which is not valid JSON, so the test
    // stops here and does not dereference an empty result.
    ASSERT_TRUE(sent && built);
    // The transport adds the QR modules; the rest is the document as built.
    EXPECT_EQ((*sent)["pageHeight"], (*built)["pageHeight"]);
    // The counts must agree before the loop, which uses the built document's indexes on the sent
    // one.
    ASSERT_EQ((*sent)["elements"].size(), (*built)["elements"].size());
    for (std::size_t i = 0; i < (*built)["elements"].size(); ++i) {
        EXPECT_EQ((*sent)["elements"][i]["text"], (*built)["elements"][i]["text"]) << i;
    }
}

TEST_F(BillReceiptPrint, AFailedDesignPageAnswersFalseAndPrintsNoLineReceipt) {
    // SetUp has already built a page host that succeeds; this replaces it with one that exits with
    // 1.
    rebuild(1);
    ASSERT_TRUE(transport->saveSelectedPrinterName("POS-58"));
    store(PrinterSettingsKeys::windowsPrintMode, "auto");
    BillingPrintProfile profile = profileFor("auto", "58mm");
    profile.templateStyle = "designer";

    EXPECT_FALSE(print(paidBill(), profile));

    EXPECT_EQ(host->read("kind"), "design");
    // The printer name is one that gets raw receipts in other styles, yet a failed design page
    // must not fall back to them: a receipt in another layout would come out unnoticed.
    EXPECT_TRUE(spooler->calls().empty());
    EXPECT_FALSE(service->isConnected());
    // Here the failure is told only through the false answer and the connection state; the screen
    // gets no message from the service.
    EXPECT_TRUE(context.snackBars.empty());
}

// No printer name is saved, so both prints fail before reaching the spooler. The second runs with
// the screen gone, and the message count has to stay at one.
TEST_F(BillReceiptPrint, WithoutAPrinterTheScreenIsToldWhileItIsShown) {
    EXPECT_FALSE(print(paidBill(), profileFor("auto", "58mm")));
    EXPECT_EQ(context.snackBars, std::vector<std::string>{"Printer not connected"});

    context.shown = false;
    EXPECT_FALSE(print(paidBill(), profileFor("auto", "58mm")));
    EXPECT_EQ(context.snackBars.size(), 1u);
    EXPECT_TRUE(spooler->calls().empty());
}

TEST_F(BillReceiptPrint, AnUnconfirmedRawJobInTheRecommendedModeIsAFailedPrint) {
    ASSERT_TRUE(transport->saveSelectedPrinterName("TVS RP3160"));
    store(PrinterSettingsKeys::windowsPrintMode, "recommended");
    // The spooler refuses to open, so the raw job cannot be confirmed. The page host must stay
    // unused as well, because this mode does not try a page in place of the raw job.
    spooler->failOpen = true;

    EXPECT_FALSE(print(paidBill(), profileFor("recommended", "58mm")));

    EXPECT_FALSE(service->isConnected());
    EXPECT_EQ(host->read("kind"), "none");
}

}  // namespace
}  // namespace lumbrisk
