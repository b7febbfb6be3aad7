// Against a real CUPS scheduler on loopback (started by with_cups_scheduler.sh)
// with raw queues whose "printers" are sockets of this test, and the real page
// host.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <sstream>

#include "print_service_test_support.h"
#include "printing/core/billing_receipt_lines.h"
#include "printing/core/printer_settings_keys.h"
#include "printing/core/receipt_layout.h"
#include "printing/printing_test_support.h"
#include "printing/service/compact_receipt_design.h"
#include "printing/service/printer_service.h"
#include "printing/service/windows_print_service.h"
#include "support/capture_printer.h"
#include "support/golden_update.h"

namespace lumbrisk {
namespace {

using testing::addRawQueue;
using testing::run;
using Listener = testing::CapturePrinter;
using namespace std::chrono_literals;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a missing golden file shows up as a mismatch in the comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The two fields come from separate searches, so the number of sizes need not equal the number of
// pages.
struct PdfFacts {
    int pages = 0;
    std::vector<std::pair<double, double>> sizes;  // points
};

// Finds pages by searching the raw file, without parsing it. Latin-1 maps each byte to one
// character, so binary streams inside the PDF cannot upset the decoding. Page objects inside
// compressed streams would not be found.
PdfFacts pdfFacts(const std::string& pdf) {
    PdfFacts facts;
    const QString text = QString::fromLatin1(pdf.data(), static_cast<qsizetype>(pdf.size()));
    // The lookahead keeps "/Type /Pages", the node of the page tree, from counting as a page.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    // Matches just boxes that start at 0 0, so the two captured numbers are the width and the
    // height.
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    for (auto it = page.globalMatch(text); it.hasNext(); it.next()) {
        ++facts.pages;
    }
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        facts.sizes.emplace_back(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return facts;
}

// The listeners and their queues are shared by the whole suite, so a listener may already hold
// jobs of earlier tests. That is why each test notes the count before it prints and then asks for
// the job after it.
class CupsPrinting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A failed assertion returns from this function before any listener exists. The pointers
        // then stay null, which delete in the teardown accepts.
        ASSERT_NE(std::getenv("CUPS_SERVER"), nullptr)
            << "run through with_cups_scheduler.sh (ctest does)";
        // The listeners come first because each queue is registered with the address of its
        // listener.
        receiptPrinter = new Listener;
        designPrinter = new Listener;
        officePrinter = new Listener;
        addRawQueue("receipt_capture", receiptPrinter->uri());
        addRawQueue("design_capture", designPrinter->uri());
        addRawQueue("office_capture", officePrinter->uri());
    }
    static void TearDownTestSuite() {
        delete receiptPrinter;
        delete designPrinter;
        delete officePrinter;
    }

    // The settings pointer refers to a member of the fixture, so a service built from this must
    // not outlive the test.
    WindowsPrintService::Config config() {
        WindowsPrintService::Config c;
        c.settings = &settings.store();
        c.pageHostPath = QStringLiteral(LUMBRISK_PAGE_HOST);
        return c;
    }

