#pragma once

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/clock.h"
#include "printing/core/billing_print_profile.h"
#include "reports/core/report_action_forms.h"
#include "reports/core/reports_page_model.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

// How a commit handed to the dashboard ended. `refused`: a gate said no and
// showed its own message (or none); `failed`: the store did not take the
// change, and `error` says so for the user.
struct ReportsCommitResult {
    enum class Outcome { committed, refused, failed };
    Outcome outcome = Outcome::refused;
    std::string error;

    static ReportsCommitResult committed() { return {Outcome::committed, {}}; }
    static ReportsCommitResult refused() { return {Outcome::refused, {}}; }
    static ReportsCommitResult failed(std::string error) {
        return {Outcome::failed, std::move(error)};
    }
};

// What the Reports page needs of the dashboard: its guide sheet, its staff
// permission gate and the commits of day closes, expenses and staff shifts.
// Each commit applies the dashboard's own closed-day and permission checks
// (the day close none) and answers once the store holds the change.
class ReportsCommitPort {
public:
    virtual ~ReportsCommitPort() = default;

    virtual void showGuide(const ReportsGuideInfo& guide) = 0;
    // May ask for the admin PIN; true when the action may go on.
    virtual QCoro::Task<bool> requireStaffPermission(std::string key, std::string reason) = 0;

    // Replaces the close of the same business date.
    virtual QCoro::Task<ReportsCommitResult> saveDayClose(BillingDayClose dayClose) = 0;
    // Replaces the expense of the same id, or adds it.
    virtual QCoro::Task<ReportsCommitResult> saveExpense(BillingExpense expense) = 0;
    virtual QCoro::Task<ReportsCommitResult> deleteExpense(BillingExpense expense) = 0;
    // Refused while another shift is open.
    virtual QCoro::Task<ReportsCommitResult> startStaffShift(BillingStaffShift shift) = 0;
    virtual QCoro::Task<ReportsCommitResult> closeStaffShift(BillingStaffShift shift) = 0;
};

enum class ReportExportFormat { csv, pdf };

struct ReportsSaveRequest {
    std::string title;          // Save Day Close
    std::string suggestedName;  // day_close.csv
    std::string extension;      // "csv" or "pdf"
};

// The page's messages and dialogs. A dialog answers nothing when it is
// cancelled, dismissed or its screen goes.
//
// g++ 12: a request holding strings is named in a local before it is awaited.
class ReportsUiPort {
public:
    virtual ~ReportsUiPort() = default;

    virtual void showSnackBar(const std::string& text) = 0;
    virtual QCoro::Task<std::optional<Timestamp>> pickDate(ReportsDatePickRequest request) = 0;
    virtual QCoro::Task<std::optional<BillingDayClose>> openDayCloseDialog(
        BillingDayCloseSummary summary, std::optional<BillingDayClose> saved) = 0;
    virtual QCoro::Task<std::optional<BillingExpense>> openExpenseDialog(
        Timestamp defaultDate, std::optional<BillingExpense> edited) = 0;
    virtual QCoro::Task<std::optional<BillingStaffShift>> openStartShiftDialog(
        Timestamp openingTime) = 0;
    virtual QCoro::Task<std::optional<BillingStaffShift>> openCloseShiftDialog(
        BillingStaffShift shift, Timestamp closingTime, double expectedCash) = 0;
    // "Cancel" and a red "Delete"; true for Delete.
    virtual QCoro::Task<bool> confirmDelete(std::string title, std::string message) = 0;
    virtual QCoro::Task<std::optional<ReportExportFormat>> chooseExportFormat(
        std::string title) = 0;
    // The path to write, its extension already added and a replacement of an
    // existing file already confirmed; throws when the dialog fails.
    virtual QCoro::Task<std::optional<std::string>> chooseSavePath(ReportsSaveRequest request) = 0;
};

// Where reports go: the printer and files.
class ReportsOutputPort {
public:
    virtual ~ReportsOutputPort() = default;
    // True when the lines went to the printer.
    virtual QCoro::Task<bool> printTable(ReportArtifact table,
                                         std::optional<BillingPrintProfile> profile) = 0;
    // Replaces the file whole or leaves it as it was; throws on failure.
    virtual QCoro::Task<void> writeFile(std::string path, std::string bytes) = 0;
};

struct ReportsPagePorts {
    ReportsCommitPort& commits;
    ReportsUiPort& ui;
    ReportsOutputPort& output;
    const Clock& clock;
    std::function<std::string()> newId;
};

// The Reports & Expenses page: its view model, its date, focus and category
// controls, and its actions (day close, expenses, staff shifts, print and
// export). The page never writes the store: each action ends in a commit of
// the dashboard, which hands new lists back through `setInputs`.
//
// Each action is a task that ends quietly when the controller is destroyed
// while it waits, catches every failure and shows it, and is safe to start
// from a click (through `detach`).
class ReportsPageController : public ScreenController {
    Q_OBJECT
public:
    explicit ReportsPageController(ReportsPagePorts ports, QObject* parent = nullptr);

    // The dashboard's lists, active business date, print profile and guide
    // mode; recomputes everything and emits `changed`.
    void setInputs(BillingStoreSnapshot snapshot, const Timestamp& activeDate,
                   std::optional<BillingPrintProfile> profile, bool guideMode);

    const ReportsPageModel& model() const { return _model; }
    bool guideMode() const { return _guideMode; }

    // While guide mode is on: hands the guide to the dashboard and answers
    // true (the caller then stops); otherwise false.
    bool showGuide(const ReportsGuideInfo& guide);

    // Date range, focus and category. The focus changes in guide mode too.
    QCoro::Task<void> pickFromDate();
    QCoro::Task<void> pickToDate();
    void clearFilter();
    void setFocus(ReportFocus focus);
    void chooseCategory(const std::string& category);

    QCoro::Task<void> openStartShiftDialog();
    // Closes the active shift, when there is one.
    QCoro::Task<void> openCloseShiftDialog();
    QCoro::Task<void> openExpenseDialog(std::optional<BillingExpense> edited);
    QCoro::Task<void> deleteExpense(BillingExpense expense);
    QCoro::Task<void> openDayCloseDialog();

    // Works on the table as it is when called; Print and Export show no guide.
    QCoro::Task<void> printReport(ReportArtifact table);
    QCoro::Task<void> exportReport(ReportArtifact table);

    // "report.CSV" stays, "report.txt" becomes "report.txt.csv".
    static std::string _pathWithExtension(const std::string& path, const std::string& extension);

private:
    Timestamp _now() const;
    void _rebuild();
    // Shows the failure of a commit; true when it was committed.
    bool _committed(const ReportsCommitResult& result);
    // A commit that threw: a fault of the port, shown and not let out.
    QCoro::Task<ReportsCommitResult> _commit(QCoro::Task<ReportsCommitResult> task);

    ReportsPagePorts _ports;
    ReportsPageModel _model;
    std::optional<BillingPrintProfile> _profile;
    bool _guideMode = false;
};

}  // namespace lumbrisk
