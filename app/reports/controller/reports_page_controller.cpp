/*
 * Runs the actions of a reports page between its model and its ports. An action first lets guide
 * mode take its place, then asks the user through the ui port, hands the answer to the commits or
 * output port and reports the outcome in a snack bar. Waits on ports go through `guard`, and a
 * `ControllerGone` ends the action in silence. Inputs, dates and category change the model and
 * then pass through `_rebuild`, which recomputes the figures and emits `changed()`. A commit does
 * not touch the model here; new store data comes in through `setInputs`.
 */
#include "reports/controller/reports_page_controller.h"

#include <exception>
#include <utility>

#include "core/number_text.h"
#include "core/text.h"
#include "reports/core/billing_report_export_service.h"
#include "reports/core/billing_report_window.h"

namespace lumbrisk {
namespace {

// Stands in twice: when a commit throws, and when a failed result carries an empty error text.
constexpr const char* kCommitFault = "Could not save the change. Please try again.";
// A dialog or gate that failed: shown, never let out of a click.
constexpr const char* kActionFault = "Something went wrong. Please try again.";

}  // namespace

// The ports must be in place before the body runs, as `_now()` reads the clock from them. No
// signal is emitted, since nothing can be connected yet.
ReportsPageController::ReportsPageController(ReportsPagePorts ports, QObject* parent)
    : ScreenController(parent), _ports(std::move(ports)) {
    _model.rebuild(_now());
}

Timestamp ReportsPageController::_now() const {
    return Timestamp(_ports.clock.nowMicros(), false);
}

// The store, profile and guide mode are all replaced before the one `_rebuild`, so a listener to
// `changed()` never sees a mix of old and new inputs.
void ReportsPageController::setInputs(BillingStoreSnapshot snapshot, const Timestamp& activeDate,
                                      std::optional<BillingPrintProfile> profile, bool guideMode) {
    _model.setStore(std::move(snapshot), activeDate);
    _profile = std::move(profile);
    _guideMode = guideMode;
    _rebuild();
}

// The order matters: slots connected directly run inside the emit and would read the old figures
// if the signal came first.
void ReportsPageController::_rebuild() {
    _model.rebuild(_now());
    emit changed();
}

// True means the guide was shown in place of the action, and the caller must stop there. With
// guide mode off nothing is shown and the action goes on.
bool ReportsPageController::showGuide(const ReportsGuideInfo& guide) {
    if (!_guideMode) {
        return false;
    }
    _ports.commits.showGuide(guide);
    return true;
}

// ---- Date range, focus, category -----------------------------------------------

QCoro::Task<void> ReportsPageController::pickFromDate() {
    if (showGuide(ReportsGuides::dateFilter())) {
        co_return;
    }
    try {
        const ReportsDatePickRequest request = _model.fromPickRequest(_now());
        // `request` lives in the coroutine frame, so it outlasts the wait for the picker. An empty
        // answer leaves the model as it was and emits nothing.
        auto pending = _ports.ui.pickDate(request);
        const std::optional<Timestamp> picked = co_await guard(std::move(pending));
        if (picked) {
            _model.applyFromDate(*picked);
            _rebuild();
        }
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        // The `ControllerGone` handler stands ahead of this one and stays empty, because `_ports`
        // is a member and must not be used once the controller is gone.
        _ports.ui.showSnackBar(kActionFault);
    }
}

// Takes the same course as `pickFromDate` with the model's other pair of calls; both ends of the
// range share one guide.
QCoro::Task<void> ReportsPageController::pickToDate() {
    if (showGuide(ReportsGuides::dateFilter())) {
        co_return;
    }
    try {
        const ReportsDatePickRequest request = _model.toPickRequest(_now());
        auto pending = _ports.ui.pickDate(request);
        const std::optional<Timestamp> picked = co_await guard(std::move(pending));
        if (picked) {
            _model.applyToDate(*picked);
            _rebuild();
        }
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        _ports.ui.showSnackBar(kActionFault);
    }
}

void ReportsPageController::clearFilter() {
    if (showGuide(ReportsGuides::dateFilter())) {
        return;
    }
    _model.clearFilter();
    _rebuild();
}

// Choosing the current focus again emits nothing. A new focus emits `changed()` without a rebuild,
// so the figures stay as last computed, and guide mode does not hold it back.
void ReportsPageController::setFocus(ReportFocus focus) {
    if (focus == _model.focus()) {
        return;
    }
    _model.setFocus(focus);
    emit changed();
}

void ReportsPageController::chooseCategory(const std::string& category) {
    if (showGuide(ReportsGuides::soldItemsCategory())) {
        return;
    }
    // Unlike the focus, a category goes through a full rebuild, even when the same one is chosen
    // again.
    _model.setCategory(category);
    _rebuild();
}

// ---- Commits ---------------------------------------------------------------------

QCoro::Task<ReportsCommitResult> ReportsPageController::_commit(
    QCoro::Task<ReportsCommitResult> task) {
    try {
        co_return co_await guard(std::move(task));
    } catch (const ControllerGone&) {
        // Rethrown so that the calling action ends. Turned into a failed result, it would lead the
        // caller into `_committed`, which uses `_ports`.
        throw;
    } catch (const std::exception&) {
        // A throwing commit becomes an ordinary failed result, so callers have a single path for
        // both kinds of failure.
        co_return ReportsCommitResult::failed(kCommitFault);
    }
}

// True for a committed result alone. A failed one shows its own error text, or the general one if
// that is empty; an outcome that is neither returns false without a message.
bool ReportsPageController::_committed(const ReportsCommitResult& result) {
    if (result.outcome == ReportsCommitResult::Outcome::failed) {
        _ports.ui.showSnackBar(result.error.empty() ? std::string(kCommitFault) : result.error);
    }
    return result.outcome == ReportsCommitResult::Outcome::committed;
}

QCoro::Task<void> ReportsPageController::openStartShiftDialog() {
    if (showGuide(ReportsGuides::startShift())) {
        co_return;
    }
    try {
        // Taken before the dialog opens, so the time is that of the click and not of the
        // confirmation.
        const Timestamp openingTime =
            BillingReportDates::_dateWithCurrentTime(_model.activeDate(), _now());
        auto pending = _ports.ui.openStartShiftDialog(openingTime);
        const std::optional<BillingStaffShift> shift = co_await guard(std::move(pending));
        if (!shift) {
            co_return;
        }
        // `shift` is passed without a move because its staff name is still needed for the message
        // after the wait.
        auto commit = _ports.commits.startStaffShift(*shift);
        const ReportsCommitResult result = co_await _commit(std::move(commit));
        if (_committed(result)) {
            _ports.ui.showSnackBar(shift->staffName + " shift started.");
        }
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        _ports.ui.showSnackBar(kActionFault);
    }
}

QCoro::Task<void> ReportsPageController::openCloseShiftDialog() {
    if (showGuide(ReportsGuides::closeShift())) {
        co_return;
    }
    // The figures of the build this action started on.
    const std::optional<BillingStaffShift> active = _model.activeShift();
    // Without an active shift the action ends before any dialog, and without a message.
    if (!active) {
        co_return;
    }
    try {
        // Worked out before the first wait, since `setInputs` may replace the model's store while
        // the dialog is open.
        const double expected = _model.expectedClosingCash(*active);
        const Timestamp closingTime =
            BillingReportDates::_dateWithCurrentTime(_model.activeDate(), _now());
        auto pending = _ports.ui.openCloseShiftDialog(*active, closingTime, expected);
        const std::optional<BillingStaffShift> closed = co_await guard(std::move(pending));
        if (!closed) {
            co_return;
        }
        auto commit = _ports.commits.closeStaffShift(*closed);
        const ReportsCommitResult result = co_await _commit(std::move(commit));
        if (_committed(result)) {
            _ports.ui.showSnackBar(closed->staffName + " shift closed.");
        }
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        _ports.ui.showSnackBar(kActionFault);
    }
}

QCoro::Task<void> ReportsPageController::openExpenseDialog(std::optional<BillingExpense> edited) {
    if (showGuide(ReportsGuides::expenseEntry())) {
        co_return;
    }
    // Noted before `edited` is moved into the dialog call. An empty `edited` means a new expense
    // and ends in "Expense saved."; a filled one ends in "Expense updated."
    const bool editing = edited.has_value();
    try {
        auto pending = _ports.ui.openExpenseDialog(_model.activeDate(), std::move(edited));
        const std::optional<BillingExpense> expense = co_await guard(std::move(pending));
        if (!expense) {
            co_return;
        }
        auto commit = _ports.commits.saveExpense(*expense);
        const ReportsCommitResult result = co_await _commit(std::move(commit));
        if (_committed(result)) {
            _ports.ui.showSnackBar(editing ? "Expense updated." : "Expense saved.");
        }
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        _ports.ui.showSnackBar(kActionFault);
    }
}

QCoro::Task<void> ReportsPageController::deleteExpense(BillingExpense expense) {
    if (showGuide(ReportsGuides::deleteExpense())) {
        co_return;
    }
    try {
        const std::string message =
            "Delete " + expense.title + " worth Rs " + fixed(expense.amount, 2) + "?";
        auto pending = _ports.ui.confirmDelete("Delete expense?", message);
        const bool confirmed = co_await guard(std::move(pending));
        if (!confirmed) {
            co_return;
        }
        // The last use of `expense`, so it can be moved; the question above was built from its
        // title and amount beforehand.
        auto commit = _ports.commits.deleteExpense(std::move(expense));
        const ReportsCommitResult result = co_await _commit(std::move(commit));
        if (_committed(result)) {
            _ports.ui.showSnackBar("Expense deleted.");
        }
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        _ports.ui.showSnackBar(kActionFault);
    }
}

QCoro::Task<void> ReportsPageController::openDayCloseDialog() {
    if (showGuide(ReportsGuides::dayClose())) {
        co_return;
    }
    // Checked ahead of the permission, so nobody is asked for one while a range of several days is
    // selected.
    if (!_model.singleDay()) {
        _ports.ui.showSnackBar("Select a single date to close day.");
        co_return;
    }
    // The figures of the build this action started on.
    const std::optional<BillingDayClose> saved = _model.data().savedDayClose;
    // Copied along with `saved`, because the permission and the dialog are both waits during which
    // the model may be rebuilt.
    const BillingDayCloseSummary summary = _model.data().dayClose;
    try {
        // A first close and an update ask for the same permission key; just the wording differs.
        auto permission = _ports.commits.requireStaffPermission(
            "closeDay", saved ? "update day close" : "close day");
        const bool allowed = co_await guard(std::move(permission));
        if (!allowed) {
            co_return;
        }
        auto pending = _ports.ui.openDayCloseDialog(summary, saved);
        const std::optional<BillingDayClose> record = co_await guard(std::move(pending));
        if (!record) {
            co_return;
        }
        auto commit = _ports.commits.saveDayClose(*record);
        const ReportsCommitResult result = co_await _commit(std::move(commit));
        if (_committed(result)) {
            // The date comes from the saved record, as the model may have moved to another day by
            // now.
            const std::string date = BillingReportDates::_formatDateOnly(record->businessDate);
            _ports.ui.showSnackBar(saved ? "Day close updated for " + date + "."
                                         : "Day closed for " + date + ".");
        }
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        _ports.ui.showSnackBar(kActionFault);
    }
}

// ---- Print and export --------------------------------------------------------------

std::string ReportsPageController::_pathWithExtension(const std::string& path,
                                                      const std::string& extension) {
    // The path is lowered for the comparison but the suffix is not, so `extension` must be lower
    // case. With "pdf", "Sales.PDF" is returned unchanged, "sales" becomes "sales.pdf" and
    // "sales.csv" becomes "sales.csv.pdf".
    const std::string suffix = "." + extension;
    if (endsWith(toLower(path), suffix)) {
        return path;
    }
    return path + suffix;
}

QCoro::Task<void> ReportsPageController::printReport(ReportArtifact table) {
    const std::string lower = toLower(table.title);
    // An empty table is turned away before any permission is asked for.
    if (table.rows.empty()) {
        _ports.ui.showSnackBar("No " + lower + " data to print.");
        co_return;
    }
    try {
        auto permission = _ports.commits.requireStaffPermission("printReports", "print " + lower);
        const bool allowed = co_await guard(std::move(permission));
        if (!allowed) {
            co_return;
        }
        bool printed = false;
        try {
            // `table` is copied, since its title is read again below. `_profile` is read after the
            // permission wait, so a profile set in the meantime is the one used.
            auto print = _ports.output.printTable(table, _profile);
            printed = co_await guard(std::move(print));
        } catch (const ControllerGone&) {
            throw;
        } catch (const std::exception&) {
            // A print that throws and one that answers false both end in the same "print failed."
            // message, not in the general fault.
            printed = false;
        }
        _ports.ui.showSnackBar(printed ? table.title + " sent to printer."
                                       : table.title + " print failed.");
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        _ports.ui.showSnackBar(kActionFault);
    }
}

QCoro::Task<void> ReportsPageController::exportReport(ReportArtifact table) {
    const std::string lower = toLower(table.title);
    if (table.rows.empty()) {
        _ports.ui.showSnackBar("No " + lower + " data to export.");
        co_return;
    }
    try {
        // Export asks for the same permission key as printing, with its own wording.
        auto permission = _ports.commits.requireStaffPermission("printReports", "export " + lower);
        const bool allowed = co_await guard(std::move(permission));
        if (!allowed) {
            co_return;
        }
        auto pending = _ports.ui.chooseExportFormat("Export " + table.title);
        const std::optional<ReportExportFormat> format = co_await guard(std::move(pending));
        if (!format) {
            co_return;
        }
        // From here on a fault in building, choosing a path or writing names the report in its
        // message; faults in the permission or format step fall to the outer handler.
        try {
            const bool csv = *format == ReportExportFormat::csv;
            // The file is built before a path is chosen because the save request needs its
            // `fileName`. If the user then cancels, the built bytes are dropped and nothing is
            // written.
            const BillingReportExportFile file = csv ? BillingReportExportService::buildTableCsv(
                                                           table.headers, table.key, table.rows)
                                                     : BillingReportExportService::buildTablePdf(
                                                           table.headers, table.key, table.subtitle,
                                                           table.rows, table.title, _ports.clock);
            const ReportsSaveRequest request{"Save " + table.title, file.fileName,
                                             csv ? "csv" : "pdf"};
            auto choice = _ports.ui.chooseSavePath(request);
            const std::optional<std::string> chosen = co_await guard(std::move(choice));
            if (!chosen) {
                co_return;
            }
            // The written path and the one shown in the message are this completed one, which can
            // differ from what the user typed.
            const std::string path = _pathWithExtension(*chosen, request.extension);
            auto write = _ports.output.writeFile(path, file.bytes);
            co_await guard(std::move(write));
            _ports.ui.showSnackBar(table.title + " saved to " + path);
        } catch (const ControllerGone&) {
            throw;
        } catch (const std::exception&) {
            _ports.ui.showSnackBar("Failed to export " + lower + ".");
        }
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        _ports.ui.showSnackBar(kActionFault);
    }
}

}  // namespace lumbrisk