    static inline Listener* receiptPrinter = nullptr;
    static inline Listener* designPrinter = nullptr;
    static inline Listener* officePrinter = nullptr;
    // Not static, unlike the listeners: gtest builds a new fixture object for each test, so a
    // printer selected in one test goes through that test's own settings object.
    TempSettings settings;
};

// The amounts add up: 2 x 95 = 190, plus 48.50 gives 238.50. The golden file of the byte-exact
// test is made from these lines, so a change to any of them also changes what that file must hold.
std::vector<PrintLine> paidBillLines() {
    auto line = [](std::string text, int align = 0, int weight = 0) {
        PrintLine l;
        l.content = std::move(text);
        l.align = align;
        l.weight = weight;
        return l;
    };
    std::vector<PrintLine> lines = {
        line("RAVI STORES", 1, 1),
        line("12 Market Road, Pune", 1),
        line("Paid Bill #1042  Bill 3", 0, 1),
        line("14/12/2026 14:07:09"),
        line("--------------------------------"),
        line("TEA POWDER 250G"),
        line("2 x 95                    190"),
        line("SUGAR 1KG"),
        line("1 x 48.50               48.50"),
        line("--------------------------------"),
    };
    PrintLine total = line("TOTAL Rs 238.50", 2, 1);
    total.width = 1;
    total.height = 1;
    lines.push_back(total);
    PrintLine qr;
    qr.type = "qrcode";
    qr.content = "upi://pay?pa=ravi@upi&am=238.50&cu=INR";
    qr.align = 1;
    lines.push_back(qr);
    lines.push_back(line("Thank you", 1));
    return lines;
}

// Compares the captured job twice. Against the service's own encoding it shows that the way
// through the queue alters nothing; against the golden file it shows that the encoding itself has
// not changed.
TEST_F(CupsPrinting, BillLinesArriveByteExactAtTheReceiptPrinter) {
    WindowsPrintService transport(config());
    PrinterService service(transport);
    ASSERT_TRUE(transport.saveSelectedPrinterName("receipt_capture"));
    BillingPrintProfile profile = BillingPrintProfile::builtInDefault();
    profile.windowsPrintMode = "recommended";
    const auto lines = paidBillLines();
    // Must be read before printing, or the new job could already be counted and the capture below
    // would wait for one that never comes.
    const std::size_t before = receiptPrinter->count();

    run(service._printReceiptLines(lines, "Lumbrisk Receipt", profile));

    const auto captured = receiptPrinter->capture(before + 1, 20s);
    ASSERT_TRUE(captured) << "nothing reached the printer";
    const EscPosBytes expected = service.buildWindowsThermalReceiptBytes(lines, &profile);
    EXPECT_EQ(*captured, std::string(expected.begin(), expected.end()));
    const std::string golden =
        std::string(LUMBRISK_FIXTURES_DIR) + "/print_transport/paid_bill_58mm.escpos";
    // After a rewrite the comparison below reads back what was just written. The temporary stream
    // closes at the end of its statement, so the file is complete by then.
    if (goldenUpdateRequested()) {
        std::ofstream(golden, std::ios::binary) << *captured;
    }
    EXPECT_EQ(*captured, readFile(golden)) << "golden file " << golden;
}

// Sends 100000 bytes that are no receipt at all, so the raw path must pass on every byte value,
// control codes and zeros included.
TEST_F(CupsPrinting, ALargeRawJobArrivesWhole) {
    WindowsPrintService transport(config());
    std::vector<std::uint8_t> payload(100000);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // As 7919 is odd, the pattern repeats every 2048 bytes and holds each byte value eight
        // times in that span. It begins 0, 221, 187, from 0, 7919 / 8 = 989 and 15838 / 8 = 1979,
        // each modulo 256.
        payload[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
    }
    const std::size_t before = receiptPrinter->count();
    // The queue name is passed with spaces around it, and the result must name the queue without
    // them.
    EXPECT_EQ(run(transport.printRawBytes(payload, "Lumbrisk Receipt", " receipt_capture ")),
              WindowsPrintResult::sentTo("receipt_capture"));
    const auto captured = receiptPrinter->capture(before + 1, 20s);
    ASSERT_TRUE(captured);
    EXPECT_EQ(*captured, std::string(payload.begin(), payload.end()));
}

// The error comes back as a result value with this exact text, and not as an exception.
TEST_F(CupsPrinting, AnUnknownQueueCannotBeOpened) {
    WindowsPrintService transport(config());
    EXPECT_EQ(run(transport.printRawBytes({1, 2, 3}, "Job", "no_such_queue")),
              WindowsPrintResult::failure("Unable to open Windows printer."));
}

TEST_F(CupsPrinting, TheQueuesAreListed) {
    WindowsPrintService transport(config());
    const auto printers = run(transport.listPrinters());
    // The comparison covers order as well: the names are expected alphabetically, though the suite
    // registers the receipt queue first. One more queue on the scheduler would fail this test.
    EXPECT_EQ(printers,
              (std::vector<std::string>{"design_capture", "office_capture", "receipt_capture"}));
}

// The spooler accepts the connection and never answers: the caller stops
// waiting after 8 seconds while the job's thread goes on.
TEST_F(CupsPrinting, ASpoolerThatNeverAnswersTimesOutAfterEightSeconds) {
    // Declared before the transport, so it is destroyed after it and the port stays open while the
    // transport exists.
    Listener hung(false);
    WindowsPrintService::Config c = config();
    // Replaces the spooler in the configuration by one that talks to the silent listener, so the
    // queue name used below is never looked up on the real scheduler.
    c.spooler = std::make_shared<CupsRawSpooler>("127.0.0.1:" + std::to_string(hung.port()));
    WindowsPrintService transport(c);
    // A steady clock, so a change of the system time during the wait cannot spoil the measurement.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run(transport.printRawBytes({1, 2, 3}, "Job", "receipt_capture")),
              WindowsPrintResult::failure("Windows raw print timed out."));
    const auto waited = std::chrono::steady_clock::now() - started;
    // The bounds let the 8 second limit fire 100 ms early or up to 4 seconds late on a busy
    // machine.
    EXPECT_GE(waited, 7900ms);
    EXPECT_LT(waited, 12s);
}

