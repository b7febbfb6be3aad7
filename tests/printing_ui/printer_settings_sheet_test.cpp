/*
 * Drives the printer settings sheet through its real widgets, found by object name, against a
 * print service with a fake spooler and a printer list the test can hold back. The fixture builds
 * the service, open() puts a sheet on it, and finishLoading() releases the list and runs the event
 * loop until the controller has it. The last tests but one open the sheet through its modal dialog
 * instead. Signals that Qt sends only for user input are emitted by hand after a value is set.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/clock.h"
#include "core/timestamp.h"
#include "printing/service/windows_print_service.h"
#include "printing_ui/views/printer_settings_sheet.h"
#include "ui/widgets/theme.h"

#include "printing/print_service_test_support.h"
#include "printing/printing_test_support.h"
#include "support/event_loop.h"
#include "support/small_screen.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;

// Owns all that the sheet points to: it receives the service and the clock as raw pointers, and
// the service gets the settings store the same way.
class PrinterSettingsSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        applyTheme(*qApp, true);
        WindowsPrintService::Config config;
        config.spooler = std::make_shared<testing::FakeSpooler>();
        config.settings = &settings.store();
        // Waits for the test to set the flag, which keeps the sheet in its loading state for as
        // long as a check needs. The flag is captured as a shared pointer because this call may
        // still be running when the fixture is gone, and the five second limit stops a test that
        // never releases it from hanging.
        config.printerLister = [release = listed](std::string&) {
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (!*release && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(5ms);
            }
            // The names are out of alphabetical order on purpose of the check below, which expects
            // "Office Laser" first.
            return std::optional<std::vector<std::string>>({"POS-80", "Office Laser"});
        };
        transport = std::make_unique<WindowsPrintService>(config);
    }

    using Save = std::function<QCoro::Task<bool>(BillingPrinterSettings)>;

    // Without a save function the host answers false, meaning nothing was stored; tests about
    // saving pass their own.
    void open(BillingPrinterSettings record = BillingPrinterSettings::defaults(), Save save = {}) {
        PrinterSettingsSheetSetup setup;
        setup.settings = std::move(record);
        setup.host.selectPrinter = []() -> QCoro::Task<void> { co_return; };
        setup.host.saveSettings =
            save ? std::move(save)
                 : [](BillingPrinterSettings) -> QCoro::Task<bool> { co_return false; };
        setup.transport = transport.get();
        setup.clock = &clock;
        setup.applicationSupport = support.path().toStdString();
        sheet = std::make_unique<PrinterSettingsSheet>(std::move(setup));
        sheet->resize(960, 720);
        sheet->show();
    }

    // The setup the dashboard hands the sheet's dialog: saves succeed.
    PrinterSettingsSheetSetup dialogSetup() {
        PrinterSettingsSheetSetup setup;
        setup.host.selectPrinter = []() -> QCoro::Task<void> { co_return; };
        setup.host.saveSettings = [](BillingPrinterSettings) -> QCoro::Task<bool> {
            co_return true;
        };
        setup.transport = transport.get();
        setup.clock = &clock;
        setup.applicationSupport = support.path().toStdString();
        return setup;
    }

    // ASSERT macros return from the current function and so need a void one. A timeout here ends
    // this helper, not the test that called it.
    void finishLoading() {
        *listed = true;
        ASSERT_TRUE(lumbrisk::testing::spinUntil(
            [&] { return !sheet->controller().loadingPrinters(); }, 5s));
    }

    template <typename T>
    T* find(const char* name) {
        // A function that returns a value cannot use ASSERT, so a missing widget is recorded under
        // its name and null is returned.
        T* widget = sheet->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so it
    // is emitted here to reach handlers that listen for it.
    static void choose(QComboBox* combo, const QString& value) {
        const int index = combo->findData(value);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Members are destroyed in reverse order: the sheet goes first, then the service it uses, then
    // the clock and the settings store. Moving the sheet or the service up would leave raw
    // pointers to destroyed objects.
    std::shared_ptr<std::atomic<bool>> listed = std::make_shared<std::atomic<bool>>(false);
    TempSettings settings;
    QTemporaryDir support;
    ManualClock clock{Timestamp::local(2026, 3, 5, 14, 7).micros()};
    std::unique_ptr<WindowsPrintService> transport;
    std::unique_ptr<PrinterSettingsSheet> sheet;
};

// The stored name differs from the listed "POS-80" only in case. It still counts as ready, and the
// sheet keeps showing the stored spelling. The combo has one entry more than the two listed
// printers.
TEST_F(PrinterSettingsSheetTest, PrinterStatusWhileLoadingAndAfter) {
    transport->saveSelectedPrinterName("pos-80");
    open();
    // The lister is still waiting for the flag, so the loading state holds steady while these
    // three checks run.
    lumbrisk::testing::spinEventLoop();
    EXPECT_EQ(find<QLabel>("printerStatus")->text(), "Checking printers...");
    EXPECT_FALSE(find<QComboBox>("installedPrinterCombo")->isEnabled());
    EXPECT_FALSE(find<QToolButton>("refreshPrintersButton")->isEnabled());
    finishLoading();
    EXPECT_EQ(find<QLabel>("printerStatus")->text(), "Ready");
    EXPECT_EQ(find<QLabel>("printerName")->text(), "pos-80");
    auto* combo = find<QComboBox>("installedPrinterCombo");
    EXPECT_TRUE(combo->isEnabled());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Office Laser");
    EXPECT_EQ(combo->currentText(), "pos-80");
}

TEST_F(PrinterSettingsSheetTest, TheReceiptStyleShowsItsEditorAndMovesTheEngine) {
    open();
    finishLoading();
    auto* style = find<QComboBox>("receiptTemplateCombo");
    auto* engine = find<QComboBox>("printEngineCombo");
    EXPECT_EQ(engine->currentText(), "Recommended - automatic print layout");
    EXPECT_FALSE(find<QWidget>("customTemplateField")->isVisible());
    EXPECT_FALSE(find<QWidget>("billDesignerBox")->isVisible());

    // The style moves the engine too. The recommended engine prints even the detailed style as
    // compact, as the layout tests show, so another engine must be chosen for a style to take
    // effect.
    choose(style, "custom");
    EXPECT_TRUE(find<QWidget>("customTemplateField")->isVisible());
    EXPECT_EQ(engine->currentText(), "Legacy Auto - retain existing layout");

    choose(style, "designer");
    EXPECT_FALSE(find<QWidget>("customTemplateField")->isVisible());
    EXPECT_TRUE(find<QWidget>("billDesignerBox")->isVisible());
    EXPECT_EQ(engine->currentText(), "Custom designer / Windows graphics");
    EXPECT_TRUE(find<QLabel>("templatePreview")->text().startsWith("Visual bill template\n"));
    // No designer was handed in, so its buttons wait.
    EXPECT_FALSE(find<QPushButton>("openDesigner_kot")->isEnabled());
}

// Each edit must show at once in the summary or the previews, without saving.
TEST_F(PrinterSettingsSheetTest, TypingAndSwitchesFollowInThePreviews) {
    BillingPrinterSettings record = BillingPrinterSettings::defaults();
    record.thermalLeftOffsetChars = 5;
    open(record);
    finishLoading();
    // An offset the list does not offer shows no selection but stays.
    EXPECT_EQ(find<QComboBox>("thermalOffsetCombo")->currentIndex(), -1);
    EXPECT_TRUE(find<QLabel>("layoutSummary")->text().contains("| offset 5 |"));

    auto* footer = find<QLineEdit>("footerField");
    // setText does not send textEdited, so the signal is emitted to make the change count as
    // typing. The UPI field below needs the same.
    footer->setText("Visit again");
    emit footer->textEdited(footer->text());
    EXPECT_TRUE(find<QLabel>("layoutSummary")->text().endsWith("| Visit again"));
    EXPECT_TRUE(find<QLabel>("templatePreview")->text().endsWith("\nVisit again"));

    find<QPushButton>("chip_showPaymentStatus")->click();
    EXPECT_FALSE(find<QLabel>("templatePreview")->text().contains("PAID CASH"));

    auto* upi = find<QLineEdit>("upiField");
    upi->setText("shop@okaxis");
    emit upi->textEdited(upi->text());
    // The address is percent-encoded in the link, which turns the @ into %40.
    EXPECT_TRUE(find<QLabel>("upiLinkPreview")->text().startsWith("upi://pay?pa=shop%40okaxis&"));

    // No logo: the switch waits for one.
    EXPECT_FALSE(find<QCheckBox>("logoSwitch")->isEnabled());
    EXPECT_EQ(find<QLabel>("logoName")->text(), "No custom bill logo selected");
    EXPECT_FALSE(find<QPushButton>("clearLogoButton")->isEnabled());
}

TEST_F(PrinterSettingsSheetTest, ScannerCheckAndStoredSuffix) {
    // Stored before open(), so that the sheet finds it when it loads its settings.
    settings.store().setString("pcBarcodeScannerSuffix", "serial");
    open();
    finishLoading();
    // A suffix the list does not know shows no selection.
    EXPECT_EQ(find<QComboBox>("scannerSuffixCombo")->currentIndex(), -1);
    auto* field = find<QLineEdit>("scannerTestField");
    // A scanner types the code and ends with Enter, which returnPressed stands for here. The field
    // is then emptied for the next scan.
    field->setText("8901234567890");
    emit field->returnPressed();
    EXPECT_EQ(field->text(), "");
    // The check runs on the field that was just emptied, so it reports that nothing arrived but
    // still names the last scan.
    find<QPushButton>("scannerCheckButton")->click();
    EXPECT_EQ(find<QLabel>("scannerStatus")->text(),
              "Last scan: 8901234567890. No barcode received. Check scanner power/pairing.");
}

TEST_F(PrinterSettingsSheetTest, AHostThatCannotStoreIsReportedOnTheSheet) {
    open(BillingPrinterSettings::defaults(), [](BillingPrinterSettings) -> QCoro::Task<bool> {
        // The co_return below is never reached, but it makes the lambda a coroutine. The exception
        // then travels through the awaited task; without it, the call itself would throw.
        throw std::runtime_error("Settings could not be written.");
        co_return false;
    });
    finishLoading();
    find<QPushButton>("savePrinterSettingsButton")->click();
    QLabel* message = nullptr;
    // The sheet has no parent, so window() is the sheet itself. The message appears only once the
    // event loop has run the failed save, hence the wait.
    ASSERT_TRUE(lumbrisk::testing::spinUntil(
        [&] { return (message = sheet->window()->findChild<QLabel*>("snackBar")) != nullptr; },
        5s));
    EXPECT_EQ(message->text(), "Settings could not be written.");
}

// The order matters: the sheet must be destroyed while the list is still held back, and only then
// is the list released. The loop then runs for 200 ms, far longer than the lister's 5 ms polling
// step, so the late result arrives with no sheet to take it. The test passes if nothing touches
// the destroyed sheet.
TEST_F(PrinterSettingsSheetTest, ClosingWhileThePrintersLoadDropsTheLateList) {
    open();
    lumbrisk::testing::spinEventLoop();
    ASSERT_TRUE(sheet->controller().loadingPrinters());
    sheet.reset();
    *listed = true;
    lumbrisk::testing::spinFor(200ms);
    SUCCEED();
}

TEST_F(PrinterSettingsSheetTest, OpensAsAModalSheetThatEndsWhenClosed) {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    PrinterSettingsSheetSetup setup = dialogSetup();
    bool closed = false;
    // The coroutine reaches its captures through the lambda object, so the lambda has a name and
    // outlives the run. The closed flag is set only after the awaited dialog has ended.
    auto opening = [&]() -> QCoro::Task<void> {
        co_await openPrinterSettingsSheet(&window, std::move(setup));
        closed = true;
    };
    auto running = opening();
    lumbrisk::testing::spinEventLoop();
    auto* dialog = window.findChild<QDialog*>("printerSettingsDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog takes 92 percent of the window height, in whole pixels: 720 * 92 / 100 = 662.
    EXPECT_EQ(dialog->height(), 720 * 92 / 100);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Printer Settings");
    auto* close = dialog->findChild<QToolButton*>("closePrinterSettingsButton");
    EXPECT_EQ(close->toolTip(), "Close");
    *listed = true;
    close->click();
    ASSERT_TRUE(lumbrisk::testing::spinUntil([&] { return closed; }, 30s));
    // Widgets removed with deleteLater stay until their deferred delete event is handled, so those
    // events are sent now, before the check that the dialog is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<QDialog*>("printerSettingsDialog"), nullptr);
}

// On a small counter screen the sheet scrolls inside a dialog that fits,
// its close button in view.
TEST_F(PrinterSettingsSheetTest, FitsASmallScreen) {
    QWidget window;
    window.resize(1024, 560);
    window.show();
    PrinterSettingsSheetSetup setup = dialogSetup();
    // The task is kept and polled with isReady() after the dialog is rejected, so the test ends
    // only when the opening coroutine has finished.
    auto running = openPrinterSettingsSheet(&window, std::move(setup));
    lumbrisk::testing::spinEventLoop();
    auto* dialog = window.findChild<QDialog*>("printerSettingsDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(lumbrisk::testing::fitsSmallScreen(
        dialog, {dialog->findChild<QToolButton*>("closePrinterSettingsButton")}));
    *listed = true;
    dialog->reject();
    ASSERT_TRUE(lumbrisk::testing::spinUntil([&] { return running.isReady(); }, 30s));
}

// Draws the sheet as a shop sees it; LUMBRISK_SHEET_PNG names a file to keep
// the picture in (left out under CTest).
TEST_F(PrinterSettingsSheetTest, RendersAtAWindowSize) {
    transport->saveSelectedPrinterName("POS-80");
    BillingPrinterSettings record = BillingPrinterSettings::defaults();
    record.shopName = "City Stores";
    record.templateStyle = "classic";
    // The classic style needs an engine other than the recommended one, which would print the
    // compact style.
    record.windowsPrintMode = "auto";
    open(record);
    finishLoading();
    sheet->resize(1000, 720);
    lumbrisk::testing::spinEventLoop();
    auto* scroll = find<QScrollArea>("printerSettingsScroll");
    QWidget* content = scroll->widget();
    EXPECT_GT(content->height(), 720);
    // The first picture shows only what fits in the window, the second the full scrolled content,
    // including the part below the visible edge.
    const QPixmap top = sheet->grab();
    const QPixmap whole = content->grab();
    EXPECT_FALSE(top.isNull());
    EXPECT_EQ(whole.width(), content->width());
    // Without the variable no file is written. The endings are added to the whole value, so "out"
    // gives "out-top.png" and "out-whole.png".
    if (const char* path = std::getenv("LUMBRISK_SHEET_PNG")) {
        top.save(QString::fromUtf8(path) + "-top.png");
        whole.save(QString::fromUtf8(path) + "-whole.png");
    }
}

}  // namespace
}  // namespace lumbrisk
