/*
 * Checks how the lines of a receipt become a print job: raw bytes for a receipt printer, or plain
 * text or a positioned design for the page host. The fixture joins a fake spooler, a script that
 * records which page kind it was asked for, and one settings store that holds the chosen printer
 * name. The profile's mode, that name and a reverse line decide the path, and failures come back
 * as exceptions. The last two tests check the text and design layouts without a printer.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "print_service_test_support.h"
#include "printing/printing_test_support.h"
#include "printing/service/compact_receipt_design.h"
#include "printing/service/printer_service.h"
#include "printing/service/windows_print_service.h"

namespace lumbrisk {
namespace {

using testing::FakeSpooler;
using testing::run;
using namespace std::chrono_literals;

PrintLine textLine(std::string content, int align = 0, int reverse = 0) {
    PrintLine line;
    line.content = std::move(content);
    line.align = align;
    line.reverse = reverse;
    return line;
}

// A page host stand-in that writes the document kind it was asked for.
class KindRecorder {
public:
    // A given error text becomes an echo to standard error ahead of the exit. It sits in single
    // quotes in the script, so it must not contain one.
    explicit KindRecorder(int exitCode = 0, std::string error = {}) {
        const QString script =
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n%2exit %3\n")
                .arg(_dir.filePath("kind"))
                .arg(error.empty() ? QString()
                                   : "echo '" + QString::fromStdString(error) + "' >&2\n")
                .arg(exitCode);
        testing::writeExecutableScript(path(), script);
    }
    QString path() const { return _dir.filePath("page_host"); }
    // Answers none when the file is missing, which is how the tests see that the page host was not
    // started.
    std::string kind() const {
        QFile file(_dir.filePath("kind"));
        if (!file.open(QIODevice::ReadOnly)) {
            return "none";
        }
        return file.readAll().toStdString();
    }

private:
    QTemporaryDir _dir;
};

class PrintPath : public ::testing::Test {
protected:
    // Puts the current spooler and host path into a new transport. A test that swaps either one
    // must call this again, or the service goes on using the old ones; the saved printer name
    // lives in settings and is kept.
    void SetUp() override {
        WindowsPrintService::Config config;
        config.spooler = spooler;
        config.settings = &settings.store();
        config.pageHostPath = host->path();
        config.textTimeout = 5s;
        config.designTimeout = 5s;
        transport = std::make_unique<WindowsPrintService>(config);
        service = std::make_unique<PrinterService>(*transport);
    }

    static BillingPrintProfile profile(const std::string& mode) {
        BillingPrintProfile p = BillingPrintProfile::builtInDefault();
        p.windowsPrintMode = mode;
        return p;
    }

    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    TempSettings settings;
    std::unique_ptr<KindRecorder> host = std::make_unique<KindRecorder>();
    std::unique_ptr<WindowsPrintService> transport;
    std::unique_ptr<PrinterService> service;
};

struct PathCase {
    const char* name;
    std::optional<std::string> mode;  // no mode: no profile
    std::string printer;
    bool rawFails;
    bool reverseLine;
    std::string expectedPage;  // "none", "text" or "design"
    bool expectRawBytesOfReceipt;
};

// A reverse line matters only once a page is printed: it needs the design, while plain lines go as
// text. With auto the raw path comes first for a receipt printer, so its success leaves the page
// host unused; with thermalRaw even a name without receipt marks gets raw bytes.
TEST_F(PrintPath, ChoosesThePathByModeAndPrinterName) {
    const std::vector<PathCase> cases = {
        {"no profile, receipt printer", std::nullopt, "TVS RP3160", false, false, "none", true},
        {"auto, receipt printer", "auto", "POS-58", false, true, "none", true},
        {"auto, raw refused, reverse line", "auto", "POS-58", true, true, "design", false},
        {"auto, raw refused", "auto", "POS-58", true, false, "text", false},
        {"thermalRaw on any name", "thermalRaw", "Office Laser", false, false, "none", true},
        {"windowsGraphics, plain printer", "windowsGraphics", "Office Laser", false, false, "text",
         false},
        {"windowsGraphics, reverse line", "windowsGraphics", "TVS", false, true, "design", false},
    };
    for (const PathCase& c : cases) {
        spooler = std::make_shared<FakeSpooler>();
        host = std::make_unique<KindRecorder>();
        SetUp();
        spooler->failOpen = c.rawFails;
        ASSERT_TRUE(transport->saveSelectedPrinterName(c.printer));
        std::vector<PrintLine> lines = {textLine("SHOP", 1), textLine("Tea x 2   40")};
        if (c.reverseLine) {
            lines.push_back(textLine(" TOTAL 40 ", 1, 1));
        }
        std::optional<BillingPrintProfile> p;
        if (c.mode) {
            p = profile(*c.mode);
        }
        EXPECT_NO_THROW(run(service->_printReceiptLines(lines, "Lumbrisk Receipt", p))) << c.name;
        EXPECT_TRUE(service->isConnected()) << c.name;
        EXPECT_EQ(host->kind(), c.expectedPage) << c.name;
        if (c.expectRawBytesOfReceipt) {
            // Builds the expected bytes from the same lines and profile, with null standing for no
            // profile, so this checks the path taken and not the byte format.
            EXPECT_EQ(spooler->received(),
                      service->buildWindowsThermalReceiptBytes(lines, p ? &*p : nullptr))
                << c.name;
        }
    }
}

// The same open failure under auto goes on to a page. Here it ends in an error and no page, since
// the receipt could otherwise come out twice.
TEST_F(PrintPath, RecommendedModeNeverPrintsASecondWayAfterAnUnconfirmedRawJob) {
    spooler->failOpen = true;
    ASSERT_TRUE(transport->saveSelectedPrinterName("TVS RP3160"));
    try {
        run(service->_printReceiptLines({textLine("Tea")}, "Job", profile("recommended")));
        FAIL() << "no error";
    } catch (const PrintStateError& error) {
        EXPECT_STREQ(error.what(),
                     "Print was not confirmed by Windows. Check the printer queue before "
                     "retrying to avoid a duplicate.");
    }
    EXPECT_EQ(host->kind(), "none");
}

// The mode keeps the receipt builder out, but the text path itself tries raw for a name with
// receipt marks. The bytes therefore come from the encoder's plain text form, not from
// buildWindowsThermalReceiptBytes.
TEST_F(PrintPath, GraphicsModeOnAReceiptPrinterStillSendsRawTextThroughTheTextPath) {
    ASSERT_TRUE(transport->saveSelectedPrinterName("Receipt Printer"));
    const std::vector<PrintLine> lines = {textLine("Tea")};
    const BillingPrintProfile p = profile("windowsGraphics");
    run(service->_printReceiptLines(lines, "Job", p));
    EXPECT_EQ(host->kind(), "none");
    const std::string text =
        PrinterService::_lineTextToPlainText(lines, PrinterService::_plainTextLineWidth(&p));
    EXPECT_EQ(spooler->received(), EscPosEncoder::_rawTextBytes(text, p.windowsOptions()));
}

// Both messages come from the transport's result and are passed on unchanged in a PrintFailure.
TEST_F(PrintPath, FailuresCarryThePagePathsMessage) {
    try {
        run(service->_printReceiptLines({textLine("Tea")}));
        FAIL() << "no error";
    } catch (const PrintFailure& error) {
        EXPECT_STREQ(error.what(), "Select a Windows printer first.");
    }
    host = std::make_unique<KindRecorder>(2, "Printer not valid: Office");
    SetUp();
    ASSERT_TRUE(transport->saveSelectedPrinterName("Office"));
    try {
        run(service->_printReceiptLines({textLine("Tea")}));
        FAIL() << "no error";
    } catch (const PrintFailure& error) {
        EXPECT_STREQ(error.what(), "Printer not valid: Office");
    }
}

class Screen : public PrintCallerContext {
public:
    bool shown = true;
    std::vector<std::string> snacks;
    bool isShown() const override { return shown; }
    void showSnackBar(const std::string& text) override { snacks.push_back(text); }
};

// The state follows the saved name on each check, and a blank save clears it again. A caller that
// is no longer shown still gets false, but no message, so the list stays at one entry.
TEST_F(PrintPath, PrinterStateFollowsTheSavedName) {
    Screen screen;
    EXPECT_FALSE(service->verifyPrinterConnection());
    EXPECT_FALSE(service->ensurePrinterAccess(screen));
    EXPECT_EQ(screen.snacks,
              std::vector<std::string>{"Select a Windows printer in Printer Settings first."});
    screen.shown = false;
    EXPECT_FALSE(service->ensurePrinterAccess(screen));
    EXPECT_EQ(screen.snacks.size(), 1u);

    ASSERT_TRUE(transport->saveSelectedPrinterName(" TVS "));
    EXPECT_TRUE(service->ensurePrinterAccess(screen));
    EXPECT_TRUE(service->isConnected());
    EXPECT_EQ(service->selectedPrinter(), PrinterDevice{"TVS"});
    ASSERT_TRUE(transport->saveSelectedPrinterName("  "));
    EXPECT_FALSE(service->verifyPrinterConnection());
    EXPECT_FALSE(service->isConnected());
    EXPECT_FALSE(service->selectedPrinter());
}

TEST(PlainText, ConvertsAndAlignsLines) {
    PrintLine qr;
    qr.type = "qrcode";
    qr.content = "upi://pay  ";
    PrintLine barcode;
    barcode.type = "barcode";
    PrintLine image;
    image.type = "image";
    image.content = "iVBORw0KGgo=";
    PrintLine fed = textLine("Total", 2);
    fed.linefeed = 3;
    // At 45 characters it is above the least width of 32 and sets the width: SHOP gets (45 - 4) /
    // 2 = 20 spaces, rounded down, and the right-aligned Total gets 40.
    const std::string longLine(45, 'x');

    // Without a width the longest content (45) sets it.
    EXPECT_EQ(PrinterService::_lineTextToPlainText(
                  {textLine("SHOP", 1), textLine(longLine), fed, qr, barcode, image}, std::nullopt),
              std::string(20, ' ') + "SHOP\n" + longLine + "\n" + std::string(40, ' ') +
                  "Total\n\n\n[QR] upi://pay\n[BARCODE]\n[IMAGE]\n");
    // A fixed width of 32 leaves a longer centred line as it is.
    EXPECT_EQ(PrinterService::_lineTextToPlainText({textLine(std::string(40, 'y'), 1)}, 32),
              std::string(40, 'y') + "\n");
    // Short receipts still centre in at least 32 characters; blank lines only feed.
    EXPECT_EQ(
        PrinterService::_lineTextToPlainText({textLine("ab", 1), textLine("   ")}, std::nullopt),
        std::string(15, ' ') + "ab\n\n");
    // Characters count, not bytes.
    EXPECT_EQ(PrinterService::_alignPlainLine("₹10", 2, 5), "  ₹10");
    // An unknown alignment value leaves the text without padding.
    EXPECT_EQ(PrinterService::_alignPlainLine("abc", 7, 10), "abc");

    BillingPrintProfile p;
    // A set width is kept between 24 and 80. Zero gives no width, so the longest line decides,
    // except in recommended mode, where 32 applies.
    p.configuredLineWidthChars = 100;
    EXPECT_EQ(PrinterService::_plainTextLineWidth(&p), 80);
    p.configuredLineWidthChars = 10;
    EXPECT_EQ(PrinterService::_plainTextLineWidth(&p), 24);
    p.configuredLineWidthChars = 0;  // automatic
    EXPECT_EQ(PrinterService::_plainTextLineWidth(&p), std::nullopt);
    p.windowsPrintMode = "recommended";
    EXPECT_EQ(PrinterService::_plainTextLineWidth(&p), 32);
    EXPECT_EQ(PrinterService::_plainTextLineWidth(nullptr), std::nullopt);
}

// The cursor below follows the layout down the page: it starts at 12 and grows by the height of
// each item, whether or not that item yields an element.
TEST(CompactReceiptDesignBuild, PositionsRowsLogoAndQr) {
    PrintLine qr;
    qr.type = "qrcode";
    qr.content = "upi://pay";
    PrintLine big = textLine("TOTAL", 0);
    big.width = 1;
    big.weight = 1;
    const Json design = *parseJson(CompactReceiptDesign::build(
        {textLine("SHOP", 1), textLine("   ", 0, 1), big, qr, textLine(" PAID ", 2, 1)}, 32,
        "/tmp/logo.png", 500, 384));
    EXPECT_EQ(design["pageWidth"], 384);
    ASSERT_TRUE(design["pageWidth"].is_number_integer());
    const Json& elements = design["elements"];
    ASSERT_EQ(elements.size(), 5u);  // the blank reverse line adds none

    // The content width is 384 less 12 on both sides. For 32 characters f is 360 / 21.52, about
    // 16.73, and a row r is about 25.09.
    const double W = 360.0;
    const double f = W / (32 * 0.61 + 2.0);
    const double r = f * 1.5;
    EXPECT_EQ(elements[0]["id"], "logo");
    EXPECT_EQ(elements[0]["w"], 360.0);  // the logo is no wider than the content
    EXPECT_EQ(elements[0]["x"], 12.0);
    double cursor = 12.0 + 360.0 + 8.0;
    // Numbers in ids count the elements, not the input lines: the big line is third in the input
    // but comes second after the logo, hence line_2.
    EXPECT_EQ(elements[1]["id"], "line_1");
    EXPECT_EQ(elements[1]["y"], cursor);
    EXPECT_EQ(elements[1]["align"], "center");
    EXPECT_EQ(elements[1]["fontFamily"], "Courier New");
    cursor += r;  // SHOP
    cursor += r;  // the blank reverse line still takes its row
    EXPECT_EQ(elements[2]["id"], "line_2");
    EXPECT_DOUBLE_EQ(elements[2]["y"].get<double>(), cursor);
    EXPECT_DOUBLE_EQ(elements[2]["fontSize"].get<double>(), 2 * f);
    EXPECT_EQ(elements[2]["bold"], true);
    cursor += 2 * f * 1.5;
    EXPECT_EQ(elements[3]["id"], "qr_3");
    EXPECT_EQ(elements[3]["type"], "qrcode");
    EXPECT_EQ(elements[3]["w"], 180.0);
    // The code is centred in the content: 12 + (360 - 180) / 2 = 102.
    EXPECT_EQ(elements[3]["x"], 102.0);
    cursor += 180.0 + r;
    EXPECT_EQ(elements[4]["text"], "PAID");  // trimmed on a reverse line
    // The line asked for right alignment, but a reverse line comes out centred.
    EXPECT_EQ(elements[4]["align"], "center");
    EXPECT_EQ(elements[4]["color"], "#FFFFFF");
    EXPECT_EQ(elements[4]["backgroundColor"], "#000000");
    cursor += r;
    // The cursor ends at about 710.56, and 32 more below it gives 742.56. The comparison allows
    // for rounding, as the builder may add the parts in another order.
    EXPECT_DOUBLE_EQ(design["pageHeight"].get<double>(), cursor + 32.0);
}

}  // namespace
}  // namespace lumbrisk
