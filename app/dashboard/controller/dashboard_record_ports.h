#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "core/timestamp.h"
#include "dashboard/core/dashboard_record_rules.h"
#include "printing/core/billing_print_profile.h"
#include "printing/core/billing_print_rows.h"
#include "store/records/billing_party.h"
#include "store/records/billing_stock_records.h"

namespace lumbrisk {

class PrintCallerContext;
class PrinterService;

// What a record commit answers its page. Every message the user must see
// has already been shown through the dashboard's screen port (overlay
// message or snack bar) when the result arrives; `message` repeats it so a
// page can keep it inside its own dialog. A page shows nothing again.
struct DashboardCommitResult {
    enum class Outcome {
        stored,         // committed
        alreadyStored,  // the same submission was stored before; nothing written
        refused,        // a gate, a rule or the user said no; nothing written
        busy,           // a save of the same kind is running; nothing shown
        failed,         // the commit itself failed (conflict, write error)
    };
    Outcome outcome = Outcome::refused;
    std::string message;

    bool ok() const { return outcome == Outcome::stored || outcome == Outcome::alreadyStored; }

    static DashboardCommitResult stored() { return {Outcome::stored, {}}; }
    static DashboardCommitResult alreadyStored() { return {Outcome::alreadyStored, {}}; }
    static DashboardCommitResult refused(std::string message = {}) {
        return {Outcome::refused, std::move(message)};
    }
    static DashboardCommitResult busy() { return {Outcome::busy, {}}; }
    static DashboardCommitResult failed(std::string message) {
        return {Outcome::failed, std::move(message)};
    }
};

// The dialogs of the party and collection flows. Each answers nothing when
// it is cancelled or its screen goes.
class DashboardRecordDialogs {
public:
    virtual ~DashboardRecordDialogs() = default;
    // "Request Party Deletion": the manager's name and the reason.
    virtual QCoro::Task<std::optional<BillingPartyDeletionRequest>> askPartyDeletionRequest(
        BillingParty party) = 0;
    // "Collect borrower payment": one of the borrowers owing money.
    virtual QCoro::Task<std::optional<BorrowerCollectionOption>> pickBorrowerForCollection(
        std::vector<BorrowerCollectionOption> options) = 0;
    // The collection of a borrower, dated `date`, checked against the
    // outstanding amount.
    virtual QCoro::Task<std::optional<BillingCollection>> askCollection(BillingParty borrower,
                                                                        double outstanding,
                                                                        Timestamp date) = 0;
};

// The transfer slip print of the transfer actions.
class DashboardGtcPrinter {
public:
    virtual ~DashboardGtcPrinter() = default;
    // The selected printer's name, when one is known.
    virtual std::optional<std::string> selectedPrinterName() const = 0;
    // Under the blocking print progress showing `progressText`: checks the
    // printer (telling the user when there is none) and prints the slip.
    // True when printed; never throws.
    virtual QCoro::Task<bool> printGtcSlip(std::string progressText,
                                           std::optional<BillingPrintProfile> profile,
                                           std::vector<BillingGtcStockPrintRow> rows,
                                           std::string title, BillingGtcTransfer transfer,
                                           std::optional<std::string> footer) = 0;
};

// Usage events beside the milestones; sent without waiting, never failing.
class DashboardUsageEvents {
public:
    virtual ~DashboardUsageEvents() = default;
    virtual void track(std::string eventName, std::string source, std::optional<std::string> status,
                       Json params) = 0;
};

// What the record commits need besides the dashboard's own ports. The
// referenced objects outlive the dashboard.
struct DashboardRecordPorts {
    DashboardRecordDialogs& dialogs;
    DashboardGtcPrinter& printer;
    DashboardUsageEvents& events;
};

// The transfer slip printer over the print service. `progress` is called
// with the text when the print starts and with nothing when it ends (the
// screen shows and hides its blocking "Printing" layer).
class PrinterServiceGtcPrinter final : public DashboardGtcPrinter {
public:
    using Progress = std::function<void(std::optional<std::string> text)>;

    PrinterServiceGtcPrinter(PrinterService& printer, PrintCallerContext& context,
                             Progress progress = {})
        : _printer(printer), _context(context), _progress(std::move(progress)) {}

    std::optional<std::string> selectedPrinterName() const override;
    QCoro::Task<bool> printGtcSlip(std::string progressText,
                                   std::optional<BillingPrintProfile> profile,
                                   std::vector<BillingGtcStockPrintRow> rows, std::string title,
                                   BillingGtcTransfer transfer,
                                   std::optional<std::string> footer) override;

private:
    PrinterService& _printer;
    PrintCallerContext& _context;
    Progress _progress;
};

}  // namespace lumbrisk
