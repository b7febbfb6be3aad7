#pragma once

#include <QCoro/QCoroTask>

#include "printing/core/billing_printer_settings.h"
#include "printing_ui/views/receipt_designer_launcher.h"

namespace lumbrisk {

struct ShellContext;

// Billing Mode's printer settings: the sheet over the screen, the printer
// choice and the guarded save behind it. Each operation may outlive the
// screen: it reads the context only while the screen is still there.

// Shows the printer settings sheet on the dashboard's settings and
// completes once it is closed. `designer` serves its "Open Designer"
// buttons.
QCoro::Task<void> openDashboardPrinterSettings(ShellContext& context,
                                               ReceiptDesignerLauncher designer);

// Asks for `selectPrinter`, then lets the user pick the Windows printer and
// redraws the dashboard. Never fails.
QCoro::Task<void> selectDashboardPrinter(ShellContext& context);

// Stores `settings` when allowed: a change beyond the paper size asks for
// `editPrinterDetails` first. True once stored and the dashboard holds the
// value ("Printer settings saved"); false when refused or the write failed
// (nothing stored, the dashboard's settings unchanged).
QCoro::Task<bool> saveDashboardPrinterSettings(ShellContext& context,
                                               BillingPrinterSettings settings);

}  // namespace lumbrisk
