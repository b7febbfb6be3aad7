/*
 * Checks the Windows print transport from the chunked write loop up to whole text and design jobs,
 * without a real printer. A fake spooler records the raw calls and can be told to fail, throw or
 * block, while a shell script takes the place of the page host and keeps its arguments and input
 * file. Raw tests compare the full call list, so a missing cleanup step shows up as well as an
 * extra one. Services get the settings store by address and the script by path, so both must
 * outlive the service.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "print_service_test_support.h"
#include "printing/core/escpos_encoder.h"
#include "printing/printing_test_support.h"
#include "printing/service/windows_print_service.h"

namespace lumbrisk {
namespace {

using testing::FakeSpooler;
using testing::run;
using testing::spinUntil;
using namespace std::chrono_literals;

// Fills the payload with 7, 38, 69 and so on, cut to one byte. As 31 is odd, 256 neighbouring
// bytes are all different, so a byte lost or doubled inside the payload breaks a comparison.
std::vector<std::uint8_t> bytesOf(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    return bytes;
}

// One run of the write loop: the n-th callback returns the n-th entry of answers, and calls holds
// the offset and count pairs the loop must ask for, in order.
struct ChunkCase {
    const char* name;
    std::size_t length;
    std::vector<std::int64_t> answers;  // past the list: everything asked
    bool expected;
    std::vector<std::pair<std::size_t, std::size_t>> calls;
};

// The next offset moves on by what was taken, not by what was asked. With 40000 bytes and answers
// 16384 and 10000, the third call starts at 26384 and asks for the 13616 left. An answer of zero
// or of more than was asked ends the loop with false, and an empty payload gives false without a
// call.
TEST(WritePrintPayloadInChunks, AsksForAtMostOneChunkAndResumesAfterShortWrites) {
    const std::vector<ChunkCase> cases = {
        {"complete writes", 40000, {}, true, {{0, 16384}, {16384, 16384}, {32768, 7232}}},
        {"short second write",
         40000,
         {16384, 10000},
         true,
         {{0, 16384}, {16384, 16384}, {26384, 13616}}},
        {"nothing taken", 40000, {16384, 0}, false, {{0, 16384}, {16384, 16384}}},
        {"more taken than asked", 100, {101}, false, {{0, 100}}},
        {"empty payload", 0, {}, false, {}},
        {"exactly one chunk", 16384, {}, true, {{0, 16384}}},
    };
    for (const ChunkCase& c : cases) {
        std::vector<std::pair<std::size_t, std::size_t>> calls;
        const bool result = WindowsPrintService::writePrintPayloadInChunks(
            c.length, [&](std::size_t offset, std::size_t count) -> std::int64_t {
                const std::size_t index = calls.size();
                calls.emplace_back(offset, count);
                return index < c.answers.size() ? c.answers[index]
                                                : static_cast<std::int64_t>(count);
            });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

// Each failing step of the job and what the spooler must have seen.
struct JobCase {
    const char* name;
    std::function<void(FakeSpooler&)> arrange;
    RawJobResult expected;
    std::vector<std::string> calls;
};

// Cleanup covers only the steps that succeeded, in reverse order. A refused page still ends the
// document and closes the printer but makes no endPage call, and a printer that did not open is
// not closed.
TEST(RawJob, EndsWhatItStartedOnEveryPath) {
    const std::string writeFailed =
        "Windows raw print write failed. Check the queue before retrying.";
    const std::vector<JobCase> cases = {
        {"sent",
         [](FakeSpooler&) {},
         {true, "Sent to TVS RP3160"},
         {"open TVS RP3160", "startDocument RAW", "startPage", "write", "write", "endPage",
          "endDocument", "close"}},
        {"unknown printer",
         [](FakeSpooler& s) { s.failOpen = true; },
         {false, "Unable to open Windows printer."},
         {"open TVS RP3160"}},
        {"document refused",
         [](FakeSpooler& s) { s.failStartDocument = true; },
         {false, "Unable to start Windows print job."},
         {"open TVS RP3160", "startDocument RAW", "close"}},
        {"page refused",
         [](FakeSpooler& s) { s.failStartPage = true; },
         {false, "Unable to start Windows print page."},
         {"open TVS RP3160", "startDocument RAW", "startPage", "endDocument", "close"}},
        {"write takes nothing",
         [](FakeSpooler& s) { s.writeAnswers = {0}; },
         {false, writeFailed},
         {"open TVS RP3160", "startDocument RAW", "startPage", "write", "endPage", "endDocument",
          "close"}},
        // Every byte written but the spooler did not take the document: not sent.
        {"document not finished",
         [](FakeSpooler& s) { s.failEndDocument = true; },
         {false, writeFailed},
         {"open TVS RP3160", "startDocument RAW", "startPage", "write", "write", "endPage",
          "endDocument", "close"}},
    };
    // 20000 bytes take two chunks, 16384 and 3616, which is why the full runs list write twice.
    const auto payload = bytesOf(20000);
    for (const JobCase& c : cases) {
        FakeSpooler spooler;
        c.arrange(spooler);
        const RawJobResult result = WindowsPrintService::_writeRawBytesToWindowsPrinter(
            spooler, payload, "Lumbrisk Receipt", "TVS RP3160");
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(spooler.calls(), c.calls) << c.name;
    }
}

// Unlike a write that takes nothing, an exception is not turned into a result here. It leaves the
// function, but only after page, document and printer have been ended in the usual order.
TEST(RawJob, AnErrorFromTheSpoolerPassesOnAfterCleanup) {
    FakeSpooler spooler;
    spooler.throwOnWrite = true;
    EXPECT_THROW(
        WindowsPrintService::_writeRawBytesToWindowsPrinter(spooler, bytesOf(10), "Job", "TVS"),
        std::runtime_error);
    EXPECT_EQ(spooler.calls(),
              (std::vector<std::string>{"open TVS", "startDocument RAW", "startPage", "write",
                                        "endPage", "endDocument", "close"}));
}

// Fixture for printRawBytes, which runs the job on its own thread and waits for it up to
// rawTimeout. The test and the service share the spooler, so the test can read its records and
// release it while a job is running.
class PrintRawBytes : public ::testing::Test {
protected:
    WindowsPrintService service(std::chrono::milliseconds timeout = 8000ms) {
        WindowsPrintService::Config config;
        config.spooler = spooler;
        config.settings = &settings.store();
        config.rawTimeout = timeout;
        return WindowsPrintService(config);
    }

    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    TempSettings settings;
};

// Three spaces count as no printer. Both checks come before the spooler is touched, as the empty
// call list shows.
TEST_F(PrintRawBytes, RefusesBlankPrinterAndEmptyDataWithoutAJob) {
    auto transport = service();
    EXPECT_EQ(run(transport.printRawBytes(bytesOf(4), "Job", "   ")),
              WindowsPrintResult::failure("Select a Windows printer first."));
    EXPECT_EQ(run(transport.printRawBytes({}, "Job", "TVS")),
              WindowsPrintResult::failure("Print data is empty."));
    EXPECT_TRUE(spooler->calls().empty());
}

// A blank job name falls back to the default one, and the printer name loses its outer spaces
// before it is opened. The 40000 bytes exceed two chunks of 16384, so the comparison also covers
// three writes joined in order.
TEST_F(PrintRawBytes, SendsACopyUnderTheTrimmedNames) {
    auto transport = service();
    const auto payload = bytesOf(40000);
    const auto result = run(transport.printRawBytes(payload, "  ", "  POS-80  "));
    EXPECT_EQ(result, WindowsPrintResult::sentTo("POS-80"));
    EXPECT_EQ(spooler->documentName(), "Lumbrisk Receipt");
    EXPECT_EQ(spooler->received(), payload);
    EXPECT_EQ(spooler->calls().front(), "open POS-80");
}

// The exception that leaves the raw job function is caught on the way to the caller and its text
// becomes the failure message, so run returns a result and does not throw.
TEST_F(PrintRawBytes, AnErrorOnTheJobThreadBecomesTheMessage) {
    spooler->throwOnWrite = true;
    auto transport = service();
    EXPECT_EQ(run(transport.printRawBytes(bytesOf(4), "Job", "TVS")),
              WindowsPrintResult::failure("spooler went away"));
}

TEST_F(PrintRawBytes, StopsWaitingWhileTheJobThreadRunsOnAndCleansUp) {
    spooler->blockWrites = true;
    auto transport = service(300ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run(transport.printRawBytes(bytesOf(4), "Job", "TVS")),
              WindowsPrintResult::failure("Windows raw print timed out."));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    // The job goes on by itself once the spooler answers, and still closes.
    spooler->release();
    // The job thread is still adding calls at this point, so the test polls. The empty check comes
    // first because back() on an empty vector is undefined.
    EXPECT_TRUE(spinUntil(
        [&] { return !spooler->calls().empty() && spooler->calls().back() == "close"; }, 5s));
}

// Matching ignores case, as the lower-case rp 58 shows, and a blank name does not match. printText
// relies on this answer: a match makes it try raw bytes before it turns to the page host.
TEST(ReceiptPrinterName, LooksForTheReceiptPrinterMarks) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"TVS RP 3160 Gold", true},
        {"  My POS printer ", true},
        {"EPSON TM-T82", true},
        {"Xprinter XP-58", true},
        {"Generic 80MM", true},
        {"rp 58", true},
        {"RONGTA RP326", true},
        {"HPRT TP805", true},
        {"Microsoft Print to PDF", false},
        {"HP LaserJet", false},
        {"   ", false},
        {"", false},
        {"Repose", true},  // "pos" anywhere
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(WindowsPrintService::_supportsFastRawText(name), expected) << name;
    }
}

// Saving a blank name removes the key, so a cleared printer and one that was never chosen look the
// same to a later load.
TEST(SelectedPrinterName, IsTrimmedAndABlankNameRemovesIt) {
    TempSettings settings;
    WindowsPrintService::Config config;
    config.settings = &settings.store();
    WindowsPrintService transport(config);
    EXPECT_FALSE(transport.loadSelectedPrinterName());
    EXPECT_TRUE(transport.saveSelectedPrinterName("  TVS RP3160  "));
    EXPECT_EQ(settings.store().getString(WindowsPrintService::kSelectedPrinterKey), "TVS RP3160");
    EXPECT_EQ(transport.loadSelectedPrinterName(), "TVS RP3160");
    EXPECT_TRUE(transport.saveSelectedPrinterName("   "));
    EXPECT_FALSE(settings.store().contains(WindowsPrintService::kSelectedPrinterKey));
    // Writes the blank straight into the store, past the trimming in saveSelectedPrinterName, to
    // show that loading also treats a stored blank as no printer.
    EXPECT_TRUE(settings.store().setString(WindowsPrintService::kSelectedPrinterKey, "  "));
    EXPECT_FALSE(transport.loadSelectedPrinterName());
}

// Names are trimmed before they are compared, so blanks vanish and the second Alpha is dropped.
// Duplicates are judged with case: alpha stays beside Alpha, and only the ordering ignores case.
TEST(ListPrinters, TrimsDropsDuplicatesAndOrdersIgnoringCase) {
    TempSettings settings;
    WindowsPrintService::Config config;
    config.settings = &settings.store();
    config.printerLister = [](std::string&) {
        return std::optional<std::vector<std::string>>(
            {" zebra ", "Alpha", "", "beta", "Alpha", "  ", "alpha "});
    };
    WindowsPrintService transport(config);
    EXPECT_EQ(run(transport.listPrinters()),
              (std::vector<std::string>{"Alpha", "alpha", "beta", "zebra"}));
}

TEST(ListPrinters, FailureAndTimeoutGiveAnEmptyList) {
    TempSettings settings;
    WindowsPrintService::Config failing;
    failing.settings = &settings.store();
    failing.printerLister = [](std::string& error) {
        error = "scheduler not running";
        return std::optional<std::vector<std::string>>();
    };
    EXPECT_TRUE(run(WindowsPrintService(failing).listPrinters()).empty());

    WindowsPrintService::Config slow;
    slow.settings = &settings.store();
    slow.listTimeout = 200ms;
    // A lister that hangs until the test lets it go (1); it marks its answer (2).
    auto lister = std::make_shared<std::atomic<int>>(0);
    // Captured by value, so the counter lives as long as the lister does. The service below is a
    // temporary and is gone by the end of its statement, while the lister may still be running.
    slow.printerLister = [lister](std::string&) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (lister->load() == 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        lister->store(2);
        return std::optional<std::vector<std::string>>({"Late"});
    };
    EXPECT_TRUE(run(WindowsPrintService(slow).listPrinters()).empty());
    EXPECT_EQ(lister->load(), 0);  // ended at the limit, not by the answer
    lister->store(1);
}

// Only the first element has both the qrcode type and text that is not blank, so only it may gain
// QR fields. An element without a type must pass through without an error.
TEST(DesignerAssets, AddsQrPayloadsOnlyWhereThereIsText) {
    const Json design = *parseJson(R"({"pageWidth": 384, "elements": [
        {"type": "qrcode", "text": "  upi://pay?pa=shop@upi  "},
        {"type": "qrcode", "text": "   "},
        {"type": "text", "text": "QR"},
        {"text": "no type"}
    ]})");
    const Json out = WindowsPrintService::_materializeDesignerAssets(design);
    const Json& elements = out["elements"];
    ASSERT_EQ(elements.size(), 4u);
    // The element's own text is left as it was.
    EXPECT_EQ(elements[0]["text"], "  upi://pay?pa=shop@upi  ");
    EXPECT_EQ(elements[0]["qrQuietZone"], 4);
    // A QR code of version v has 17 + 4 * v modules on a side, so version 2 gives 25. qrModules
    // holds one row per entry, hence the same count below.
    const int count = elements[0]["qrModuleCount"].get<int>();
    EXPECT_EQ(count, 25);  // 21 bytes at level M need version 2
    ASSERT_EQ(elements[0]["qrModules"].size(), static_cast<std::size_t>(count));
    // The finder pattern in the top-left corner: a dark ring around a light one.
    const Json& modules = elements[0]["qrModules"];
    // The pattern is 7 by 7: rows 0 and 6 and column 0 are dark along their length, [1][1] lies in
    // the light ring and [3][3] in the dark centre.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(modules[0][i], 1);
        EXPECT_EQ(modules[6][i], 1);
        EXPECT_EQ(modules[i][0], 1);
    }
    EXPECT_EQ(modules[1][1], 0);
    EXPECT_EQ(modules[3][3], 1);
    EXPECT_FALSE(elements[1].contains("qrModules"));
    EXPECT_FALSE(elements[2].contains("qrModules"));
    EXPECT_EQ(out["pageWidth"], 384);

    const Json noElements = WindowsPrintService::_materializeDesignerAssets(Json::object());
    EXPECT_EQ(noElements["elements"], Json::array());
    EXPECT_THROW(
        WindowsPrintService::_materializeDesignerAssets(*parseJson(R"({"elements": [1]})")),
        std::invalid_argument);
}

// A stand-in for the page host: records its arguments and the input file it
// was given, then does what the test says.
class PageHostStub {
public:
    // Writes the shell script, with the given behaviour as its last lines. Arguments go one per
    // line to args.tmp, which is renamed to args once complete, so whoever sees args sees the
    // whole list. The file after -InputPath or -DesignPath is copied because the job folder is
    // removed when the host ends.
    explicit PageHostStub(const std::string& behaviour) {
        const QString script = QStringLiteral(
                                   "#!/bin/sh\n"
                                   "out='%1'\n"
                                   ": > \"$out/args.tmp\"\n"
                                   "prev=''\n"
                                   "for a in \"$@\"; do\n"
                                   "  printf '%s\\n' \"$a\" >> \"$out/args.tmp\"\n"
                                   "  case \"$prev\" in -InputPath|-DesignPath) cp \"$a\" "
                                   "\"$out/input\";; esac\n"
                                   "  prev=\"$a\"\n"
                                   "done\n"
                                   "mv \"$out/args.tmp\" \"$out/args\"\n")
                                   .arg(_dir.path()) +
                               QString::fromStdString(behaviour) + "\n";
        testing::writeExecutableScript(path(), script);
    }
    QString path() const { return _dir.filePath("page_host"); }
    bool ran() const { return QFileInfo::exists(_dir.filePath("args")); }
    QStringList arguments() const {
        QFile file(_dir.filePath("args"));
        file.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // The text ends in a line break, so split leaves an empty piece at the end that is not an
        // argument. An empty argument before it is kept.
        lines.removeLast();
        return lines;
    }
    std::string input() const {
        QFile file(_dir.filePath("input"));
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }

private:
    QTemporaryDir _dir;
};

// Fixture for jobs that may go to the page host. It sets a fake spooler as well, because text for
// a receipt printer tries raw first.
class PagePrint : public ::testing::Test {
protected:
    WindowsPrintService transport(const PageHostStub& stub) {
        WindowsPrintService::Config config;
        config.spooler = spooler;
        config.settings = &settings.store();
        config.pageHostPath = stub.path();
        config.textTimeout = 5s;
        config.designTimeout = 5s;
        config.pageHostKillAfter = 500ms;
        return WindowsPrintService(config);
    }

    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    TempSettings settings;
};

// Options out of range are limited before they reach the host: a left margin of 500 arrives as 80.
// Font size 5 is written as 5.0, the blank job name gets the default, and an unset logo is still
// passed as an empty argument, which keeps the count at 21.
TEST_F(PagePrint, TextGoesToThePageHostWithTheScriptArguments) {
    PageHostStub stub("exit 0");
    auto service = transport(stub);
    WindowsPrintOptions options;
    options.fontSize = 5;
    options.marginLeft = 500;
    const auto result =
        run(service.printText("Tea  40\n", "  ", options, std::string(" Office Laser ")));
    EXPECT_EQ(result, WindowsPrintResult::sentTo("Office Laser"));
    const QStringList args = stub.arguments();
    ASSERT_EQ(args.size(), 21);
    EXPECT_EQ(args[0], "text");
    EXPECT_EQ(args.mid(1, 2), (QStringList{"-PrinterName", "Office Laser"}));
    EXPECT_EQ(args[3], "-InputPath");
    EXPECT_TRUE(QFileInfo(args[4]).fileName() == "receipt.txt");
    EXPECT_TRUE(QFileInfo(args[4]).dir().dirName().startsWith("mirabo_print_"));
    EXPECT_EQ(args.mid(5),
              (QStringList{"-JobName", "Lumbrisk Receipt", "-FontSize", "5.0", "-MarginLeft", "80",
                           "-MarginRight", "12", "-MarginTop", "12", "-MarginBottom", "12",
                           "-LogoPath", "", "-LogoWidth", "160"}));
    EXPECT_EQ(stub.input(), "Tea  40\n");
    // The job folder is gone once the host has ended.
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(args[4]); }, 30s));
    EXPECT_TRUE(spooler->calls().empty());  // not a receipt printer: no raw attempt
}

// No printer is passed, so the saved name is used. Its marks select the raw path, and the sent
// bytes must equal what the encoder gives for the same text and options.
TEST_F(PagePrint, ReceiptPrinterTextIsSentRawWithoutAFolder) {
    PageHostStub stub("exit 0");
    auto service = transport(stub);
    ASSERT_TRUE(service.saveSelectedPrinterName("TVS RP3160"));
    const auto result = run(service.printText("Tea  40\n", "Job", WindowsPrintOptions{}));
    EXPECT_EQ(result, WindowsPrintResult::sentTo("TVS RP3160"));
    EXPECT_EQ(spooler->received(),
              EscPosEncoder::_rawTextBytes("Tea  40\n", WindowsPrintOptions{}));
    EXPECT_FALSE(stub.ran());
}

// The name selects the raw path, which fails at open before a byte is sent. Only the page result
// reaches the caller, so the job counts as sent.
TEST_F(PagePrint, RawFailureFallsBackToAPage) {
    PageHostStub stub("exit 0");
    spooler->failOpen = true;
    auto service = transport(stub);
    const auto result =
        run(service.printText("Tea\n", "Job", WindowsPrintOptions{}, std::string("POS-58")));
    EXPECT_EQ(result, WindowsPrintResult::sentTo("POS-58"));
    EXPECT_TRUE(stub.ran());
}

// The host's error output, trimmed, becomes the message when it exits with a failure code. A host
// that fails without output gives a general message, which differs between design and text.
TEST_F(PagePrint, HostFailuresBecomeMessages) {
    {
        PageHostStub stub("echo '  Printer not valid: Ghost  ' >&2; exit 2");
        auto service = transport(stub);
        EXPECT_EQ(run(service.printText("x", "Job", {}, std::string("Ghost"))),
                  WindowsPrintResult::failure("Printer not valid: Ghost"));
    }
    {
        PageHostStub stub("exit 1");
        auto service = transport(stub);
        ASSERT_TRUE(service.saveSelectedPrinterName("Office"));
        EXPECT_EQ(run(service.printDesignJson(R"({"elements": []})", "Job", {})),
                  WindowsPrintResult::failure("Windows design print failed."));
        EXPECT_EQ(run(service.printText("x", "Job", {})),
                  WindowsPrintResult::failure("Windows print failed."));
    }
    {
        WindowsPrintService::Config config;
        config.settings = &settings.store();
        config.pageHostPath = "/nonexistent/page_host";
        WindowsPrintService service(config);
        const auto result = run(service.printText("x", "Job", {}, std::string("Office")));
        EXPECT_FALSE(result.success);
        EXPECT_FALSE(result.message.empty());
    }
}

// The top margin of -4 becomes 0, and the paper size A4 is replaced by 58mm. -FitPrintableArea is
// a switch without a value, so the arguments pair up as name and value only from -JobName on.
TEST_F(PagePrint, DesignArgumentsAndTheMaterialisedDocument) {
    PageHostStub stub("exit 0");
    auto service = transport(stub);
    EXPECT_EQ(run(service.printDesignJson("{}", "Job", {})),
              WindowsPrintResult::failure("Select a Windows printer first."));
    ASSERT_TRUE(service.saveSelectedPrinterName(" Office "));
    WindowsPrintOptions options;
    options.paperSize = "A4";
    options.marginTop = -4;
    const auto result = run(service.printDesignJson(
        R"({"pageWidth": 384, "elements": [{"type": "qrcode", "text": "hi"}]})", "", options,
        true));
    EXPECT_EQ(result, WindowsPrintResult::sentTo("Office"));
    const QStringList args = stub.arguments();
    EXPECT_EQ(args[0], "design");
    EXPECT_EQ(args.mid(1, 3), (QStringList{"-PrinterName", "Office", "-DesignPath"}));
    EXPECT_EQ(QFileInfo(args[4]).fileName(), "receipt_design.json");
    EXPECT_EQ(args.mid(5),
              (QStringList{"-FitPrintableArea", "-JobName", "Lumbrisk Designed Receipt",
                           "-PaperSize", "58mm", "-MarginLeft", "12", "-MarginRight", "12",
                           "-MarginTop", "0", "-MarginBottom", "12"}));
    // Reads what the host was given, not the caller's text: hi fits version 1, which has 21
    // modules on a side.
    const Json written = *parseJson(stub.input());
    EXPECT_EQ(written["elements"][0]["qrModuleCount"], 21);
    EXPECT_NE(stub.input().find("\n  \"pageWidth\": 384"), std::string::npos);  // indented

    const auto bad = run(service.printDesignJson("[1, 2]", "Job", {}));
    EXPECT_FALSE(bad.success);
    EXPECT_EQ(bad.message, "Design document is not a JSON object.");
}

// The job folder stays while the host may still read it, and a host that
// runs on long after the wait is ended. The host is given seconds before it
// is ended, so that even a busy machine starts it and lets it record its
// arguments first; it would sleep 30 s on its own.
TEST_F(PagePrint, TimedOutHostKeepsItsFolderUntilItIsEnded) {
    PageHostStub stub("sleep 30");
    WindowsPrintService::Config config;
    config.settings = &settings.store();
    config.pageHostPath = stub.path();
    config.textTimeout = 400ms;
    config.pageHostKillAfter = 5s;
    WindowsPrintService service(config);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run(service.printText("x", "Job", {}, std::string("Office"))),
              WindowsPrintResult::failure("Windows print timed out."));
    // The host may not have recorded its arguments yet when the 400 ms wait ends, so the path can
    // be read only after this.
    ASSERT_TRUE(spinUntil([&] { return stub.ran(); }, 30s));
    const QString input = stub.arguments()[4];
    EXPECT_TRUE(QFileInfo::exists(input));
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(input); }, 30s));
    // Left alone, the host would sleep 30 s and keep its folder that long, so less than 25 s shows
    // that it was ended early.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 25s);
}

}  // namespace
}  // namespace lumbrisk