TEST_F(CupsPrinting, ADesignPagePrintsThroughTheQueue) {
    WindowsPrintService transport(config());
    ASSERT_TRUE(transport.saveSelectedPrinterName("design_capture"));
    // Adds a line in reverse print to the shared bill, which has none, so the page covers that
    // case too.
    PrintLine reverse;
    reverse.content = " TOTAL 238.50 ";
    reverse.reverse = 1;
    auto lines = paidBillLines();
    lines.push_back(reverse);
    const std::string design = CompactReceiptDesign::build(lines, 32, "", 160, 384);
    const std::size_t before = designPrinter->count();
    EXPECT_EQ(run(transport.printDesignJson(design, "Lumbrisk Bill 1042", {})),
              WindowsPrintResult::sentTo("design_capture"));
    const auto captured = designPrinter->capture(before + 1, 30s);
    ASSERT_TRUE(captured);
    // Searching backwards from position 0 can match at the very start only, so this tests for a
    // prefix. It is an assertion because counting pages in anything but a PDF would tell nothing.
    ASSERT_EQ(captured->rfind("%PDF-", 0), 0u);
    EXPECT_EQ(pdfFacts(*captured).pages, 1);
}

// The same lines as in the byte-exact test, but printed without a title or profile to another
// queue, must arrive as a PDF page instead of a raw stream.
TEST_F(CupsPrinting, TextPagesPrintThroughTheQueue) {
    WindowsPrintService transport(config());
    ASSERT_TRUE(transport.saveSelectedPrinterName("office_capture"));
    PrinterService service(transport);
    const std::size_t before = officePrinter->count();
    run(service._printReceiptLines(paidBillLines()));
    const auto captured = officePrinter->capture(before + 1, 30s);
    ASSERT_TRUE(captured);
    ASSERT_EQ(captured->rfind("%PDF-", 0), 0u);
    EXPECT_EQ(pdfFacts(*captured).pages, 1);
}

// Stands for a caller whose screen is gone: it reports itself as not shown and drops messages. The
// bill tests that use it still expect printing to succeed.
class NoScreen : public PrintCallerContext {
public:
    bool isShown() const override { return false; }
    void showSnackBar(const std::string&) override {}
};

// The figures agree with each other: 2 x 95 + 1 x 48.5 = 238.5, which is the subtotal, the total
// and the cash paid, so nothing is left owing.
BillingBill integrationBill() {
    BillingBillItem tea;
    tea.productName = "Tea Powder 250g";
    tea.category = "Grocery";
    tea.quantity = 2;
    tea.rate = 95;
    // A copy of the first item, so the category carries over and just the fields set below differ.
    BillingBillItem sugar = tea;
    sugar.productName = "Sugar 1kg";
    sugar.quantity = 1;
    sugar.rate = 48.5;
    BillingBill bill;
    bill.billNumber = 1042;
    bill.slotNumber = 3;
    // A fixed time, so the printed date does not depend on when the test runs.
    bill.createdAt = Timestamp::local(2026, 12, 14, 14, 7, 9);
    bill.items = {tea, sugar};
    bill.subtotal = 238.5;
    bill.total = 238.5;
    bill.cashPaid = 238.5;
    bill.status = "paid";
    return bill;
}

