/*
 * Checks which printer changes need the admin PIN and what is stored when it is refused. Tests
 * seed the settings, open the dashboard with a scripted PIN prompt, call the printer functions
 * with the screen's context, and compare the controller's settings with those read back from
 * storage. The last test opens the printer sheet by its keyboard shortcut.
 */
#include <QLabel>
#include <QPushButton>

#include "dashboard/kit/shell_context.h"
#include "dashboard/views/dashboard_printer_host.h"
#include "dashboard_screen_support.h"
#include "printing/service/billing_printer_settings_store.h"
#include "printing/service/printer_service.h"

namespace lumbrisk::testing {
namespace {

// Gives an empty string when no snack bar exists, so a missing message fails the comparison
// instead of crashing the test.
QString snackText(QWidget* screen) {
    auto* snack = screen->window()->findChild<QLabel*>("snackBar");
    return snack ? snack->text() : QString();
}

// Billing Mode with the admin on and a PIN prompt that answers `answer`,
// recording each reason it was asked for.
BillingDashboardOptions pinAnswering(bool answer, std::vector<std::string>& reasons) {
    BillingDashboardOptions options;
    // The reasons are written through a reference, so the vector must still exist when a PIN is
    // asked for. No PIN is compared here: the fixed answer decides.
    options.dialogs.askAdminPin = [&reasons, answer](QWidget*,
                                                     AdminPinRequest request) -> QCoro::Task<bool> {
        reasons.push_back(request.reason);
        co_return answer;
    };
    return options;
}

TEST_F(DashboardScreenTest, PrinterSaveOfThePaperSizeAloneNeedsNoPin) {
    seedSettings(R"({"billingAdminEnabled":true,"billingAdminPin":"1234"})");
    std::vector<std::string> reasons;
    // The prompt would refuse, so a successful save shows that it was not needed.
    BillingDashboardScreen& screen = open(1280, pinAnswering(false, reasons));
    // Starts from the current settings, so the paper size is the one difference the save can see.
    BillingPrinterSettings next = controller().printerSettings();
    next.paperSize = "80mm";
    EXPECT_TRUE(run(saveDashboardPrinterSettings(screen.context(), next)));
    EXPECT_TRUE(reasons.empty());
    EXPECT_EQ(controller().printerSettings().paperSize, "80mm");
    // Read from storage again, because the controller's copy alone would not prove that the value
    // was saved.
    EXPECT_EQ(loadBillingPrinterSettings(app().settings, std::nullopt).paperSize, "80mm");
    EXPECT_EQ(snackText(&screen), "Printer settings saved");

    // Saving the same value again stores it without a prompt.
    EXPECT_TRUE(run(saveDashboardPrinterSettings(screen.context(), next)));
    EXPECT_TRUE(reasons.empty());
}

TEST_F(DashboardScreenTest, PrinterSaveOfTheFooterAsksThePinAndARefusalStoresNothing) {
    seedSettings(R"({"billingAdminEnabled":true,"billingAdminPin":"1234"})");
    std::vector<std::string> reasons;
    BillingDashboardScreen& screen = open(1280, pinAnswering(false, reasons));
    BillingPrinterSettings next = controller().printerSettings();
    const std::string footer = next.footerText;
    next.footerText = "Visit again";
    EXPECT_FALSE(run(saveDashboardPrinterSettings(screen.context(), next)));
    // The prompt came once and with the reason the user is shown.
    EXPECT_EQ(reasons, (std::vector<std::string>{"change protected printer settings"}));
    EXPECT_EQ(controller().printerSettings().footerText, footer);
    // The refusal must leave both the controller's copy and the stored value at the old footer.
    EXPECT_EQ(loadBillingPrinterSettings(app().settings, std::nullopt).footerText, footer);
}

TEST_F(DashboardScreenTest, PrinterSaveOfTheFooterStoresItOnceThePinIsGiven) {
    seedSettings(R"({"billingAdminEnabled":true,"billingAdminPin":"1234"})");
    std::vector<std::string> reasons;
    BillingDashboardScreen& screen = open(1280, pinAnswering(true, reasons));
    BillingPrinterSettings next = controller().printerSettings();
    next.footerText = "Visit again";
    EXPECT_TRUE(run(saveDashboardPrinterSettings(screen.context(), next)));
    // One prompt covers the whole save.
    EXPECT_EQ(reasons.size(), 1u);
    EXPECT_EQ(controller().printerSettings().footerText, "Visit again");
}

TEST_F(DashboardScreenTest, PrinterChoiceRefusedLeavesThePrinterUnchanged) {
    // The staff permissions are a JSON text stored as a string inside the settings JSON, hence the
    // escaped quotes. With selectPrinter false, choosing a printer asks for the PIN.
    seedSettings(R"({"billingAdminEnabled":true,"billingAdminPin":"1234",)"
                 R"("billingStaffPermissions":"{\"selectPrinter\":false}"})");
    std::vector<std::string> reasons;
    BillingDashboardScreen& screen = open(1280, pinAnswering(false, reasons));
    run(selectDashboardPrinter(screen.context()));
    EXPECT_EQ(reasons, (std::vector<std::string>{"select printer"}));
    EXPECT_FALSE(app().printer.selectedPrinter());
    // Waits a short while for the dialog, since one that opened late would be missed by an
    // immediate look.
    EXPECT_EQ(waitForDialog("selectPrinterDialog", 200), nullptr);
}

TEST_F(DashboardScreenTest, ToolsPrinterEntryOpensTheSettingsSheet) {
    BillingDashboardOptions options;
    // The shortcut works through the tools list, so the tools have to be handed over before the
    // screen opens.
    options.tools = dashboardTools();
    BillingDashboardScreen& screen = open(1280, std::move(options));
    QTest::keyClick(&screen, Qt::Key_P, Qt::ControlModifier);
    QDialog* sheet = waitForDialog("printerSettingsDialog");
    ASSERT_NE(sheet, nullptr);
    // Closes the sheet and lets the event loop finish that before the fixture is taken down.
    sheet->reject();
    spinEventLoop();
}

}  // namespace
}  // namespace lumbrisk::testing
