/*
 * Drives PrinterSettingsSheetController through its public calls, with fakes playing the view, the
 * dashboard and the spooler. The fixture builds a print service over a temporary settings store,
 * and open() then makes host and sheet and loads the printer state, so a test puts what the sheet
 * should find into the record or the store before that call. Actions either run to their end with
 * run(), or are detached and held half-way by a blocked spooler or an unanswered save. Outcomes
 * are read from the draft, the logged messages, the values handed to the host and the store.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/detach.h"
#include "async/object_awaiters.h"
#include "core/clock.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/service/billing_printer_settings_store.h"
#include "printing/service/windows_print_service.h"
#include "printing_ui/controller/printer_settings_sheet_controller.h"
#include "printing_ui/core/printer_sheet_rules.h"

#include "printing/print_service_test_support.h"
#include "printing/printing_test_support.h"
#include "support/event_loop.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;
using testing::FakeSpooler;

// The view as the controller sees it: scripted answers, a log of messages.
class FakeSheetUi : public PrinterSheetUi {
public:
    // Messages pile up in order until a test clears them, so comparing the whole list also catches
    // one message too many.
    std::vector<std::string> messages;
    // An empty value is a picker closed without a choice. A text is returned as it is, blanks
    // included, so trimming is left to the controller.
    std::optional<std::string> logoFile;
    std::optional<StockLayoutChoice> stockChoice;
    // An empty value means the designer was left without saving. It stays set between calls, so a
    // test that opens the designer twice has to change it itself.
    std::optional<std::string> designResult;
    // What the designer was opened with.
    std::vector<std::pair<DesignTemplateKind, std::string>> designerOpened;
    // Overwritten by each opening, unlike the list above.
    std::string designerPaper;

    void showOverlayMessage(const std::string& text) override { messages.push_back(text); }
    QCoro::Task<std::optional<std::string>> chooseLogoFile() override {
        auto file = logoFile;
        co_return file;
    }
    QCoro::Task<std::optional<StockLayoutChoice>> chooseStockReportLayout(std::string,
                                                                          bool) override {
        auto choice = stockChoice;
        co_return choice;
    }
    QCoro::Task<std::optional<std::string>> openDesigner(DesignTemplateKind kind,
                                                         std::string paperSize,
                                                         std::string templateJson) override {
        designerOpened.emplace_back(kind, std::move(templateJson));
        designerPaper = std::move(paperSize);
        auto result = designResult;
        co_return result;
    }
};

// The dashboard's side: it holds one settings value, asks for the
// protected-change permission when a new value differs in anything but the
// paper size, and stores through the settings model.
class FakeHost {
public:
    explicit FakeHost(SettingsStore& store, BillingPrinterSettings held)
        : _store(store), held(std::move(held)) {}

    // Borrowed, not owned. The fixture declares its settings before the host, and members are
    // destroyed in reverse order, so the store outlives this reference.
    SettingsStore& _store;
    // The value last stored through save(), and the one the next save is compared with. A refused
    // or failed save leaves it alone.
    BillingPrinterSettings held;
    // Taken from the front, one for each protected change; a paper-only save takes none. An empty
    // queue counts as a refusal, so a test that expects a protected save to pass must queue a true
    // first.
    std::deque<bool> permissionAnswers;
    // While set, a save begun then waits, once it has stored its value, for
    // this timer before it answers, as the dashboard waits while it reads the value
    // back.
    // Held back until this object is destroyed.
    QObject* answerGate = nullptr;
    int permissionRequests = 0;
    int saves = 0;
    int selectRequests = 0;
    // Noted before the permission is decided, so refused values are here too, while saves counts
    // only what was stored.
    std::vector<BillingPrinterSettings> handed;

    // The callbacks capture this, so the host must stay in place for as long as a sheet may call
    // them. The fixture holds it by pointer and destroys the sheet first.
    PrinterSheetHost callbacks() {
        return PrinterSheetHost{
            .selectPrinter = [this]() -> QCoro::Task<void> {
                // Only counts the request and chooses nothing, which is how a cancelled picker
                // looks to the sheet.
                ++selectRequests;
                co_return;
            },
            .saveSettings = [this](BillingPrinterSettings value) -> QCoro::Task<bool> {
                return save(std::move(value));
            },
        };
    }

    // The dashboard's protected-change rule: any difference but the paper
    // size, texts compared trimmed (the custom template only at its end) and
    // the font size at one decimal.
    static BillingPrinterSettings compared(BillingPrinterSettings s) {
        // The pointers lead into s, which is a copy, so the caller's settings stay untouched.
        for (std::string* text :
             {&s.upiId, &s.payeeName, &s.windowsPrintMode, &s.shopName, &s.address, &s.mobile,
              &s.logoPath, &s.footerText, &s.templateStyle}) {
            *text = trim(*text);
        }
        s.customReceiptTemplate = trimRight(s.customReceiptTemplate);
        for (const auto& kind : designTemplateKeys()) {
            // Both widths are trimmed, since a changed design for the paper not in use asks for
            // the permission as well.
            for (const bool wide : {false, true}) {
                s.templateField(kind.kind, wide) = trim(s.templateField(kind.kind, wide));
            }
        }
        // 9.04 becomes round(90.4) / 10 = 9.0 and equals a held 9.0, while 9.06 becomes 9.1 and
        // asks for the permission.
        s.windowsFontSize = std::round(s.windowsFontSize * 10) / 10;
        // Emptied on both sides of the comparison, so that a change of paper alone compares equal.
        s.paperSize.clear();
        return s;
    }

    // Works in the order permission, store, gate, answer. A refusal returns before the store is
    // touched and does not reach the gate; any other value is written first, and only then may the
    // answer be delayed.
    QCoro::Task<bool> save(BillingPrinterSettings value) {
        // Read once at the start: a test can clear answerGate for later saves while this one goes
        // on waiting for the object it began with.
        QObject* const gate = answerGate;
        handed.push_back(value);
        if (!(compared(held) == compared(value))) {
            ++permissionRequests;
            const bool granted = !permissionAnswers.empty() && permissionAnswers.front();
            if (!permissionAnswers.empty()) {
                permissionAnswers.pop_front();
            }
            if (!granted) {
                co_return false;
            }
        }
        const bool stored = co_await saveBillingPrinterSettings(value, _store);
        if (stored) {
            ++saves;
            // Moves on before the gate, so a second save made while this answer is pending is
            // compared with the value just stored.
            held = value;
        }
        if (gate) {
            co_await objectDestroyed(gate);
        }
        co_return stored;
    }
};

// The order of the members matters. Destruction runs backwards, so the sheet goes before the host,
// the view and the print service it works with, and the settings go after the service that holds a
// pointer to their store.
class PrinterSheetControllerTest : public ::testing::Test {
protected:
    // The names are not in alphabetical order, which lets the loading test see that the sheet's
    // list is sorted.
    void SetUp() override { makeTransport({"POS-80", "Office Laser"}); }

    void makeTransport(std::vector<std::string> printers) {
        WindowsPrintService::Config config;
        config.spooler = spooler;
        config.settings = &settings.store();
        // Keeps its own copy of the names, because the service calls it after makeTransport has
        // returned.
        config.printerLister = [printers](std::string&) {
            return std::optional<std::vector<std::string>>(printers);
        };
        transport = std::make_unique<WindowsPrintService>(config);
    }

    // The sheet opened over `record`, its printer state loaded.
    void open(const BillingPrinterSettings& record = BillingPrinterSettings::defaults()) {
        // Host and sheet start from the same record, so a difference found by the first save comes
        // from an edit or from the fallbacks the draft applies.
        host = std::make_unique<FakeHost>(settings.store(), record);
        sheet = std::make_unique<PrinterSettingsSheetController>(
            record, host->callbacks(),
            PrinterSheetServices{*transport, clock,
                                 std::filesystem::path(support.path().toStdString())},
            ui);
        lumbrisk::testing::run(sheet->loadHardware());
    }

    std::filesystem::path supportPath() const { return support.path().toStdString(); }

    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    TempSettings settings;
    QTemporaryDir support;
    // Fixed time for the printed date, which the test print below expects as 05 Mar 2026 14:07. It
    // is built as local time, so the text does not depend on the machine's time zone.
    ManualClock clock{Timestamp::local(2026, 3, 5, 14, 7).micros()};
    std::unique_ptr<WindowsPrintService> transport;
    FakeSheetUi ui;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<PrinterSettingsSheetController> sheet;
};

// ---- Printer choice

TEST_F(PrinterSheetControllerTest, LoadsTheSavedPrinterTheListAndTheScannerSuffix) {
    // Not one of the two installed printers: the saved name is still shown as selected, but it is
    // not added to the installed list.
    transport->saveSelectedPrinterName("Kitchen TVS");
    settings.store().setString("pcBarcodeScannerSuffix", "tab");
    open();
    EXPECT_EQ(sheet->selectedPrinterName(), std::optional<std::string>("Kitchen TVS"));
    EXPECT_EQ(sheet->installedPrinters(), (std::vector<std::string>{"Office Laser", "POS-80"}));
    EXPECT_EQ(sheet->scannerSuffix(), "tab");
    EXPECT_FALSE(sheet->loadingPrinters());
}

TEST_F(PrinterSheetControllerTest, ChoosingAPrinterSavesItAtOnce) {
    open();
    EXPECT_EQ(sheet->scannerSuffix(), "enter");
    // A blank name is ignored without a word: no message, and nothing stored.
    lumbrisk::testing::run(sheet->choosePrinter("   "));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(transport->loadSelectedPrinterName());

    lumbrisk::testing::run(sheet->choosePrinter(" POS-80 "));
    EXPECT_EQ(transport->loadSelectedPrinterName(), std::optional<std::string>("POS-80"));
    EXPECT_EQ(sheet->selectedPrinterName(), std::optional<std::string>("POS-80"));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Windows printer saved."});
}

TEST_F(PrinterSheetControllerTest, ARefusedPrinterWriteKeepsTheEarlierPrinterAndSaysSo) {
    // Written through before the file is taken away.
    ASSERT_TRUE(lumbrisk::testing::run(settings.store().write(
        {{WindowsPrintService::kSelectedPrinterKey, SettingsValue(std::string("Kitchen TVS"))}})));
    open();
    // A folder in the settings file's place: the next write cannot replace it.
    const auto file = settings.folder() / "settings.json";
    std::filesystem::remove(file);
    // The inner folder keeps this one from being empty, so neither a plain remove nor a rename
    // over it can succeed.
    std::filesystem::create_directories(file / "inner");

    lumbrisk::testing::run(sheet->choosePrinter("POS-80"));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Printer choice could not be saved."});
    EXPECT_EQ(sheet->selectedPrinterName(), std::optional<std::string>("Kitchen TVS"));
    // The next print goes where the card says.
    EXPECT_EQ(transport->loadSelectedPrinterName(), std::optional<std::string>("Kitchen TVS"));
}

TEST_F(PrinterSheetControllerTest, TheHostPickerReloadsThePrinterStateEvenWhenCancelled) {
    open();
    // Another screen saved a printer while the picker was open.
    transport->saveSelectedPrinterName("Office Laser");
    // The fake picker chooses nothing, so the new name can reach the sheet only through the reload
    // that follows it.
    lumbrisk::testing::run(sheet->selectPrinterThroughHost());
    EXPECT_EQ(host->selectRequests, 1);
    EXPECT_EQ(sheet->selectedPrinterName(), std::optional<std::string>("Office Laser"));
}

// ---- Test print

TEST_F(PrinterSheetControllerTest, ADoublePressPrintsOneLayoutTestWithTheControlsSettings) {
    transport->saveSelectedPrinterName("POS-80");
    open();
    // Left unsaved: the printed page has to take the name from the draft, trimmed, and not from
    // the store.
    sheet->edit([](BillingPrinterSettings& s) { s.shopName = " City Stores "; });
    // Keeps the job unfinished, so that testingPrinter() can be seen as true and the second press
    // falls inside the first print. The prints are detached because run() would wait here for a
    // release() that comes only further down.
    spooler->blockWrites = true;
    detach(sheet->testPrint());
    lumbrisk::testing::spinEventLoop();
    EXPECT_TRUE(sheet->testingPrinter());
    detach(sheet->testPrint());
    spooler->release();
    ASSERT_TRUE(lumbrisk::testing::spinUntil([&] { return !sheet->testingPrinter(); }, 10s));

    const auto calls = spooler->calls();
    // One open call and, below, one message show that the second press was dropped and not queued.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "open POS-80"), 1);
    EXPECT_EQ(spooler->documentName(), "Lumbrisk Layout Test");
    const std::vector<std::uint8_t> bytes = spooler->received();
    const std::string printed(bytes.begin(), bytes.end());
    EXPECT_NE(printed.find("LUMBRISK CUSTOM PRINT TEST"), std::string::npos);
    EXPECT_NE(printed.find("Shop: City Stores"), std::string::npos);
    EXPECT_NE(printed.find("Date: 05 Mar 2026 14:07"), std::string::npos);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Nothing of the sheet was saved by the test print.
    EXPECT_EQ(host->handed.size(), 0u);
}

TEST_F(PrinterSheetControllerTest, TestPrintWithoutAPrinterSaysSo) {
    open();
    // Stopped before the spooler is reached, and with the busy flag down, so a later press is not
    // taken for a double one.
    lumbrisk::testing::run(sheet->testPrint());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Select a Windows printer first."});
    EXPECT_TRUE(spooler->calls().empty());
    EXPECT_FALSE(sheet->testingPrinter());
}

TEST_F(PrinterSheetControllerTest, AClosedSheetDropsALatePrintResult) {
    transport->saveSelectedPrinterName("POS-80");
    open();
    spooler->blockWrites = true;
    detach(sheet->testPrint());
    lumbrisk::testing::spinEventLoop();
    // Destroys the controller while its print is still held; the release afterwards lets the
    // result arrive with no sheet left to take it.
    sheet.reset();
    spooler->release();
    // No event marks a dropped result, so the loop runs for a fixed time in which a stray message
    // could show up.
    lumbrisk::testing::spinFor(300ms);
    EXPECT_TRUE(ui.messages.empty());
}

// ---- Save

TEST_F(PrinterSheetControllerTest, EstimateQrNeedsAValidUpiIdToSave) {
    open();
    sheet->edit([](BillingPrinterSettings& s) {
        s.qrOnEstimate = true;
        s.upiId = "not an id";
    });
    // The check comes before the host call: nothing is handed over, so no permission is asked
    // either.
    lumbrisk::testing::run(sheet->save());
    EXPECT_EQ(ui.messages,
              std::vector<std::string>{"Enter a valid UPI ID before enabling estimate QR."});
    EXPECT_TRUE(host->handed.empty());

    // With the QR off, a malformed id is saved, trimmed.
    sheet->edit([](BillingPrinterSettings& s) {
        s.qrOnEstimate = false;
        s.upiId = " not an id ";
    });
    // The new id differs from the held one, which makes this a protected change; with no answer
    // queued the fake would refuse it.
    host->permissionAnswers = {true};
    lumbrisk::testing::run(sheet->save());
    ASSERT_EQ(host->handed.size(), 1u);
    EXPECT_EQ(host->handed[0].upiId, "not an id");
    EXPECT_EQ(settings.store().getString("billingPrinterUpiId"), "not an id");
}

TEST_F(PrinterSheetControllerTest, ASavedValueComesBackTrimmedAndARefusedOneKeepsTheEdits) {
    open();
    sheet->edit([](BillingPrinterSettings& s) {
        s.footerText = "   ";
        s.payeeName = "";
        s.shopName = " City ";
    });
    host->permissionAnswers = {false};
    lumbrisk::testing::run(sheet->save());
    EXPECT_EQ(host->permissionRequests, 1);
    // After a refusal the draft keeps the raw text, spaces included, and no key is written.
    EXPECT_EQ(sheet->draft().fields().shopName, " City ");
    EXPECT_FALSE(settings.store().contains("billingPrinterShopName"));

    host->permissionAnswers = {true};
    // Once granted, the draft takes over the cleaned value, so the blank footer and payee show
    // their defaults on the sheet.
    lumbrisk::testing::run(sheet->save());
    EXPECT_EQ(sheet->draft().fields().shopName, "City");
    EXPECT_EQ(sheet->draft().fields().footerText, "Thank you");
    EXPECT_EQ(sheet->draft().fields().payeeName, "LUMBRISK");
    EXPECT_EQ(settings.store().getString("billingPrinterShopName"), "City");
}

TEST_F(PrinterSheetControllerTest, APaperChangeCarriesPendingEditsThroughTheProtectedCheck) {
    open();
    // Only the paper differs: no permission asked.
    lumbrisk::testing::run(sheet->choosePaperSize("80mm"));
    EXPECT_EQ(host->permissionRequests, 0);
    EXPECT_EQ(settings.store().getString("billingPrinterPaperSize"), "80mm");

    // A pending footer edit goes with the paper and needs the permission.
    sheet->edit([](BillingPrinterSettings& s) { s.footerText = "Visit again"; });
    host->permissionAnswers = {false};
    // compared() drops the paper from both sides, but the footer still differs. One permission is
    // asked for the pair, and its refusal keeps both out of the store.
    lumbrisk::testing::run(sheet->choosePaperSize("58mm"));
    EXPECT_EQ(host->permissionRequests, 1);
    EXPECT_EQ(host->handed.back().footerText, "Visit again");
    // Refused: the drop-down keeps the new paper, the store the old one.
    EXPECT_EQ(sheet->draft().fields().paperSize, "58mm");
    EXPECT_EQ(settings.store().getString("billingPrinterPaperSize"), "80mm");
}

// A live save that answers after the user has chosen again must not put its
// older value back on the sheet: Save would store the choice the user undid.
TEST_F(PrinterSheetControllerTest, ALateLiveSaveKeepsTheChoicesMadeMeanwhile) {
    open();
    // One answer for each of the two live saves, so that neither can be refused for want of one.
    host->permissionAnswers = {true, true};
    auto gate = std::make_unique<QObject>();
    host->answerGate = gate.get();
    // Stores thermalRaw and then waits on the gate. Detached, because its answer comes only when
    // the gate is destroyed below.
    detach(sheet->choosePrintMode("thermalRaw"));
    lumbrisk::testing::spinEventLoop();
    // The first save holds its own copy of the pointer, so clearing it here lets the paper save
    // answer without waiting.
    host->answerGate = nullptr;
    lumbrisk::testing::run(sheet->choosePaperSize("80mm"));
    EXPECT_EQ(host->saves, 2);

    gate.reset();  // the first save answers only now
    lumbrisk::testing::spinEventLoop();
    lumbrisk::testing::spinEventLoop();
    EXPECT_EQ(sheet->draft().fields().paperSize, "80mm");
    EXPECT_EQ(sheet->draft().fields().windowsPrintMode, "thermalRaw");

    // Save writes the whole draft, so an older value put back by the late answer would show up in
    // the store here.
    lumbrisk::testing::run(sheet->save());
    EXPECT_EQ(settings.store().getString("billingPrinterPaperSize"), "80mm");
    EXPECT_EQ(settings.store().getString("billingPrinterWindowsPrintMode"), "thermalRaw");
}

TEST_F(PrinterSheetControllerTest, ARecordWithBlankDefaultsAsksOnTheFirstSave) {
    BillingPrinterSettings record = BillingPrinterSettings::defaults();
    record.footerText = "";
    record.designerReceiptTemplate80mm = " ";
    open(record);
    EXPECT_EQ(sheet->draft().fields().designerReceiptTemplate80mm,
              BillingPrintDesignTemplate::defaultBillJsonForPaperSize("80mm"));
    host->permissionAnswers = {true};
    // Nothing was edited, yet the draft has a design and a footer where the held record, trimmed,
    // has empty texts. compared() therefore finds a difference, and one permission is asked.
    lumbrisk::testing::run(sheet->save());
    EXPECT_EQ(host->permissionRequests, 1);
    EXPECT_EQ(settings.store().getString("billingPrinterDesignerReceiptTemplate80mm"),
              BillingPrintDesignTemplate::defaultBillJsonForPaperSize("80mm"));
}

// ---- Logo

class PrinterSheetLogoTest : public PrinterSheetControllerTest {
protected:
    // The format is given outright, so the content is a real PNG whatever the name says.
    std::string writeImage(const std::string& name) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::black);
        const QString path = files.filePath(QString::fromStdString(name));
        image.save(path, "PNG");
        return path.toStdString();
    }
    std::string writeText(const std::string& name, const std::string& text) {
        const std::string path = files.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path) << text;
        return path;
    }
    std::string folderNamed(const std::string& name) {
        const std::string path = files.filePath(QString::fromStdString(name)).toStdString();
        std::filesystem::create_directories(path);
        return path;
    }
    // Not created by the fixture, so its existence tells whether a pick got as far as copying.
    std::filesystem::path assets() const { return supportPath() / "print-assets"; }

    // Source files live apart from the support folder, so a copy in assets() cannot be mistaken
    // for its source.
    QTemporaryDir files;
};

TEST_F(PrinterSheetLogoTest, AChosenImageIsCopiedIntoThePrintAssetsFolder) {
    open();
    // The path is trimmed before use. The copy has a fixed name and keeps only the extension, in
    // lower case: LOGO.PNG becomes bill-logo.png.
    ui.logoFile = "  " + writeImage("LOGO.PNG") + "  ";
    lumbrisk::testing::run(sheet->pickLogo());
    const std::filesystem::path copy = assets() / "bill-logo.png";
    EXPECT_TRUE(std::filesystem::is_regular_file(copy));
    EXPECT_EQ(sheet->draft().fields().logoPath, copy.string());
    EXPECT_TRUE(sheet->draft().fields().logoEnabled);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Print logo selected."});

    // Clearing keeps the copied file.
    sheet->clearLogo();
    EXPECT_EQ(sheet->draft().fields().logoPath, "");
    EXPECT_FALSE(sheet->draft().fields().logoEnabled);
    EXPECT_TRUE(std::filesystem::exists(copy));
}

TEST_F(PrinterSheetLogoTest, RefusedChoicesLeaveTheLogoAsItWas) {
    BillingPrinterSettings record = BillingPrinterSettings::defaults();
    record.logoPath = "/earlier/bill-logo.png";
    open(record);
    const std::string pipe = files.filePath("camera.png").toStdString();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string file;
        std::string message;
    };
    const std::vector<Case> cases = {
        {writeText("logo.gif", "GIF89a"), "Choose a PNG, JPG, JPEG, or BMP logo."},
        {writeText("logo.", "x"), "Choose a PNG, JPG, JPEG, or BMP logo."},
        // Named like an image, but not one.
        {writeText("notes.png", "plain text"), "Choose a PNG, JPG, JPEG, or BMP logo."},
        {files.filePath("missing.png").toStdString(), "Selected logo file was not found."},
        // A named pipe is never opened (the copy would wait on it for ever);
        // it and a folder are refused as the other pickers refuse them.
        {pipe, "Logo file must be a regular file, not a folder or a device."},
        {folderNamed("album.png"), "Logo file must be a regular file, not a folder or a device."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so that the comparison below sees the message of this pick alone.
        ui.messages.clear();
        ui.logoFile = c.file;
        lumbrisk::testing::run(sheet->pickLogo());
        EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(sheet->draft().fields().logoPath, "/earlier/bill-logo.png");
    }
    // Not even the folder was made: the refusals came before any copying was prepared.
    EXPECT_FALSE(std::filesystem::exists(assets()));

    // A cancelled or blank choice says nothing.
    ui.messages.clear();
    ui.logoFile = std::nullopt;
    lumbrisk::testing::run(sheet->pickLogo());
    ui.logoFile = "  ";
    lumbrisk::testing::run(sheet->pickLogo());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PrinterSheetLogoTest, AFailedCopyIsReported) {
    open();
    // A file where the assets folder should be.
    std::ofstream(assets().string()) << "in the way";
    // A valid picture, and only the last extension counts, so the pick passes the checks and fails
    // at the copy.
    ui.logoFile = writeImage("shop.jpg.png");
    lumbrisk::testing::run(sheet->pickLogo());
    ASSERT_EQ(ui.messages.size(), 1u);
    // rfind with position 0 tests how the text begins; what follows the colon is not compared.
    EXPECT_EQ(ui.messages[0].rfind("Logo could not be saved: ", 0), 0u);
    EXPECT_EQ(sheet->draft().fields().logoPath, "");
}

// ---- Reset, scanner

TEST_F(PrinterSheetControllerTest, ResetWorksOnTheSheetOnly) {
    BillingPrinterSettings record = BillingPrinterSettings::defaults();
    record.footerText = "Bye";
    record.templateStyle = "classic";
    open(record);
    // Puts the layout back in the draft and hands nothing to the host, so the stored values stay
    // until the user saves.
    sheet->resetLayout();
    EXPECT_EQ(sheet->draft().fields().footerText, "Thank you");
    EXPECT_EQ(sheet->draft().fields().templateStyle, "compact");
    EXPECT_TRUE(host->handed.empty());
}

TEST_F(PrinterSheetControllerTest, ScannerCheck) {
    open();
    EXPECT_EQ(sheet->scannerStatus(), PrinterSettingsSheetController::kScannerHint);
    EXPECT_TRUE(sheet->scannerSubmitted(" 8901234567890 "));
    EXPECT_EQ(sheet->lastScannedBarcode(), "8901234567890");
    EXPECT_EQ(sheet->scannerStatus(),
              "Scan received. Enter/CR suffix is working for fast billing.");

    // An empty submit keeps the last code.
    EXPECT_FALSE(sheet->scannerSubmitted("  "));
    EXPECT_EQ(sheet->lastScannedBarcode(), "8901234567890");
    EXPECT_EQ(sheet->scannerStatus(), "No barcode received. Check scanner power/pairing.");
    EXPECT_EQ(
        PrinterSheetRules::scannerStatusLine(sheet->lastScannedBarcode(), sheet->scannerStatus()),
        "Last scan: 8901234567890. No barcode received. Check scanner power/pairing.");

    // Stored at once, without waiting for Save.
    lumbrisk::testing::run(sheet->chooseScannerSuffix("none"));
    EXPECT_EQ(sheet->scannerSuffix(), "none");
    EXPECT_EQ(settings.store().getString("pcBarcodeScannerSuffix"), "none");
}

// ---- Designers

TEST_F(PrinterSheetControllerTest, AnAcceptedDesignIsMarkedAndStoredForTheCurrentPaperOnly) {
    BillingPrinterSettings record = BillingPrinterSettings::defaults();
    record.paperSize = "80mm";
    open(record);
    // Taken before the designer opens, to show further down that an 80 mm design leaves the 58 mm
    // one alone.
    const std::string kot58 = sheet->draft().fields().kotTemplate58mm;
    // Carries no windowsDesignerEnabled mark, so the true found in the store must have been set
    // when the design was accepted.
    ui.designResult = R"({"pageWidth": 576, "pageHeight": 400, "elements": [{"type": "text"}]})";
    host->permissionAnswers = {true};
    lumbrisk::testing::run(sheet->openDesigner(DesignTemplateKind::Kot));

    ASSERT_EQ(ui.designerOpened.size(), 1u);
    EXPECT_EQ(ui.designerOpened[0].second,
              BillingPrintDesignTemplate::defaultKotJsonForPaperSize("80mm"));
    EXPECT_EQ(ui.designerPaper, "80mm");
    const Json stored = BillingPrintDesignTemplate::decode(
        settings.store().getString("billingPrinterKotTemplate80mm").value_or(""));
    EXPECT_EQ(stored["windowsDesignerEnabled"], true);
    EXPECT_EQ(stored["elements"].size(), 1u);
    // The key without a paper suffix belongs to the 58 mm design.
    EXPECT_EQ(settings.store().getString("billingPrinterKotTemplate"), kot58);

    // Left without saving: nothing changes.
    ui.designResult = std::nullopt;
    const std::size_t handed = host->handed.size();
    lumbrisk::testing::run(sheet->openDesigner(DesignTemplateKind::Kot));
    EXPECT_EQ(host->handed.size(), handed);
}

TEST_F(PrinterSheetControllerTest, TheStockChooserSwitchesTheMarkWithoutTheDesigner) {
    BillingPrinterSettings record = BillingPrinterSettings::defaults();
    record.windowsPrintMode = "auto";
    // Starts with the mark set, so the choices below can turn it off and on again while the single
    // stockTable element has to survive.
    const std::string design = BillingPrintDesignTemplate::enableWindowsDesigner(
        R"({"pageWidth": 384, "pageHeight": 500, "elements": [{"type": "stockTable"}]})");
    record.stockReportTemplate58mm = design;
    open(record);
    // Each switch of the mark changes the template text and so needs a permission. None is queued
    // for the two later openings, which return no design.
    host->permissionAnswers = {true, true};

    ui.stockChoice = StockLayoutChoice::appDefault;
    lumbrisk::testing::run(sheet->openDesigner(DesignTemplateKind::StockReport));
    EXPECT_TRUE(ui.designerOpened.empty());
    // Only the mark is turned off. The element is still there, which is what lets savedDesign
    // bring the design back.
    Json held = BillingPrintDesignTemplate::decode(sheet->draft().fields().stockReportTemplate58mm);
    EXPECT_EQ(held["windowsDesignerEnabled"], false);
    EXPECT_EQ(held["elements"].size(), 1u);

    ui.stockChoice = StockLayoutChoice::savedDesign;
    lumbrisk::testing::run(sheet->openDesigner(DesignTemplateKind::StockReport));
    held = BillingPrintDesignTemplate::decode(sheet->draft().fields().stockReportTemplate58mm);
    EXPECT_EQ(held["windowsDesignerEnabled"], true);
    EXPECT_EQ(settings.store().getString("billingPrinterStockReportTemplate"),
              sheet->draft().fields().stockReportTemplate58mm);

    // "Start from app default layout" opens the built-in one; leaving keeps the design.
    ui.stockChoice = StockLayoutChoice::newDesign;
    lumbrisk::testing::run(sheet->openDesigner(DesignTemplateKind::StockReport));
    ASSERT_EQ(ui.designerOpened.size(), 1u);
    EXPECT_EQ(ui.designerOpened[0].second,
              BillingPrintDesignTemplate::defaultStockReportJsonForPaperSize("58mm"));
    EXPECT_EQ(BillingPrintDesignTemplate::decode(
                  sheet->draft().fields().stockReportTemplate58mm)["elements"]
                  .size(),
              1u);

    // "Edit custom design" opens the saved design.
    ui.stockChoice = StockLayoutChoice::editDesign;
    lumbrisk::testing::run(sheet->openDesigner(DesignTemplateKind::StockReport));
    ASSERT_EQ(ui.designerOpened.size(), 2u);
    EXPECT_EQ(ui.designerOpened[1].second, sheet->draft().fields().stockReportTemplate58mm);
}

}  // namespace
}  // namespace lumbrisk