// A saved bill in the designer style: the page host fills a page from the
// bill template with the payment QR and prints it through the queue.
TEST_F(CupsPrinting, ADesignerBillPrintsAsOnePageThroughTheQueue) {
    WindowsPrintService transport(config());
    ASSERT_TRUE(transport.saveSelectedPrinterName("design_capture"));
    PrinterService service(transport);
    BillingPrintProfile profile = BillingPrintProfile::builtInDefault();
    // This is the one setting that differs from the built-in profile; the compact test below
    // leaves the style at its default.
    profile.templateStyle = "designer";
    NoScreen screen;
    const std::size_t before = designPrinter->count();

    EXPECT_TRUE(
        run(service.printBillingReceipt(screen, integrationBill(), profile, "Table 3", "Paid Bill",
                                        std::string("upi://pay?pa=ravi@upi&am=238.50"))));

    const auto captured = designPrinter->capture(before + 1, 30s);
    ASSERT_TRUE(captured);
    ASSERT_EQ(captured->rfind("%PDF-", 0), 0u);
    EXPECT_EQ(pdfFacts(*captured).pages, 1);
}

// The compact style on a receipt printer: one raw stream, byte for byte the
// encoding of the composed receipt.
TEST_F(CupsPrinting, ACompactBillArrivesByteExactAtTheReceiptPrinter) {
    WindowsPrintService transport(config());
    ASSERT_TRUE(transport.saveSelectedPrinterName("receipt_capture"));
    // The mode is set both in the stored settings and in the profile, so the two agree.
    settings.store().setString(std::string(PrinterSettingsKeys::windowsPrintMode), "recommended");
    PrinterService service(transport);
    BillingPrintProfile profile = BillingPrintProfile::builtInDefault();
    profile.windowsPrintMode = "recommended";
    NoScreen screen;
    // Kept in a variable because the same bill is needed twice, once to print and once to compose
    // the expected lines.
    const BillingBill bill = integrationBill();
    const std::size_t before = receiptPrinter->count();

    EXPECT_TRUE(run(service.printBillingReceipt(screen, bill, profile, "", "Paid Bill")));

    const auto captured = receiptPrinter->capture(before + 1, 20s);
    ASSERT_TRUE(captured) << "nothing reached the printer";
    // The call above passes an empty label, while the expected lines carry "S3", which matches
    // slot number 3 of the bill. Equal bytes therefore also prove that the service fills in this
    // label itself. The last argument is empty because no payment text was passed.
    const std::vector<PrintLine> lines = BillingReceiptLines::_buildBillingReceiptLines(
        bill, profile, "S3", ReceiptLayout::_formatStoreLabel(""), "Paid Bill", std::nullopt);
    const EscPosBytes expected = service.buildWindowsThermalReceiptBytes(lines, &profile);
    EXPECT_EQ(*captured, std::string(expected.begin(), expected.end()));
}

// Runs the host program directly, outside the fixture, so it needs none of the queues registered
// there.
TEST(PageHost, RefusesAnUnknownPrinter) {
    QTemporaryDir dir;
    const QString design = dir.filePath("d.json");
    QFile file(design);
    file.open(QIODevice::WriteOnly);
    // A readable design without elements, so that the printer name is what the host has to object
    // to.
    file.write(R"({"pageWidth": 384, "pageHeight": 600, "elements": []})");
    // Closed before the host starts, so the whole design is on disk when the other process reads
    // it.
    file.close();
    QProcess host;
    host.start(QStringLiteral(LUMBRISK_PAGE_HOST),
               {"design", "-PrinterName", "Ghost Printer", "-DesignPath", design, "-JobName", "J"});
    // Also false if the program could not be started, so the checks on the exit code below run for
    // a finished process.
    ASSERT_TRUE(host.waitForFinished(20000));
    EXPECT_NE(host.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(host.readAllStandardError()).trimmed(),
              "Printer not valid: Ghost Printer");
}

// Page count and paper size of a design written to PDF: the paper height
// follows the design's shape (capped at 2000 mm) and a taller design is
// printed in slices, one per page.
TEST(PageHost, WritesDesignPagesToPdf) {
    // Expected sizes are written as hundredths of an inch times 0.72, which gives points: 228 is
    // 2.28 inches or about 58 mm, and becomes 164.16 points.
    struct Case {
        int height;
        const char* paper;
        int pages;
        double widthPt;
        double heightPt;
    };
    // With a design width of 384, a height of 1200 on 58 mm paper gives 1200 / 384 x 58 = 181.25
    // mm, or 714 hundredths. A height of 300 on 80 mm gives 62.5 mm and is raised to 400
    // hundredths. A height of 20000 gives about 3021 mm, which exceeds 2000 mm and so takes two
    // pages.
    const std::vector<Case> cases = {
        {1200, "58mm", 1, 228 * 0.72, 714 * 0.72},    // 181.25 mm
        {300, "80mm", 1, 315 * 0.72, 400 * 0.72},     // at least 4 inches
        {20000, "58mm", 2, 228 * 0.72, 7874 * 0.72},  // 2000 mm, then a second page
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        Json design = Json::object();
        design["pageWidth"] = 384;
        design["pageHeight"] = c.height;
        Json elements = Json::array();
        // Places a row every 400 units as long as it fits: one for height 300, three for 1200 and
        // 50 for 20000. The tall design thus has content on both of its pages.
        for (int y = 0; y + 40 < c.height; y += 400) {
            elements.push_back({{"type", "text"},
                                {"text", "Row " + std::to_string(y)},
                                {"x", 12},
                                {"y", y},
                                {"w", 360},
                                {"h", 30},
                                {"fontSize", 14}});
        }
        // Centred, since 102 + 180 / 2 = 192 is half the page width, and it ends at 220, inside
        // even the shortest design.
        elements.push_back({{"type", "qrcode"},
                            {"text", "upi://pay"},
                            {"x", 102},
                            {"y", 40},
                            {"w", 180},
                            {"h", 180}});
        design["elements"] = elements;
        // The host is given the output of this step, not the design as built above.
        const Json materialized = WindowsPrintService::_materializeDesignerAssets(design);
        const QString designPath = dir.filePath("design.json");
        QFile file(designPath);
        // Each case writes to the same path, so the content of the case before must go. The PDF
        // name below carries the height and differs from case to case.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray::fromStdString(writeJson(materialized, JsonStyle::Indented)));
        file.close();
        const QString pdf = dir.filePath(QStringLiteral("out-%1.pdf").arg(c.height));
        QProcess host;
        host.start(QStringLiteral(LUMBRISK_PAGE_HOST),
                   {"design", "-PrinterName", "unused", "-DesignPath", designPath, "-JobName",
                    "Lumbrisk Stock", "-PaperSize", c.paper, "-MarginLeft", "8", "-MarginRight",
                    "8", "-MarginTop", "8", "-MarginBottom", "8", "-OutputPath", pdf});
        ASSERT_TRUE(host.waitForFinished(60000));
        ASSERT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
        const PdfFacts facts = pdfFacts(readFile(pdf.toStdString()));
        EXPECT_EQ(facts.pages, c.pages) << c.height;
        // Without this check a PDF with no size found would skip the loop below and pass.
        ASSERT_FALSE(facts.sizes.empty());
        // Each size found must be the full paper size, so a last slice on shorter paper would
        // fail.
        for (const auto& [w, h] : facts.sizes) {
            EXPECT_NEAR(w, c.widthPt, 0.5) << c.height;
            EXPECT_NEAR(h, c.heightPt, 0.5) << c.height;
        }
    }
}

}  // namespace
}  // namespace lumbrisk
